#pragma once
// Printing settings of a worksheet: SETUP, the four margin records, HEADER, FOOTER,
// PRINTGRIDLINES, PRINTHEADERS and GRIDSET. Margins are in inches.

#include <QString>
#include <QtGlobal>

namespace lx::xls {

struct PageSetup {
    static constexpr quint16 kPortrait = 0x0002;
    static constexpr quint16 kNotInitialised = 0x0004;  // paper, scale, orientation etc. not set
    static constexpr quint16 kNoOrientation = 0x0040;

    quint16 paperSize = 9;       // 1 Letter, 9 A4, ...
    quint16 scale = 100;         // percent
    quint16 firstPageNumber = 1;
    quint16 fitWidth = 1;        // pages across, when fit to page is on (WSBOOL)
    quint16 fitHeight = 1;
    quint16 options = kPortrait; // raw SETUP flags
    quint16 horizontalDpi = 600;
    quint16 verticalDpi = 600;
    double headerMargin = 0.3;
    double footerMargin = 0.3;
    quint16 copies = 1;
    double leftMargin = 0.7;
    double rightMargin = 0.7;
    double topMargin = 0.75;
    double bottomMargin = 0.75;
    QString header;              // page header text, empty for none
    QString footer;
    bool printGridlines = false;
    bool printHeadings = false;
    bool gridSet = true;         // gridline printing was changed by the user at some point

    bool landscape() const { return !(options & kPortrait); }
    void setLandscape(bool on)
    {
        options = quint16((options & ~(kPortrait | kNotInitialised | kNoOrientation)) | (on ? 0 : kPortrait));
    }

    bool operator==(const PageSetup&) const = default;
};

}  // namespace lx::xls
