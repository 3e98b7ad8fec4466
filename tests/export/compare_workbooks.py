#!/usr/bin/python3
"""Compares exported workbooks by what a reader sees, not by their bytes.

    compare_workbooks.py dump BOOK.xls [--format OLD=NEW]...
                                                     prints the workbook's canonical description
    compare_workbooks.py check BOOK.xls EXPECTED     compares it with a description kept on file
    compare_workbooks.py diff OLD.xls NEW.xls [--format OLD=NEW]...
                                                     compares two workbooks
--format names a number format changed on purpose: OLD in the first workbook reads as NEW.

tests/export/data/realistic-25.expected.txt is the description of the workbook that
`lintrex convert tests/data/realistic-25.csv --thresholds tests/link/data/thresholds.thr -o`
writes (in the C locale); after a deliberate change, write it again with `dump`.

The description holds every cell's kind and value, every cell's, row's and column's format
resolved to its font, alignment, borders, fill, protection and number format (not XF indices,
which may be numbered differently), the rows' heights and the columns' widths, and the bodies
of the sheet records that carry views, panes, page setup, margins, headers and defaults, as
written. An empty text cell and a blank cell read alike: both leave the cell empty with its
format. How cells are laid out in records (NUMBER or RK, one BLANK each or MULBLANK) and the
order of the shared strings do not show.

Exit 0 when the workbooks agree, 1 with the first differences, 77 when xlrd is missing.
"""
import os
import struct
import sys

try:
    import xlrd
    from xlrd import compdoc
except ImportError:
    print("python3-xlrd is not installed")
    sys.exit(77)

# Records whose bodies are compared as written. Cell records, ROW, INDEX, DBCELL, COLINFO and
# the formatting tables are compared through xlrd instead; SST, EXTSST, CONTINUE and
# BOUNDSHEET hold offsets and string order.
RAW_NAMES = {
    0x0809: "BOF", 0x0042: "CODEPAGE", 0x003D: "WINDOW1", 0x0022: "DATEMODE", 0x0092: "PALETTE",
    0x002A: "PRINTHEADERS", 0x002B: "PRINTGRIDLINES", 0x0082: "GRIDSET", 0x0225: "DEFAULTROWHEIGHT",
    0x0081: "WSBOOL", 0x0014: "HEADER", 0x0015: "FOOTER", 0x0026: "LEFTMARGIN", 0x0027: "RIGHTMARGIN",
    0x0028: "TOPMARGIN", 0x0029: "BOTTOMMARGIN", 0x00A1: "SETUP", 0x0055: "DEFCOLWIDTH",
    0x0200: "DIMENSIONS", 0x023E: "WINDOW2", 0x0041: "PANE", 0x001D: "SELECTION", 0x0099: "STANDARDWIDTH",
    0x00A0: "SCL", 0x0013: "PASSWORD", 0x0012: "PROTECT", 0x0019: "WINDOWPROTECT", 0x00E5: "MERGEDCELLS",
    0x001B: "HBREAK", 0x001A: "VBREAK", 0x0083: "HCENTER", 0x0084: "VCENTER", 0x0080: "GUTS",
}
IGNORED = {0x0031, 0x041E, 0x00E0, 0x0293, 0x00FC, 0x00FF, 0x003C, 0x0085, 0x020B, 0x00D7, 0x0208, 0x007D,
           0x0203, 0x027E, 0x00BD, 0x0201, 0x00BE, 0x00FD, 0x0204, 0x0205, 0x0006, 0x0207, 0x000A}


def raw_records(path):
    """The kept records of the globals and of each sheet substream, as (name, body hex)."""
    with open(path, "rb") as f, open(os.devnull, "w") as quiet:
        stream = compdoc.CompDoc(f.read(), logfile=quiet).get_named_stream("Workbook")
    parts, pos = [], 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, pos)
        body = stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x0809:
            parts.append([])
        if rid == 0x0809 and len(parts) > 1:
            parts[-1].append("BOF %s" % body[:4].hex())  # version and kind; build numbers may differ
            continue
        if rid in RAW_NAMES:
            parts[-1].append("%s %s" % (RAW_NAMES[rid], body.hex()))
        elif rid not in IGNORED:
            parts[-1].append("record 0x%04X %s" % (rid, body.hex()))
    return parts


class Styles:
    """Numbers every distinct resolved format in order of first use."""

    def __init__(self, book, renamed):
        self.book, self.renamed, self.index, self.described = book, renamed, {}, []

    def of(self, xf_index):
        bk = self.book
        xf = bk.xf_list[xf_index]
        font = bk.font_list[xf.font_index]
        fmt = bk.format_map[xf.format_key].format_str
        fmt = self.renamed.get(fmt, fmt)
        a, b, g, p = xf.alignment, xf.border, xf.background, xf.protection
        text = ("font %s %d bold=%d weight=%d italic=%d underline=%d struck=%d colour=%d escapement=%d "
                "family=%d charset=%d | align h=%d v=%d wrap=%d rotation=%d indent=%d shrink=%d dir=%d | "
                "border %d/%d/%d/%d colours %d/%d/%d/%d diag %d/%d/%d/%d | fill %d %d/%d | locked=%d hidden=%d | "
                "format %r" % (
                    font.name, font.height, font.bold, font.weight, font.italic, font.underline_type,
                    font.struck_out, font.colour_index, font.escapement, font.family, font.character_set,
                    a.hor_align, a.vert_align, a.text_wrapped, a.rotation, a.indent_level, a.shrink_to_fit,
                    a.text_direction, b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style,
                    b.left_colour_index, b.right_colour_index, b.top_colour_index, b.bottom_colour_index,
                    b.diag_up, b.diag_down, b.diag_line_style, b.diag_colour_index, g.fill_pattern,
                    g.pattern_colour_index, g.background_colour_index, p.cell_locked, p.formula_hidden, fmt))
        if text not in self.index:
            self.index[text] = len(self.described)
            self.described.append(text)
        return "s%d" % self.index[text]


def describe(path, renamed=None):
    with open(os.devnull, "w") as quiet:
        bk = xlrd.open_workbook(path, formatting_info=True, logfile=quiet)
    styles = Styles(bk, renamed or {})
    raw = raw_records(path)
    lines = ["globals"] + ["  " + r for r in raw[0]]
    for n, sh in enumerate(bk.sheets()):
        lines.append("sheet %r visibility=%d" % (sh.name, sh.visibility))
        lines += ["  " + r for r in raw[n + 1]]
        for c, ci in sorted(sh.colinfo_map.items()):
            lines.append("  column %d width=%d hidden=%d outline=%d collapsed=%d %s"
                         % (c, ci.width, ci.hidden, ci.outline_level, ci.collapsed, styles.of(ci.xf_index)))
        for r, ri in sorted(sh.rowinfo_map.items()):
            lines.append("  row %d height=%d custom=%d hidden=%d outline=%d %s"
                         % (r, ri.height, ri.has_default_height ^ 1, ri.hidden, ri.outline_level,
                            styles.of(ri.xf_index) if ri.has_default_xf_index else "-"))
        for r in range(sh.nrows):
            cells = []
            for c in range(sh.row_len(r)):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype == xlrd.XL_CELL_BLANK or (cell.ctype == xlrd.XL_CELL_TEXT and cell.value == ""):
                    value = "empty"
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    value = "text %r" % cell.value
                elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    value = "%s %r" % ("number" if cell.ctype == xlrd.XL_CELL_NUMBER else "date", cell.value)
                else:
                    value = "kind%d %r" % (cell.ctype, cell.value)
                cells.append("%d %s %s" % (c, value, styles.of(sh.cell_xf_index(r, c))))
            if cells:
                lines.append("  cells %d: %s" % (r, " | ".join(cells)))
    return ["style s%d: %s" % (i, d) for i, d in enumerate(styles.described)] + lines


def report(want, got, want_name, got_name):
    if want == got:
        print("the workbooks agree (%d lines)" % len(want))
        return 0
    shown = 0
    for i in range(max(len(want), len(got))):
        w = want[i] if i < len(want) else "<end>"
        g = got[i] if i < len(got) else "<end>"
        if w != g:
            print("line %d\n  %s: %s\n  %s: %s" % (i + 1, want_name, w[:400], got_name, g[:400]))
            shown += 1
            if shown == 10:
                break
    print("the workbooks differ")
    return 1


def renamed_formats(args):
    renamed = {}
    while args[:1] == ["--format"] and len(args) >= 2:
        old, new = args[1].split("=", 1)
        renamed[old] = new
        args = args[2:]
    return renamed


def main(argv):
    if len(argv) >= 2 and argv[0] == "dump":
        print("\n".join(describe(argv[1], renamed_formats(argv[2:]))))
        return 0
    if len(argv) == 3 and argv[0] == "check":
        with open(argv[2], encoding="utf-8") as f:
            want = f.read().splitlines()
        return report(want, describe(argv[1]), "expected", "written")
    if len(argv) >= 3 and argv[0] == "diff":
        return report(describe(argv[1], renamed_formats(argv[3:])), describe(argv[2]), "old", "new")
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
