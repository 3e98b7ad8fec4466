#pragma once
// The colour schemes of the program's named visual styles, their one style sheet template, and
// the small glyph images (check marks, arrows) the sheets show. Qt Gui only. The schemes and
// the sheet are the resources styles/schemes.qss and styles/sheet.qss (styles.qrc); the build
// draws every glyph once, ahead of time, into the program's resources (tools/make-glyphs), and
// the sheets refer to them there.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace lx::app {

// The colours of one style (a block of styles/schemes.qss). Every text colour is chosen to reach a contrast ratio of at least
// 4.5:1 against each background it is drawn on (see StylesTest).
struct StyleScheme {
    QString name;
    bool dark = false;

    QColor window;           // main window, dialogs, tab page
    QColor windowText;
    QColor base;             // tables, text panes, edits, popups of combo boxes
    QColor alternateBase;    // every other table row
    QColor text;

    QColor button;           // push buttons, header sections, unselected tabs (lower shade)
    QColor buttonLight;      // upper shade of the same; equal to button for a flat look
    QColor buttonHover;
    QColor buttonPressed;
    QColor buttonText;

    QColor chrome;           // menu bar and status bar
    QColor chromeText;
    QColor popup;            // drop-down menus
    QColor popupText;

    QColor highlight;        // selected rows, hovered menu items
    QColor highlightedText;
    QColor accent;           // focus frames, default button, current tab, check marks
    QColor border;           // frames, grid lines, separators
    QColor disabledText;     // readable on window, base, button, chrome and popup

    QColor toolTip;
    QColor toolTipText;
    QColor link;
    QColor linkVisited;
    QColor placeholder;

    QColor scrollTrack;
    QColor scrollHandle;
    QColor scrollHandleHover;

    int radius = 3;          // corner rounding in pixels; 0 for square corners
};

// The style names in menu order.
QStringList styleNames();

// "Aqua Light Slate".
QString defaultStyleName();

// The scheme of a style (names compare case-insensitively); nullptr for an unknown name.
const StyleScheme* findStyleScheme(const QString& name);

// The sheet of all styles (styles/sheet.qss): @name@ stands for a colour or size of a
// scheme, @imgName@ for a glyph image (sheetGlyphs).
QString sheetTemplate();

// a blended with b; t = 0 gives a, t = 1 gives b.
QColor mixColours(const QColor& a, const QColor& b, double t);

// WCAG 2 contrast ratio of two colours, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// The glyphs of the style sheets, each in a 10 x 10 box.
enum class Glyph { Check, Dash, Dot, Up, Down, Right };

// One glyph the sheet of a scheme shows: the sheet's placeholder for it, what it is and its
// colour.
struct SheetGlyph {
    QString token;  // "@imgCheckPopup@" and so on
    Glyph glyph;
    QColor colour;
};

// Every glyph of a scheme's sheet, one per placeholder of the sheet template.
std::vector<SheetGlyph> sheetGlyphs(const StyleScheme& scheme);

// The file name of a glyph image without its extension, named by glyph and colour:
// "check-1c2630". The image twice the size for high-density screens adds "@2x".
QString glyphName(Glyph glyph, const QColor& colour);

// The folder of the program's resources that holds the glyph images.
inline const QString kGlyphFolder = QStringLiteral(":/lx/glyphs");

// A glyph drawn at scale (1: 10 x 10 pixels, 2: 20 x 20).
QImage drawGlyph(Glyph glyph, const QColor& colour, int scale);

}  // namespace lx::app
