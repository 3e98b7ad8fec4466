#include "link/ThresholdLine.h"

#include "core/Convert.h"
#include "core/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace lx {

bool isSetfLine(QStringView line) { return line.startsWith(u"SETF"); }

ThresholdLine readThresholdLine(QStringView line, const FormatSettings& fmt)
{
    const qsizetype eq = positionOf(u"=", line);
    const qsizetype semi = positionOf(u";", line);
    const qsizetype open = positionOf(u"(", line);
    const qsizetype close = positionOf(u")", line);

    ThresholdLine t;
    t.id = parseInt(copyView(line, 6, eq - 6));
    t.value = parseFloat(trimView(copyView(line, eq + 1, open - eq - 1)), fmt);
    t.name = rewriteThresholdName(copy(line, open + 1, semi - open - 1));
    // Without ";" the range text runs from the start of the line; with a ")" in the name it
    // is empty, since that ")" comes before the ";".
    t.rangeText = copy(line, semi + 1, close - semi);

    // "0 - 100)": low before " - ", high from the blank after the hyphen to the ")". Without
    // " - " the low is empty and the high is the text from its second character.
    const qsizetype dash = positionOf(u" - ", t.rangeText);
    const qsizetype end = positionOf(u")", t.rangeText);
    t.low = trim(copyView(t.rangeText, 1, dash - 1));
    t.high = trim(copyView(t.rangeText, dash + 2, end - dash - 2));
    return t;
}

QString rewriteThresholdName(QString name)
{
    name.replace(QStringLiteral("Thresh."), QStringLiteral("Threshold"));
    name.replace(QStringLiteral("Atten."), QStringLiteral("Attenuation"));
    name.remove(QChar(u'\u2022'));  // the bullet, byte 0x95 of the test set's code page
    name.replace(QStringLiteral(", "), QStringLiteral(" - "));
    return name;
}

QString thresholdListingLine(const ThresholdLine& t, const FormatSettings& fmt)
{
    return QString::number(t.id) + u',' + fixedFloatText(t.value, 4, 1, fmt) + u',' + t.name + u','
        + t.rangeText;
}

QString fixedFloatText(double v, int precision, int digits, const FormatSettings& fmt)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // 18 significant digits of the value, "d.ddddddddddddddddde+XX", then rounded once, half
    // away from zero, at the place that precision and digits allow.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17);
    const std::string_view sci(buf, r.ptr - buf);
    const auto e = sci.find('e');
    std::string mant;
    for (char c : sci.substr(0, e))
        if (c != '.')
            mant.push_back(c);
    int pointPos = std::atoi(std::string(sci.substr(e + 1)).c_str()) + 1;  // digits before the point

    const int keep = std::min(precision, pointPos + digits);
    std::string kept;
    if (keep >= 0) {
        kept = mant.substr(0, std::min<size_t>(size_t(keep), mant.size()));
        if (size_t(keep) < mant.size() && mant[size_t(keep)] >= '5') {
            int i = int(kept.size()) - 1;
            while (i >= 0 && kept[size_t(i)] == '9')
                kept[size_t(i--)] = '0';
            if (i >= 0) {
                ++kept[size_t(i)];
            } else {
                kept = "1";  // 9.99 -> 10: the trailing zeros go anyway
                ++pointPos;
            }
        }
    }
    while (!kept.empty() && kept.back() == '0')
        kept.pop_back();
    if (kept.empty()) {
        kept = "0";
        pointPos = 1;
    }
    const bool negative = v < 0 && kept != "0";

    QString out;
    if (negative)
        out += u'-';
    if (pointPos > precision) {
        out += QLatin1Char(kept[0]);
        if (kept.size() > 1) {
            out += fmt.decimalSeparator;
            out += QString::fromLatin1(kept.data() + 1, qsizetype(kept.size() - 1));
        }
        const int exp = pointPos - 1;
        out += u'E';
        out += QString::number(exp).rightJustified(std::clamp(digits, 0, 4), u'0');
        return out;
    }
    auto digitAt = [&](int i) { return i >= 0 && size_t(i) < kept.size() ? QLatin1Char(kept[size_t(i)]) : QLatin1Char('0'); };
    if (pointPos <= 0) {
        out += u'0';
    } else {
        for (int i = 0; i < pointPos; ++i)
            out += digitAt(i);
    }
    if (digits > 0) {
        out += fmt.decimalSeparator;
        for (int k = 0; k < digits; ++k)
            out += digitAt(pointPos + k);
    }
    return out;
}

}  // namespace lx
