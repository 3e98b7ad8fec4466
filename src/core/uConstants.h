#pragma once
// Constants of the program: the statements that create the store's tables, and the fixed
// texts the user sees.

#include <QStringView>

namespace lx {

// Table creation statements, run in this order on a fresh database.
extern const QStringView CreateResultsTable;
extern const QStringView CreateDataLinesTable;
extern const QStringView CreateThresholdTable;
extern const QStringView CreateTDRTable;

// The fixed texts the user sees. "\r\n" is a line break inside a message box.
namespace msg {
inline constexpr QStringView NoTestResults = u"No test results found.";
inline constexpr QStringView UnableToParseLog = u"Unable to parse log file.\r\nEnsure file is correctly formatted.";
inline constexpr QStringView UnableToAccessDb = u"Unable to access LXR database.\r\nDelete lxr.abs file from ";
inline constexpr QStringView StoredResultsErased = u"Stored results erased.";
inline constexpr QStringView InvalidComPort = u"Invalid COM port selected";
inline constexpr QStringView ConfirmErase = u"Erase all saved data on Lintrex?";
}  // namespace msg

}  // namespace lx
