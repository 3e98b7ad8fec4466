#pragma once
// An Excel 97-2003 workbook: the formatting tables of the globals substream (fonts, number
// formats, XFs, styles, palette), the date system, the window, and the sheets in order.
//
// Indices used in the file are used here too: an XF names its font by BIFF font index
// (index 4 does not exist, see font()) and its number format by format index; cells, rows
// and columns name their XF by index into xfs().

#include "export/xls/CellFormat.h"
#include "export/xls/Font.h"
#include "export/xls/NamedStyle.h"
#include "export/xls/Palette.h"
#include "export/xls/Sheet.h"
#include "export/xls/Window1.h"
#include "export/xls/Xf.h"

#include <QList>
#include <QMap>
#include <QString>

namespace lx::xls {

class Workbook {
public:
    static constexpr int kMaxXfs = 4050;

    // A new workbook with the formatting records Excel starts every file with: four copies
    // of the default font (Calibri 11), FORMAT records for the locale-dependent built-in
    // formats, the 21 standard XFs (15 is the default cell XF) and their STYLE records.
    Workbook();

    Window1& window1() { return m_window1; }
    const Window1& window1() const { return m_window1; }
    // Date system: false for 1900 (the default), true for 1904.
    bool date1904() const { return m_date1904; }
    void setDate1904(bool on) { m_date1904 = on; }

    // FONT records in file order. The record at position p has font index p for p < 4 and
    // p + 1 from there on.
    QList<Font>& fontRecords() { return m_fonts; }
    const QList<Font>& fontRecords() const { return m_fonts; }
    static quint16 fontIndexOfRecord(int position) { return quint16(position < 4 ? position : position + 1); }
    // The font with BIFF font index `index`. Throws XlsError for 4 or an index past the end.
    const Font& font(quint16 index) const;
    bool hasFont(quint16 index) const;
    quint16 addFont(const Font& font);
    quint16 findOrAddFont(const Font& font);

    // FORMAT records: format index -> format code.
    QMap<quint16, QString>& formats() { return m_formats; }
    const QMap<quint16, QString>& formats() const { return m_formats; }
    // The code of a format index: its FORMAT record, else the built-in code, else empty.
    QString formatCode(quint16 index) const;
    // The index of a format code, adding a FORMAT record (index 164 and up) when the code is
    // neither stored nor built in.
    quint16 findOrAddFormat(const QString& code);

    QList<Xf>& xfs() { return m_xfs; }
    const QList<Xf>& xfs() const { return m_xfs; }
    // Appends an XF; throws XlsError past 4050 XFs.
    quint16 addXf(const Xf& xf);
    // A cell XF that looks like `format`: an existing one when there is one, else a new one
    // (with its font and FORMAT record when needed).
    quint16 findOrAddXf(const CellFormat& format);
    // The look of an existing XF. Throws XlsError for an index past the end.
    CellFormat cellFormat(quint16 xfIndex) const;
    CellFormat defaultCellFormat() const { return cellFormat(Cell::kDefaultXf); }

    QList<NamedStyle>& styles() { return m_styles; }
    const QList<NamedStyle>& styles() const { return m_styles; }

    // Colours of palette indices 8..63; a PALETTE record is written only when they differ
    // from defaultPalette().
    Palette& palette() { return m_palette; }
    const Palette& palette() const { return m_palette; }

    QList<Sheet>& sheets() { return m_sheets; }
    const QList<Sheet>& sheets() const { return m_sheets; }
    // Appends a worksheet; the first one added is selected and active. Throws XlsError for an
    // invalid or duplicate name. The reference is valid until the sheet list next changes.
    Sheet& addSheet(const QString& name);
    // The sheet of that name (compared without case), or nullptr.
    Sheet* findSheet(const QString& name);
    const Sheet* findSheet(const QString& name) const;
    // Throws XlsError when `name` cannot name a sheet: empty, longer than 31 characters, or
    // containing one of : \ / ? * [ ].
    static void checkSheetName(const QString& name);

private:
    Window1 m_window1;
    bool m_date1904 = false;
    QList<Font> m_fonts;
    QMap<quint16, QString> m_formats;
    QList<Xf> m_xfs;
    QList<NamedStyle> m_styles;
    Palette m_palette;
    QList<Sheet> m_sheets;
};

}  // namespace lx::xls
