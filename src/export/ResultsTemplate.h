#pragma once
// The workbook every export starts from, the template "tmpResults.xls": three worksheets with
// no cell values, only the look that the export fills in.
//
//   "Results"     one test per row; panes frozen below the header row; portrait
//   "Pivoted"     one test per column; panes frozen right of the label column A; standard
//                 column width 19.71 characters; landscape
//   "Thresholds"  one setting per row; panes frozen below the header row; column A 36.29
//                 characters wide, B to D 13.71; portrait
//
// Every sheet shows gridlines and headings, prints no gridlines, has no page header or footer
// text and margins of 0.7 inch left and right, 0.75 top and bottom, 0.3 for header and footer.
// The default font is Calibri 11 in black, the default row height 15 points; "Results" is the
// selected sheet.

#include "export/xls/Workbook.h"

namespace lx::exporting {

// A fresh template, built anew on every call.
xls::Workbook makeResultsTemplate();

}  // namespace lx::exporting
