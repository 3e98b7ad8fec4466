#pragma once
// The workbook template "tmpResults.xls" that the export fills: three empty worksheets
// "Results", "Pivoted" and "Thresholds" with their panes, widths and page settings. It is
// written at build time (tools/make-template) and carried inside the program as the Qt
// resource ":/templates/tmpResults.xls"; the stored bytes are never changed.

#include <QByteArray>
#include <QString>

namespace lx::xls {

// The resource name of the template.
inline const QString kTemplateResource = QStringLiteral(":/templates/tmpResults.xls");

// The template's bytes, for XlsFile::fromBytes(); each call gives an independent copy.
// Throws XlsError when the program carries no template.
QByteArray TemplateBytes();

}  // namespace lx::xls

// Registers the template resource of the static library lx_xls_template. Linking the library
// normally does this at start-up; TemplateBytes() calls it too, so no caller needs to. Safe
// to call more than once.
void InitTemplateResource();
