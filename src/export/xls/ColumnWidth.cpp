#include "export/xls/ColumnWidth.h"

#include <QStringList>

#include <algorithm>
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

double LinePixels(QStringView line)
{
    double units = 0;
    for (QChar c : line) {
        const char16_t u = c.unicode();
        if (u >= 32 && u <= 126)
            units += kCalibriAdvance[u - 32];
        else if (u >= 0x2E80 && u <= 0xFFEF)
            units += 2048;
        else
            units += 1038;
    }
    return units * kEmPixels / 2048.0;
}

}  // namespace

quint16 EstimateTextWidth(const QString& text, bool bold)
{
    double pixels = 0;
    for (QStringView line : QStringView(text).split(u'\n'))
        pixels = std::max(pixels, LinePixels(line));
    if (bold)
        pixels *= kBoldFactor;
    const double width = std::ceil((pixels + kPaddingPixels) / kDigitPixels * 256.0);
    return quint16(std::min(width, double(kMaxColumnWidth)));
}

quint16 EstimateNumberWidth(double value, int decimals, bool bold)
{
    const QString shown = decimals >= 0 ? QString::number(value, 'f', decimals) : QString::number(value, 'g', 10);
    return EstimateTextWidth(shown, bold);
}

}  // namespace lx::xls
