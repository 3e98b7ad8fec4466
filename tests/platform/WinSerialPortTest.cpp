// The Win32 serial port on a real line. LX_SERIAL_PORT names a port ("COM5") with the
// simulated test set at its far end (lintrex-sim; under Wine, a COM port mapped onto the
// simulator's pseudo-terminal); LX_SERIAL_PORT_HANGUP one whose simulator hangs up in the
// middle of its next reply (--hangup-after). The tests that need a port are skipped without.

#include "platform/WinSerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace lx::platform {
namespace {

QString portFromEnvironment(const char* variable) { return qEnvironmentVariable(variable); }

// Runs the event loop until done() holds; false when it does not within a generous limit.
bool runUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(20000))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Sends one command and reads the reply up to its final "$".
QByteArray exchange(WinSerialPort& port, const QByteArray& command)
{
    QByteArray reply;
    const auto connection = QObject::connect(&port, &QIODevice::readyRead, [&] { reply += port.readAll(); });
    port.write(command + '\r');
    runUntil([&] { return reply.endsWith('$') || !port.isOpen(); });
    QObject::disconnect(connection);
    return reply;
}

class WinSerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString name = portFromEnvironment("LX_SERIAL_PORT");
        if (name.isEmpty())
            GTEST_SKIP() << "LX_SERIAL_PORT names no port";
        port.setPortName(name);
        ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
        QObject::connect(&port, &WinSerialPort::connectionLost, [this] { lost = port.errorString(); });
    }

    WinSerialPort port;
    QString lost;
};

TEST(WinSerialPortOpen, FailsWithTheSystemsReasonForAPortThatIsNotThere)
{
    WinSerialPort port;
    port.setPortName(QStringLiteral("COM231"));
    EXPECT_FALSE(port.open(QIODevice::ReadWrite));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.errorString().isEmpty());
}

TEST_F(WinSerialPortTest, ExchangesACommandAndItsReply)
{
    qint64 written = 0;
    QObject::connect(&port, &QIODevice::bytesWritten, [&](qint64 n) { written += n; });
    const QByteArray reply = exchange(port, "VER");
    EXPECT_TRUE(reply.startsWith("VER\r\n")) << reply.toStdString();
    EXPECT_TRUE(reply.contains("Model Number: ")) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith('$')) << reply.toStdString();
    EXPECT_TRUE(runUntil([&] { return written == 4; })) << written;
    EXPECT_EQ(port.bytesToWrite(), 0);
    EXPECT_TRUE(lost.isEmpty()) << lost.toStdString();
}

TEST_F(WinSerialPortTest, ClearDiscardsAReplyNotYetRead)
{
    const QByteArray first = exchange(port, "VER");
    ASSERT_TRUE(first.endsWith('$'));
    port.write("VER\r");
    ASSERT_TRUE(runUntil([&] { return port.bytesAvailable() >= first.size(); })) << port.bytesAvailable();
    port.clear();
    EXPECT_EQ(port.bytesAvailable(), 0);
    EXPECT_EQ(exchange(port, "VER"), first);  // nothing of the discarded reply before it
}

TEST_F(WinSerialPortTest, ClosesAndOpensAgain)
{
    const QByteArray first = exchange(port, "VER");
    port.close();
    EXPECT_FALSE(port.isOpen());
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    EXPECT_EQ(exchange(port, "VER"), first) << lost.toStdString();
}

TEST_F(WinSerialPortTest, ListsThePort)
{
    const QList<WinSerialPortInfo> ports = availableWinSerialPorts();
    EXPECT_TRUE(std::any_of(ports.cbegin(), ports.cend(), [&](const WinSerialPortInfo& p) { return p.portName == port.portName(); }));
}

TEST(WinSerialPortHangup, ReportsTheConnectionLostWhenTheFarEndHangsUp)
{
    const QString name = portFromEnvironment("LX_SERIAL_PORT_HANGUP");
    if (name.isEmpty())
        GTEST_SKIP() << "LX_SERIAL_PORT_HANGUP names no port";
    WinSerialPort port;
    port.setPortName(name);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    QString lost;
    bool openWhenTold = true;
    QObject::connect(&port, &WinSerialPort::connectionLost, [&] {
        lost = port.errorString();
        openWhenTold = port.isOpen();
    });
    port.write("VER\r");
    ASSERT_TRUE(runUntil([&] { return !lost.isEmpty(); }));
    EXPECT_FALSE(openWhenTold);
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
}  // namespace lx::platform

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
