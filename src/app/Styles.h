#pragma once
// The program's named visual styles. Each one is the Fusion style with a palette and an
// application style sheet on top; all six are generated from one sheet template filled in from
// a colour scheme, so they cover the same widgets in the same way and differ only in colour,
// corner rounding and button shading.

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;

namespace lx::app {

// The colours of one style. Every text colour is chosen to reach a contrast ratio of at least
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
QStringList StyleNames();

// "Aqua Light Slate".
QString DefaultStyleName();

// The scheme of a style (names compare case-insensitively); nullptr for an unknown name.
const StyleScheme* FindStyleScheme(const QString& name);

// The palette built from a scheme; the inactive group equals the active one.
QPalette BuildPalette(const StyleScheme& scheme);

// The style sheet built from a scheme. Check marks and arrows are small images drawn in the
// scheme's colours and written, on first use, into a temporary folder that is removed when the
// program ends; the sheet refers to them by absolute path.
QString BuildStyleSheet(const StyleScheme& scheme);

// Puts Fusion, the palette and the style sheet of the named style on the application and
// returns true. For an unknown name it applies the default style and returns false. Safe to
// call again at any time to switch styles while windows are open: the Fusion style object is
// created once and the application style sheet is replaced, not stacked. Labels showing links
// get their text again, since rich text fixes its link colour when it is parsed.
bool ApplyStyle(QApplication& app, const QString& name);

// The canonical name of the style applied last; empty before the first ApplyStyle.
QString ActiveStyleName();

}  // namespace lx::app
