#pragma once
// The program's named visual styles. Each one is the Fusion style with a palette and an
// application style sheet on top; all six are generated from one sheet template
// (styles/sheet.qss) filled in from a colour scheme (styles/schemes.qss), so they cover the same widgets in the same way and differ only in colour,
// corner rounding and button shading.

#include "app/StyleSchemes.h"

#include <QPalette>
#include <QString>

class QApplication;
class QStyle;

namespace lx::app {

// The palette built from a scheme; the inactive group equals the active one.
QPalette buildPalette(const StyleScheme& scheme);

// The style sheet built from a scheme. Check marks and arrows are small images in the scheme's
// colours, drawn when the program was built; the sheet refers to them in the resources.
QString buildStyleSheet(const StyleScheme& scheme);

// Puts Fusion, the palette and the style sheet of the named style on the application and
// returns true. For an unknown name it applies the default style and returns false. Safe to
// call again at any time to switch styles while windows are open: the Fusion style object is
// created once and the application style sheet is replaced, not stacked. Labels showing links
// get their text again, since rich text fixes its link colour when it is parsed.
bool applyStyle(QApplication& app, const QString& name);

// The style under a style sheet's style (the style itself when no sheet is set).
const QStyle* baseStyle(const QStyle* style);

// The canonical name of the style applied last; empty before the first applyStyle.
QString activeStyleName();

// The text colour that marks a failed test on rows of the palette's Base and AlternateBase
// colours: a red that reads at 4.5:1 or more against both, dark on light rows, light on dark
// ones. Where no red does, the palette's Text.
QColor failureTextColour(const QPalette& palette);

}  // namespace lx::app
