#pragma once
// Where the main window goes on the screens it may use. Every rectangle is an outer one (the
// window with its frame and title bar) in the desktop's logical pixels; a screen is its
// available area, without task bars and docks. Nothing here touches a window or a screen.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace lx::app {

// The rectangle a window saved at pos with outer size size takes when it is shown again.
// One that lies wholly inside a screen is kept exactly. Any other goes to the screen holding
// its top-left corner, or else to the screen it overlaps most, or else to the first (primary)
// screen: it is shrunk to that screen's size where it is larger, then moved just far enough to
// lie inside it, so its title bar and menus can always be reached. A size below 1 counts as 1;
// with no screens the saved rectangle is kept.
QRect placeOnScreen(QPoint pos, QSize size, const QList<QRect>& screens);

// A window of outer size size centred on a screen area, shrunk to fit it where it is larger.
QRect centreOnScreen(QSize size, const QRect& screen);

}  // namespace lx::app
