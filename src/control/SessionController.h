#pragma once
// The session controller: one session with the test set, without widgets. It owns the store
// module, the result intake, the serial link with its two reply collectors, the reply
// dispatch with the threshold intake, and the logs, and it offers the program's operations to
// its clients, the main window and the batch tool. Both drive it the same way: they call an
// operation and follow it through the signals below; what the operations show (boxes, the
// cursor, command states, the list and the details, the status panels) goes through the
// window interface given at construction. What the session holds (the stored tests and their
// readings, the thresholds, the identification) the clients read through the controller;
// its parts stay its own.
//
// Which reply is awaited is one state, awaiting(). Its rules:
//
//   - A device command sets the state at once, then waits until the line has been quiet for
//     QuietLineMs (at most QuietWaitMaxMs; then it goes ahead), discards what both directions
//     of the port hold, arms its collector (the waveform collector for "press f4", the main
//     one otherwise) and writes the command.
//   - While the result dump, the threshold dump or the erase acknowledgement is awaited, the
//     other device commands are refused: they throw LxError and change nothing. Awaiting the
//     identification or a waveform refuses nothing; the next command replaces it.
//   - The reply of the main collector answers the awaited state, which goes back to Nothing
//     as the reply arrives. A reply while Nothing is awaited only restores the cursor.
//   - A reply ends unfinished when nothing has arrived for the reply time limit (120.12 s,
//     5 s for the identification): what came is dropped, nothing is stored, the state goes
//     back to Nothing and the user is told (failed(); for the identification a note through
//     finished() with NoAnswer, the port stays open). On a port that has sent nothing since
//     it was opened, any command gets the identification's limit and ends with its note:
//     a command that replaced "VER" before the set answered tells that nothing answered as
//     "VER" would have; once a byte has come, its reply gets the full limit.
//   - A reply that runs past ReplyCollector::kSizeLimit without its end ends the same way, and
//     the next command waits for the line to be quiet, as after cancel().
//   - cancel() ends the wait the same way, without a message. Closing the port ends it too.
//     The set may go on sending what was cancelled: until the line has been quiet again, the
//     next command waits for it however long that takes, so the rest of a cancelled reply
//     never heads the next one.
//
// The synchronous operations throw their failures (LxError and kin, the message the user
// reads) to the caller. What happens while a reply is handled is caught here and given to
// failed(); nothing is thrown out of a reply handler or a timer.

#include "core/Clock.h"
#include "core/Session.h"
#include "core/UserInterface.h"
#include "control/ReplyProgress.h"
#include "link/Awaiting.h"
#include "link/Identification.h"
#include "store/Database.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace lx {
class ReplyDispatcher;
class ResultIntake;
class SerialLink;
namespace store {
class Table;
class Store;
}  // namespace store
namespace views {
class BlockLineIndex;
class ResultListModel;
struct ResultRowView;
}  // namespace views
namespace exporting {
class Exporter;
struct ExportCounts;
}  // namespace exporting
}  // namespace lx

namespace lx::control {

// The program's operations, as finished() and failed() name them.
enum class Operation { Connect, GetResults, EraseResults, GetThresholds, GetTDRData, OpenLog, Export };

enum class Outcome {
    Done,       // complete
    Partial,    // done, but something was left out or ignored (a byte 0 in a reply, tests beyond a sheet)
    NoAnswer,   // the test set did not identify itself; the port stays open
    Cancelled,  // the wait was ended by cancel() or by closing the port
};

class SessionController : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 QuietLineMs = 200;              // silence before a command is written
    static constexpr qint64 QuietWaitMaxMs = 1000;          // then the command goes anyway
    static constexpr qint64 IdentificationLimitMs = 5000;   // silence that ends the wait for "VER"
    static constexpr qint64 ProgressIntervalMs = 250;       // progress() at most this often

    // ui and clock must outlive the controller. The store module is created here, closed;
    // startStore() gives it its database.
    SessionController(UserInterface& ui, const Clock& clock, QObject* parent = nullptr);
    ~SessionController() override;

    Session& session() { return m_session; }
    const Session& session() const { return m_session; }
    Awaiting awaiting() const { return m_awaiting; }
    // True while a command waits for the set to finish sending a reply whose wait has ended
    // (cancelled, or run past the size limit); progress() then counts that reply's bytes.
    bool draining() const { return m_pending.has_value() && m_draining; }

    // --- Start and close ---------------------------------------------------------------
    // The working folder: the dated logs and the export's default names.
    void setWorkingFolder(const QString& folder) { m_session.workFolder = folder; }
    // A fresh database in folder (Store::startDatabase). exclusive: no other process
    // shares the file, which stays locked while it is open.
    void startStore(const QString& folder, bool exclusive = false);
    // Closes the port (the raw serial log is written) and the database, whose file is kept
    // in debug mode.
    void closeDown();

    // --- Settings ------------------------------------------------------------------------
    // "Log Data": the results log and the raw serial log.
    void setLogging(bool on);
    void setDateFormat(const QString& shortDateFormat) { m_session.fmt.shortDateFormat = shortDateFormat; }
    void setDebugging(bool on) { m_session.debugging = on; }
    // "Close Port on Export".
    void setCloseOnExport(bool on) { m_closeOnExport = on; }
    // The silence that ends a reply (ReplyCollector::kTimeLimitMs unless changed); the
    // identification's limit is the shorter of this and IdentificationLimitMs.
    void setReplyTimeLimit(qint64 ms) { m_replyLimitMs = ms; }
    qint64 replyTimeLimit() const { return m_replyLimitMs; }
    // The size past which a reply without its end is given up (ReplyCollector::kSizeLimit
    // unless changed).
    void setReplySizeLimit(qsizetype bytes);

    // --- The port --------------------------------------------------------------------------
    // Choosing a port: new dated log names (the raw log takes the new name), the list and the
    // details cleared, the results and export views closed; then, unless device is empty
    // (a port item that opens nothing), the port is opened and "VER" sent. When the port
    // cannot be opened, or "VER" cannot be written, "Invalid COM port selected" is shown and
    // the port is closed as by closePort(); the result is then false (portError() says why).
    // The identification arrives later: finished(Connect, ...).
    bool openPort(const QString& device);
    // "&Close": ends a wait, closes the port (the raw log is written), resets the status
    // panels, the device commands and "Export Data", the list, the details, the views and
    // tables of the store, and shows the first page.
    void closePort();
    bool portOpen() const;
    const QString& portName() const { return m_portName; }
    const QString& portError() const { return m_portError; }
    // The bytes the port has received since it was opened.
    qint64 receivedBytes() const;
    // What the set on the open port said of itself (identified()); empty before it has
    // answered "VER" and once the port is closed.
    const Identification& identification() const { return m_identification; }

    // --- Device commands (each needs the open port; each refused while a dump or the erase
    // acknowledgement is awaited) ----------------------------------------------------------
    // "Get Results": busy cursor, the list and details cleared, Results and DataLines
    // emptied, "RESULTS TAB".
    void getResults();
    // "Erase Results": "Erase all saved data on Lintrex?" with Cancel the default answer;
    // only OK sends "RESULTS ERASE".
    void eraseResults();
    // "Get Thresholds": "DUMP", busy cursor.
    void getThresholds();
    // "Get TDR Data", debug mode only: a warning to confirm, then "press f4".
    void getTdrData();
    // Ends the wait for a reply, or drops a command not yet written. Nothing happens while
    // nothing is awaited.
    void cancel();

    // --- Files ---------------------------------------------------------------------------------
    // "Open Log" once a file has been chosen. Refused, as the device commands are, while a
    // dump or the erase acknowledgement is awaited. Ends with finished(): Done when the file's
    // tests are listed, Partial when a line could not be read (the list holds the tests read
    // before it); a file without tests has said so and changed nothing, and nothing follows.
    void openLog(const QString& path);
    // The results log that holds the listed tests: the log opened last (once a test of it
    // could be read), or the one the last download wrote; empty when no log holds them (a
    // download with Log Data off) and once the list is cleared.
    const QString& resultsLog() const { return m_resultsLog; }
    // "Export Data", first half: new dated names and the workbook filled from the store.
    // Returns the proposed file name (the name part of the default export file).
    QString beginExport();
    // Second half: saves the workbook to path (empty: the user cancelled; nothing is saved),
    // warns about tests left out, closes the port when "Close Port on Export" is on, and
    // makes the file's folder the working folder.
    void finishExport(const QString& path);
    // Both halves.
    void exportTo(const QString& path);
    // The workbook the last successful export saved; empty before the first.
    const QString& exportedFile() const { return m_exportedFile; }
    // The file that holds the listed tests: their results log (resultsLog()), else the workbook
    // they were exported to. Empty when no file holds them, and once the list is cleared.
    QString testsFile() const { return m_resultsLog.isEmpty() ? m_listedWorkbook : m_resultsLog; }

    // --- Results kept nowhere else --------------------------------------------------------
    // True while the store holds tests of a completed download ("Get Results") that no file
    // holds: the results log was not written (Log Data was off when they came) and no export
    // has saved them since. A download that stores tests with no results log sets it; a
    // successful export clears it, and so does whatever takes the tests out of reach: the
    // next download's start, a log opened in their place, and closing the port (after which
    // they cannot be exported). Clients ask before a command that would lose them.
    bool unsavedResults() const { return m_unsavedResults; }

    // --- What the store holds -------------------------------------------------------------
    // Fills list with the stored tests, sorted by column in the session's direction
    // (views::loadResultList). Returns the number of tests.
    int loadResultList(views::ResultListModel& list, int column);
    // Sorts the tests the list holds anew (views::sortResultList). Returns the number of tests.
    int sortResultList(views::ResultListModel& list, int column);
    // What the details show for a row of list (from 1): its caption and the test's fields,
    // followed, for a test without readings of its own, by the lines the set sent for it.
    views::ResultRowView resultRow(const views::ResultListModel& list, int row, const QString& currentCaption);
    // The lines the set sent for the stored test rowId, in the order sent; empty when they
    // are not known.
    QStringList testReadings(qint64 rowId);
    // The thresholds as the Thresholds grid shows them: Threshold, Setting, Range Low,
    // Range High, in stored order; none while the table is closed.
    QList<QStringList> thresholdRows();
    // Called whenever the stored thresholds change (one listener; empty: none).
    void setThresholdListener(std::function<void()> listener);
    // A threshold dump saved to a file, read into the thresholds as the set's reply to
    // "DUMP" is.
    void readThresholdDump(const QByteArray& dump);
    // True when the store holds tests.
    bool holdsResults();
    // The Results and Threshold tables, to read every row and column of (the batch tool's
    // output).
    store::Table& resultsTable();
    store::Table& thresholdsTable();

    // Looks at the quiet-line wait, the reply time limits and the progress now. The
    // controller's own timer calls it; tests call it after moving a manual clock.
    void checkTimers();

signals:
    void portOpened(const QString& device);
    void portClosed();
    // The set on the open port has answered "VER" with this identification; the status
    // panels show it too. finished(Connect, ...) follows.
    void identified(const lx::Identification& identification);
    void awaitingChanged(lx::Awaiting awaiting);
    // While a reply is awaited, a few times a second: its bytes so far, the tests counted in
    // a result dump, the time since the command was written. While the command waits for the
    // rest of a cancelled reply (draining()): that reply's bytes so far, no tests, the time
    // since the command was given.
    void progress(lx::Awaiting awaiting, qint64 bytes, int tests, qint64 elapsedMs);
    // An operation has ended; summary is a short text for a status bar.
    void finished(lx::control::Operation operation, lx::control::Outcome outcome, const QString& summary);
    // An operation has failed while a reply was awaited or handled; message is for the user.
    void failed(lx::control::Operation operation, const QString& message);

private:
    struct Pending {
        QByteArray command;
        bool waveform = false;
        qint64 queuedAt = 0;
    };

    void refuseWhileBlocked() const;
    void requireOpenPort() const;
    void command(Awaiting awaiting, Operation operation, const QByteArray& text);
    void setAwaiting(Awaiting awaiting);
    std::optional<Operation> endWait();
    void sendPending();
    void schedule();
    bool progressDue() const;
    void emitProgress(qint64 now);
    void startDrain(qint64 sentAt);
    qint64 quietSince() const;
    bool heardFromPort() const;
    qint64 identificationLimit() const;
    void onReceived();
    void onReply(const QByteArray& reply);
    void handleReply(const QByteArray& reply, Awaiting answers, Operation operation);
    void onWaveform(const QByteArray& bytes);
    void onTimeout(qsizetype dropped);
    void onOverflow();
    void onConnectionLost();
    void onRawLogFailed(const QString& path, const QString& reason);
    QString rawLogNote();
    bool progressWatched() const;
    // Runs work; a failure restores the cursor and is reported as failed() of `operation`, or
    // of the operation under way when it is caught.
    template <typename Work>
    void atBoundary(Work&& work, std::optional<Operation> operation = std::nullopt) noexcept;

    UserInterface& m_ui;
    const Clock& m_clock;
    Session m_session;
    std::unique_ptr<store::Store> m_store;
    std::unique_ptr<ResultIntake> m_intake;
    std::unique_ptr<SerialLink> m_link;
    std::unique_ptr<ReplyDispatcher> m_dispatch;
    std::unique_ptr<exporting::Exporter> m_exporter;
    std::unique_ptr<exporting::ExportCounts> m_exportCounts;
    std::unique_ptr<views::BlockLineIndex> m_blockLines;
    Identification m_identification;

    Awaiting m_awaiting = Awaiting::Nothing;
    Operation m_operation = Operation::Connect;  // the operation of the awaited reply
    QByteArray m_command;                        // and its command
    std::optional<Pending> m_pending;            // a command waiting for the quiet line
    qint64 m_sentAt = -1;                        // when the command was written; -1 not yet
    bool m_draining = false;                     // a cancelled reply may still be arriving
    qint64 m_receivedBeforeSent = 0;             // the port's byte count when the command was written
    qint64 m_drainFrom = 0;                      // and when the cancelled one was
    qint64 m_drainSentAt = 0;                    // when the cancelled one was written
    ReplyProgress m_progress;
    qint64 m_nextProgressAt = 0;
    QTimer m_timer;  // single shot, set to the next moment checkTimers() has work

    QString m_portName;
    QString m_portError;
    qint64 m_replyLimitMs;
    bool m_closeOnExport = false;
    bool m_unsavedResults = false;
    QString m_exportedFile;
    QString m_resultsLog;
    QString m_listedWorkbook;  // the workbook the listed tests were exported to
};

}  // namespace lx::control
