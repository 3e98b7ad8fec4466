#include "BatchCommands.h"

#include "JsonWriter.h"
#include "app/IniFile.h"
#include "app/LogNames.h"
#include "app/Platform.h"
#include "app/Settings.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "export/Exporter.h"
#include "link/ReplyDispatcher.h"
#include "link/ReplyText.h"
#include "link/SerialLink.h"
#include "link/ThresholdIntake.h"
#include "core/RecordingUserInterface.h"
#include "core/Session.h"
#include "parsing/ResultIntake.h"
#include "store/DM1.h"

#include <QCoreApplication>
#include <QLocale>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace lx::batch {
namespace {

const char kUsage[] =
    "Usage:\n"
    "  lintrex convert [--date-format FORMAT] [--thresholds DUMPFILE] LOG (--json | -o FILE.xls)\n"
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
    "            -o FILE.xls          write the workbook that \"Export Data\" writes\n"
    "  download  Connect to the test set on DEVICE as the program does, read its identification\n"
    "            and stored results (and with --thresholds its threshold settings), and print\n"
    "            them as convert does, with \"identification\" and \"thresholds\". The date\n"
    "            format and logging follow the program's settings file; with logging on the\n"
    "            results log is written into the working folder.\n"
    "            --reply-timeout SECONDS  how long to wait for each reply (default 120.12)\n"
    "\n"
    "Numbers are read with the decimal separator of the process's locale.\n"
    "Exit status: 0 done, 1 the input could not be read or converted or the test set did not\n"
    "answer, 2 wrong usage.\n";

void Write(QIODevice& dev, const QString& text) { dev.write(text.toUtf8()); }

int Usage(QIODevice& err, const QString& problem)
{
    Write(err, QStringLiteral("lintrex: ") + problem + u'\n');
    err.write(kUsage);
    return 2;
}

// A fresh store in a temporary folder, with the intake and the threshold intake of the
// program, and a window interface that records what the program would show.
struct Workbench {
    explicit Workbench(QIODevice& err) : err(err)
    {
        ui.onReport = [&err](const QString& text) {
            QString line = text;
            line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            Write(err, line + u'\n');
        };
    }

    // False with a message when the store cannot be made.
    bool start()
    {
        if (!folder.isValid()) {
            Write(err, QStringLiteral("lintrex: cannot create a temporary folder for the store: ") + folder.errorString() + u'\n');
            return false;
        }
        dm.StartDatabase(folder.path(), ui);
        if (!ui.messages.isEmpty()) {
            Write(err, QStringLiteral("lintrex: ") + ui.messages.first().text + u'\n');
            return false;
        }
        ui.messages.clear();
        return true;
    }

    // The error box the program would show (a conversion failure), if any; information
    // messages go to standard error.
    QString error() const
    {
        QString e;
        for (const auto& m : ui.messages) {
            if (m.kind == MsgKind::Error)
                e = m.text;
            else
                Write(err, QStringLiteral("lintrex: ") + m.text + u'\n');
        }
        return e;
    }

    // The JSON document: results, reports, and the extra members given.
    void writeJson(QIODevice& out, const QList<std::pair<QByteArray, QByteArray>>& extra, const QString& error)
    {
        json::WriteDocument(out, dm.tblResults, ui.reports, extra, error);
    }

    // Writes the workbook "Export Data" would write; false with a message when it cannot.
    bool exportTo(const QString& path)
    {
        try {
            exporting::Exporter ex(QLocale::system(), session.fmt);
            ex.OpenTemplate();
            const exporting::ExportCounts counts = exporting::FillWorkbook(ex, dm);
            ex.SaveAs(path);
            if (counts.leftOut > 0)
                Write(err, QStringLiteral("lintrex: ") + exporting::LeftOutMessage(counts) + u'\n');
            return true;
        } catch (const std::exception& e) {
            Write(err, QStringLiteral("lintrex: ") + DescribeException(e) + u'\n');
            return false;
        }
    }

    QByteArray thresholdRows()
    {
        if (!dm.tblThresholds.active())
            dm.tblThresholds.open();
        return json::TableRows(dm.tblThresholds);
    }

    QIODevice& err;
    QTemporaryDir folder;
    Session session;
    store::TdmMain dm{session.fmt};
    RecordingUserInterface ui;
};

int Convert(const QStringList& args, QIODevice& out, QIODevice& err)
{
    QString dateFormat = QStringLiteral("M/d/yyyy");
    QString log, thresholds, output;
    bool json = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--json") {
            json = true;
        } else if (a == u"--date-format" || a == u"--thresholds" || a == u"-o") {
            if (++i >= args.size() || args[i].isEmpty())
                return Usage(err, a + QStringLiteral(" needs a value"));
            (a == u"--date-format" ? dateFormat : a == u"-o" ? output : thresholds) = args[i];
        } else if (a.startsWith(u"--date-format=")) {
            dateFormat = a.mid(14);
        } else if (a.startsWith(u'-') && a.size() > 1) {
            return Usage(err, QStringLiteral("unknown option ") + a);
        } else if (log.isEmpty()) {
            log = a;
        } else {
            return Usage(err, QStringLiteral("more than one log given"));
        }
    }
    if (log.isEmpty())
        return Usage(err, QStringLiteral("convert needs a LOG file"));
    if (!json && output.isEmpty())
        return Usage(err, QStringLiteral("convert needs --json or -o FILE.xls"));

    Workbench wb(err);
    wb.session.fmt = FormatSettings::fromSystemLocale();
    wb.session.fmt.shortDateFormat = dateFormat;
    QByteArray dump;
    if (!thresholds.isEmpty()) {
        QFile f(thresholds);
        if (!f.open(QIODevice::ReadOnly)) {
            Write(err, QStringLiteral("lintrex: cannot open file \"%1\": %2\n").arg(thresholds, f.errorString()));
            return 1;
        }
        dump = f.readAll();
    }
    try {
        if (!wb.start())
            return 1;
        ResultIntake intake(wb.session, wb.dm, wb.ui);
        intake.OpenLogFile(log);
    } catch (const std::exception& e) {
        Write(err, QStringLiteral("lintrex: ") + DescribeException(e) + u'\n');
        return 1;
    }
    QString error = wb.error();
    QList<std::pair<QByteArray, QByteArray>> extra;
    if (!thresholds.isEmpty()) {
        // The dump as the reply handler gives it to the threshold intake.
        try {
            ThresholdIntake(wb.session, wb.dm, wb.ui).ParseThresholds(PrepareReply(dump).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        } catch (const std::exception& e) {
            if (error.isEmpty())
                error = DescribeException(e);
        }
        extra.append({"thresholds", wb.thresholdRows()});
    }
    const bool exported = output.isEmpty() || wb.exportTo(output);
    if (json)
        wb.writeJson(out, extra, error);
    wb.dm.CloseDatabase(false);
    return error.isEmpty() && exported ? 0 : 1;
}

int Download(const QStringList& args, QIODevice& out, QIODevice& err)
{
    QString port, output;
    bool json = false, thresholds = false;
    double timeoutSeconds = ReplyCollector::TimeLimitMs / 1000.0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--json") {
            json = true;
        } else if (a == u"--thresholds") {
            thresholds = true;
        } else if (a == u"--port" || a == u"--reply-timeout" || a == u"-o") {
            if (++i >= args.size() || args[i].isEmpty())
                return Usage(err, a + QStringLiteral(" needs a value"));
            if (a == u"--port") {
                port = args[i];
            } else if (a == u"-o") {
                output = args[i];
            } else {
                bool ok = false;
                timeoutSeconds = args[i].toDouble(&ok);
                if (!ok || timeoutSeconds <= 0)
                    return Usage(err, QStringLiteral("--reply-timeout needs a number of seconds above 0"));
            }
        } else {
            return Usage(err, QStringLiteral("unknown argument ") + a);
        }
    }
    if (port.isEmpty())
        return Usage(err, QStringLiteral("download needs --port DEVICE"));
    if (!json && output.isEmpty())
        return Usage(err, QStringLiteral("download needs --json or -o FILE.xls"));

    // The program's settings: its date format and whether it logs.
    Workbench wb(err);
    wb.session.fmt = FormatSettings::fromSystemLocale();
    wb.session.strSavePath = app::platform::CommonDocumentsFolder() + QStringLiteral("/Tarvonel Networks/LXR");
    const app::ReporterSettings settings =
        app::ReadSettings(app::IniFile(wb.session.strSavePath + QStringLiteral("/LXR.ini")), 0, 0);
    wb.session.fmt.shortDateFormat = settings.dateFormat;
    wb.session.Logging = settings.logging;
    if (wb.session.Logging)
        QDir().mkpath(wb.session.strSavePath);
    if (!wb.start())
        return 1;

    SystemClock clock;
    SerialLink link(wb.session, clock);
    ResultIntake intake(wb.session, wb.dm, wb.ui);
    ReplyDispatcher dispatch(wb.session, wb.dm, wb.ui, intake);
    dispatch.attach(link.adpMain, link.adpTDR);
    QString failure;
    dispatch.setFailureReport([&failure](const std::exception& e) { failure = DescribeException(e); });
    QString lost;
    QObject::connect(&link, &SerialLink::connectionLost, [&lost](const QString& why) { lost = why; });

    app::MakeLogFileNames(wb.session, clock);
    link.setPortName(port);
    QString why;
    if (!link.open(&why)) {
        Write(err, QStringLiteral("lintrex: cannot open %1: %2\n").arg(port, why));
        return 1;
    }

    // One command and its reply, as the menu commands do it; false when no reply came.
    auto exchange = [&](const QByteArray& command, bool& flag) {
        flag = true;
        link.adpMain.arm();
        link.adpTDR.disarm();
        link.SendData(command);
        QElapsedTimer waited;
        waited.start();
        while (flag && lost.isEmpty() && failure.isEmpty() && waited.elapsed() < qint64(timeoutSeconds * 1000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return !flag;
    };

    QList<std::pair<QByteArray, QByteArray>> extra;
    QString error;
    try {
        if (!exchange("VER", wb.session.rxHWVer))
            throw LxError(QString());
        QByteArray panels = "[";
        for (int p = 0; p < 3; ++p)
            panels += (p ? ", " : "") + json::String(wb.ui.statusPanels.value(p));
        extra.append({"identification", panels + ']'});
        store::TdmMain::Refill(wb.dm.tblResults);
        store::TdmMain::Refill(wb.dm.tblLines);
        wb.session.rxHWVer = wb.session.rxTDRData = wb.session.rxThresholds = false;
        if (!exchange("RESULTS TAB", wb.session.rxResults))
            throw LxError(QString());
        if (thresholds && !exchange("DUMP", wb.session.rxThresholds))
            throw LxError(QString());
    } catch (const std::exception& e) {
        if (failure.isEmpty() && lost.isEmpty()) {
            const QString what = DescribeException(e);
            Write(err, what.isEmpty() ? QStringLiteral("lintrex: the test set on %1 did not answer within %2 seconds\n")
                                            .arg(port, QString::number(timeoutSeconds))
                                      : QStringLiteral("lintrex: ") + what + u'\n');
            return 1;
        }
    }
    link.close();
    if (!lost.isEmpty()) {
        Write(err, QStringLiteral("lintrex: the connection to the test set on %1 was lost: %2\n").arg(port, lost));
        return 1;
    }
    error = failure.isEmpty() ? wb.error() : failure;
    extra.append({"thresholds", wb.thresholdRows()});
    const bool exported = output.isEmpty() || wb.exportTo(output);
    if (json)
        wb.writeJson(out, extra, error);
    wb.dm.CloseDatabase(false);
    return error.isEmpty() && exported ? 0 : 1;
}

}  // namespace

int Run(const QStringList& args, QIODevice& out, QIODevice& err)
{
    if (args.isEmpty())
        return Usage(err, QStringLiteral("no command given"));
    const QString& cmd = args.first();
    if (cmd == u"--help" || cmd == u"-h" || cmd == u"help") {
        out.write(kUsage);
        return 0;
    }
    if (cmd == u"convert")
        return Convert(args.mid(1), out, err);
    if (cmd == u"download")
        return Download(args.mid(1), out, err);
    return Usage(err, QStringLiteral("unknown command ") + cmd);
}

}  // namespace lx::batch
