#include "platform/WinSerialPort.h"

#include <QByteArray>
#include <QHash>
#include <QWinEventNotifier>

#include <windows.h>
// clang-format off
#include <initguid.h>  // defines GUID_DEVCLASS_PORTS here rather than declaring it
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <cstring>
#include <utility>

namespace lx::platform {

namespace {

constexpr DWORD kReadChunk = 4096;

// One kind of overlapped operation (waiting for characters, reading, writing): its event and
// the notifier that sees the event signalled. At most one of each kind is in flight.
struct Operation {
    Operation() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)), notifier(event) {}
    ~Operation()
    {
        notifier.setEnabled(false);
        CloseHandle(event);
    }
    // A fresh OVERLAPPED for the next operation of this kind, its event reset.
    OVERLAPPED* next()
    {
        ResetEvent(event);
        ov = OVERLAPPED{};
        ov.hEvent = event;
        return &ov;
    }
    // Whether the operation in flight has finished. The notifier may also tell of an event that
    // was signalled and reset again before the event loop came to it (by close()).
    bool finished() const { return pending && HasOverlappedIoCompleted(&ov); }
    // Takes the result of the operation that signalled the event; false with GetLastError()
    // when it failed.
    bool finish(HANDLE handle, DWORD* bytes)
    {
        pending = false;
        const bool ok = GetOverlappedResult(handle, &ov, bytes, FALSE);
        const DWORD code = GetLastError();
        ResetEvent(event);
        SetLastError(code);
        return ok;
    }

    HANDLE event;
    QWinEventNotifier notifier;
    OVERLAPPED ov{};
    bool pending = false;
};

// The errors with which a driver fails the operations of a device that has gone: a pulled USB
// adapter fails them with any of these, depending on the driver; Wine's serial port on a
// pseudo-terminal whose far end hung up, with ERROR_NOT_READY and ERROR_BROKEN_PIPE.
bool deviceGone(DWORD code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_NOT_READY:
    case ERROR_BROKEN_PIPE:
        return true;
    default:
        return false;
    }
}

QString systemMessage(DWORD code) { return qt_error_string(int(code)); }

// Registry string data, which may or may not end with a null character.
QString registryText(const wchar_t* data, DWORD bytes)
{
    return QString::fromWCharArray(data, qsizetype(bytes / sizeof(wchar_t))).section(QChar(u'\0'), 0, 0);
}

// The friendly names of the present devices of the ports class, by port name.
QHash<QString, QString> friendlyNames()
{
    QHash<QString, QString> names;
    const HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return names;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        wchar_t port[256];
        DWORD portSize = sizeof(port);
        DWORD type = 0;
        const LONG r = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(port), &portSize);
        RegCloseKey(key);
        if (r != ERROR_SUCCESS || type != REG_SZ)
            continue;
        wchar_t friendly[512];
        DWORD friendlySize = 0;
        if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr, reinterpret_cast<BYTE*>(friendly),
                                               sizeof(friendly), &friendlySize))
            continue;
        const QString portName = registryText(port, portSize);
        QString name = registryText(friendly, friendlySize);
        const QString suffix = QStringLiteral(" (%1)").arg(portName);
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            name.chop(suffix.size());
        names.insert(portName, name);
    }
    SetupDiDestroyDeviceInfoList(set);
    return names;
}

}  // namespace

struct WinSerialPort::Io {
    HANDLE handle = INVALID_HANDLE_VALUE;
    Operation characters;  // WaitCommEvent for EV_RXCHAR
    Operation read;
    Operation write;
    DWORD eventMask = 0;
    QByteArray readChunk{qsizetype(kReadChunk), Qt::Uninitialized};
    QByteArray received;  // arrived and not yet read
    QByteArray sending;   // with the driver until the write finishes
    QByteArray toSend;    // written after that
    bool dropRead = false;  // the read in flight had finished before clear(): its bytes are old
    bool lineError = false;  // the line reported an error since it was opened: writes fail
};

WinSerialPort::WinSerialPort(QObject* parent) : SerialDevice(parent), m_io(std::make_unique<Io>())
{
    connect(&m_io->characters.notifier, &QWinEventNotifier::activated, this, [this] { onCharacters(); });
    connect(&m_io->read.notifier, &QWinEventNotifier::activated, this, [this] { onReadDone(); });
    connect(&m_io->write.notifier, &QWinEventNotifier::activated, this, [this] { onWriteDone(); });
}

WinSerialPort::~WinSerialPort() { WinSerialPort::close(); }

bool WinSerialPort::open(OpenMode mode)
{
    if (isOpen()) {
        setErrorString(QStringLiteral("The port is already open."));
        return false;
    }
    QString path = m_portName;
    if (!path.startsWith(u"\\\\"))
        path.prepend(u"\\\\.\\");
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        setErrorString(systemMessage(GetLastError()));
        return false;
    }

    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    bool ok = GetCommState(handle, &dcb);
    if (ok) {
        dcb.BaudRate = CBR_38400;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        if (!SetCommState(handle, &dcb)) {
            // A device without modem lines refuses to raise them; the line works without.
            dcb.fDtrControl = DTR_CONTROL_DISABLE;
            dcb.fRtsControl = RTS_CONTROL_DISABLE;
            ok = SetCommState(handle, &dcb);
            EscapeCommFunction(handle, SETDTR);
            EscapeCommFunction(handle, SETRTS);
        }
    }
    // A read returns at once with what has arrived; the wait for EV_RXCHAR says when to read.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    ok = ok && SetCommTimeouts(handle, &timeouts) && SetCommMask(handle, EV_RXCHAR);
    if (!ok) {
        const DWORD code = GetLastError();
        CloseHandle(handle);
        setErrorString(systemMessage(code));
        return false;
    }

    m_io->handle = handle;
    QIODevice::open(mode | Unbuffered);
    startRead();
    return isOpen();
}

void WinSerialPort::close()
{
    Io& io = *m_io;
    if (io.handle != INVALID_HANDLE_VALUE) {
        CancelIoEx(io.handle, nullptr);
        for (Operation* op : {&io.characters, &io.read, &io.write}) {
            if (op->pending) {
                DWORD bytes = 0;
                GetOverlappedResult(io.handle, &op->ov, &bytes, TRUE);
                op->pending = false;
            }
            ResetEvent(op->event);
        }
        CloseHandle(io.handle);
        io.handle = INVALID_HANDLE_VALUE;
    }
    io.received.clear();
    io.sending.clear();
    io.toSend.clear();
    io.dropRead = false;
    io.lineError = false;
    if (isOpen())
        QIODevice::close();
}

qint64 WinSerialPort::bytesAvailable() const { return m_io->received.size() + QIODevice::bytesAvailable(); }

qint64 WinSerialPort::bytesToWrite() const { return m_io->sending.size() + m_io->toSend.size(); }

void WinSerialPort::clear()
{
    Io& io = *m_io;
    if (io.handle == INVALID_HANDLE_VALUE)
        return;
    // Pending operations are not aborted: a driver fails an aborted one as it fails the
    // operations of a pulled adapter.
    PurgeComm(io.handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    io.received.clear();
    io.toSend.clear();
    if (io.read.pending && HasOverlappedIoCompleted(&io.read.ov))
        io.dropRead = true;
}

qint64 WinSerialPort::readData(char* data, qint64 maxSize)
{
    QByteArray& received = m_io->received;
    const qsizetype n = qsizetype(qMin<qint64>(maxSize, received.size()));
    std::memcpy(data, received.constData(), size_t(n));
    received.remove(0, n);
    return n;
}

qint64 WinSerialPort::writeData(const char* data, qint64 size)
{
    if (m_io->handle == INVALID_HANDLE_VALUE || m_io->lineError)
        return -1;
    m_io->toSend.append(data, qsizetype(size));
    startWrite();
    return size;
}

void WinSerialPort::startRead()
{
    Io& io = *m_io;
    if (io.read.pending)
        return;
    if (!ReadFile(io.handle, io.readChunk.data(), kReadChunk, nullptr, io.read.next()) && GetLastError() != ERROR_IO_PENDING) {
        fail(GetLastError());
        return;
    }
    io.read.pending = true;
}

void WinSerialPort::onReadDone()
{
    Io& io = *m_io;
    if (!io.read.finished())
        return;
    DWORD bytes = 0;
    if (!io.read.finish(io.handle, &bytes)) {
        fail(GetLastError());
        return;
    }
    const bool drop = std::exchange(io.dropRead, false);
    if (bytes == 0) {
        waitForCharacters();
        return;
    }
    if (!drop)
        io.received.append(io.readChunk.constData(), qsizetype(bytes));
    startRead();  // there may be more
    if (!drop && isOpen())
        emit readyRead();
}

void WinSerialPort::waitForCharacters()
{
    Io& io = *m_io;
    if (io.characters.pending)
        return;
    io.eventMask = 0;
    if (!WaitCommEvent(io.handle, &io.eventMask, io.characters.next()) && GetLastError() != ERROR_IO_PENDING) {
        fail(GetLastError());
        return;
    }
    io.characters.pending = true;
    // What arrived between the last read and this wait may not be signalled by itself.
    pollLine();
}

void WinSerialPort::onCharacters()
{
    Io& io = *m_io;
    if (!io.characters.finished())
        return;
    DWORD unused = 0;
    if (!io.characters.finish(io.handle, &unused)) {
        fail(GetLastError());
        return;
    }
    // Some drivers signal the wait with an empty event mask; whatever the mask, read.
    pollLine();
}

void WinSerialPort::pollLine()
{
    Io& io = *m_io;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(io.handle, &errors, &status)) {
        fail(GetLastError());
        return;
    }
    if (status.cbInQue > 0 || !io.characters.pending)
        startRead();
    if (!isOpen())
        return;
    QString what;
    if (errors & (CE_OVERRUN | CE_RXOVER))
        what = QStringLiteral("Received characters were lost (overrun).");
    else if (errors & CE_FRAME)
        what = QStringLiteral("A character was received with a framing error.");
    else if (errors & CE_RXPARITY)
        what = QStringLiteral("A character was received with a parity error.");
    else if (errors & CE_BREAK)
        what = QStringLiteral("A break was received.");
    if (!what.isEmpty()) {
        setErrorString(what);
        io.lineError = true;
    }
}

void WinSerialPort::startWrite()
{
    Io& io = *m_io;
    if (io.write.pending || io.toSend.isEmpty())
        return;
    io.sending = std::exchange(io.toSend, QByteArray());
    if (!WriteFile(io.handle, io.sending.constData(), DWORD(io.sending.size()), nullptr, io.write.next())
        && GetLastError() != ERROR_IO_PENDING) {
        const DWORD code = GetLastError();
        io.sending.clear();
        if (deviceGone(code)) {
            fail(code);
        } else {
            setErrorString(systemMessage(code));
            io.lineError = true;
        }
        return;
    }
    io.write.pending = true;
}

void WinSerialPort::onWriteDone()
{
    Io& io = *m_io;
    if (!io.write.finished())
        return;
    DWORD bytes = 0;
    const bool ok = io.write.finish(io.handle, &bytes);
    const DWORD code = GetLastError();
    if (ok && bytes < DWORD(io.sending.size()))
        io.toSend.prepend(io.sending.mid(qsizetype(bytes)));  // a write time-out of the driver's
    io.sending.clear();
    if (!ok) {
        if (deviceGone(code)) {
            fail(code);
            return;
        }
        setErrorString(systemMessage(code));
        io.lineError = true;
    } else if (bytes > 0) {
        emit bytesWritten(qint64(bytes));
    }
    if (isOpen())
        startWrite();
}

void WinSerialPort::fail(unsigned long code)
{
    const QString reason = systemMessage(code);
    close();
    setErrorString(reason);
    emit connectionLost();
}

QStringList winSerialPortNames()
{
    QStringList names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t valueName[256];
        DWORD nameLength = 256;
        wchar_t data[256];
        DWORD dataSize = sizeof(data);
        DWORD type = 0;
        const LONG r = RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r == ERROR_SUCCESS && type == REG_SZ)
            names.append(registryText(data, dataSize));
    }
    RegCloseKey(key);
    return names;
}

QList<WinSerialPortInfo> availableWinSerialPorts()
{
    QList<WinSerialPortInfo> ports;
    const QStringList portNames = winSerialPortNames();
    if (portNames.isEmpty())
        return ports;
    const QHash<QString, QString> names = friendlyNames();
    for (const QString& name : portNames)
        ports.append({name, names.value(name)});
    return ports;
}

std::unique_ptr<SerialDevice> makeSerialDevice() { return std::make_unique<WinSerialPort>(); }

}  // namespace lx::platform
