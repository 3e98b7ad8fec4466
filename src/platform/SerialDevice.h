#pragma once
// The serial line to the test set as the link sees it: a QIODevice that opens a named port with
// the set's line settings (38400 baud, 8 data bits, no parity, 1 stop bit, no flow control, DTR
// and RTS raised where the device has them), signals readyRead() as bytes arrive, and tells
// when the device goes away while open. On Windows it is our own port on the Win32
// communications API; elsewhere Qt's QSerialPort.

#include <QIODevice>
#include <QString>

#include <memory>

namespace lx::platform {

class SerialDevice : public QIODevice {
    Q_OBJECT

public:
    using QIODevice::QIODevice;

    // The port to open: a system name ("COM3", "ttyUSB0") or a device path.
    virtual void setPortName(const QString& name) = 0;

    // Opens the port and sets the line; false with errorString() when it cannot. A write that
    // fails, or any write after the line reported an error, returns -1 with errorString().
    bool open(OpenMode mode) override = 0;

    // Discards what was received and not yet read, and what waits to be sent.
    virtual void clear() = 0;

    bool isSequential() const override { return true; }

signals:
    // The device went away while open (the adapter was pulled, the set switched off, the
    // driver gave up): the port is already closed when this is emitted.
    void connectionLost();
};

// The serial port of this system.
std::unique_ptr<SerialDevice> makeSerialDevice();

}  // namespace lx::platform
