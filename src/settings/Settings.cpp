/*
 * Turns the settings file's sections into typed values and back, through IniFile's reads and
 * in-memory writes; only loadSettings touches the disk, by saving a missing file. Each key read
 * falls back to its own default, and the layout lists read as empty unless every part is a number
 * of the right count and size. The Report and Port writers skip values that would add or change
 * nothing, so a file without those sections stays without them. openSettings ties it together: it
 * creates, then reads the file, and on any exception reports it and goes on with first-run
 * defaults and no file object.
 */
#include "settings/Settings.h"

#include "settings/WorkFolder.h"
#include "core/Errors.h"

#include <QDir>

namespace lx::settings {

ReporterSettings readSettings(const IniFile& ini, int leftDefault, int topDefault)
{
    ReporterSettings s;
    s.left = ini.readInteger(kSection, QStringLiteral("Left"), leftDefault);
    s.top = ini.readInteger(kSection, QStringLiteral("Top"), topDefault);
    // The width and height defaults match ReporterSettings' own member defaults; only Left and Top
    // come from the caller.
    s.width = ini.readInteger(kSection, QStringLiteral("Width"), 725);
    s.height = ini.readInteger(kSection, QStringLiteral("Height"), 645);
    s.style = ini.readString(kSection, QStringLiteral("Style"), QStringLiteral("Aqua Light Slate"));
    s.dateFormat = ini.readString(kSection, QStringLiteral("Date Format"), QStringLiteral("M/d/yyyy"));
    s.logging = ini.readBool(kSection, QStringLiteral("Logging"), false);
    s.closeOnExport = ini.readBool(kSection, QStringLiteral("Close on Export"), false);
    return s;
}

ReporterSettings firstRunSettings(const QRect& outer)
{
    ReporterSettings s;
    s.left = outer.left();
    s.top = outer.top();
    s.width = outer.width();
    s.height = outer.height();
    // A first run turns logging and close on export on, although a missing key reads as off.
    s.logging = true;
    s.closeOnExport = true;
    return s;
}

void writeDefaultSettings(IniFile& ini, const QRect& outer)
{
    writeSettings(ini, firstRunSettings(outer));
}

void writeSettings(IniFile& ini, const ReporterSettings& s)
{
    ini.writeInteger(kSection, QStringLiteral("Left"), s.left);
    ini.writeInteger(kSection, QStringLiteral("Top"), s.top);
    ini.writeInteger(kSection, QStringLiteral("Width"), s.width);
    ini.writeInteger(kSection, QStringLiteral("Height"), s.height);
    ini.writeString(kSection, QStringLiteral("Style"), s.style);
    ini.writeString(kSection, QStringLiteral("Date Format"), s.dateFormat);
    ini.writeBool(kSection, QStringLiteral("Logging"), s.logging);
    ini.writeBool(kSection, QStringLiteral("Close on Export"), s.closeOnExport);
}

namespace {

// "318,212": whole numbers of a count, each at least `least`; anything else gives an empty list.
QList<int> readNumbers(const IniFile& ini, const QString& key, qsizetype count, int least)
{
    // A missing key reads as "", which splits into one empty part; toInt fails on it, so the list
    // comes back empty.
    const QStringList parts = ini.readString(kLayoutSection, key, QString()).split(u',');
    QList<int> numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < least)
            return {};
        numbers << n;
    }
    // Count is checked last: with count 2 and least 1, "318,212" gives [318, 212], "318,0" fails
    // at 0 and "318" fails the count.
    return numbers.size() == count ? numbers : QList<int>();
}

void writeNumbers(IniFile& ini, const QString& key, const QList<int>& numbers)
{
    // An empty list leaves whatever the key already held in the file.
    if (numbers.isEmpty())
        return;
    QStringList parts;
    for (const int n : numbers)
        parts << QString::number(n);
    ini.writeString(kLayoutSection, key, parts.join(u','));
}

const QString kSplitterKey = QStringLiteral("Results Splitter");
const QString kColumnsKey = QStringLiteral("Results Column Widths");

}  // namespace

LayoutSettings readLayoutSettings(const IniFile& ini)
{
    LayoutSettings s;
    s.resultsSplitter = readNumbers(ini, kSplitterKey, 2, 1);
    s.resultsColumnWidths = readNumbers(ini, kColumnsKey, 7, 0);
    return s;
}

void writeLayoutSettings(IniFile& ini, const LayoutSettings& s)
{
    writeNumbers(ini, kSplitterKey, s.resultsSplitter);
    writeNumbers(ini, kColumnsKey, s.resultsColumnWidths);
}

ReportDetails readReportDetails(const IniFile& ini)
{
    return {ini.readString(kReportSection, QStringLiteral("Technician"), QString()),
            ini.readString(kReportSection, QStringLiteral("Company"), QString())};
}

void writeReportDetails(IniFile& ini, const ReportDetails& d)
{
    // Comparing with the stored values means an empty name with no key in the file sets nothing,
    // so no empty section appears.
    const ReportDetails stored = readReportDetails(ini);
    if (d.technician != stored.technician)
        ini.writeString(kReportSection, QStringLiteral("Technician"), d.technician);
    if (d.company != stored.company)
        ini.writeString(kReportSection, QStringLiteral("Company"), d.company);
}

namespace {

// Zero-based index to the one-based key name: 0 gives "File1".
QString recentKey(int i) { return QStringLiteral("File%1").arg(i + 1); }
const QString kLastAnsweredKey = QStringLiteral("Last Answered");

}  // namespace

QStringList readRecentLogs(const IniFile& ini)
{
    QStringList logs;
    for (int i = 0; i < kRecentLogCount; ++i) {
        const QString path = ini.readString(kRecentLogsSection, recentKey(i), QString());
        if (!path.isEmpty())
            logs << QDir::fromNativeSeparators(path);
    }
    return logs;
}

void writeRecentLogs(IniFile& ini, const QStringList& logs)
{
    for (int i = 0; i < kRecentLogCount; ++i) {
        // With three logs, File1 to File3 are set and File4 to File8 are emptied only where they
        // still hold a path.
        if (i < logs.size())
            ini.writeString(kRecentLogsSection, recentKey(i), QDir::toNativeSeparators(logs[i]));
        else if (!ini.readString(kRecentLogsSection, recentKey(i), QString()).isEmpty())
            ini.writeString(kRecentLogsSection, recentKey(i), QString());
    }
}

QString readLastAnsweredPort(const IniFile& ini) { return ini.readString(kPortSection, kLastAnsweredKey, QString()); }

void writeLastAnsweredPort(IniFile& ini, const QString& name)
{
    // An empty name keeps the port stored before.
    if (!name.isEmpty())
        ini.writeString(kPortSection, kLastAnsweredKey, name);
}

ReporterSettings loadSettings(IniFile& ini, const QRect& centred)
{
    if (!ini.exists()) {
        writeDefaultSettings(ini, centred);
        // save() throws LxError when the new file cannot be written, which openSettings catches.
        ini.save();
    }
    // Reads the values just set in memory when the file was new, so they match the first-run
    // defaults.
    return readSettings(ini, centred.left(), centred.top());
}

QString settingsFilePath(const QString& folder) { return folder + QStringLiteral("/LXR.ini"); }

StartupSettings openSettings(const WorkFolder& folder, const QRect& centred, UserInterface& ui)
{
    StartupSettings s;
    s.values = firstRunSettings(centred);
    if (!folder.isWorkingFolder())
        return s;
    // The file object is kept only when loading succeeded; on an exception it is destroyed at the
    // end of the block.
    auto file = std::make_unique<IniFile>(settingsFilePath(folder.path()));
    try {
        s.values = loadSettings(*file, centred);
        s.file = std::move(file);
    } catch (const std::exception& e) {
        // Any std::exception is shown once; the run then goes on without a settings file.
        ui.showMessage(MsgKind::Error, describeException(e));
        s.values = firstRunSettings(centred);
    }
    return s;
}

}  // namespace lx::settings
