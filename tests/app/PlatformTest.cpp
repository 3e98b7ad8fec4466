// The platform layer's list of serial ports and the making of the working folder.

#include "app/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace lx::app;
using namespace Qt::Literals::StringLiterals;

namespace {

class TtyPortNamesTest : public ::testing::Test {
protected:
    // A tty as sysfs shows it: with a parent device and its driver, or (driver empty) a device
    // without one, or (parent false) no device at all.
    void tty(const QString& name, bool parent, const QString& driver = {})
    {
        ASSERT_TRUE(QDir().mkpath(root.filePath(u"class/tty/"_s + name)));
        if (!parent)
            return;
        const QString device = root.filePath(u"devices/"_s + name);
        ASSERT_TRUE(QDir().mkpath(device));
        ASSERT_TRUE(QFile::link(device, root.filePath(u"class/tty/%1/device"_s.arg(name))));
        if (driver.isEmpty())
            return;
        ASSERT_TRUE(QDir().mkpath(root.filePath(u"drivers/"_s + driver)));
        QFile::link(root.filePath(u"drivers/"_s + driver), device + u"/driver"_s);
    }
    QStringList names() const
    {
        QStringList n = platform::TtyPortNames(root.filePath(u"class/tty"_s), root.filePath(u"dev"_s));
        n.sort();
        return n;
    }

    QTemporaryDir root;
};

}  // namespace

TEST_F(TtyPortNamesTest, PortsStandOnHardwareOrAreKnownVirtualKinds)
{
    tty(u"ttyUSB0"_s, true, u"ftdi_sio"_s);
    tty(u"ttyACM0"_s, true);
    tty(u"ttyS1"_s, true, u"port"_s);         // a UART slot as newer kernels show it
    tty(u"ttyS0"_s, true, u"serial8250"_s);   // an empty slot: its device file answers no UART
    ASSERT_TRUE(QDir().mkpath(root.filePath(u"dev"_s)));
    QFile empty(root.filePath(u"dev/ttyS0"_s));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    tty(u"tty0"_s, false);
    tty(u"ptmx"_s, false);
    tty(u"console"_s, false);
    tty(u"rfcomm0"_s, false);
    tty(u"tnt0"_s, false);
    tty(u"ttyGS0"_s, false);
    EXPECT_EQ(names(), (QStringList{u"rfcomm0"_s, u"tnt0"_s, u"ttyACM0"_s, u"ttyGS0"_s, u"ttyS1"_s, u"ttyUSB0"_s}));
}

TEST_F(TtyPortNamesTest, NoListGivesNoPorts)
{
    EXPECT_TRUE(names().isEmpty());
}

#ifdef Q_OS_LINUX
// On the machine the tests run on, the quick list names the ports Qt's serial port module
// finds through udev.
TEST(SerialPortNames, NameThePortsQtFinds)
{
    const std::optional<QStringList> listed = platform::SerialPortNames();
    ASSERT_TRUE(listed.has_value());
    QStringList mine = *listed;
    QStringList qts;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        qts << info.portName();
    mine.sort();
    qts.sort();
    EXPECT_EQ(mine, qts);
}
#endif

TEST(MakeFolder, MakesEveryMissingFolderOrSaysWhyNot)
{
    QTemporaryDir dir;
    QString why;
    EXPECT_TRUE(platform::MakeFolder(dir.filePath(u"a/b/c"_s), &why));
    EXPECT_TRUE(QFileInfo(dir.filePath(u"a/b/c"_s)).isDir());
    EXPECT_TRUE(platform::MakeFolder(dir.filePath(u"a/b/c"_s), &why));  // already there

    QFile file(dir.filePath(u"file"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(platform::MakeFolder(dir.filePath(u"file/LXR"_s), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(platform::MakeFolder(dir.filePath(u"file"_s), &why));  // a file in the way
}
