#include "link/Identification.h"

#include "core/Text.h"

namespace lx {

Identification ParseIdentification(const QStringList& lines)
{
    Identification id;
    for (const QString& line : lines) {
        // One label per line, in this order.
        if (Contains(line, u"Software Version"))
            id.firmware = Trim(StripQuotes(Copy(line, 18, 7)));
        else if (Contains(line, u"Model Number"))
            id.model = Trim(StripQuotes(Copy(line, 14, 8)));
        else if (Contains(line, u"Equip. S/N "))
            id.serial = Trim(StripQuotes(Copy(line, 12, 10)));
    }
    return id;
}

std::array<QString, 3> StatusPanels(const Identification& id)
{
    return {QStringLiteral("Hardware: ") + id.model, QStringLiteral("Firmware: ") + id.firmware,
            QStringLiteral("Serial #: ") + id.serial};
}

}  // namespace lx
