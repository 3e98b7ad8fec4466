#include "link/SerialLink.h"

#include "core/Errors.h"
#include "export/OutputFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>

namespace lx {

SerialLink::SerialLink(Session& session, const Clock& clock, QObject* parent)
    : QObject(parent),
      replyCollector(ReplyCollector::Mode::Reply, clock),
      waveformCollector(ReplyCollector::Mode::Waveform, clock),
      m_session(session),
      m_clock(clock),
      m_port(platform::makeSerialDevice())
{
    connect(m_port.get(), &QIODevice::readyRead, this, &SerialLink::onReadyRead);
    connect(m_port.get(), &platform::SerialDevice::connectionLost, this, &SerialLink::onConnectionLost);
}

SerialLink::~SerialLink()
{
    blockSignals(true);  // nobody is told anything by a link that is going away
    close();
}

bool SerialLink::open(QString* why)
{
    close();
    m_port->setPortName(m_portName);
    if (!m_port->open(QIODevice::ReadWrite)) {
        if (why)
            *why = m_port->errorString();
        return false;
    }
    m_opened = true;
    m_lastReceivedAt = m_clock.steadyMs();
    m_receivedBytes = 0;
    replyCollector.portReopened();
    waveformCollector.portReopened();
    if (m_logging)
        startCollection();
    return true;
}

void SerialLink::close()
{
    m_port->close();
    m_opened = false;
    closeRawLog();
}

void SerialLink::sendCommand(const QByteArray& command)
{
    m_session.replyLines.clear();
    if (!m_port->isOpen())
        throw LxError(QStringLiteral("The serial port is not open."));
    m_port->clear();
    const QByteArray bytes = command + '\r';
    logTraffic('>', bytes);
    flushRawLog();  // the file holds the whole exchange up to this command
    if (m_port->write(bytes) != bytes.size())
        throw LxError(QStringLiteral("Cannot write to the serial port %1: %2").arg(m_portName, m_port->errorString()));
}

void SerialLink::discard()
{
    if (m_port->isOpen())
        m_port->clear();
}

void SerialLink::setLogging(bool on)
{
    m_logging = on;
    if (!on) {
        flushRawLog();
        m_collecting = false;
    } else if (m_port->isOpen()) {
        startCollection();
    }
}

void SerialLink::startCollection()
{
    m_collecting = true;
    m_lastDirection = 0;
    if (m_rawFile.isOpen() || m_rawLogName.isEmpty())
        return;  // logging switched on again: the traffic goes on in the same file
    m_rawFile.setFileName(m_rawLogName);
    if (!m_rawFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        rawLogFailure();
    tellRawLogFailure();
}

void SerialLink::logTraffic(char direction, QByteArrayView bytes)
{
    if (!m_collecting || !m_rawFile.isOpen() || bytes.isEmpty())
        return;
    QByteArray text;
    if (direction != m_lastDirection) {
        // Each change of direction starts a line that says who spoke and when.
        const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        text = (m_rawFile.pos() == 0 ? "" : "\r\n") + QByteArray(direction == '>' ? "--- sent " : "--- received ")
               + stamp + " ---\r\n";
        m_lastDirection = direction;
    }
    if ((!text.isEmpty() && m_rawFile.write(text) != text.size())
        || m_rawFile.write(bytes.data(), bytes.size()) != bytes.size())
        rawLogFailure();
}

void SerialLink::flushRawLog()
{
    if (m_rawFile.isOpen() && !m_rawFile.flush())
        rawLogFailure();
    tellRawLogFailure();
}

void SerialLink::closeRawLog()
{
    flushRawLog();
    m_rawFile.close();
    m_collecting = false;
}

// The file cannot take the traffic: it is given up, to be told once per file by
// tellRawLogFailure().
void SerialLink::rawLogFailure()
{
    const int error = errno;
    const QString path = m_rawFile.fileName();
    const QString reason = error == ENOSPC ? xls::saveFailureReason(error) : m_rawFile.errorString();
    m_rawFile.close();
    if (!m_failedRawLogs.contains(path)) {
        m_failedRawLogs.insert(path);
        m_untoldFailure = {path, reason};
    }
}

// Told outside the handling of arriving bytes: a box shown from the signal lets more bytes in,
// which must not overtake those being handled.
void SerialLink::tellRawLogFailure()
{
    if (const auto failure = std::exchange(m_untoldFailure, std::nullopt))
        emit rawLogFailed(failure->first, failure->second);
}

void SerialLink::onReadyRead()
{
    const QByteArray bytes = m_port->readAll();
    if (bytes.isEmpty())
        return;
    m_lastReceivedAt = m_clock.steadyMs();
    m_receivedBytes += bytes.size();
    logTraffic('<', bytes);
    // Both collectors see every byte; a disarmed one discards it.
    replyCollector.feed(bytes);
    waveformCollector.feed(bytes);
    emit received();
    tellRawLogFailure();
}

void SerialLink::onConnectionLost()
{
    if (!m_opened)
        return;
    close();
    emit connectionLost();
}

}  // namespace lx
