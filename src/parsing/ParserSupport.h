#pragma once
// Pieces shared by the test parsers. Both cut each measurement out of a line at a fixed
// distance from where its keyword stands (p, 1-based), sometimes from the line below or above.

#include "core/FormatSettings.h"
#include "store/Table.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace lx::detail {

// Line i of the buffer as stored; a line outside the buffer fails the action.
const QString& LineAt(const QStringList& buffer, qsizetype i);

// Columns of one pair of conductors: tip to ground, ring to ground or tip to ring.
struct PairColumns {
    QString resistance;  // RESTG, RESRG, RESTR
    QString dc;          // DCVTG, ...
    QString ac;          // ACVTG, ...
    QString label;       // " T-G voltage", ... names the item in a report
};
extern const PairColumns kTipGround, kRingGround, kTipRing;

// A "T-G ", "R-G " or "T-R " line. A line containing "OHM" is an insulation resistance:
//
//     T-G  103.0 MOHM          resistance = 15 characters from p+3, trimmed
//
// Any other line is a voltage; the DC reading stands on it, the AC reading on the next line
// starting at the keyword's column, brackets and stars removed:
//
//     T-G  -1.03 VDC           DC = text between the keyword's three letters and " VDC"
//     [0.58 VAC]               AC = "0.58": from column p up to " VAC"
//
// The DC value is stored before the AC value is read.
void VoltageOrResistance(store::Table& t, QStringView work, qsizetype p, const QStringList& buffer, qsizetype i,
                         const PairColumns& cols, QString& voltageLabel, const FormatSettings& fmt);

}  // namespace lx::detail
