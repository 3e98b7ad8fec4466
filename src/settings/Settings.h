#pragma once
// The settings file "LXR.ini": section "Reporter" with eight keys, section "Layout" with the
// layout of the "Test Results" page, section "Report" with who writes the test report, section
// "Recent Logs" with the results logs last opened or written and section "Port" with the port
// where a test set last answered; read once at start-up and written back once at close.

#include "settings/IniFile.h"
#include "core/UserInterface.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

namespace lx::settings {

inline const QString kSection = QStringLiteral("Reporter");

struct ReporterSettings {
    int left = 0;
    int top = 0;
    int width = 725;   // outer size of the main window
    int height = 645;
    QString style = QStringLiteral("Aqua Light Slate");
    QString dateFormat = QStringLiteral("M/d/yyyy");
    bool logging = false;
    bool closeOnExport = false;
};

// Reads the eight keys; a missing key, or one that is not a whole number where one belongs,
// gives its read default. leftDefault and topDefault centre the window on the screen.
ReporterSettings readSettings(const IniFile& ini, int leftDefault, int topDefault);

// The first-run defaults: the window's place and outer size, then "Aqua Light Slate",
// "M/d/yyyy", logging on, close on export on.
ReporterSettings firstRunSettings(const QRect& outerGeometry);

// Sets the first-run defaults in the file object, in this order: "Left", "Top", "Width",
// "Height", "Style", "Date Format", "Logging", "Close on Export". Nothing is written to disk.
void writeDefaultSettings(IniFile& ini, const QRect& outerGeometry);

// Sets all eight keys in the file object, as at close. Nothing is written to disk.
void writeSettings(IniFile& ini, const ReporterSettings& s);

// The settings at start-up. A missing file is first written with the first-run defaults, the
// window placed at centred; the read defaults of "Left" and "Top" are centred's corner too.
// Throws LxError naming the file when it cannot be read, or is missing and cannot be written.
ReporterSettings loadSettings(IniFile& ini, const QRect& centred);

// Section "Layout": how the "Test Results" page was laid out at the last close.
//
//     [Layout]
//     Results Splitter=318,212                  heights of the list and of the details, pixels
//     Results Column Widths=0,150,0,0,0,0,0     a width the user chose; 0: fitted to its texts
inline const QString kLayoutSection = QStringLiteral("Layout");

struct LayoutSettings {
    QList<int> resultsSplitter;      // empty: the designed split
    QList<int> resultsColumnWidths;  // empty: every column fitted
};

// Reads the section; a key that is missing, or does not hold whole numbers of the right count
// (two heights above 0; seven widths of 0 or more), reads as empty.
LayoutSettings readLayoutSettings(const IniFile& ini);
// Sets the section's keys in the file object; an empty list is not written. Nothing is written
// to disk.
void writeLayoutSettings(IniFile& ini, const LayoutSettings& s);

// Section "Report": who writes the test report, for its title block.
//
//     [Report]
//     Technician=J. Smith
//     Company=Northline Cabling
inline const QString kReportSection = QStringLiteral("Report");

struct ReportDetails {
    QString technician;
    QString company;
    bool operator==(const ReportDetails&) const = default;
};

// Reads the section; a missing key reads as empty.
ReportDetails readReportDetails(const IniFile& ini);
// Sets the keys whose values differ from the file's (a missing key reads as empty): a file
// without the section stays without it until a name is given. Nothing is written to disk.
void writeReportDetails(IniFile& ini, const ReportDetails& d);
// Section "Recent Logs": the results logs last opened or written, newest first, at most
// kRecentLogCount, as the system writes their paths.
//
//     [Recent Logs]
//     File1=C:\Users\Public\Documents\Tarvonel Networks\LXR\LXR-11-5-2015-29324.csv
//     File2=D:\Jobs\realistic-25.csv
inline const QString kRecentLogsSection = QStringLiteral("Recent Logs");
constexpr int kRecentLogCount = 8;

// The paths of "File1" to "File8" in that order; a key that is missing or empty is passed over.
QStringList readRecentLogs(const IniFile& ini);
// Sets "File1" onwards to logs (at most kRecentLogCount); a key after them that holds a path is
// emptied. Nothing is set when there is nothing to keep or take away, so a file without the
// section stays without it. Nothing is written to disk.
void writeRecentLogs(IniFile& ini, const QStringList& logs);

// Section "Port": "Last Answered", the system's name of the port where a test set last
// identified itself ("COM3", "ttyUSB0").
inline const QString kPortSection = QStringLiteral("Port");

QString readLastAnsweredPort(const IniFile& ini);
// Sets the key when name is not empty. Nothing is written to disk.
void writeLastAnsweredPort(IniFile& ini, const QString& name);

class WorkFolder;

// The settings file of a folder: folder + "/LXR.ini".
QString settingsFilePath(const QString& folder);

// The settings a run starts with, and the file object they go back to at close.
struct StartupSettings {
    ReporterSettings values;
    std::unique_ptr<IniFile> file;  // null: the settings file is not in use this run
};

// Opens "LXR.ini" of the working folder with loadSettings. Where the file is not in use (the
// working folder could not be made) or cannot be read or first written (said once through
// ui), the run goes on with the first-run defaults and no file object.
StartupSettings openSettings(const WorkFolder& folder, const QRect& centred, UserInterface& ui);

}  // namespace lx::settings
