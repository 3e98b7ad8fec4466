/*
 * Fills a new workbook with its default formatting tables and translates between cell looks and
 * the index-based font, format and XF tables. findOrAddXf resolves a CellFormat by first finding
 * or adding its font and FORMAT record, then reusing an equal cell XF; cellFormat() goes the other
 * way. Sheet names are checked and kept unique without regard to case.
 */
#include "export/xls/Workbook.h"

#include "export/xls/BuiltInFormats.h"
#include "export/xls/Limits.h"
#include "export/xls/XlsError.h"

#include <algorithm>

namespace lx::xls {

namespace {

Xf styleXf(quint16 font, quint16 format, quint8 usedAttributes)
{
    Xf xf;
    xf.fontIndex = font;
    xf.formatIndex = format;
    xf.isStyle = true;
    xf.parent = Xf::kNoParent;
    xf.usedAttributes = usedAttributes;
    return xf;
}

}  // namespace

Workbook::Workbook() : m_palette(defaultPalette())
{
    for (int i = 0; i < 4; ++i)
        m_fonts.append(Font{});
    // Only these built-in indices get FORMAT records of their own; other built-in codes are looked
    // up through builtInFormat() when needed.
    for (quint16 index : {5, 6, 7, 8, 41, 42, 43, 44})
        m_formats.insert(index, *builtInFormat(index));

    // Style XFs 0-14 (0 is Normal; the rest ignore all but their font), the default cell XF
    // 15, and the styles Comma, Comma [0], Currency, Currency [0] and Percent at 16-20.
    m_xfs.append(styleXf(0, 0, 0x00));
    for (quint16 font : {1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        m_xfs.append(styleXf(font, 0, 0xF4));
    Xf cell;
    m_xfs.append(cell);
    for (quint16 format : {43, 41, 44, 42, 9})
        m_xfs.append(styleXf(1, format, 0xF8));

    // Pairs of XF index and built-in style id, each appended as a built-in style with outline
    // level 0xFF; the {0, 0} entry is the Normal style on XF 0.
    const std::pair<quint16, quint8> kStyles[] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}};
    for (auto [xf, id] : kStyles)
        m_styles.append(NamedStyle{xf, true, id, 0xFF, {}});
}

bool Workbook::hasFont(quint16 index) const
{
    // Index 4 has no FONT record. For the rest, index 3 is at position 3 and index 5 at position
    // 4.
    if (index == 4)
        return false;
    const int position = index < 4 ? index : index - 1;
    return position < m_fonts.size();
}

const Font& Workbook::font(quint16 index) const
{
    if (!hasFont(index))
        throw XlsError("font index " + std::to_string(index) + " does not exist (the workbook has "
                       + std::to_string(m_fonts.size()) + " FONT records)");
    return m_fonts[index < 4 ? index : index - 1];
}

quint16 Workbook::addFont(const Font& font)
{
    if (m_fonts.size() >= 510)
        throw XlsError("a workbook holds at most 510 fonts");
    m_fonts.append(font);
    // The fifth record, at position 4, gets index 5.
    return fontIndexOfRecord(int(m_fonts.size()) - 1);
}

quint16 Workbook::findOrAddFont(const Font& font)
{
    // An equal font reuses the first matching record, so duplicates already in the list are left
    // as they are.
    const qsizetype at = m_fonts.indexOf(font);
    return at >= 0 ? fontIndexOfRecord(int(at)) : addFont(font);
}

QString Workbook::formatCode(quint16 index) const
{
    auto it = m_formats.find(index);
    if (it != m_formats.end())
        return *it;
    // An index with neither a stored nor a built-in code gives an empty string, which cellFormat()
    // turns into General.
    return builtInFormat(index).value_or(QString());
}

quint16 Workbook::findOrAddFormat(const QString& code)
{
    for (auto it = m_formats.cbegin(); it != m_formats.cend(); ++it)
        if (*it == code)
            return it.key();
    // A built-in index is taken only when no FORMAT record overrides it; otherwise the code falls
    // through to a new custom index.
    if (auto builtIn = builtInFormatIndex(code); builtIn && !m_formats.contains(*builtIn))
        return *builtIn;
    // Keys are ordered, so lastKey() is the highest. With only the constructor's keys (highest
    // 44), the first custom code gets kFirstCustomFormat, and each later one gets the highest key
    // + 1.
    quint16 next = kFirstCustomFormat;
    if (!m_formats.isEmpty())
        next = std::max<quint16>(next, quint16(m_formats.lastKey() + 1));
    m_formats.insert(next, code);
    return next;
}

quint16 Workbook::addXf(const Xf& xf)
{
    if (m_xfs.size() >= kMaxXfs)
        throw XlsError("a workbook holds at most 4050 XF records");
    m_xfs.append(xf);
    return quint16(m_xfs.size() - 1);
}

quint16 Workbook::findOrAddXf(const CellFormat& format)
{
    Xf wanted;
    wanted.fontIndex = findOrAddFont(format.font);
    wanted.formatIndex = findOrAddFormat(format.numberFormat);
    wanted.hAlign = format.hAlign;
    wanted.vAlign = format.vAlign;
    wanted.wrap = format.wrap;
    wanted.border = format.border;
    wanted.borderFill = format.borderFill;
    wanted.fillColours = format.fillColours;
    wanted.usedAttributes = Xf::kAllAttributesUsed;
    // Only cell XFs are matched, and used-attribute bits are ignored; the first match wins. The
    // font and format lookups above run first and may already have added records.
    for (qsizetype i = 0; i < m_xfs.size(); ++i)
        if (!m_xfs[i].isStyle && m_xfs[i].sameLook(wanted))
            return quint16(i);
    return addXf(wanted);
}

CellFormat Workbook::cellFormat(quint16 xfIndex) const
{
    if (xfIndex >= m_xfs.size())
        throw XlsError("XF index " + std::to_string(xfIndex) + " does not exist (the workbook has "
                       + std::to_string(m_xfs.size()) + " XF records)");
    const Xf& xf = m_xfs[xfIndex];
    CellFormat f;
    // An XF that names a missing font reads as the default Font instead of throwing.
    f.font = hasFont(xf.fontIndex) ? font(xf.fontIndex) : Font{};
    const QString code = formatCode(xf.formatIndex);
    f.numberFormat = code.isEmpty() ? QStringLiteral("General") : code;
    f.hAlign = xf.hAlign;
    f.vAlign = xf.vAlign;
    f.wrap = xf.wrap;
    f.border = xf.border;
    f.borderFill = xf.borderFill;
    f.fillColours = xf.fillColours;
    return f;
}

void Workbook::checkSheetName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxSheetNameLength)
        throw XlsError("sheet name \"" + name.toStdString() + "\" must have 1 to 31 characters");
    for (QChar c : name)
        if (QStringView(u":\\/?*[]").contains(c))
            throw XlsError("sheet name \"" + name.toStdString() + "\" contains one of : \\ / ? * [ ]");
}

Sheet& Workbook::addSheet(const QString& name)
{
    checkSheetName(name);
    // Duplicates are rejected regardless of case, since findSheet compares without case.
    if (findSheet(name))
        throw XlsError("the workbook already has a sheet named \"" + name.toStdString() + "\"");
    Sheet sheet(name);
    // Only the first sheet added becomes selected and active; later ones keep the view defaults.
    if (m_sheets.isEmpty()) {
        sheet.view().selected = true;
        sheet.view().active = true;
    }
    m_sheets.append(sheet);
    return m_sheets.last();
}

Sheet* Workbook::findSheet(const QString& name)
{
    for (Sheet& s : m_sheets)
        if (s.name().compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const Sheet* Workbook::findSheet(const QString& name) const
{
    // Delegates to the non-const overload, which only reads the list, and returns its result as
    // const.
    return const_cast<Workbook*>(this)->findSheet(name);
}

}  // namespace lx::xls
