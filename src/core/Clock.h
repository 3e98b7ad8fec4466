#pragma once
// Time as the program reads it: the dated file names, the status-bar clock and the reply
// time limit ask a clock, so that tests can set the time instead of waiting for it.

#include <QDateTime>
#include <QElapsedTimer>

namespace lx {

class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time.
    virtual QDateTime now() const = 0;
    // Milliseconds on a steady clock, for measuring intervals.
    virtual qint64 steadyMs() const = 0;
};

class SystemClock : public Clock {
public:
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 steadyMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

// A clock that stands still until told otherwise.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime t = QDateTime(QDate(2015, 1, 14), QTime(0, 0, 5))) : m_now(std::move(t)) {}
    QDateTime now() const override { return m_now; }
    qint64 steadyMs() const override { return m_steady; }
    void set(const QDateTime& t) { m_now = t; }
    void advanceMs(qint64 ms)
    {
        m_steady += ms;
        m_now = m_now.addMSecs(ms);
    }

private:
    QDateTime m_now;
    qint64 m_steady = 0;
};

}  // namespace lx
