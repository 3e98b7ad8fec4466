#pragma once
// A serial port on the Win32 communications API, as a QIODevice: the line to the test set
// (38400 baud, 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS raised where
// the device has them). Reads and writes are overlapped and finish in the event loop
// (QWinEventNotifier): readyRead() when bytes have arrived, bytesWritten() when bytes have
// gone to the driver. What arrives is kept until read, however much it is. Windows only.

#include "platform/SerialDevice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace lx::platform {

class WinSerialPort final : public SerialDevice {
    Q_OBJECT

public:
    explicit WinSerialPort(QObject* parent = nullptr);
    ~WinSerialPort() override;

    // A system name ("COM3") or a device path ("\\.\COM3").
    void setPortName(const QString& name) override { m_portName = name; }
    const QString& portName() const { return m_portName; }

    bool open(OpenMode mode) override;
    void close() override;
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;

    // Here and in the driver.
    void clear() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Io;
    void waitForCharacters();
    void startRead();
    void startWrite();
    void onCharacters();
    void onReadDone();
    void onWriteDone();
    void pollLine();
    void fail(unsigned long code);

    QString m_portName;
    std::unique_ptr<Io> m_io;
};

// The names of the machine's serial ports ("COM3"), from HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM.
QStringList winSerialPortNames();

// A serial port of the machine: its system name ("COM3") and the friendly name of the device
// behind it ("USB Serial Port"), empty where the system has none.
struct WinSerialPortInfo {
    QString portName;
    QString description;
};

// The ports in HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, each with the friendly name of
// its device from the ports class of the device manager (the port's own name in brackets left
// out).
QList<WinSerialPortInfo> availableWinSerialPorts();

}  // namespace lx::platform
