#pragma once
// Puts a top-level window where Placement says, on the machine's real screens.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace lx::app {

// The available areas of the screens, the primary screen's first; empty without screens.
QList<QRect> availableScreenAreas();

// The window's outer rectangle, at its present size, centred on the available area of its
// screen (the primary one before it has a screen), shrunk to fit that area where larger.
QRect centredPlacement(const QWidget& window);

// Moves and sizes the window so that its outer rectangle is the one placeOnScreen gives for
// pos and outerSize on the available screens.
void placeWindow(QWidget& window, QPoint pos, QSize outerSize);

}  // namespace lx::app
