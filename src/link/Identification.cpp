#include "link/Identification.h"

#include "core/Text.h"

namespace lx {

std::array<QString, 3> ParseIdentification(const QStringList& lines)
{
    QString model, firmware, serial;
    for (const QString& line : lines) {
        // One label per line, in this order.
        if (Contains(line, u"Software Version"))
            firmware = Trim(StripQuotes(Copy(line, 18, 7)));
        else if (Contains(line, u"Model Number"))
            model = Trim(StripQuotes(Copy(line, 14, 8)));
        else if (Contains(line, u"Equip. S/N "))
            serial = Trim(StripQuotes(Copy(line, 12, 10)));
    }
    return {QStringLiteral("Hardware: ") + model, QStringLiteral("Firmware: ") + firmware,
            QStringLiteral("Serial #: ") + serial};
}

}  // namespace lx
