#pragma once
// The far end of a pseudo-terminal, for tests that play the test set byte by byte: the
// program opens `device` as its serial port; the test writes what the set would send and
// reads what the program wrote.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <gtest/gtest.h>

#ifdef _WIN32
// Windows has no pseudo-terminals, and the simulated test set (lintrex-sim) runs on one: the
// tests that need either are skipped there. scripts/test-windows.sh downloads from the
// simulated set through a COM port instead, and winserial_tests play the set on that port.
#define LX_SKIP_WITHOUT_PSEUDO_TERMINAL() \
    GTEST_SKIP() << "needs a pseudo-terminal, which Windows has not; scripts/test-windows.sh covers the line"

namespace lx::testing {

class PseudoTerminal {
public:
    qsizetype send(QByteArrayView) { return 0; }
    QByteArray take() { return {}; }
    void hangUp() {}
    QString device;  // always empty
};

}  // namespace lx::testing

#else
#define LX_SKIP_WITHOUT_PSEUDO_TERMINAL() static_cast<void>(0)

#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace lx::testing {

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        device = QString::fromLocal8Bit(::ptsname(m_master));
        termios t{};
        ::tcgetattr(m_master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_master, TCSANOW, &t);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Writes what the terminal takes now (a few kilobytes at most); returns how much.
    qsizetype send(QByteArrayView bytes)
    {
        const ssize_t n = ::write(m_master, bytes.data(), size_t(bytes.size()));
        return n < 0 ? 0 : qsizetype(n);
    }
    // What the program has written and the test has not yet taken.
    QByteArray take()
    {
        QByteArray out;
        char buf[4096];
        for (ssize_t n; (n = ::read(m_master, buf, sizeof buf)) > 0;)
            out.append(buf, n);
        return out;
    }

    // Closes the far end, as a pulled cable or a set switched off does.
    void hangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    QString device;  // empty when no terminal could be had

private:
    int m_master = -1;
};

}  // namespace lx::testing

#endif
