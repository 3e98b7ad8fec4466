#pragma once
// The serial port component `acpMain`: the line to the test set (38400 baud, 8 data bits, no
// parity, 1 stop bit, no flow control, DTR and RTS raised), its two reply collectors, the
// command writer, and the raw serial log of the traffic. It runs no timers of its own: its
// owner arms the collectors and looks at their time limits (deadline(), checkTimeout()).

#include "core/Clock.h"
#include "core/Session.h"
#include "link/ReplyCollector.h"
#include "platform/SerialDevice.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

namespace lx {

class SerialLink : public QObject {
    Q_OBJECT

public:
    SerialLink(Session& session, const Clock& clock, QObject* parent = nullptr);
    ~SerialLink() override;

    ReplyCollector replyCollector;  // replies ending with "$"; disarmed at start
    ReplyCollector waveformCollector;  // TDR waveforms by size; disarmed at start

    // The device to open: a system port name ("COM3", "ttyUSB0") or a device path.
    void setPortName(const QString& name) { m_portName = name; }
    const QString& portName() const { return m_portName; }

    // Opens the port with the line settings; false with a reason when it cannot.
    bool open(QString* why = nullptr);
    // Closes the port (nothing happens when it is closed) and its raw serial log.
    void close();
    bool isOpen() const { return m_port->isOpen(); }

    // Writes one command: the line buffer is emptied, what was received and not taken by a
    // collector and what waits to be sent are discarded, then the text and one carriage
    // return are written. Throws LxError with the port's message when writing fails.
    void sendCommand(const QByteArray& command);

    // Discards what was received and not yet taken, and what waits to be sent.
    void discard();

    // When the last bytes arrived, or the port was opened (steady milliseconds of the clock).
    qint64 lastReceivedAt() const { return m_lastReceivedAt; }
    // The bytes received since the port was opened.
    qint64 receivedBytes() const { return m_receivedBytes; }

    // The raw serial log: the characters sent and received, as text. While logging is on and
    // the port is open, the traffic goes to the file named when the port was opened, as it
    // comes (through a write buffer, flushed when a command is written, by flushRawLog() and
    // when the port closes). Each opening of the port starts the file afresh; logging
    // switched off and on again while the port stays open carries on in the same file.
    void setRawLogName(const QString& path) { m_rawLogName = path; }
    void setLogging(bool on);
    bool collecting() const { return m_collecting; }
    // The file the traffic goes to; empty while nothing is logged or the file has failed.
    QString collectionFile() const { return m_collecting && m_rawFile.isOpen() ? m_rawFile.fileName() : QString(); }
    // Puts what the write buffer holds into the file.
    void flushRawLog();

signals:
    // Bytes have arrived and both collectors have seen them.
    void received();
    // The line failed while open (device unplugged, cable pulled, set switched off): the port
    // is already closed. The system's words are left out: they describe whatever failed last
    // on the vanished device, not what happened.
    void connectionLost();
    // The raw serial log could not be written to its file; said once per file.
    void rawLogFailed(const QString& path, const QString& reason);

private:
    void onReadyRead();
    void onConnectionLost();
    void startCollection();
    void logTraffic(char direction, QByteArrayView bytes);
    void closeRawLog();
    void rawLogFailure();
    void tellRawLogFailure();

    Session& m_session;
    const Clock& m_clock;
    std::unique_ptr<platform::SerialDevice> m_port;
    QString m_portName;
    bool m_opened = false;
    qint64 m_lastReceivedAt = 0;
    qint64 m_receivedBytes = 0;

    QString m_rawLogName;
    bool m_logging = false;
    bool m_collecting = false;
    QFile m_rawFile;  // open from the first logged moment of an opening of the port to its close
    char m_lastDirection = 0;
    std::optional<std::pair<QString, QString>> m_untoldFailure;  // the file and the reason
    QSet<QString> m_failedRawLogs;  // told once each
};

}  // namespace lx
