/*
 * Reads the set's model, firmware and serial number out of the prepared "VER" reply lines, and
 * builds the three status panel texts from them.
 */
#include "link/Identification.h"

#include "core/Text.h"

namespace lx {

Identification parseIdentification(const QStringList& lines)
{
    Identification id;
    // copy takes a start and a count: 18 and 7 give characters 18 to 24.
    for (const QString& line : lines) {
        // One label per line, in this order.
        if (contains(line, u"Software Version"))
            id.firmware = trim(stripQuotes(copy(line, 18, 7)));
        else if (contains(line, u"Model Number"))
            id.model = trim(stripQuotes(copy(line, 14, 8)));
        else if (contains(line, u"Equip. S/N "))
            id.serial = trim(stripQuotes(copy(line, 12, 10)));
    }
    return id;
}

std::array<QString, 3> statusPanels(const Identification& id)
{
    return {QStringLiteral("Hardware: ") + id.model, QStringLiteral("Firmware: ") + id.firmware,
            QStringLiteral("Serial #: ") + id.serial};
}

}  // namespace lx
