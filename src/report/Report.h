#pragma once
// The test report a technician hands to the customer or the office: the tests the results list
// shows, in its order, printed or saved as PDF. One layout serves the printer, the print preview
// and the PDF: it is painted on any paged paint device.
//
//     page 1    the title block (program, when written, the test set, where the tests came
//               from, technician and company, what the list showed), the summary (tests and
//               failed, in all, per cable and per job number), then the tests
//     each test its number, identity and kind, and every line of its details; a reading
//               that failed is set in red with a mark before it
//     each page the title block's short form above, "Page n of m" below
//
// A report is first taken from the session (collectReport), then painted (writeReport): while
// it is painted nothing reads the store, so the list may change meanwhile.

#include "settings/Settings.h"
#include "views/ResultDetails.h"
#include "views/ResultList.h"

#include <QList>
#include <QPageSize>
#include <QString>
#include <array>
#include <functional>

class QPagedPaintDevice;

namespace lx {
namespace control {
class SessionController;
}
namespace views {
class ResultListModel;
}
}  // namespace lx

namespace lx::report {

// The title block.
struct ReportHeading {
    QString program;   // "Lintrex Reporter 2.6"
    QString written;   // when the report was written, as text
    QString testSet;   // the connected set: "LX2E, serial number 0012345"; empty: none
    QString source;    // the results log or workbook the tests came from; empty: not known
    QString shown;     // what the list showed: "all 25 tests", "12 of 25 tests (filter "CO12", failed only)"
    settings::ReportDetails people;
};

// One test: its row of the list and its details.
struct ReportTest {
    std::array<QString, views::kResultColumns> cells;
    views::ResultRowView details;

    bool failed() const { return cells[4] == u"Y"; }
};

struct Report {
    ReportHeading heading;
    QList<ReportTest> tests;
};

// The mark before a failed reading, as the details show it.
inline QString failedReadingMark() { return QStringLiteral("\u2716"); }

// Tests done of all; false stops the report (cancelled).
using ReportProgress = std::function<bool(int done, int total)>;

// The report of the tests list shows, in its order, with the session's identification and
// source, written at `written` (a date and time as text).
Report collectReport(control::SessionController& ctl, const views::ResultListModel& list, const settings::ReportDetails& people,
                     const QString& written);

// Paints the report on device, one page after another; progress is told after each test.
// False when progress stopped it: a printer's job is then aborted, another device holds an
// unfinished report.
bool writeReport(QPagedPaintDevice& device, const Report& report, const ReportProgress& progress = {});

// Writes the report as a PDF file on paper of pageSize, replacing a file of that name only once
// the report is complete (xls::saveFile). False when progress stopped it: nothing was written.
// Throws FileSaveError when the file cannot be written.
bool saveReportPdf(const QString& path, const Report& report, const QPageSize& pageSize,
                   const ReportProgress& progress = {});

// The paper of the system's default printer; without one, Letter in the United States and
// Canada and A4 elsewhere, by the locale.
QPageSize defaultPageSize();

}  // namespace lx::report
