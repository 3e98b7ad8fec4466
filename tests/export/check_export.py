#!/usr/bin/python3
"""Reads an exported workbook with xlrd, an independent reader, and checks it against what the
store held: check_export.py WORKBOOK.xls EXPECTED.json

EXPECTED.json: {"labels": [...61], "rows": [{label: text}...], "thresholds": [[name, value, high, low]...]}
Exit 0 when everything agrees, 1 with the differences, 77 when xlrd is missing.
"""
import datetime
import json
import re
import sys

try:
    import xlrd
except ImportError:
    print("python3-xlrd is not installed")
    sys.exit(77)

NUMBER = re.compile(r"^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$")
PERCENT = re.compile(r"^[+-]?(\d+(\.\d*)?|\.\d+)%$")
LEFT, CENTRE = 1, 2
problems = []


def fail(msg):
    problems.append(msg)


def test_date(text):
    for fmt in ("%m/%d/%Y %I:%M:%S %p", "%m/%d/%Y"):
        try:
            return datetime.datetime.strptime(text, fmt)
        except ValueError:
            pass
    return None


def check_value(book, sheet, r, c, label, text):
    cell = sheet.cell(r, c)
    where = "%s!%s%d (%s)" % (sheet.name, xlrd.formula.colname(c), r + 1, label)
    stripped = text.strip()
    if label == "Test Date" and text:
        if cell.ctype != xlrd.XL_CELL_DATE:
            return fail("%s: a date-time cell expected, got type %d %r" % (where, cell.ctype, cell.value))
        got = xlrd.xldate_as_datetime(cell.value, book.datemode)
        if got != test_date(text):
            fail("%s: %s expected, got %s" % (where, text, got))
    elif NUMBER.match(stripped):
        if cell.ctype != xlrd.XL_CELL_NUMBER or abs(cell.value - float(stripped)) > 1e-9 * max(1, abs(float(stripped))):
            fail("%s: the number %s expected, got type %d %r" % (where, stripped, cell.ctype, cell.value))
    elif PERCENT.match(stripped):
        want = float(stripped[:-1]) / 100
        if cell.ctype != xlrd.XL_CELL_NUMBER or abs(cell.value - want) > 1e-12:
            fail("%s: the number %r expected, got type %d %r" % (where, want, cell.ctype, cell.value))
    elif stripped.upper() in ("TRUE", "FALSE"):
        if cell.ctype != xlrd.XL_CELL_BOOLEAN:
            fail("%s: a logical cell expected, got type %d" % (where, cell.ctype))
    elif text == "":
        # An empty value leaves the cell blank, with its format.
        if cell.ctype != xlrd.XL_CELL_BLANK:
            fail("%s: a blank cell expected, got type %d %r" % (where, cell.ctype, cell.value))
    else:
        if cell.ctype != xlrd.XL_CELL_TEXT or cell.value != text:
            fail("%s: the text %r expected, got type %d %r" % (where, text, cell.ctype, cell.value))


def check_format(book, sheet, r, c, bold, align):
    xf = book.xf_list[sheet.cell_xf_index(r, c)]
    font = book.font_list[xf.font_index]
    where = "%s!%s%d" % (sheet.name, xlrd.formula.colname(c), r + 1)
    if bool(font.bold) != bold:
        fail("%s: bold %s expected" % (where, bold))
    if xf.alignment.hor_align != align:
        fail("%s: horizontal alignment %d expected, got %d" % (where, align, xf.alignment.hor_align))
    if font.colour_index != 8:
        fail("%s: font colour index 8 expected, got %d" % (where, font.colour_index))
    if font.name != "Calibri" or font.height != 220:
        fail("%s: Calibri 11 expected, got %s %d" % (where, font.name, font.height))


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    with open(sys.argv[2], encoding="utf-8") as f:
        expected = json.load(f)
    labels, rows, thresholds = expected["labels"], expected["rows"], expected["thresholds"]

    if book.sheet_names() != ["Results", "Pivoted", "Thresholds"]:
        fail("sheets: %r" % book.sheet_names())
    results, pivoted, thresh = book.sheet_by_index(0), book.sheet_by_index(1), book.sheet_by_index(2)

    # Results: one test per row under the labels; Pivoted: one test per column beside them.
    if results.nrows != len(rows) + 1 or results.ncols != len(labels):
        fail("Results is %dx%d, %dx%d expected" % (results.nrows, results.ncols, len(rows) + 1, len(labels)))
    if pivoted.nrows != len(labels) or pivoted.ncols != min(len(rows), 255) + 1:
        fail("Pivoted is %dx%d" % (pivoted.nrows, pivoted.ncols))
    for k, label in enumerate(labels):
        for sheet, r, c, bold, align in ((results, 0, k, True, CENTRE), (pivoted, k, 0, True, LEFT)):
            if sheet.cell_value(r, c) != label:
                fail("%s: label %r expected at %d,%d" % (sheet.name, label, r, c))
            check_format(book, sheet, r, c, bold, align)
    for n, row in enumerate(rows):
        for k, label in enumerate(labels):
            check_value(book, results, n + 1, k, label, row[label])
            check_format(book, results, n + 1, k, False, CENTRE)
            if n < 255:
                check_value(book, pivoted, k, n + 1, label, row[label])
                check_format(book, pivoted, k, n + 1, False, LEFT)

    # Thresholds: the settings under their header, without the key.
    header = ["Threshold", "Setting", "Range High", "Range Low"]
    if [thresh.cell_value(0, c) for c in range(thresh.ncols)] != header:
        fail("Thresholds header %r" % [thresh.cell_value(0, c) for c in range(thresh.ncols)])
    if thresh.nrows != len(thresholds) + 1:
        fail("Thresholds has %d rows, %d expected" % (thresh.nrows, len(thresholds) + 1))
    for c in range(4):
        check_format(book, thresh, 0, c, True, LEFT if c == 0 else CENTRE)
    for r, values in enumerate(thresholds):
        for c, text in enumerate(values):
            check_value(book, thresh, r + 1, c, header[c], text)
            check_format(book, thresh, r + 1, c, c == 0, LEFT if c == 0 else CENTRE)

    # Frozen panes and widths.
    for sheet, rows_frozen, cols_frozen in ((results, 1, 0), (pivoted, 0, 1), (thresh, 1, 0)):
        if not sheet.panes_are_frozen or sheet.horz_split_pos != rows_frozen or sheet.vert_split_pos != cols_frozen:
            fail("%s: panes frozen at %d rows, %d columns expected" % (sheet.name, rows_frozen, cols_frozen))
    widths = {c: info.width for c, info in thresh.colinfo_map.items()}
    if widths.get(0) != 9289 or any(widths.get(c) != 3510 for c in (1, 2, 3)):
        fail("Thresholds column widths %r" % widths)
    if pivoted.standardwidth != 5046 and pivoted.defcolwidth is None:
        fail("Pivoted standard width %r" % pivoted.standardwidth)
    for k, label in enumerate(labels):
        info = results.colinfo_map.get(k)
        longest = max([len(label)] + [len(row[label]) for row in rows])
        if info is None or info.width < int(longest * 256 * 0.6):
            fail("Results column %s is %s wide for %d characters" % (label, info and info.width, longest))

    if problems:
        print("\n".join(problems[:40]))
        print("%d problems" % len(problems))
        return 1
    print("workbook agrees: %d tests, %d thresholds" % (len(rows), len(thresholds)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
