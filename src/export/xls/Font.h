#pragma once
// A FONT record of the workbook. XF records refer to fonts by index; index 4 does not
// exist in BIFF (the fifth FONT record has index 5), see Workbook::font().

#include <QString>
#include <QtGlobal>

namespace lx::xls {

struct Font {
    static constexpr quint16 kAutomaticColour = 0x7FFF;
    static constexpr quint16 kNormalWeight = 400;
    static constexpr quint16 kBoldWeight = 700;

    QString name = QStringLiteral("Calibri");
    quint16 height = 220;                    // twips (1/20 point)
    quint16 weight = kNormalWeight;          // 100..1000
    bool italic = false;
    bool strikeout = false;
    bool outline = false;                    // Macintosh only
    bool shadow = false;                     // Macintosh only
    quint16 colourIndex = kAutomaticColour;  // palette index 8..63, or automatic
    quint16 escapement = 0;                  // 0 none, 1 superscript, 2 subscript
    quint8 underline = 0;                    // 0 none, 1 single, 2 double, 0x21/0x22 accounting
    quint8 family = 2;                       // 0 none, 1 roman, 2 swiss, 3 modern, 4 script, 5 decorative
    quint8 charset = 0;                      // 0 ANSI

    bool bold() const { return weight >= kBoldWeight; }
    void setBold(bool on) { weight = on ? kBoldWeight : kNormalWeight; }

    bool operator==(const Font&) const = default;
};

}  // namespace lx::xls
