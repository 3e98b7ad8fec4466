#include "BatchCommands.h"

#include "JsonWriter.h"
#include "control/SessionController.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/RecordingUserInterface.h"
#include "export/Exporter.h"
#include "link/Identification.h"
#include "link/ReplyCollector.h"
#include "platform/Platform.h"
#include "report/Report.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/WorkFolder.h"
#include "store/Table.h"
#include "views/ResultListModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <optional>

namespace lx::batch {
namespace {

using control::Operation;
using control::Outcome;
using control::SessionController;

// Exit statuses.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;
constexpr int kPartial = 3;
constexpr int kFailedInPart = 4;

const char kUsage[] =
    "Usage:\n"
    "  lintrex convert [--date-format FORMAT] [--thresholds DUMPFILE] LOG\n"
    "                  (--json | -o FILE.xls | --report FILE.pdf)... [--technician NAME] [--company NAME]\n"
    "  lintrex download --port DEVICE [--thresholds] [--reply-timeout SECONDS] (--json | -o FILE.xls)\n"
    "  lintrex --help\n"
    "\n"
    "Commands:\n"
    "  convert   Load a results log as \"Open Log\" does and print the stored tests.\n"
    "            --json               print {\"results\": [...], \"reports\": [...]} on standard output\n"
    "            --date-format FORMAT the short date format of the log's dates:\n"
    "                                 \"M/d/yyyy\" (default) or \"d/M/yyyy\"\n"
    "            --thresholds FILE    also read a threshold dump as the test set sends it\n"
    "                                 (\"thresholds\": [...] in the output)\n"
    "            -o FILE.xls          write the workbook that \"Export Data\" writes; when the\n"
    "                                 conversion fails, FILE.xls is left as it was\n"
    "            --report FILE.pdf    write the test report that \"Save Report as PDF\" writes,\n"
    "                                 every test of the log; when the conversion or the\n"
    "                                 report fails, FILE.pdf is left as it was\n"
    "            --technician NAME, --company NAME\n"
    "                                 the report's technician and company (default: those of\n"
    "                                 the program's settings file). Without a display, set\n"
    "                                 QT_QPA_PLATFORM=offscreen.\n"
    "            When the log or the dump cannot be read or converted, standard error says\n"
    "            why, and the JSON carries it as \"error\" beside what was stored.\n"
    "  download  Connect to the test set on DEVICE as the program does, read its identification\n"
    "            and stored results (and with --thresholds its threshold settings), and print\n"
    "            them as convert does, with \"identification\" and \"thresholds\". The date\n"
    "            format and logging follow the program's settings file; with logging on the\n"
    "            results log and the raw serial log are written into the working folder.\n"
    "            When a step fails after something the set sent was stored, that is printed\n"
    "            (with \"error\") and written all the same, and the exit status is 4.\n"
    "            --reply-timeout SECONDS  the silence that ends a reply unfinished (default\n"
    "                                     120.12; the identification waits at most 5)\n"
    "\n"
    "Numbers are read with a point as the decimal separator, as the test set writes them, and\n"
    "also with the separator of the process's locale; values shown as text (a threshold's\n"
    "setting) are written with the locale's.\n"
    "Exit status: 0 done; 1 the input could not be read or converted, or the test set did not\n"
    "answer; 2 wrong usage; 3 partial: done, but something was left out or ignored (tests\n"
    "beyond the workbook's 65535 rows, bytes after a byte 0 in a reply, a log not written),\n"
    "as the message on standard error says; 4 download failed after something was stored,\n"
    "which is printed and written all the same.\n";

void writeText(QIODevice& dev, const QString& text) { dev.write(text.toUtf8()); }

// A message of the program as one line of standard error.
void say(QIODevice& err, const QString& text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    writeText(err, QStringLiteral("lintrex: ") + line + u'\n');
}

int usage(QIODevice& err, const QString& problem)
{
    writeText(err, QStringLiteral("lintrex: ") + problem + u'\n');
    err.write(kUsage);
    return kWrongUsage;
}

// A session of the program with a fresh store in a temporary folder, and a window interface
// that records what the program would show.
struct Workbench {
    explicit Workbench(QIODevice& errors) : err(errors)
    {
        ui.onReport = [&err = errors](const QString& text) {
            QString line = text;
            line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            writeText(err, line + u'\n');
        };
    }

    // False with a message when the store cannot be made.
    bool start()
    {
        if (!folder.isValid()) {
            writeText(err, QStringLiteral("lintrex: cannot create a temporary folder for the store: ") + folder.errorString() + u'\n');
            return false;
        }
        // The store's file lies in a folder of its own: no other process shares it.
        ctl.startStore(folder.path(), true);
        if (!ui.messages.isEmpty()) {
            writeText(err, QStringLiteral("lintrex: ") + ui.messages.first().text + u'\n');
            return false;
        }
        ui.messages.clear();
        return true;
    }

    // A failure of the command, said on standard error; the first one is the "error" of the
    // JSON document.
    void fail(const QString& message)
    {
        say(err, message);
        if (error.isEmpty())
            error = message;
    }

    // What the program would have shown: an error box (a conversion failure) is a failure of
    // the command; the other messages go to standard error, and a warning makes the work
    // partial.
    void takeMessages()
    {
        for (const auto& m : std::as_const(ui.messages)) {
            if (m.kind == MsgKind::Error) {
                fail(m.text);
                continue;
            }
            if (m.kind == MsgKind::Warning)
                partial = true;
            say(err, m.text);
        }
        ui.messages.clear();
    }

    // The JSON document on standard output: results, reports, and the extra members given.
    // False with a message when the output refused it (a full disk, a closed pipe).
    bool writeJson(QIODevice& out, const QList<std::pair<QByteArray, QByteArray>>& extra, const QString& failure)
    {
        if (json::writeDocument(out, ctl.resultsTable(), ui.reports, extra, failure))
            return true;
        writeText(err, QStringLiteral("lintrex: cannot write to standard output: ") + out.errorString() + u'\n');
        return false;
    }

    // Writes the workbook "Export Data" would write; false with a message when it cannot. A
    // workbook that could not hold every test is written all the same, and the work is partial.
    bool exportTo(const QString& path)
    {
        try {
            ctl.exportTo(path);
            takeMessages();
            return true;
        } catch (const std::exception& e) {
            fail(describeException(e));
            return false;
        }
    }

    // Writes the report "Save Report as PDF" writes, of every test in the list's order after
    // a load; false with a message when it cannot.
    bool reportTo(const QString& path, const settings::ReportDetails& people)
    {
        try {
            if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                throw LxError(QStringLiteral("The report cannot be written without a graphical application object."));
            views::ResultListModel list;
            ctl.loadResultList(list, ctl.session().sortColumn);
            const FormatSettings& fmt = ctl.session().fmt;
            const QString written = QLocale::c().toString(clock.now(), fmt.shortDateFormat + u' ' + fmt.shortTimeFormat);
            report::saveReportPdf(path, report::collectReport(ctl, list, people, written), report::defaultPageSize());
            return true;
        } catch (const std::exception& e) {
            fail(describeException(e));
            return false;
        }
    }

    QByteArray thresholdRows()
    {
        openThresholds();
        return json::tableRowsJson(ctl.thresholdsTable());
    }

    // True when the store holds tests or thresholds.
    bool holdsAnything()
    {
        openThresholds();
        return ctl.holdsResults() || ctl.thresholdsTable().recordCount() > 0;
    }

    // The exit status of work that went through: partial when something was left out.
    int doneStatus() const { return partial ? kPartial : kDone; }

    QIODevice& err;
    QTemporaryDir folder;
    RecordingUserInterface ui;
    SystemClock clock;
    SessionController ctl{ui, clock};
    bool partial = false;
    QString error;

private:
    void openThresholds()
    {
        if (!ctl.thresholdsTable().active())
            ctl.thresholdsTable().open();
    }
};

// What the controller reported at the end of an operation.
struct Ending {
    Operation operation = Operation::Connect;
    std::optional<Outcome> outcome;  // empty: failed
    QString text;                    // the summary, or the failure's message
};

// Blocks in the event loop until the controller reports the end of an operation: the bytes,
// the controller's timers or the end wake it; it never polls.
class Waiter {
public:
    explicit Waiter(SessionController& ctl)
    {
        QObject::connect(&ctl, &SessionController::finished, &m_loop,
                         [this](Operation op, Outcome outcome, const QString& summary) { end({op, outcome, summary}); });
        QObject::connect(&ctl, &SessionController::failed, &m_loop,
                         [this](Operation op, const QString& message) { end({op, std::nullopt, message}); });
    }

    Ending wait()
    {
        if (!m_ending)
            m_loop.exec();
        return *std::exchange(m_ending, std::nullopt);
    }

private:
    void end(Ending e)
    {
        if (m_ending)
            return;  // the first report of an operation is its ending
        m_ending = std::move(e);
        m_loop.quit();
    }

    QEventLoop m_loop;
    std::optional<Ending> m_ending;
};

// The bytes of a threshold dump saved to a file. Throws LxError naming the file.
QByteArray readThresholdFile(const QString& path)
{
    // A threshold dump is a file the set's reply was saved in: a pipe or a device would never end.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        throw LxError(QStringLiteral("\"%1\" is not a regular file and cannot be read as a threshold dump.")
                          .arg(QDir::toNativeSeparators(path)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw LxError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    // The set's whole dump is a few kilobytes; what goes on past a megabyte is something else
    // (and a device that Windows shows as a file would never end).
    constexpr qint64 kMaxDumpBytes = 1024 * 1024;
    QByteArray dump = f.read(kMaxDumpBytes + 1);
    if (dump.size() > kMaxDumpBytes)
        throw LxError(QStringLiteral("\"%1\" is too large to be a threshold dump (a dump holds at most 1 MB).")
                          .arg(QDir::toNativeSeparators(path)));
    return dump;
}

int convertCommand(const QStringList& args, QIODevice& out, QIODevice& err)
{
    QString dateFormat = QStringLiteral("M/d/yyyy");
    QString log, thresholds, output, reportFile;
    std::optional<QString> technician, company;
    bool json = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--json") {
            json = true;
        } else if (a == u"--date-format" || a == u"--thresholds" || a == u"-o" || a == u"--report"
                   || a == u"--technician" || a == u"--company") {
            if (++i >= args.size() || args[i].isEmpty())
                return usage(err, a + QStringLiteral(" needs a value"));
            if (a == u"--technician")
                technician = args[i];
            else if (a == u"--company")
                company = args[i];
            else
                (a == u"--date-format" ? dateFormat : a == u"-o" ? output : a == u"--report" ? reportFile : thresholds) = args[i];
        } else if (a.startsWith(u"--date-format=")) {
            dateFormat = a.mid(14);
        } else if (a.startsWith(u'-') && a.size() > 1) {
            return usage(err, QStringLiteral("unknown option ") + a);
        } else if (log.isEmpty()) {
            log = a;
        } else {
            return usage(err, QStringLiteral("more than one log given"));
        }
    }
    if (log.isEmpty())
        return usage(err, QStringLiteral("convert needs a LOG file"));
    if (!json && output.isEmpty() && reportFile.isEmpty())
        return usage(err, QStringLiteral("convert needs --json, -o FILE.xls or --report FILE.pdf"));
    if ((technician || company) && reportFile.isEmpty())
        return usage(err, QStringLiteral("--technician and --company go with --report"));

    Workbench wb(err);
    wb.ctl.setDateFormat(dateFormat);
    try {
        if (!wb.start())
            return kFailed;
    } catch (const std::exception& e) {
        say(err, describeException(e));
        return kFailed;
    }
    // From here on a failure is said, and the JSON document carries it with what was stored.
    try {
        wb.ctl.openLog(log);
    } catch (const std::exception& e) {
        wb.fail(describeException(e));
    }
    wb.takeMessages();
    QList<std::pair<QByteArray, QByteArray>> extra;
    if (!thresholds.isEmpty()) {
        // The dump as the reply handler gives it to the threshold intake.
        try {
            wb.ctl.readThresholdDump(readThresholdFile(thresholds));
        } catch (const std::exception& e) {
            wb.fail(describeException(e));
        }
        extra.append({"thresholds", wb.thresholdRows()});
    }
    // The workbook of a conversion that went through: after a failure the file that was there
    // stays as it was (the log and the dump are still at hand).
    if (wb.error.isEmpty() && !output.isEmpty())
        wb.exportTo(output);
    if (wb.error.isEmpty() && !reportFile.isEmpty()) {
        // Who writes it: as given, else as the program's settings file says.
        settings::ReportDetails people = settings::readReportDetails(
            settings::IniFile(settings::settingsFilePath(settings::defaultWorkingFolder())));
        people.technician = technician.value_or(people.technician);
        people.company = company.value_or(people.company);
        wb.reportTo(reportFile, people);
    }
    const bool written = !json || wb.writeJson(out, extra, wb.error);
    wb.ctl.closeDown();
    return wb.error.isEmpty() && written ? wb.doneStatus() : kFailed;
}

int downloadCommand(const QStringList& args, QIODevice& out, QIODevice& err)
{
    QString port, output;
    bool json = false, thresholds = false;
    double timeoutSeconds = ReplyCollector::kTimeLimitMs / 1000.0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--json") {
            json = true;
        } else if (a == u"--thresholds") {
            thresholds = true;
        } else if (a == u"--port" || a == u"--reply-timeout" || a == u"-o") {
            if (++i >= args.size() || args[i].isEmpty())
                return usage(err, a + QStringLiteral(" needs a value"));
            if (a == u"--port") {
                port = args[i];
            } else if (a == u"-o") {
                output = args[i];
            } else {
                bool ok = false;
                timeoutSeconds = args[i].toDouble(&ok);
                // "inf" and "nan" read as numbers; neither is a time to wait.
                if (!ok || !std::isfinite(timeoutSeconds) || timeoutSeconds <= 0 || timeoutSeconds > 1e9)
                    return usage(err, QStringLiteral("--reply-timeout needs a number of seconds above 0"));
            }
        } else {
            return usage(err, QStringLiteral("unknown argument ") + a);
        }
    }
    if (port.isEmpty())
        return usage(err, QStringLiteral("download needs --port DEVICE"));
    if (!json && output.isEmpty())
        return usage(err, QStringLiteral("download needs --json or -o FILE.xls"));

    // The program's settings: its date format and whether it logs.
    Workbench wb(err);
    const QString workFolder = settings::defaultWorkingFolder();
    const settings::ReporterSettings stored =
        settings::readSettings(settings::IniFile(settings::settingsFilePath(workFolder)), 0, 0);
    wb.ctl.setWorkingFolder(workFolder);
    wb.ctl.setDateFormat(stored.dateFormat);
    wb.ctl.setLogging(stored.logging);
    wb.ctl.setReplyTimeLimit(std::max<qint64>(1, std::llround(timeoutSeconds * 1000)));
    if (stored.logging)
        QDir().mkpath(workFolder);
    if (!wb.start())
        return kFailed;

    // The same operations as the window's commands, one after the other.
    Waiter waiter(wb.ctl);
    auto fail = [&](const QString& message) {
        say(err, message);
        wb.ctl.closeDown();
        return kFailed;
    };
    auto run = [&](void (SessionController::*operation)()) {
        (wb.ctl.*operation)();
        const Ending e = waiter.wait();
        if (!e.outcome || *e.outcome == Outcome::NoAnswer || *e.outcome == Outcome::Cancelled)
            return std::optional<QString>(e.text.isEmpty() ? QStringLiteral("no answer from the test set") : e.text);
        if (*e.outcome == Outcome::Partial)
            wb.partial = true;
        return std::optional<QString>();
    };

    QList<std::pair<QByteArray, QByteArray>> extra;
    std::optional<QString> problem;
    try {
        if (!wb.ctl.openPort(port))
            return fail(QStringLiteral("cannot open %1: %2").arg(port, wb.ctl.portError()));
        if (const Ending e = waiter.wait(); !e.outcome || *e.outcome == Outcome::NoAnswer)
            return fail(e.text);
        else if (*e.outcome == Outcome::Partial)
            wb.partial = true;
        QByteArray panels = "[";
        const auto texts = statusPanels(wb.ctl.identification());
        for (size_t p = 0; p < texts.size(); ++p)
            panels += (p ? ", " : "") + json::stringText(texts[p]);
        extra.append({"identification", panels + ']'});
        problem = run(&SessionController::getResults);
        if (!problem && thresholds)
            problem = run(&SessionController::getThresholds);
        wb.ctl.closePort();
    } catch (const std::exception& e) {
        problem = describeException(e);
    }
    // A step that fails before anything was stored ends the command; after that (the threshold
    // dump, or the result dump partway) what the set sent is printed and written all the same.
    if (problem && !wb.holdsAnything())
        return fail(*problem);
    if (problem)
        wb.fail(*problem);
    wb.takeMessages();
    extra.append({"thresholds", wb.thresholdRows()});
    const bool exported = output.isEmpty() || wb.exportTo(output);
    const bool written = !json || wb.writeJson(out, extra, wb.error);
    wb.ctl.closeDown();
    if (!exported || !written)
        return kFailed;
    if (problem)
        return kFailedInPart;
    return wb.error.isEmpty() ? wb.doneStatus() : kFailed;
}

}  // namespace

int runBatchCommand(const QStringList& args, QIODevice& out, QIODevice& err)
{
    if (args.isEmpty())
        return usage(err, QStringLiteral("no command given"));
    const QString& cmd = args.first();
    if (cmd == u"--help" || cmd == u"-h" || cmd == u"help") {
        out.write(kUsage);
        return kDone;
    }
    if (cmd == u"convert")
        return convertCommand(args.mid(1), out, err);
    if (cmd == u"download")
        return downloadCommand(args.mid(1), out, err);
    return usage(err, QStringLiteral("unknown command ") + cmd);
}

}  // namespace lx::batch
