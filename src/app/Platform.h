#pragma once
// Services of the operating system that the program needs, behind one small layer.

#include <QString>
#include <QStringList>

#include <optional>

namespace lx::app::platform {

// The folder for documents shared by all users (Windows: the public Documents folder); on
// other systems the user's Documents folder. Empty when the system reports none.
QString CommonDocumentsFolder();

// Makes a folder together with every missing folder above it. True when the folder is there
// afterwards; otherwise false, with the system's reason in why.
bool MakeFolder(const QString& path, QString* why);

// True when a debugger is attached to the process (Windows: IsDebuggerPresent; Linux: a
// TracerPid in /proc/self/status).
bool DebuggerPresent();

// The names of the machine's serial ports, in no particular order. Windows: the string data of
// the values of HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM ("COM3"). Linux: the tty
// devices that stand on hardware, named as in /dev ("ttyS0", "ttyUSB0"; see TtyPortNames).
// Empty when there are none or the list cannot be read; nothing on a system this layer has no
// list for, where the caller asks Qt's serial port module instead. Reading the list takes a
// millisecond or so, where Qt's module walks all of sysfs through udev.
std::optional<QStringList> SerialPortNames();

// The serial ports among the tty devices listed in sysClassTty (Linux: "/sys/class/tty"),
// whose device files are in devFolder ("/dev"). A tty with a parent device is a port, except
// a standard PC UART slot (driver "serial8250") with no UART behind it; of the ttys without
// one, only Bluetooth RFCOMM ("rfcomm"), null-modem emulator ("tnt") and USB gadget ("ttyGS")
// ports count. Consoles and pseudo-terminals are left out.
QStringList TtyPortNames(const QString& sysClassTty, const QString& devFolder);

QString OperatingSystemName();
QString ComputerName();

// Desktop services. They need Qt Gui, so they are built with the window (PlatformDesktop.cpp).

// Opens a document with the program the system gives its kind; false when the system has
// none or could not start it.
bool OpenDocument(const QString& path);

// Shows a folder in the system's file browser; false when the system could not.
bool ShowFolder(const QString& path);

}  // namespace lx::app::platform
