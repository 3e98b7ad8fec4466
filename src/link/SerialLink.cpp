#include "link/SerialLink.h"

#include "core/Errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace lx {

namespace {

constexpr qint64 kBufferSize = 4096;

}  // namespace

SerialLink::SerialLink(Session& session, const Clock& clock, QObject* parent)
    : QObject(parent),
      adpMain(ReplyCollector::Mode::Reply, clock),
      adpTDR(ReplyCollector::Mode::Waveform, clock),
      m_s(session),
      m_clock(clock)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::onError);
}

SerialLink::~SerialLink()
{
    blockSignals(true);  // nobody is told anything by a link that is going away
    close();
}

bool SerialLink::open(QString* why)
{
    close();
    m_port.setPortName(m_portName);
    m_port.setReadBufferSize(0);  // the collectors take every byte as it comes; no overrun
    if (!m_port.open(QIODevice::ReadWrite)) {
        if (why)
            *why = m_port.errorString();
        m_port.clearError();
        return false;
    }
    const bool settings = m_port.setBaudRate(QSerialPort::Baud38400) && m_port.setDataBits(QSerialPort::Data8)
                          && m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop)
                          && m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!settings) {
        if (why)
            *why = m_port.errorString();
        m_port.close();
        m_port.clearError();
        return false;
    }
    // Modem lines: a pseudo-terminal or some adapters have none; that is no reason to fail.
    m_port.setDataTerminalReady(true);
    m_port.setRequestToSend(true);
    m_port.clearError();
    Q_UNUSED(kBufferSize);  // the driver's buffers; QSerialPort's own read buffer is unbounded above
    m_opened = true;
    m_lastReceivedAt = m_clock.steadyMs();
    m_receivedBytes = 0;
    adpMain.portReopened();
    adpTDR.portReopened();
    if (m_logging)
        startCollection();
    return true;
}

void SerialLink::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
    m_opened = false;
    if (m_collecting) {
        writeRawLog();
        m_collecting = false;
        m_raw.clear();
    }
}

void SerialLink::SendData(const QByteArray& command)
{
    m_s.slResults.clear();
    if (!m_port.isOpen())
        throw LxError(QStringLiteral("The serial port is not open."));
    m_port.clear(QSerialPort::AllDirections);
    const QByteArray bytes = command + '\r';
    logTraffic('>', bytes);
    if (m_port.write(bytes) != bytes.size() || (m_port.error() != QSerialPort::NoError))
        throw LxError(QStringLiteral("Cannot write to the serial port %1: %2").arg(m_portName, m_port.errorString()));
}

void SerialLink::discard()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::AllDirections);
}

void SerialLink::setLogging(bool on)
{
    m_logging = on;
    if (!on) {
        m_collecting = false;  // the collection is discarded; nothing is written at close
        m_raw.clear();
    } else if (m_port.isOpen()) {
        startCollection();
    }
}

void SerialLink::startCollection()
{
    m_collecting = true;
    m_collectionFile = m_rawLogName;
    m_raw.clear();
    m_rawTruncated = false;
    m_lastDirection = 0;
}

void SerialLink::logTraffic(char direction, QByteArrayView bytes)
{
    if (!m_collecting || bytes.isEmpty())
        return;
    if (direction != m_lastDirection) {
        // Each change of direction starts a line that says who spoke and when.
        const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        m_raw += (m_raw.isEmpty() ? "" : "\r\n") + QByteArray(direction == '>' ? "--- sent " : "--- received ") + stamp
                 + " ---\r\n";
        m_lastDirection = direction;
    }
    m_raw += bytes;
    // The oldest traffic goes in large steps, not with every chunk that arrives.
    if (m_raw.size() > RawLogSize + RawLogSize / 4) {
        m_raw.remove(0, m_raw.size() - RawLogSize);
        m_rawTruncated = true;
    }
}

void SerialLink::writeRawLog()
{
    if (m_collectionFile.isEmpty())
        return;
    if (m_raw.size() > RawLogSize) {
        m_raw.remove(0, m_raw.size() - RawLogSize);
        m_rawTruncated = true;
    }
    QFile f(m_collectionFile);
    bool written = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (written && m_rawTruncated)
        written = f.write("--- earlier traffic left out: the log keeps the last "
                          + QByteArray::number(RawLogSize) + " bytes ---\r\n")
                  > 0;
    if (written)
        written = f.write(m_raw) == m_raw.size() && f.flush();
    if (!written && !m_failedRawLogs.contains(m_collectionFile)) {
        m_failedRawLogs.insert(m_collectionFile);
        emit rawLogFailed(m_collectionFile, f.errorString());
    }
}

void SerialLink::onReadyRead()
{
    const QByteArray bytes = m_port.readAll();
    if (bytes.isEmpty())
        return;
    m_lastReceivedAt = m_clock.steadyMs();
    m_receivedBytes += bytes.size();
    logTraffic('<', bytes);
    // Both collectors see every byte; a disarmed one discards it.
    adpMain.feed(bytes);
    adpTDR.feed(bytes);
    emit received();
}

void SerialLink::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || !m_opened)
        return;
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError
        || error == QSerialPort::PermissionError || error == QSerialPort::DeviceNotFoundError) {
        // The device went away. Left open, the port would report this again and again.
        const QString reason = m_port.errorString();
        close();
        emit connectionLost(reason);
    }
}

}  // namespace lx
