/*
 * Reads and writes the window's place and size, its style, its date format and two switches in one
 * section of an ini file, with a default for each missing key. OpenSettings is the start-up path.
 * Outside a working folder it returns first-run values and no file. Otherwise it calls
 * LoadSettings, which first writes and saves first-run values when the file does not exist, then
 * reads the keys back.
 */
#include "app/Settings.h"

#include "app/WorkFolder.h"
#include "core/Errors.h"

namespace lx::app {

ReporterSettings ReadSettings(const IniFile& ini, int leftDefault, int topDefault)
{
    ReporterSettings s;
    s.left = ini.readInteger(kSection, QStringLiteral("Left"), leftDefault);
    s.top = ini.readInteger(kSection, QStringLiteral("Top"), topDefault);
    s.width = ini.readInteger(kSection, QStringLiteral("Width"), 725);
    s.height = ini.readInteger(kSection, QStringLiteral("Height"), 645);
    s.style = ini.readString(kSection, QStringLiteral("Style"), QStringLiteral("Aqua Light Slate"));
    s.dateFormat = ini.readString(kSection, QStringLiteral("Date Format"), QStringLiteral("M/d/yyyy"));
    // A file without these keys reads both switches as off, while a newly written file turns both
    // on, as FirstRunSettings sets them.
    s.logging = ini.readBool(kSection, QStringLiteral("Logging"), false);
    s.closeOnExport = ini.readBool(kSection, QStringLiteral("Close on Export"), false);
    return s;
}

ReporterSettings FirstRunSettings(const QRect& outer)
{
    ReporterSettings s;
    s.left = outer.left();
    s.top = outer.top();
    s.width = outer.width();
    s.height = outer.height();
    s.logging = true;
    s.closeOnExport = true;
    return s;
}

void WriteDefaultSettings(IniFile& ini, const QRect& outer)
{
    WriteSettings(ini, FirstRunSettings(outer));
}

void WriteSettings(IniFile& ini, const ReporterSettings& s)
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

ReporterSettings LoadSettings(IniFile& ini, const QRect& centred)
{
    if (!ini.exists()) {
        WriteDefaultSettings(ini, centred);
        // The file is saved before it is read, so it exists on disk from the first run on, and
        // ReadSettings reads back the values just written.
        ini.save();
    }
    return ReadSettings(ini, centred.left(), centred.top());
}

StartupSettings OpenSettings(const WorkFolder& folder, const QRect& centred, IUserInterface& ui)
{
    StartupSettings s;
    s.values = FirstRunSettings(centred);
    if (!folder.isWorkingFolder())
        return s;
    auto file = std::make_unique<IniFile>(folder.path() + QStringLiteral("/LXR.ini"));
    try {
        s.values = LoadSettings(*file, centred);
        s.file = std::move(file);
    } catch (const std::exception& e) {
        ui.showMessage(MsgKind::Error, DescribeException(e));
        s.values = FirstRunSettings(centred);
    }
    return s;
}

}  // namespace lx::app
