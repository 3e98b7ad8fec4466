#pragma once
// The test set's answer to "VER": a few lines of which three carry the set's model, firmware
// version and serial number at fixed places, for instance
//
//     Model Number: LX2E          characters 14 to 21   -> "LX2E"
//     Software Version: 2.61.4    characters 18 to 24   -> "2.61.4"
//     Equip. S/N 0012345678       characters 12 to 21   -> "0012345678"
//
// The values fill the first three panels of the status bar, and the batch tool prints them.

#include <QString>
#include <QStringList>
#include <array>

namespace lx {

struct Identification {
    QString model, firmware, serial;
    bool operator==(const Identification&) const = default;
};

// The identification in the prepared lines of the reply.
//
// A line that contains "Software Version", else "Model Number", else "Equip. S/N " (searched
// anywhere, case-sensitive) gives that value from the fixed positions above, counted from the
// start of the line whatever the label's own place; the characters taken lose their quotes
// and surrounding blanks. A later line overwrites an earlier one; a value that no line gives
// stays empty.
Identification parseIdentification(const QStringList& lines);

// The texts of status panels 0 ("Hardware: " and the model), 1 ("Firmware: " and the
// firmware) and 2 ("Serial #: " and the serial number); an empty value leaves the label alone.
std::array<QString, 3> statusPanels(const Identification& id);

}  // namespace lx
