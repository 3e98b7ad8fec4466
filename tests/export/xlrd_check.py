#!/usr/bin/python3
"""Reads a file written by lx_xls with xlrd, an independent reader, and prints what it
finds as JSON for the tests (XlrdBook.h).

    xlrd_check.py book FILE      sheets, cells, fonts, alignment, panes, column widths,
                                 sheet defaults and the default font
    xlrd_check.py streams FILE   size and SHA-1 of every stream of the compound file, by name
"""
import hashlib
import json
import os
import sys

import xlrd
from xlrd import compdoc


def book(path):
    with open(os.devnull, "w") as quiet:
        bk = xlrd.open_workbook(path, formatting_info=True, ragged_rows=True, logfile=quiet)
    sheets = []
    for sh in bk.sheets():
        cells = []
        for r in range(sh.nrows):
            for c in range(sh.row_len(r)):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = bk.xf_list[cell.xf_index]
                font = bk.font_list[xf.font_index]
                entry = {
                    "row": r, "col": c, "type": cell.ctype, "value": cell.value,
                    "bold": bool(font.bold), "italic": bool(font.italic),
                    "font": font.name, "height": font.height, "colour": font.colour_index,
                    "halign": xf.alignment.hor_align, "valign": xf.alignment.vert_align,
                    "wrap": bool(xf.alignment.text_wrapped),
                    "format": bk.format_map[xf.format_key].format_str,
                }
                if cell.ctype == xlrd.XL_CELL_DATE:
                    entry["date"] = list(xlrd.xldate_as_tuple(cell.value, bk.datemode))
                cells.append(entry)
        sheets.append({
            "name": sh.name,
            "visibility": sh.visibility,
            "frozen": bool(sh.panes_are_frozen),
            "frozenRows": sh.horz_split_pos,
            "frozenCols": sh.vert_split_pos,
            "gridlines": bool(sh.show_grid_lines),
            "headings": bool(sh.show_sheet_headers),
            "selected": bool(sh.sheet_selected),
            "active": bool(sh.sheet_visible),
            "defaultRowHeight": sh.default_row_height,
            "defcolwidth": sh.defcolwidth,
            "standardwidth": sh.standardwidth,
            "widths": {str(c): ci.width for c, ci in sorted(sh.colinfo_map.items())},
            "cells": cells,
        })
    font = bk.font_list[0]
    default_font = {"name": font.name, "height": font.height, "colour": font.colour_index,
                    "bold": bool(font.bold), "italic": bool(font.italic)}
    return {"datemode": bk.datemode, "defaultFont": default_font, "sheets": sheets}


def streams(path):
    with open(path, "rb") as f, open(os.devnull, "w") as quiet:
        doc = compdoc.CompDoc(f.read(), logfile=quiet)
    found = {}
    for entry in doc.dirlist:
        if entry.etype == 2:  # a stream
            data = doc.get_named_stream(entry.name)
            found[entry.name] = {"size": len(data), "sha1": hashlib.sha1(data).hexdigest()}
    return found


if __name__ == "__main__":
    if sys.argv[1] == "book":
        result = book(sys.argv[2])
    else:
        result = streams(sys.argv[2])
    sys.stdout.write(json.dumps(result))
