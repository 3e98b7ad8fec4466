/*
 * Reads the workbook template's bytes out of the Qt resource built into the program.
 */
#include "export/Template.h"

#include "export/xls/XlsError.h"

#include <QFile>

void InitTemplateResource()
{
    Q_INIT_RESOURCE(lx_xls_template);
}

namespace lx::xls {

QByteArray TemplateBytes()
{
    // The function-local static registers the resource on the first call only.
    static const bool registered = (InitTemplateResource(), true);
    Q_UNUSED(registered);
    QFile file(kTemplateResource);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsError("the workbook template " + kTemplateResource.toStdString() + " is missing from the program");
    return file.readAll();
}

}  // namespace lx::xls
