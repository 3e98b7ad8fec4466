#pragma once
// One line of the threshold dump, the test set's answer to "DUMP". Each setting stands on a
// line of its own:
//
//     SETF 14=8.5(Thresh. Loss, Hi;0 - 20)
//     ^1  ^5 ^8 ^10                ^31   ^37
//     |    |  |  |                 |     |
//     |    id value name           ;     range text "0 - 20)": low "0", high "20"
//
// The parts are cut at the first "=", "(", ";" and ")" of the line (a missing one counts as
// position 0, which leaves the parts around it empty). Other lines of the dump (the title,
// "SETS" switches, "END OF DUMP") carry no setting.

#include "core/FormatSettings.h"

#include <QString>
#include <QStringView>

namespace lx {

struct ThresholdLine {
    int id = 0;          // characters 6 to the one before "=" (character 5 is skipped)
    double value = 0;    // after "=" up to "(", trimmed
    QString name;        // after "(" up to ";", rewritten but not trimmed
    QString rangeText;   // after ";" up to and including ")"
    QString low;         // range text before " - ", trimmed
    QString high;        // range text between " - " and ")", trimmed
};

// True for a line whose first four characters are "SETF" (in capitals, at the very start).
bool isSetfLine(QStringView line);

// Cuts a SETF line into its parts. Throws ConvertError when the id is not a whole number or
// the value is not a number (parseFloat: a point or fmt's decimal separator; an empty one
// fails).
ThresholdLine readThresholdLine(QStringView line, const FormatSettings& fmt);

// The test set abbreviates its setting names and marks some with a bullet:
// "Thresh. Loss, Hi" -> "Threshold Loss - Hi", "Atten. 28 KHz, Max" -> "Attenuation 28 KHz - Max".
QString rewriteThresholdName(QString name);

// The line of the debug listing for a setting: id, value (fixedFloatText with 4 significant
// digits and 1 decimal), the rewritten name untrimmed, and the range text, joined by commas:
// "14,8.5,Threshold Loss - Hi,0 - 20)".
QString thresholdListingLine(const ThresholdLine& t, const FormatSettings& fmt);

// Fixed-point text with exactly `digits` digits after the decimal separator, the value first
// rounded (halves away from zero) to at most `precision` significant digits and `digits`
// decimals: 1502 -> "1502.0", 0.25 -> "0.3", 1.23456 -> "1.2". A value with more than
// `precision` digits before the point is written in the general scientific form instead,
// with at least `digits` exponent digits: 12345 -> "1.235E4", 99999 -> "1E5".
QString fixedFloatText(double v, int precision, int digits, const FormatSettings& fmt);

}  // namespace lx
