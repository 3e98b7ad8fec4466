// The serial line on Qt's QSerialPort (every system but Windows, where Debian carries no build
// of Qt SerialPort).

#include "platform/SerialDevice.h"

#include <QSerialPort>

namespace lx::platform {

namespace {

class QtSerialDevice final : public SerialDevice {
public:
    QtSerialDevice()
    {
        connect(&m_port, &QSerialPort::readyRead, this, &QIODevice::readyRead);
        connect(&m_port, &QSerialPort::bytesWritten, this, &QIODevice::bytesWritten);
        connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialDevice::onError);
    }

    void setPortName(const QString& name) override { m_port.setPortName(name); }

    bool open(OpenMode mode) override
    {
        m_port.setReadBufferSize(0);  // the reader takes every byte as it comes; no overrun
        if (!m_port.open(mode))
            return fail();
        const bool line = m_port.setBaudRate(QSerialPort::Baud38400) && m_port.setDataBits(QSerialPort::Data8)
                          && m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop)
                          && m_port.setFlowControl(QSerialPort::NoFlowControl);
        if (!line) {
            m_port.close();
            return fail();
        }
        // Modem lines: a pseudo-terminal or some adapters have none; that is no reason to fail.
        m_port.setDataTerminalReady(true);
        m_port.setRequestToSend(true);
        m_port.clearError();
        return QIODevice::open(mode | Unbuffered);
    }

    void close() override
    {
        if (m_port.isOpen())
            m_port.close();
        m_port.clearError();
        if (isOpen())
            QIODevice::close();
    }

    qint64 bytesAvailable() const override { return m_port.bytesAvailable(); }
    qint64 bytesToWrite() const override { return m_port.bytesToWrite(); }
    void clear() override { m_port.clear(QSerialPort::AllDirections); }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return m_port.read(data, maxSize); }

    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 written = m_port.error() == QSerialPort::NoError ? m_port.write(data, size) : -1;
        if (written < 0 || m_port.error() != QSerialPort::NoError) {
            setErrorString(m_port.errorString());
            return -1;
        }
        return written;
    }

private:
    bool fail()
    {
        setErrorString(m_port.errorString());
        m_port.clearError();
        return false;
    }

    void onError(QSerialPort::SerialPortError error)
    {
        if (!isOpen())
            return;
        if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError
            || error == QSerialPort::PermissionError || error == QSerialPort::DeviceNotFoundError) {
            // The device went away. Left open, the port would report this again and again.
            close();
            emit connectionLost();
        }
    }

    QSerialPort m_port;
};

}  // namespace

std::unique_ptr<SerialDevice> makeSerialDevice() { return std::make_unique<QtSerialDevice>(); }

}  // namespace lx::platform
