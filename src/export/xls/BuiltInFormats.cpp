/*
 * Maps between built-in number-format indices and their English format codes, both ways, by a
 * linear search of one constant table. builtInFormat gives the code for an index, and
 * builtInFormatIndex gives the index whose code matches exactly. Indices that are not in the
 * table, such as 23 to 36 and anything above 49, give nullopt.
 */
#include "export/xls/BuiltInFormats.h"

#include <iterator>

namespace lx::xls {

namespace {

struct Entry {
    quint16 index;
    const char16_t* code;
};

// Indices 5-8 and 41-44 depend on the locale; Excel writes FORMAT records for them, which
// take precedence over these English codes.
constexpr Entry kBuiltIn[] = {
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {5, u"\"$\"#,##0_);\\(\"$\"#,##0\\)"},
    {6, u"\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)"},
    {7, u"\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)"},
    {8, u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/?\?"},
    {14, u"m/d/yy"},
    {15, u"d-mmm-yy"},
    {16, u"d-mmm"},
    {17, u"mmm-yy"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"m/d/yy h:mm"},
    {37, u"#,##0 ;(#,##0)"},
    {38, u"#,##0 ;[Red](#,##0)"},
    {39, u"#,##0.00;(#,##0.00)"},
    {40, u"#,##0.00;[Red](#,##0.00)"},
    {41, u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
    {44, u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
};

}  // namespace

std::optional<QString> builtInFormat(quint16 index)
{
    for (const Entry& e : kBuiltIn)
        if (e.index == index)
            return QString::fromUtf16(e.code);
    return std::nullopt;
}

std::optional<quint16> builtInFormatIndex(const QString& code)
{
    // A match needs exactly the same characters, case included, so "general" or a code with extra
    // spaces finds no built-in index.
    for (const Entry& e : kBuiltIn)
        if (code == QStringView(e.code))
            return e.index;
    return std::nullopt;
}

}  // namespace lx::xls
