#pragma once
// Constants of the program: the statements that create the store's tables, and the fixed
// texts the user sees.

#include <QStringView>

namespace lx {

// Table creation statements, run in this order on a fresh database.
extern const QStringView kCreateResultsTable;
extern const QStringView kCreateDataLinesTable;
extern const QStringView kCreateThresholdTable;
extern const QStringView kCreateTdrTable;

// The fixed texts the user sees. "\r\n" is a line break inside a message box.
namespace msg {
inline constexpr QStringView kNoTestResults = u"No test results found.";
inline constexpr QStringView kUnableToParseLog = u"Unable to parse log file.\r\nEnsure file is correctly formatted.";
inline constexpr QStringView kUnableToAccessDb = u"Unable to access LXR database.\r\nDelete lxr.abs file from ";
inline constexpr QStringView kStoredResultsErased = u"Stored results erased.";
inline constexpr QStringView kInvalidComPort = u"Invalid COM port selected";
inline constexpr QStringView kConfirmErase = u"Erase all saved data on Lintrex?";
}  // namespace msg

}  // namespace lx
