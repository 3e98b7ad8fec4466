#pragma once
// A serial port on the Win32 communications API, as a QIODevice: the line to the test set
// (38400 baud, 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS raised where
// the device has them). Reads and writes are overlapped and finish in the event loop
// (QWinEventNotifier): readyRead() when bytes have arrived, bytesWritten() when bytes have
// gone to the driver. What arrives is kept until read, however much it is. Windows only.

#include <QIODevice>
#include <QList>
#include <QString>

#include <memory>

namespace lx::platform {

class WinSerialPort : public QIODevice {
    Q_OBJECT

public:
    explicit WinSerialPort(QObject* parent = nullptr);
    ~WinSerialPort() override;

    // The port to open: a system name ("COM3") or a device path ("\\.\COM3").
    void setPortName(const QString& name) { m_portName = name; }
    const QString& portName() const { return m_portName; }

    // Opens the port and sets the line; false with errorString() when it cannot.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;

    // Discards what was received and not yet read, and what waits to be sent, here and in the
    // driver.
    void clear();

signals:
    // A read or write went wrong on a port that stays open (a framing or parity error, an
    // overrun, a write the driver refused); the message is the system's description.
    void errorOccurred(const QString& message);
    // The device went away while open (the adapter was pulled, the driver gave up): the port
    // is already closed when this is emitted.
    void connectionLost(const QString& reason);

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

// A serial port of the machine: its system name ("COM3") and the friendly name of the device
// behind it ("USB Serial Port"), empty where the system has none.
struct WinSerialPortInfo {
    QString portName;
    QString description;
};

// The ports in HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, each with the friendly name of
// its device from the ports class of the device manager (the port's own name in brackets left
// out).
QList<WinSerialPortInfo> AvailableWinSerialPorts();

}  // namespace lx::platform
