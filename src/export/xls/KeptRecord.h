#pragma once
// A record the model does not interpret, kept byte for byte. `slot` tells after which group
// of modelled records it is written back (a GlobalSlot or SheetSlot value), so kept records
// stay in their order and near their original place.

#include <QByteArray>
#include <QtGlobal>

namespace lx::xls {

// Groups of the globals substream, in writing order; a kept record follows its group.
enum class GlobalSlot : quint8 {
    Bof,          // INTERFACEHDR, MMS, WRITEACCESS, ...
    CodePage,     // DSF, FNGROUPCOUNT, protection records, ...
    Window1,      // BACKUP, HIDEOBJ
    DateMode,     // PRECISION, REFRESHALL, BOOKBOOL
    Fonts,
    Formats,
    Xfs,          // XFCRC, XFEXT
    Styles,       // STYLEEXT, TABLESTYLES
    Palette,      // CLRTCLIENT, USESELFS
    BoundSheets,  // COUNTRY, SUPBOOK, EXTERNSHEET, NAME, MSODRAWINGGROUP
    Sst,          // BOOKEXT, THEME, ...
};

// Groups of a worksheet substream, in writing order.
enum class SheetSlot : quint8 {
    Bof,            // CALCMODE, CALCCOUNT, REFMODE, ...
    PrintFlags,     // after PRINTHEADERS, PRINTGRIDLINES, GRIDSET: GUTS
    Defaults,       // after DEFAULTROWHEIGHT, WSBOOL: page breaks
    HeaderFooter,   // HCENTER, VCENTER
    Margins,        // PLS
    Setup,          // PROTECT, PASSWORD, ...
    Columns,        // after DEFCOLWIDTH, COLINFO: SORT, AUTOFILTER, ...
    Dimensions,
    Cells,          // MSODRAWING, OBJ, TXO, NOTE, embedded charts, ...
    Window2,        // PLV, SCL
    Selection,      // after PANE, SELECTION: MERGEDCELLS, CONDFMT, HLINK, ...
    StandardWidth,
};

struct KeptRecord {
    quint8 slot = 0;
    quint16 id = 0;
    QByteArray body;

    bool operator==(const KeptRecord&) const = default;
};

}  // namespace lx::xls
