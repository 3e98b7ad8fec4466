/*
 * Connects the placement rules of Placement to Qt's screens and windows: the screens' available
 * areas, primary first, go to placeOnScreen and centreOnScreen, and placeWindow turns the outer
 * rectangle it gets back into a frame position and an inside size.
 */
#include "app/WindowPlacement.h"

#include "app/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace lx::app {

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas << primary->availableGeometry();
    for (const QScreen* s : QGuiApplication::screens()) {
        if (s != primary)
            areas << s->availableGeometry();
    }
    return areas;
}

QRect centredPlacement(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QSize size = window.frameGeometry().size();
    return screen ? centreOnScreen(size, screen->availableGeometry()) : QRect(window.frameGeometry().topLeft(), size);
}

void placeWindow(QWidget& window, QPoint pos, QSize outerSize)
{
    const QRect outer = placeOnScreen(pos, outerSize, availableScreenAreas());
    // A top-level window's position is that of its frame; its size is that of its inside.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    window.move(outer.topLeft());
    // The inside size is the outer size less the frame: an outer width of 800 with a frame of 16
    // leaves 784. std::max keeps each side at least 1 when the frame is as large as the outer
    // size.
    window.resize(std::max(1, outer.width() - frame.width()), std::max(1, outer.height() - frame.height()));
}

}  // namespace lx::app
