/*
 * Computes where the main window goes: a saved rectangle is first bounded, then kept when one
 * screen holds it wholly, and otherwise fitted into one chosen screen; centring reuses that
 * fitting.
 */
#include "app/Placement.h"

#include <algorithm>

namespace lx::app {
namespace {

// Saved values come from a file a person may edit: far beyond any desktop, but small enough
// that no coordinate sum below can overflow.
constexpr int kFar = 1 << 24;

int bounded(int v, int lo) { return std::clamp(v, lo, kFar); }

// The product is taken in 64 bits, because two sides of up to 1 << 24 would overflow an int.
qint64 area(const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

}  // namespace

QRect placeOnScreen(QPoint pos, QSize size, const QList<QRect>& screens)
{
    QRect r(bounded(pos.x(), -kFar), bounded(pos.y(), -kFar), bounded(size.width(), 1), bounded(size.height(), 1));
    if (screens.isEmpty())
        return r;
    for (const QRect& s : screens) {
        if (s.contains(r))
            return r;
    }

    const QRect* target = nullptr;
    for (const QRect& s : screens) {
        if (s.contains(r.topLeft())) {
            target = &s;
            break;
        }
    }
    if (!target) {
        // Starting at zero means that a screen the window does not overlap at all is never chosen
        // here.
        qint64 most = 0;
        for (const QRect& s : screens) {
            if (area(s & r) > most) {
                most = area(s & r);
                target = &s;
            }
        }
    }
    if (!target)
        target = &screens.front();

    const QRect& a = *target;
    // Shrinking first keeps each clamp's upper bound at or above its lower one; e.g. on a screen
    // at 0,0 of 1920x1040, a window at 1800,100 of 400x300 keeps its size and its left moves to
    // 1520.
    r.setSize(QSize(std::min(r.width(), a.width()), std::min(r.height(), a.height())));
    r.moveLeft(std::clamp(r.left(), a.left(), a.left() + a.width() - r.width()));
    r.moveTop(std::clamp(r.top(), a.top(), a.top() + a.height() - r.height()));
    return r;
}

QRect centreOnScreen(QSize size, const QRect& screen)
{
    const QPoint corner(screen.left() + screen.width() / 2 - size.width() / 2,
                        screen.top() + screen.height() / 2 - size.height() / 2);
    return placeOnScreen(corner, size, {screen});
}

}  // namespace lx::app
