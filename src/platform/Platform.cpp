#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include "platform/WinSerialPort.h"

#include <shlobj.h>
#include <windows.h>
#elif !defined(Q_OS_LINUX)
#include <QHash>
#include <QSerialPortInfo>
#endif
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace lx::platform {

QString commonDocumentsFolder()
{
#ifdef Q_OS_WIN
    wchar_t path[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path)))
        return QString::fromWCharArray(path).left(260);
    return {};
#else
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
}

bool makeFolder(const QString& path, QString* why)
{
#ifdef Q_OS_WIN
    const std::filesystem::path native(path.toStdWString());
#else
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
#endif
    std::error_code ec;
    std::filesystem::create_directories(native, ec);
    if (!ec && QFileInfo(path).isDir())
        return true;
    if (why)
        *why = ec ? QString::fromLocal8Bit(ec.message()) : QStringLiteral("Not a directory");
    return false;
}

bool debuggerPresent()
{
#ifdef Q_OS_WIN
    return IsDebuggerPresent() != 0;
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong() != 0;
    }
    return false;
#endif
}

namespace {

// Whether a standard PC UART slot has a UART behind it: the kernel lists every slot it was
// built for (ttyS0 to ttyS31), answered or not.
bool uartAnswers(const QString& device)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool answers = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return answers;
#else
    Q_UNUSED(device);
    return false;
#endif
}

}  // namespace

QStringList ttyPortNames(const QString& sysClassTty, const QString& devFolder)
{
    QStringList names;
    const QDir ttys(sysClassTty);
    for (const QString& name : ttys.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString device = ttys.filePath(name) + QStringLiteral("/device");
        if (QFileInfo::exists(device)) {
            const QString driver = QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName();
            if (driver == u"serial8250" && !uartAnswers(QDir(devFolder).filePath(name)))
                continue;
            names << name;
        } else if (name.startsWith(u"rfcomm") || name.startsWith(u"tnt") || name.startsWith(u"ttyGS")) {
            names << name;
        }
    }
    return names;
}

namespace {

// The first line of a small sysfs attribute, trimmed; empty when there is none.
QString sysfsAttribute(const QDir& dir, const char* name)
{
    QFile f(dir.filePath(QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(256)).section(u'\n', 0, 0).trimmed();
}

}  // namespace

QString ttyPortDescription(const QString& sysClassTty, const QString& name)
{
    // The tty's device and the devices above it, as far as the USB device it stands on:
    //   ttyUSB0 -> 1-1:1.0/ttyUSB0 (the adapter's port) -> 1-1:1.0 (interface) -> 1-1 (device)
    //   ttyACM0 -> 1-1:1.0 (interface) -> 1-1 (device)
    // The USB device (the folder with "idVendor") holds "product" and "manufacturer"; an
    // interface may have a string of its own in "interface". Nothing above the USB device is
    // looked at: the hub it is plugged into would describe itself, not the port.
    const QString device = QFileInfo(QDir(sysClassTty).filePath(name) + QStringLiteral("/device")).canonicalFilePath();
    if (device.isEmpty())
        return {};
    QDir dir(device);
    QString interfaceName;  // not "interface": a macro of the Windows headers
    for (int level = 0; level < 4; ++level) {
        if (interfaceName.isEmpty())
            interfaceName = sysfsAttribute(dir, "interface");
        if (QFileInfo::exists(dir.filePath(QStringLiteral("idVendor")))) {
            QString description = sysfsAttribute(dir, "product");
            if (description.isEmpty())
                description = interfaceName;
            if (description.isEmpty())
                description = sysfsAttribute(dir, "manufacturer");
            return description;
        }
        if (!dir.cdUp())
            break;
    }
    return {};
}

std::optional<QStringList> serialPortNames()
{
#if defined(Q_OS_WIN)
    return winSerialPortNames();
#elif defined(Q_OS_LINUX)
    return ttyPortNames(QStringLiteral("/sys/class/tty"), QStringLiteral("/dev"));
#else
    return std::nullopt;
#endif
}

QList<SerialPort> serialPorts()
{
    QList<SerialPort> ports;
#if defined(Q_OS_LINUX)
    const QString sysClassTty = QStringLiteral("/sys/class/tty");
    for (const QString& name : ttyPortNames(sysClassTty, QStringLiteral("/dev")))
        ports.append({name, ttyPortDescription(sysClassTty, name)});
#elif defined(Q_OS_WIN)
    for (const lx::platform::WinSerialPortInfo& info : lx::platform::availableWinSerialPorts())
        ports.append({info.portName, info.description});
#else
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    if (const std::optional<QStringList> names = serialPortNames()) {
        QHash<QString, QString> descriptions;
        for (const QSerialPortInfo& info : infos)
            descriptions.insert(info.portName(), info.description());
        for (const QString& name : *names)
            ports.append({name, descriptions.value(name)});
    } else {
        for (const QSerialPortInfo& info : infos)
            ports.append({info.portName(), info.description()});
    }
#endif
    return ports;
}

bool samePath(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    const auto clean = [](const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); };
    return clean(a).compare(clean(b), cs) == 0;
}

QString operatingSystemName() { return QSysInfo::prettyProductName(); }

QString computerName() { return QSysInfo::machineHostName(); }

}  // namespace lx::platform
