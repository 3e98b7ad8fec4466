#include "BatchCommands.h"

#include "JsonWriter.h"
#include "core/Errors.h"
#include "core/RecordingUserInterface.h"
#include "core/Session.h"
#include "parsing/ResultIntake.h"
#include "store/DM1.h"

#include <QTemporaryDir>

namespace lx::batch {
namespace {

const char kUsage[] =
    "Usage:\n"
    "  lintrex convert [--date-format FORMAT] LOG --json\n"
    "  lintrex --help\n"
    "\n"
    "Commands:\n"
    "  convert   Load a results log as \"Open Log\" does and print the stored tests.\n"
    "            --json               print {\"results\": [...], \"reports\": [...]} on standard output\n"
    "            --date-format FORMAT the short date format of the log's dates:\n"
    "                                 \"M/d/yyyy\" (default) or \"d/M/yyyy\"\n"
    "\n"
    "Numbers are read with the decimal separator of the process's locale.\n"
    "Exit status: 0 done, 1 the log could not be read or converted, 2 wrong usage.\n";

void Write(QIODevice& dev, const QString& text) { dev.write(text.toUtf8()); }

int Usage(QIODevice& err, const QString& problem)
{
    Write(err, QStringLiteral("lintrex: ") + problem + u'\n');
    err.write(kUsage);
    return 2;
}

int Convert(const QStringList& args, QIODevice& out, QIODevice& err)
{
    QString dateFormat = QStringLiteral("M/d/yyyy");
    QString log;
    bool json = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--json") {
            json = true;
        } else if (a == u"--date-format") {
            if (++i >= args.size() || args[i].isEmpty())
                return Usage(err, QStringLiteral("--date-format needs a format"));
            dateFormat = args[i];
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
    if (!json)
        return Usage(err, QStringLiteral("convert needs --json"));

    QTemporaryDir folder;
    if (!folder.isValid()) {
        Write(err, QStringLiteral("lintrex: cannot create a temporary folder for the store: ") + folder.errorString() + u'\n');
        return 1;
    }
    Session session;
    session.fmt = FormatSettings::fromSystemLocale();
    session.fmt.shortDateFormat = dateFormat;
    store::TdmMain dm(session.fmt);
    RecordingUserInterface ui;
    ui.onReport = [&err](const QString& text) {
        QString line = text;
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        Write(err, line + u'\n');
    };
    try {
        dm.StartDatabase(folder.path(), ui);
        if (!ui.messages.isEmpty()) {
            Write(err, QStringLiteral("lintrex: ") + ui.messages.first().text + u'\n');
            return 1;
        }
        ResultIntake intake(session, dm, ui);
        intake.OpenLogFile(log);
    } catch (const std::exception& e) {
        Write(err, QStringLiteral("lintrex: ") + DescribeException(e) + u'\n');
        return 1;
    }

    QString error;
    for (const auto& m : std::as_const(ui.messages)) {
        if (m.kind == MsgKind::Error)
            error = m.text;
        else
            Write(err, QStringLiteral("lintrex: ") + m.text + u'\n');
    }

    QByteArray doc = "{\"results\": ";
    doc += json::TableRows(dm.tblResults);
    doc += ",\n\"reports\": [";
    for (qsizetype i = 0; i < ui.reports.size(); ++i) {
        doc += i ? ",\n  " : "\n  ";
        doc += json::String(ui.reports[i]);
    }
    doc += ui.reports.isEmpty() ? "]" : "\n]";
    if (!error.isEmpty()) {
        doc += ",\n\"error\": ";
        doc += json::String(error);
    }
    doc += "}\n";
    out.write(doc);
    dm.CloseDatabase(false);
    return error.isEmpty() ? 0 : 1;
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
    return Usage(err, QStringLiteral("unknown command ") + cmd);
}

}  // namespace lx::batch
