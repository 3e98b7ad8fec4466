#include "export/xls/ColumnWidth.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lx::xls {

namespace {

// Advance widths of ASCII 32..126 in Calibri, in 1/2048 em.
constexpr quint16 kCalibriAdvance[95] = {
    463,  667,  821,  1018, 1038, 1464, 1397, 452,  621,  621,  1018, 1038, 511,  627,  517,  791,   //  !"#$%&'()*+,-./
    1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 548,  548,  1038, 1038, 1038, 949,   // 0-9 :;<=>?
    1773, 1185, 1114, 1092, 1260, 1000, 941,  1292, 1276, 516,  653,  1064, 861,  1751, 1322, 1356,  // @A-O
    1058, 1378, 1112, 941,  998,  1314, 1162, 1822, 1063, 998,  959,  628,  791,  628,  1038, 1018,  // P-Z [\]^_
    585,  981,  1076, 866,  1076, 1019, 625,  964,  1076, 470,  490,  931,  470,  1636, 1076, 1080,  // `a-o
    1076, 1076, 714,  801,  686,  1076, 925,  1464, 887,  927,  809,  637,  944,  637,  1038,        // p-z {|}~
};
constexpr double kEmPixels = 11.0 * 96.0 / 72.0;  // 11 pt at 96 dpi
constexpr double kDigitPixels = 7.0;
constexpr double kPaddingPixels = 5.0;
constexpr double kBoldFactor = 1.07;

// The width for a line of `units` 1/2048 em, with the cell's padding.
quint16 widthOf(qint64 units, bool bold)
{
    double pixels = double(units) * kEmPixels / 2048.0;
    if (bold)
        pixels *= kBoldFactor;
    const double width = std::ceil((pixels + kPaddingPixels) / kDigitPixels * 256.0);
    return quint16(std::min(width, double(kMaxColumnWidth)));
}

}  // namespace

quint16 estimateTextWidth(QStringView text, bool bold)
{
    // The widest line, in 1/2048 em.
    qint64 widest = 0, units = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 32 && u <= 126) {
            units += kCalibriAdvance[u - 32];
        } else if (u == u'\n') {
            widest = std::max(widest, units);
            units = 0;
        } else if (u >= 0x2E80 && u <= 0xFFEF) {
            units += 2048;
        } else {
            units += 1038;
        }
    }
    return widthOf(std::max(widest, units), bold);
}

quint16 estimateNumberWidth(double value, int decimals, bool bold)
{
    // As shown: with fixed decimals, or like printf's %.10g (which is what Qt's 'g' gives);
    // Qt writes -0 without its sign.
    value += 0.0;
    // A whole number below 10^10 shows all its digits, and every digit is as wide as "0".
    if (decimals < 0 && std::abs(value) < 1e10 && value == double(qint64(value))) {
        qint64 n = qint64(std::abs(value));
        qint64 units = value < 0 ? kCalibriAdvance[u'-' - 32] : 0;
        do {
            units += kCalibriAdvance[u'0' - 32];
            n /= 10;
        } while (n);
        return widthOf(units, bold);
    }
    if (decimals < 0 && std::isnormal(value)) {
        // A few decimals, the usual measurement: n / 10^d reads back as the value, so it shows
        // as n's digits with d of them after the point ("0." in front below 1).
        static constexpr double kPowers[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
        const double magnitude = std::abs(value);
        for (int d = 1; d <= 4 && magnitude * kPowers[d] < 1e10; ++d) {
            const double scaled = std::nearbyint(magnitude * kPowers[d]);
            if (scaled / kPowers[d] != magnitude)
                continue;
            qint64 n = qint64(scaled);
            if (n % 10 == 0)
                break;  // not the fewest decimals: leave it to the general way
            int count = 0;
            for (; n; n /= 10)
                ++count;
            const qint64 digit = kCalibriAdvance[u'0' - 32], point = kCalibriAdvance[u'.' - 32];
            const qint64 units = (value < 0 ? kCalibriAdvance[u'-' - 32] : 0)
                                 + (magnitude >= 1 ? digit * count : digit * (d + 1)) + point;
            return widthOf(units, bold);
        }
        // %.10g shows the shortest digits that read back as the value when there are at most
        // 10 of them (a normal double is that close to them): fixed for exponents -4 to 9,
        // else d.ddde+XX with at least two exponent digits.
        char digits[32];
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
        const char* e = std::find(static_cast<const char*>(digits), static_cast<const char*>(r.ptr), 'e');
        const int count = int(e - digits) - (digits[0] == '-' ? 1 : 0) - (std::find(static_cast<const char*>(digits), e, '.') != e ? 1 : 0);
        if (r.ec == std::errc() && e != r.ptr && count <= 10) {
            int exponent = 0;
            for (const char* p = e + 2; p != r.ptr; ++p)
                exponent = exponent * 10 + (*p - '0');
            if (e[1] == '-')
                exponent = -exponent;
            const qint64 digit = kCalibriAdvance[u'0' - 32], point = kCalibriAdvance[u'.' - 32];
            qint64 units = value < 0 ? kCalibriAdvance[u'-' - 32] : 0;
            if (exponent >= -4 && exponent < 10) {
                if (exponent < 0)
                    units += digit * (count - exponent) + point;  // 0.000ddd
                else if (exponent >= count - 1)
                    units += digit * (exponent + 1);  // ddd000
                else
                    units += digit * count + point;  // dd.dd
            } else {
                const int exponentDigits = std::abs(exponent) >= 100 ? 3 : 2;
                units += digit * count + (count > 1 ? point : 0) + kCalibriAdvance[u'e' - 32]
                         + kCalibriAdvance[(exponent < 0 ? u'-' : u'+') - 32] + digit * exponentDigits;
            }
            return widthOf(units, bold);
        }
    }
    char shown[400];
    const std::to_chars_result r = decimals >= 0
                                       ? std::to_chars(shown, shown + sizeof shown, value, std::chars_format::fixed, decimals)
                                       : std::to_chars(shown, shown + sizeof shown, value, std::chars_format::general, 10);
    if (r.ec != std::errc())
        return estimateTextWidth(decimals >= 0 ? QString::number(value, 'f', decimals) : QString::number(value, 'g', 10), bold);
    char16_t wide[sizeof shown];
    const qsizetype length = r.ptr - shown;
    for (qsizetype i = 0; i < length; ++i)
        wide[i] = char16_t(shown[i]);
    return estimateTextWidth(QStringView(wide, length), bold);
}

}  // namespace lx::xls
