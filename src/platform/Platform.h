#pragma once
// Services of the operating system that the program needs, behind one small layer. The desktop
// services, which need Qt Gui, are apart in Desktop.h.

#include <QString>
#include <QStringList>

#include <optional>

namespace lx::platform {

// The folder for documents shared by all users (Windows: the public Documents folder); on
// other systems the user's Documents folder. Empty when the system reports none.
QString commonDocumentsFolder();

// Makes a folder together with every missing folder above it. True when the folder is there
// afterwards; otherwise false, with the system's reason in why.
bool makeFolder(const QString& path, QString* why);

// True when a debugger is attached to the process (Windows: IsDebuggerPresent; Linux: a
// TracerPid in /proc/self/status).
bool debuggerPresent();

// The names of the machine's serial ports, in no particular order. Windows: the string data of
// the values of HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM ("COM3"). Linux: the tty
// devices that stand on hardware, named as in /dev ("ttyS0", "ttyUSB0"; see ttyPortNames).
// Empty when there are none or the list cannot be read; nothing on a system this layer has no
// list for, where the caller asks Qt's serial port module instead. Reading the list takes a
// millisecond or so, where Qt's module walks all of sysfs through udev.
std::optional<QStringList> serialPortNames();

// The serial ports among the tty devices listed in sysClassTty (Linux: "/sys/class/tty"),
// whose device files are in devFolder ("/dev"). A tty with a parent device is a port, except
// a standard PC UART slot (driver "serial8250") with no UART behind it; of the ttys without
// one, only Bluetooth RFCOMM ("rfcomm"), null-modem emulator ("tnt") and USB gadget ("ttyGS")
// ports count. Consoles and pseudo-terminals are left out.
QStringList ttyPortNames(const QString& sysClassTty, const QString& devFolder);

// A serial port as the Port menu shows it: its system name ("COM3", "ttyUSB0"), which opens
// it, and the system's description of the device behind it ("USB Serial Port"), for display
// only; empty when the system gives none.
struct SerialPort {
    QString name;
    QString description;
    bool operator==(const SerialPort&) const = default;
};

// The description of the tty sysClassTty/name (Linux: "/sys/class/tty") from the strings the
// device reports of itself: the product string of the USB device it stands on, else the
// string of its USB interface, else its maker's name; empty when it has none of these (a
// motherboard UART, a PCI card).
QString ttyPortDescription(const QString& sysClassTty, const QString& name);

// The machine's serial ports with their descriptions, in no particular order. The names are
// those of serialPortNames() where it has a list; the descriptions come from sysfs on Linux
// (a few small files a port) and from Qt's serial port module elsewhere (Windows: the device
// description of Device Manager, "USB Serial Port"). Where serialPortNames() has no list,
// names and descriptions both come from Qt's serial port module.
QList<SerialPort> serialPorts();

// Whether two paths name the same file as the system compares names: after making each
// absolute and clean ("a//b/../c" is "a/c"), letter case aside on Windows, exactly elsewhere.
// Neither file need exist.
bool samePath(const QString& a, const QString& b);

QString operatingSystemName();
QString computerName();

}  // namespace lx::platform
