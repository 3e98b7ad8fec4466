#pragma once
// The settings file "LXR.ini": section "Reporter" with eight keys, read once at start-up and
// written back at close.

#include "app/IniFile.h"

#include <QRect>
#include <QString>

namespace lx::app {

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
ReporterSettings ReadSettings(const IniFile& ini, int leftDefault, int topDefault);

// The first-run defaults, in this order: the window's current place and outer size, then
// "Aqua Light Slate", "M/d/yyyy", logging on, close on export on.
void WriteDefaultSettings(IniFile& ini, const QRect& outerGeometry);

// Writes all eight keys, as at close.
void WriteSettings(IniFile& ini, const ReporterSettings& s);

}  // namespace lx::app
