/*
 * Drives one session with the test set over a serial link. A command is queued as m_pending, waits
 * for a quiet line and goes out in sendPending. The collectors' callbacks (onReply, onWaveform,
 * onTimeout, onOverflow) end the wait through endWait and hand the reply to the dispatcher, which
 * fills the store. One single-shot timer, re-aimed by schedule after each event, drives the
 * quiet-line wait, the collectors' time limits and the progress signal. m_awaiting, m_sentAt and
 * m_draining are the state these steps share. The connection-loss and timer lambdas and the reply
 * handlers run their work inside atBoundary, which turns exceptions into failed().
 */
#include "control/SessionController.h"

#include "core/Errors.h"
#include "core/Constants.h"
#include "export/Exporter.h"
#include "link/ReplyDispatcher.h"
#include "link/ReplyText.h"
#include "link/SerialLink.h"
#include "link/ThresholdIntake.h"
#include "parsing/ResultIntake.h"
#include "settings/LogNames.h"
#include "store/Store.h"
#include "views/BlockLineIndex.h"
#include "views/ResultDetails.h"
#include "views/ResultList.h"
#include "views/ThresholdModel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaMethod>
#include <algorithm>
#include <limits>

namespace lx::control {
namespace {

const QString kNotOpen = QStringLiteral("The serial port is not open.");

// The name in cancel's summary, as in "Get Results cancelled.".
QString operationName(Operation op)
{
    switch (op) {
    case Operation::Connect: return QStringLiteral("Connecting");
    case Operation::GetResults: return QStringLiteral("Get Results");
    case Operation::EraseResults: return QStringLiteral("Erase Results");
    case Operation::GetThresholds: return QStringLiteral("Get Thresholds");
    case Operation::GetTDRData: return QStringLiteral("Get TDR Data");
    case Operation::OpenLog: return QStringLiteral("Open Log");
    case Operation::Export: return QStringLiteral("Export Data");
    }
    return {};
}

QString groupedNumber(qint64 n)
{
    QLocale locale = QLocale::system();
    // Resetting the number options turns grouping on even in the C locale, so 12345 reads
    // "12,345".
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(n);
}

QString secondsText(qint64 ms)
{
    // Exactly 1000 ms gives "1 second". Any other value is shown in seconds with decimals as
    // needed: 30000 gives "30 seconds", 1500 gives "1.5 seconds".
    return ms == 1000 ? QStringLiteral("1 second") : QString::number(double(ms) / 1000.0) + QStringLiteral(" seconds");
}

}  // namespace

SessionController::SessionController(UserInterface& ui, const Clock& clock, QObject* parent)
    : QObject(parent), m_ui(ui), m_clock(clock), m_replyLimitMs(ReplyCollector::kTimeLimitMs)
{
    // Each part is built after the parts its constructor takes: the store needs the format
    // settings, the intake needs the store, and the dispatcher needs the intake.
    m_session.fmt = FormatSettings::fromSystemLocale();
    m_store = std::make_unique<store::Store>(m_session.fmt);
    m_intake = std::make_unique<ResultIntake>(m_session, *m_store, m_ui);
    m_link = std::make_unique<SerialLink>(m_session, m_clock);
    m_dispatch = std::make_unique<ReplyDispatcher>(m_session, *m_store, m_ui, *m_intake);
    m_blockLines = std::make_unique<views::BlockLineIndex>(*m_store);
    // The handlers catch their own failures; this only keeps anything else out of Qt's frames.
    m_dispatch->setFailureReport([this](const std::exception& e) {
        m_ui.setBusyCursor(false);
        emit failed(m_operation, describeException(e));
    });

    // Both collectors report timeouts to onTimeout. Complete text goes to onReply from the reply
    // collector and to onWaveform from the waveform collector. The waveform size packet goes
    // straight to the dispatcher.
    ReplyCollector& replyCollector = m_link->replyCollector;
    ReplyCollector& waveformCollector = m_link->waveformCollector;
    replyCollector.setOnStringPacket([this](const QByteArray& reply) { onReply(reply); });
    replyCollector.setOnTimeout([this](qsizetype dropped) { onTimeout(dropped); });
    replyCollector.setOnOverflow([this] { onOverflow(); });
    waveformCollector.setOnPacket([this](qsizetype count) {
        m_dispatch->run([this, count] { m_dispatch->takeWaveformSize(count, m_link->waveformCollector); });
    });
    waveformCollector.setOnStringPacket([this](const QByteArray& bytes) { onWaveform(bytes); });
    waveformCollector.setOnTimeout([this](qsizetype dropped) { onTimeout(dropped); });
    // The controller's own slots stop every failure here: none may cross Qt's frames.
    connect(m_link.get(), &SerialLink::received, this, &SessionController::onReceived);
    connect(m_link.get(), &SerialLink::connectionLost, this, [this] { atBoundary([this] { onConnectionLost(); }); });
    connect(m_link.get(), &SerialLink::rawLogFailed, this, &SessionController::onRawLogFailed);

    // Single-shot: schedule starts it again for the next due moment after each check and stops it
    // when nothing is due.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { atBoundary([this] { checkTimers(); }); });
}

// Runs work and turns any exception into failed(). The report uses the given operation or, without
// one, the current m_operation. The busy cursor is cleared first, so a failure does not leave it
// on.
template <typename Work>
void SessionController::atBoundary(Work&& work, std::optional<Operation> operation) noexcept
{
    try {
        work();
    } catch (const std::exception& e) {
        m_ui.setBusyCursor(false);
        emit failed(operation.value_or(m_operation), describeException(e));
    } catch (...) {
        m_ui.setBusyCursor(false);
        emit failed(operation.value_or(m_operation), QStringLiteral("An unexpected failure occurred."));
    }
}

// The link's signals to this object are cut before the members are destroyed, so none of them
// reaches the controller while it is torn down.
SessionController::~SessionController()
{
    m_timer.stop();
    m_link->disconnect(this);
}

// ---------------------------------------------------------------------------------------
// Start and close, settings

void SessionController::startStore(const QString& folder, bool exclusive)
{
    // The lock is kept only when the database opened.
    m_store->startDatabase(folder, m_ui);
    if (exclusive && m_store->database.isOpen())
        m_store->database.keepLock();
}

void SessionController::closeDown()
{
    // endWait comes first, so no pending command or armed collector remains for the port that
    // closes.
    endWait();
    m_link->close();
    m_store->closeDatabase(m_session.debugging);
}

void SessionController::setLogging(bool on)
{
    m_session.logging = on;
    m_link->setLogging(on);
}

// ---------------------------------------------------------------------------------------
// The port

bool SessionController::portOpen() const { return m_link->isOpen(); }

qint64 SessionController::receivedBytes() const { return m_link->receivedBytes(); }

void SessionController::setReplySizeLimit(qsizetype bytes) { m_link->replyCollector.setSizeLimit(bytes); }

bool SessionController::openPort(const QString& device)
{
    // New log file names are made from the clock before anything else, and the raw log takes this
    // connection's name. With an empty device, the views are cleared and the call returns true
    // without opening a port.
    settings::makeLogFileNames(m_session, m_clock);
    m_identification = {};
    m_link->setRawLogName(m_session.rawLogPath);
    m_resultsLog.clear();
    m_listedWorkbook.clear();
    m_ui.clearResultList();
    m_ui.clearResultDetails();
    m_store->detailsView.close();
    m_store->exportView.close();
    if (device.isEmpty())
        return true;
    // A wait on the earlier port is cancelled, and reported, before that port closes. Clearing
    // m_draining means no bytes of the old port hold back the new one's commands.
    cancel();
    m_link->close();
    m_draining = false;
    m_link->setPortName(device);
    m_portError.clear();
    // On failure the error text stays in m_portError, and closePort clears the status panels and
    // disables the commands.
    if (!m_link->open(&m_portError)) {
        m_ui.showMessage(MsgKind::Error, msg::kInvalidComPort.toString());
        closePort();
        return false;
    }
    m_portName = device;
    emit portOpened(device);
    // Returns whether the port is still open: command may send "VER" at once, and a failed send
    // closes the port in sendPending.
    command(Awaiting::Identification, Operation::Connect, "VER");
    return m_link->isOpen();
}

void SessionController::closePort()
{
    // cancel may start a drain; the drain is cleared just after, since nothing can arrive on a
    // closed port.
    cancel();
    m_draining = false;
    m_link->close();
    m_portName.clear();
    m_identification = {};
    m_unsavedResults = false;  // the list and "Export Data" go: the tests are out of reach
    m_resultsLog.clear();
    m_listedWorkbook.clear();
    m_ui.setStatusPanel(0, QStringLiteral("Hardware: disconnected"));
    m_ui.setStatusPanel(1, QString());
    m_ui.setStatusPanel(2, QString());
    for (const Command c : {Command::EraseResults, Command::ExportData, Command::GetResults, Command::GetTDRData,
                            Command::GetThresholds})
        m_ui.setCommandEnabled(c, false);
    m_ui.clearResultList();
    m_ui.clearResultDetails();
    m_store->detailsView.close();
    m_store->exportView.close();
    m_store->thresholds.close();
    m_store->waveforms.close();
    m_ui.selectPage(0);
    m_ui.setCommandEnabled(Command::ClosePort, false);
    emit portClosed();
}

void SessionController::onConnectionLost()
{
    // closePort clears m_unsavedResults, so it is read first. The operation comes from endWait,
    // and with none waiting the loss is reported under Connect.
    const bool dropsResults = m_unsavedResults;
    const std::optional<Operation> op = endWait();
    m_ui.setBusyCursor(false);
    closePort();
    QString message = QStringLiteral("The connection to the test set was lost: the adapter was unplugged or the set "
                                     "switched off.\r\nThe port has been closed; check the cable and choose the port "
                                     "again.");
    if (dropsResults)
        message += QStringLiteral("\r\nThe results downloaded from the set were in no file (no results log, no export): "
                                  "they are gone from the program, but the set still holds them unless they were "
                                  "erased there.");
    emit failed(op.value_or(Operation::Connect), message);
}

void SessionController::onRawLogFailed(const QString& path, const QString& reason)
{
    m_ui.showMessage(MsgKind::Warning, QStringLiteral("The raw serial log \"%1\" cannot be written (%2); "
                                                      "from here on the traffic of that connection is not logged.")
                                           .arg(QDir::toNativeSeparators(path), reason));
}

// ---------------------------------------------------------------------------------------
// Device commands

void SessionController::refuseWhileBlocked() const
{
    // blocksCommands decides which waits refuse a new command. The message names the command still
    // being answered, as in "RESULTS TAB".
    if (blocksCommands(m_awaiting))
        throw LxError(QStringLiteral("The test set is still answering \"%1\". Wait for the answer or cancel it.")
                          .arg(QString::fromLatin1(m_command)));
}

void SessionController::requireOpenPort() const
{
    if (!portOpen())
        throw LxError(kNotOpen);
}

void SessionController::getResults()
{
    refuseWhileBlocked();
    requireOpenPort();
    m_ui.setBusyCursor(true);
    m_resultsLog.clear();
    m_listedWorkbook.clear();
    m_ui.clearResultList();
    m_ui.clearResultDetails();
    m_blockLines->invalidate();  // each intake writes the stored lines anew
    store::Store::refill(m_store->results);
    store::Store::refill(m_store->dataLines);
    // The flag is set again only when the reply is handled in handleReply.
    m_unsavedResults = false;
    // Until the dump is stored there are no tests to export; a cancelled download leaves none.
    m_ui.setCommandEnabled(Command::ExportData, m_store->thresholds.active() && m_store->thresholds.recordCount() > 0);
    command(Awaiting::Results, Operation::GetResults, "RESULTS TAB");
}

void SessionController::eraseResults()
{
    refuseWhileBlocked();
    requireOpenPort();
    // Only an explicit Ok sends the erase; Cancel is the default button.
    if (m_ui.showMessage(MsgKind::Confirmation, msg::kConfirmErase.toString(), MsgButtons::OkCancelDefaultCancel)
        != MsgAnswer::Ok)
        return;
    command(Awaiting::EraseAcknowledgement, Operation::EraseResults, "RESULTS ERASE");
}

void SessionController::getThresholds()
{
    refuseWhileBlocked();
    requireOpenPort();
    m_ui.setBusyCursor(true);
    command(Awaiting::Thresholds, Operation::GetThresholds, "DUMP");
}

void SessionController::getTdrData()
{
    // Outside debugging sessions the call does nothing and shows no message.
    if (!m_session.debugging)
        return;
    refuseWhileBlocked();
    requireOpenPort();
    const MsgAnswer answer = m_ui.showMessage(
        MsgKind::Warning,
        QStringLiteral("Make sure that \"TDR Waveform Select\" is\r\ndisplayed on Lintrex screen before\r\nclicking \"OK\""),
        MsgButtons::OkCancel);
    if (answer != MsgAnswer::Ok) {
        m_ui.setBusyCursor(false);
        return;
    }
    m_ui.setBusyCursor(true);
    command(Awaiting::Waveform, Operation::GetTDRData, "press f4");
}

void SessionController::cancel()
{
    // m_sentAt is read before endWait sets it to -1, so startDrain knows whether the command had
    // gone out. With nothing awaited, endWait gives no operation and nothing is reported.
    const qint64 sentAt = m_sentAt;
    if (const std::optional<Operation> op = endWait()) {
        startDrain(sentAt);
        m_ui.setBusyCursor(false);
        emit finished(*op, Outcome::Cancelled, operationName(*op) + QStringLiteral(" cancelled."));
    }
}

// The command waits for the quiet line; what a collector held of an earlier reply is dropped
// now, so that nothing of it can head this command's reply.
void SessionController::command(Awaiting awaiting, Operation operation, const QByteArray& text)
{
    m_link->replyCollector.disarm();
    m_link->waveformCollector.disarm();
    m_operation = operation;
    m_command = text;
    // The time of queueing starts the QuietWaitMaxMs limit in checkTimers. The waveform flag picks
    // the collector that sendPending arms.
    m_pending = Pending{text, awaiting == Awaiting::Waveform, m_clock.steadyMs()};
    // -1 marks the command as not sent yet; sendPending sets the real time.
    m_sentAt = -1;
    setAwaiting(awaiting);
    checkTimers();  // a line quiet long enough takes the command at once
}

void SessionController::setAwaiting(Awaiting awaiting)
{
    // An unchanged value resets nothing: the progress count and awaitingChanged follow only a real
    // change.
    if (awaiting == m_awaiting)
        return;
    m_awaiting = awaiting;
    m_progress.reset();
    emit awaitingChanged(awaiting);
}

// Drops the pending command, disarms both collectors and returns the operation that was waiting,
// or nothing when nothing was. It leaves m_draining and the busy cursor to the callers. schedule
// then stops the timer or aims it at what remains.
std::optional<Operation> SessionController::endWait()
{
    m_pending.reset();
    m_link->replyCollector.disarm();
    m_link->waveformCollector.disarm();
    m_sentAt = -1;
    std::optional<Operation> op;
    if (m_awaiting != Awaiting::Nothing)
        op = m_operation;
    setAwaiting(Awaiting::Nothing);
    schedule();
    return op;
}

void SessionController::sendPending()
{
    // The pending command is taken out before anything can throw, so a failure leaves nothing
    // pending. Precondition: m_pending holds a value, as checkTimers ensures.
    const Pending p = *std::exchange(m_pending, std::nullopt);
    try {
        requireOpenPort();
        m_link->discard();
        ReplyCollector& collector = p.waveform ? m_link->waveformCollector : m_link->replyCollector;
        // On a port that has sent nothing yet, any command waits as long as the identification.
        collector.setTimeLimit(m_awaiting == Awaiting::Identification || !heardFromPort() ? identificationLimit()
                                                                                          : m_replyLimitMs);
        collector.arm();
        m_sentAt = m_clock.steadyMs();
        // The link's byte count at sending marks where this reply starts. A drain counts its bytes
        // from here.
        m_receivedBeforeSent = m_link->receivedBytes();
        m_nextProgressAt = m_sentAt;
        m_link->sendCommand(p.command);
    } catch (const std::exception& e) {
        // The operation is read before endWait. A failed Connect closes the port; any other
        // failure leaves it open.
        const Operation op = m_operation;
        endWait();
        m_ui.setBusyCursor(false);
        if (op == Operation::Connect) {
            // As when the port does not open.
            m_portError = describeException(e);
            emit failed(op, msg::kInvalidComPort.toString());
            closePort();
        } else {
            emit failed(op, describeException(e));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Timers

bool SessionController::progressWatched() const
{
    // The meta method is looked up once. Progress is worked out only while something is connected
    // to progress().
    static const QMetaMethod signal = QMetaMethod::fromSignal(&SessionController::progress);
    return isSignalConnected(signal);
}

void SessionController::checkTimers()
{
    const qint64 now = m_clock.steadyMs();
    // A pending command goes out once the line has been quiet for QuietLineMs. Outside a drain it
    // also goes out after waiting QuietWaitMaxMs, whatever the line does; a drain waits for quiet
    // alone. A quiet line also ends the drain.
    const bool quiet = now - quietSince() >= QuietLineMs;
    if (quiet)
        m_draining = false;
    if (m_pending && (quiet || (!m_draining && now - m_pending->queuedAt >= QuietWaitMaxMs)))
        sendPending();
    // A collector past its deadline calls onTimeout from here, which may end the wait before
    // progress is checked.
    m_link->replyCollector.checkTimeout();
    m_link->waveformCollector.checkTimeout();
    if (progressDue() && now >= m_nextProgressAt)
        emitProgress(now);
    schedule();
}

// Takes the earliest due moment: the quiet line and the pending command's wait limit, each armed
// collector's deadline, and the next progress report. It starts the timer for the time left, or
// stops it when none is due.
void SessionController::schedule()
{
    constexpr qint64 kNever = std::numeric_limits<qint64>::max();
    qint64 next = kNever;
    if (m_pending) {
        next = quietSince() + QuietLineMs;
        if (!m_draining)
            next = std::min(next, m_pending->queuedAt + QuietWaitMaxMs);
    }
    for (const ReplyCollector* c : {&m_link->replyCollector, &m_link->waveformCollector})
        if (c->deadline() >= 0)
            next = std::min(next, c->deadline());
    if (progressDue())
        next = std::min(next, m_nextProgressAt);
    if (next == kNever) {
        m_timer.stop();
        return;
    }
    // A moment already past gives 0, so the timer fires at once. The one-day cap keeps the wait
    // within the int of QTimer::start.
    const qint64 wait = std::clamp<qint64>(next - m_clock.steadyMs(), 0, qint64{24} * 3600 * 1000);
    m_timer.start(int(wait));
}

bool SessionController::progressDue() const
{
    // Due while a sent command waits, or while draining() holds with a wait open, and only when
    // something listens.
    return (m_sentAt >= 0 || draining()) && m_awaiting != Awaiting::Nothing && progressWatched();
}

void SessionController::emitProgress(qint64 now)
{
    // During a drain, the bytes are those since the cancelled command went out, and the time runs
    // from when the next command was queued. Otherwise ReplyProgress gives this reply's bytes and
    // tests, timed from sending.
    m_nextProgressAt = now + ProgressIntervalMs;
    if (draining())
        emit progress(m_awaiting, m_link->receivedBytes() - m_drainFrom, 0, now - m_pending->queuedAt);
    else
        emit progress(m_awaiting, m_progress.bytes(), m_progress.tests(), now - m_sentAt);
}

// The set may go on sending the reply to the command written at sentAt (-1: none was) whose
// wait has ended: the next command waits until the line has been quiet since the later of that
// moment and the last byte, and while it waits, progress() counts the bytes of that reply.
void SessionController::startDrain(qint64 sentAt)
{
    if (sentAt < 0)
        return;  // nothing went out: the rest of an earlier reply may still be arriving
    // A closed port sends nothing more, so no drain starts on it.
    m_draining = portOpen();
    m_drainFrom = m_receivedBeforeSent;
    m_drainSentAt = sentAt;
}

qint64 SessionController::quietSince() const
{
    // During a drain the quiet time runs from the later of the last byte and the cancelled
    // command's sending. With the last byte at 5000 ms and the command sent at 5200, quiet counts
    // from 5200, so a reply not yet begun still holds the next command back.
    return m_draining ? std::max(m_link->lastReceivedAt(), m_drainSentAt) : m_link->lastReceivedAt();
}

// Any byte the link has counted is enough. Until one arrives, a command gets the identification's
// wait.
bool SessionController::heardFromPort() const { return m_link->receivedBytes() > 0; }

// The identification wait never exceeds the reply limit: a shorter m_replyLimitMs applies instead.
qint64 SessionController::identificationLimit() const { return std::min(IdentificationLimitMs, m_replyLimitMs); }

// ---------------------------------------------------------------------------------------
// Replies

void SessionController::onReceived()
{
    // Bytes count toward progress only after the command has gone out. Bytes before that only
    // restart the quiet-line wait.
    if (m_sentAt >= 0 && m_awaiting != Awaiting::Nothing) {
        ReplyCollector& collector = m_awaiting == Awaiting::Waveform ? m_link->waveformCollector : m_link->replyCollector;
        m_progress.update(collector.collected());
        if (m_awaiting != Awaiting::Identification)
            collector.setTimeLimit(m_replyLimitMs);  // the set is there: its reply gets the full wait
    }
    schedule();  // the quiet-line wait and the time limits start again from these bytes
}

void SessionController::onReply(const QByteArray& reply)
{
    // Text on the reply collector answers the wait unless the waveform collector is the one
    // awaited. In that case it goes on with answers Nothing and the wait continues. The operation
    // is read before endWait changes anything.
    const Awaiting answers = m_awaiting == Awaiting::Waveform ? Awaiting::Nothing : m_awaiting;
    const Operation operation = m_operation;
    if (answers != Awaiting::Nothing)
        endWait();
    // The reply, the awaited kind and the operation are captured by value, since endWait has
    // already reset the controller's own.
    m_dispatch->run([this, reply, answers, operation] { handleReply(reply, answers, operation); });
}

void SessionController::handleReply(const QByteArray& reply, Awaiting answers, Operation operation)
{
    atBoundary([&] {
        // Text that answers nothing is still dispatched, but it ends no operation and reports
        // nothing.
        m_dispatch->dispatchReply(reply, answers);
        if (answers == Awaiting::Nothing)
            return;
        // A byte 0 ends the text the program reads; what follows it is ignored, not lost
        // without a word (a byte 0 in noise ahead of the reply ends nothing).
        const qsizetype ignored = ignoredAfterByteZero(reply);
        if (ignored > 0)
            m_ui.showMessage(MsgKind::Warning,
                             QStringLiteral("The answer to \"%1\" holds a byte 0 after %2 bytes; the %3 bytes after it "
                                            "were ignored.%4")
                                 .arg(QString::fromLatin1(m_command), groupedNumber(textEndingByteZero(reply)), groupedNumber(ignored),
                                      rawLogNote()));
        QString summary;
        switch (answers) {
        case Awaiting::Identification:
            m_identification = m_dispatch->identification();
            emit identified(m_identification);
            summary = QStringLiteral("The test set on %1 answered.").arg(m_portName);
            break;
        case Awaiting::Results: {
            // A fresh ReplyProgress counts the whole reply by the rule used during the download:
            // the header is skipped, and each line with a named fourth field is one test.
            ReplyProgress counted;
            counted.update(reply);
            summary = QStringLiteral("Results received: %1 tests.").arg(groupedNumber(counted.tests()));
            // With Log Data on, the intake has written the results log (or warned that it
            // could not).
            const bool logged = m_session.logging && QFileInfo::exists(m_session.resultsLogPath);
            // The tests count as unsaved only when they reached the store and no results log holds
            // them. closePort and onConnectionLost read this flag.
            m_unsavedResults = !logged && m_store->hasResults();
            m_resultsLog = logged ? m_session.resultsLogPath : QString();
            break;
        }
        case Awaiting::Thresholds: summary = QStringLiteral("Thresholds received."); break;
        case Awaiting::EraseAcknowledgement: summary = msg::kStoredResultsErased.toString(); break;
        case Awaiting::Nothing:
        case Awaiting::Waveform: break;
        }
        // A byte 0 with bytes ignored after it makes the outcome Partial.
        emit finished(operation, ignored > 0 ? Outcome::Partial : Outcome::Done, summary);
    }, operation);
}

void SessionController::onWaveform(const QByteArray& bytes)
{
    // Waveform bytes that come when no TDR wait is open still go to takeWaveform, with awaited
    // false, and report nothing.
    const bool awaited = m_awaiting == Awaiting::Waveform;
    if (awaited)
        endWait();
    m_dispatch->run([this, bytes, awaited] {
        atBoundary([&] {
            m_dispatch->takeWaveform(bytes, awaited);
            if (awaited) {
                m_ui.setBusyCursor(false);
                emit finished(Operation::GetTDRData, Outcome::Done,
                              QStringLiteral("TDR data received: %1 bytes.").arg(groupedNumber(bytes.size())));
            }
        }, Operation::GetTDRData);
    });
}

QString SessionController::rawLogNote()
{
    m_link->flushRawLog();  // the file holds what the note says it keeps
    const QString file = m_link->collectionFile();
    // Without a collection file the note is empty, and the messages end without it.
    if (file.isEmpty())
        return {};
    return QStringLiteral("\r\nEverything that came is kept in the raw serial log \"%1\".").arg(QDir::toNativeSeparators(file));
}

void SessionController::onTimeout(qsizetype dropped)
{
    // The wait's details are copied before endWait clears them. A timeout with nothing awaited
    // ends nothing and is ignored.
    const Awaiting awaited = m_awaiting;
    const Operation operation = m_operation;
    const QString command = QString::fromLatin1(m_command);
    if (awaited == Awaiting::Nothing)
        return;
    endWait();
    m_ui.setBusyCursor(false);
    if (!heardFromPort()) {
        // Nothing came from the port, whether "VER" or another command was sent: the note.
        // The port stays open and the commands stay enabled: the set may be switched on later.
        emit finished(operation, Outcome::NoAnswer, QStringLiteral("No test set answered on %1.").arg(m_portName));
        return;
    }
    // For the identification, no bytes dropped reads as no answer, and some bytes as an incomplete
    // answer to "VER", as in "(37 bytes)". Both are NoAnswer, not failures, and the port stays
    // open.
    if (awaited == Awaiting::Identification) {
        emit finished(operation, Outcome::NoAnswer,
                      dropped == 0 ? QStringLiteral("No test set answered on %1.").arg(m_portName)
                                   : QStringLiteral("The test set on %1 gave no complete answer to \"VER\" (%2 bytes).")
                                         .arg(m_portName, groupedNumber(dropped)));
        return;
    }
    // Any other command that timed out after the set had sent something is a failure, reported
    // with the bytes dropped and the reply limit.
    emit failed(operation, QStringLiteral("No complete answer to \"%1\" came from the test set: %2 bytes arrived, then "
                                          "nothing for %3. Nothing was stored.%4")
                               .arg(command, groupedNumber(dropped), secondsText(m_replyLimitMs), rawLogNote()));
}

// The set sends without end: the reply is given up, and the next command waits until the
// line is quiet, however long that takes.
void SessionController::onOverflow()
{
    if (m_awaiting == Awaiting::Nothing)
        return;
    const Operation operation = m_operation;
    const QString command = QString::fromLatin1(m_command);
    // m_sentAt is read before endWait clears it, so the drain counts from this command's bytes.
    const qint64 sentAt = m_sentAt;
    endWait();
    startDrain(sentAt);
    m_ui.setBusyCursor(false);
    emit failed(operation, QStringLiteral("The answer to \"%1\" ran past %2 bytes without its end: the test set seems "
                                          "to be sending without stopping. Nothing was stored.%3")
                               .arg(command, groupedNumber(m_link->replyCollector.sizeLimit()), rawLogNote()));
}

// ---------------------------------------------------------------------------------------
// Files

void SessionController::openLog(const QString& path)
{
    // The log's lines would go into the line buffer that the awaited dump is read into.
    refuseWhileBlocked();
    LogOpening opening;
    {
        // The scope limits the busy cursor to the reading of the file.
        BusyCursor busy(m_ui);
        m_blockLines->invalidate();  // each intake writes the stored lines anew
        opening = m_intake->openLogFile(path);
    }
    // A file without tests has said so and left everything as it was: the status line too.
    if (opening == LogOpening::NothingFound)
        return;
    m_unsavedResults = false;  // the log's tests took their place
    const int read = m_store->results.recordCount();
    // The file becomes m_resultsLog only when a test was read from it.
    m_resultsLog = read > 0 ? path : QString();
    m_listedWorkbook.clear();
    const QString file = QDir::toNativeSeparators(path);
    if (opening == LogOpening::Loaded) {
        emit finished(Operation::OpenLog, Outcome::Done, QStringLiteral("Opened \"%1\".").arg(file));
        return;
    }
    // Partial covers a file that gave no tests and one read only in part, as in "Only part of
    // "a.log" could be read: 1 test.".
    emit finished(Operation::OpenLog, Outcome::Partial,
                  read == 0 ? QStringLiteral("No tests could be read from \"%1\".").arg(file)
                            : QStringLiteral("Only part of \"%1\" could be read: %2 %3.")
                                  .arg(file, groupedNumber(read), read == 1 ? QStringLiteral("test") : QStringLiteral("tests")));
}

// Fills a workbook from the store and keeps the exporter and its counts for finishExport. Returns
// the file name of the fresh export path as the name to propose. finishExport with an empty path
// drops the workbook unsaved.
QString SessionController::beginExport()
{
    settings::makeLogFileNames(m_session, m_clock);
    m_exporter = std::make_unique<exporting::Exporter>(QLocale::system(), m_session.fmt);
    m_exportCounts = std::make_unique<exporting::ExportCounts>();
    {
        BusyCursor busy(m_ui);
        m_exporter->openTemplate();
        *m_exportCounts = exporting::fillWorkbook(*m_exporter, *m_store);
    }
    return QFileInfo(m_session.exportPath).fileName();
}

void SessionController::finishExport(const QString& path)
{
    // Both are moved out first, so they are released when this returns, saved or not. A second
    // call finds no exporter and returns at once.
    const std::unique_ptr<exporting::Exporter> ex = std::move(m_exporter);
    const std::unique_ptr<exporting::ExportCounts> counts = std::move(m_exportCounts);
    if (path.isEmpty() || !ex)
        return;  // nothing saved; the port and the working folder stay as they were
    {
        BusyCursor busy(m_ui);
        ex->saveAs(path);
    }
    const bool partial = counts->leftOut > 0;
    if (partial)
        m_ui.showMessage(MsgKind::Warning, exporting::leftOutMessage(*counts));
    m_unsavedResults = false;
    m_exportedFile = QFileInfo(path).absoluteFilePath();
    m_listedWorkbook = m_exportedFile;
    // closePort clears m_listedWorkbook again; m_exportedFile keeps the path.
    if (m_closeOnExport)
        closePort();
    // The folder of the saved file, with a trailing slash, becomes the work folder.
    m_session.workFolder = QFileInfo(path).absolutePath() + u'/';
    const int written = counts->records;
    QString summary = QStringLiteral("%1 %2 exported to %3")
                          .arg(groupedNumber(written), written == 1 ? QStringLiteral("test") : QStringLiteral("tests"),
                               QDir::toNativeSeparators(m_exportedFile));
    if (partial)
        summary += QStringLiteral(" (%1 left out)").arg(groupedNumber(counts->leftOut));
    emit finished(Operation::Export, partial ? Outcome::Partial : Outcome::Done, summary);
}

// Both export steps in one, for a path known beforehand.
void SessionController::exportTo(const QString& path)
{
    beginExport();
    finishExport(path);
}

// ---------------------------------------------------------------------------------------
// What the store holds

int SessionController::loadResultList(views::ResultListModel& list, int column)
{
    return views::loadResultList(list, *m_store, column, m_session.sortOrder);
}

int SessionController::sortResultList(views::ResultListModel& list, int column)
{
    return views::sortResultList(list, *m_store, column, m_session.sortOrder);
}

views::ResultRowView SessionController::resultRow(const views::ResultListModel& list, int row,
                                                  const QString& currentCaption)
{
    return views::showResultRow(
        *m_store, list, row, currentCaption, [this](qint64 rowId) { return testReadings(rowId); }, m_session.fmt);
}

QStringList SessionController::testReadings(qint64 rowId)
{
    // The lines of the block of the last intake that made the test.
    const int block = m_intake->testNumOfResult(rowId);
    // A negative block number means no block is known for that row, so it has no lines.
    if (block < 0)
        return {};
    return m_blockLines->blockLines(block);
}

QList<QStringList> SessionController::thresholdRows() { return views::thresholdRows(m_store->thresholds); }

void SessionController::setThresholdListener(std::function<void()> listener)
{
    m_store->thresholds.setChangeListener(std::move(listener));
}

void SessionController::readThresholdDump(const QByteArray& dump)
{
    // The dump's lines are joined with CRLF and end with one more CRLF, so the last line ends like
    // the others.
    ThresholdIntake(m_session, *m_store, m_ui).parseThresholds(prepareReply(dump).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

bool SessionController::holdsResults() { return m_store->hasResults(); }

store::Table& SessionController::resultsTable() { return m_store->results; }

store::Table& SessionController::thresholdsTable() { return m_store->thresholds; }

}  // namespace lx::control
