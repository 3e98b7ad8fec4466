#pragma once
// What the tests that run Qt's event loop share: waiting in it for something to happen, and
// finding the window's widgets and actions by their object names.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

namespace lx::testing {

// Runs the event loop until the condition holds; false after a generous bound, so that a
// broken link fails the test instead of hanging it.
template <typename Pred>
bool WaitFor(Pred pred, int boundMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The child of that name and type; a failed expectation naming it when there is none.
template <typename T>
T* Child(const QObject* parent, const char* name)
{
    T* c = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

}  // namespace lx::testing
