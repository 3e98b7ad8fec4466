// The platform layer's list of serial ports and the making of the working folder.

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifdef Q_OS_LINUX
#include <QSerialPortInfo>
#endif

#include <algorithm>

using namespace lx;
using namespace Qt::Literals::StringLiterals;

namespace {

class TtyPortNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "reads the serial ports as Linux's sysfs shows them; Windows lists them in its registry";
#endif
    }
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
        QStringList n = platform::ttyPortNames(root.filePath(u"class/tty"_s), root.filePath(u"dev"_s));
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

namespace {

// A sysfs tree of USB and other serial devices: each file of files is written with its text,
// each tty of ttys is linked to its device folder.
class TtyPortDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "reads the serial ports as Linux's sysfs shows them; Windows lists them in its registry";
#endif
    }
    void file(const QString& path, const QByteArray& text)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root.filePath(path)).path()));
        QFile f(root.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void tty(const QString& name, const QString& device)
    {
        ASSERT_TRUE(QDir().mkpath(root.filePath(u"class/tty/"_s + name)));
        if (device.isEmpty())
            return;
        ASSERT_TRUE(QDir().mkpath(root.filePath(device)));
        ASSERT_TRUE(QFile::link(root.filePath(device), root.filePath(u"class/tty/%1/device"_s.arg(name))));
    }
    QString description(const QString& name) const
    {
        return platform::ttyPortDescription(root.filePath(u"class/tty"_s), name);
    }

    QTemporaryDir root;
};

}  // namespace

TEST_F(TtyPortDescriptionTest, TheDeviceDescribesItselfUpToItsUsbDevice)
{
    // The root hub is a USB device too, describing itself: never a port's description.
    file(u"devices/usb1/idVendor"_s, "1d6b\n");
    file(u"devices/usb1/product"_s, "xHCI Host Controller\n");
    // An FTDI adapter: the tty below the interface, the product string on the device.
    file(u"devices/usb1/1-1/idVendor"_s, "0403\n");
    file(u"devices/usb1/1-1/product"_s, "  FT232R USB UART \n");
    file(u"devices/usb1/1-1/manufacturer"_s, "FTDI\n");
    tty(u"ttyUSB0"_s, u"devices/usb1/1-1/1-1:1.0/ttyUSB0"_s);
    // A modem-class device without a product string: its interface names itself.
    file(u"devices/usb1/1-2/idVendor"_s, "2341\n");
    file(u"devices/usb1/1-2/1-2:1.0/interface"_s, "CDC Abstract Control Model\n");
    tty(u"ttyACM0"_s, u"devices/usb1/1-2/1-2:1.0"_s);
    // Only the maker's name.
    file(u"devices/usb1/1-3/idVendor"_s, "067b\n");
    file(u"devices/usb1/1-3/manufacturer"_s, "Prolific Technology Inc.\n");
    tty(u"ttyUSB1"_s, u"devices/usb1/1-3/1-3:1.0/ttyUSB1"_s);
    // No strings at all.
    file(u"devices/usb1/1-4/idVendor"_s, "1a86\n");
    tty(u"ttyUSB2"_s, u"devices/usb1/1-4/1-4:1.0/ttyUSB2"_s);
    // A motherboard UART and a port with no device.
    file(u"devices/pnp0/00:05/id"_s, "PNP0501\n");
    tty(u"ttyS0"_s, u"devices/pnp0/00:05"_s);
    tty(u"rfcomm0"_s, QString());

    const QPair<QString, QString> cases[] = {
        {u"ttyUSB0"_s, u"FT232R USB UART"_s},
        {u"ttyACM0"_s, u"CDC Abstract Control Model"_s},
        {u"ttyUSB1"_s, u"Prolific Technology Inc."_s},
        {u"ttyUSB2"_s, QString()},
        {u"ttyS0"_s, QString()},
        {u"rfcomm0"_s, QString()},
        {u"ttyUSB9"_s, QString()},  // not there at all
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(description(name), expected) << name.toStdString();
}

#ifdef Q_OS_LINUX
// On the machine the tests run on, the quick list names the ports Qt's serial port module
// finds through udev.
TEST(serialPortNames, NameThePortsQtFinds)
{
    const std::optional<QStringList> listed = platform::serialPortNames();
    ASSERT_TRUE(listed.has_value());
    QStringList mine = *listed;
    QStringList qts;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        qts << info.portName();
    mine.sort();
    qts.sort();
    EXPECT_EQ(mine, qts);
    // The ports with their descriptions are the same ports.
    QStringList described;
    for (const platform::SerialPort& p : platform::serialPorts())
        described << p.name;
    described.sort();
    EXPECT_EQ(described, mine);
}
#endif

TEST(makeFolder, MakesEveryMissingFolderOrSaysWhyNot)
{
    QTemporaryDir dir;
    QString why;
    EXPECT_TRUE(platform::makeFolder(dir.filePath(u"a/b/c"_s), &why));
    EXPECT_TRUE(QFileInfo(dir.filePath(u"a/b/c"_s)).isDir());
    EXPECT_TRUE(platform::makeFolder(dir.filePath(u"a/b/c"_s), &why));  // already there

    QFile file(dir.filePath(u"file"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(platform::makeFolder(dir.filePath(u"file/LXR"_s), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(platform::makeFolder(dir.filePath(u"file"_s), &why));  // a file in the way
}

// The recent-log list keeps a file once however it was spelled when it was opened.
TEST(samePath, ComparesCleanAbsolutePathsAsTheSystemDoes)
{
    const QString here = QDir::current().filePath(u"logs/LXR-1.csv"_s);
    EXPECT_TRUE(platform::samePath(here, u"logs/LXR-1.csv"_s));
    EXPECT_TRUE(platform::samePath(here, QDir::current().filePath(u"logs//old/../LXR-1.csv"_s)));
    EXPECT_FALSE(platform::samePath(here, u"logs/LXR-2.csv"_s));
    EXPECT_FALSE(platform::samePath(here, u"LXR-1.csv"_s));
#ifdef Q_OS_WIN
    EXPECT_TRUE(platform::samePath(here, u"LOGS/lxr-1.CSV"_s));
#else
    EXPECT_FALSE(platform::samePath(here, u"LOGS/lxr-1.CSV"_s));
#endif
}
