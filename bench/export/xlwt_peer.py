#!/usr/bin/python3
"""The peer of the export benchmark: writes the cells of an export with python3-xlwt, from rows
already parsed (the JSON of `lintrex convert --json`), with the same formats: the labels bold,
"Results" centred, "Pivoted" left-aligned with the first 255 tests, "Thresholds" with its
header, numbers, dates and texts typed as the program types them.

    xlwt_peer.py DATA.json OUT.xls     prints the seconds the writing took
"""
import datetime
import json
import re
import sys
import time

import xlwt

NUMBER = re.compile(r"^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$")
LABELS = ["TestDate", "TESN", "Version", "PredThresh", "JobNum", "TestType", "WC", "Cable", "Pair", "LC",
          "CableType", "Guage", "Temp", "ACVTG", "ACVRG", "ACVTR", "DCVTG", "DCVRG", "DCVTR", "RESTG",
          "RESRG", "RESTR", "DistT", "DistR", "CapBal", "Dist2Load", "LoopExt", "MTU", "NID", "Ringer",
          "LongBal", "NM", "PI", "LoopRes", "TipRes", "RingRes", "GndRes", "ResUnbal", "Freq", "Loss",
          "HDSL2Dn", "HDSL2Up", "HDSL4Dn", "HDSL4Up", "Segment", "Side", "TestSetType", "WBLoss1100",
          "WBLoss138", "WBLoss196", "WBLoss196_2", "WBLoss196_4", "WBLoss28", "WBLoss32", "WBLoss40",
          "WBLoss772", "WBLoss82", "WBNoise", "WBNoiseE", "WBNoiseF", "WBNoiseG"]


def style(bold, align, num_format=None):
    s = xlwt.easyxf("font: name Calibri, height 220, colour_index 8%s; align: horiz %s"
                    % (", bold on" if bold else "", align))
    if num_format:
        s.num_format_str = num_format
    return s


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f)
    rows, thresholds = data["results"], data.get("thresholds", [])

    started = time.perf_counter()
    book = xlwt.Workbook()
    results, pivoted, thresh = book.add_sheet("Results"), book.add_sheet("Pivoted"), book.add_sheet("Thresholds")
    styles = {(bold, align, fmt): style(bold, align, fmt)
              for bold in (False, True) for align in ("centre", "left")
              for fmt in (None, "m/d/yyyy h:mm AM/PM")}

    def put(sheet, r, c, value, bold, align):
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            sheet.write(r, c, value, styles[(bold, align, None)])
        elif value is None:
            sheet.write(r, c, "", styles[(bold, align, None)])
        elif isinstance(value, str) and value[:4].isdigit() and "T" in value and value.count(":") == 2:
            d = datetime.datetime.fromisoformat(value)
            sheet.write(r, c, d, styles[(bold, align, "m/d/yyyy h:mm AM/PM")])
        elif NUMBER.match(value.strip()):
            sheet.write(r, c, float(value), styles[(bold, align, None)])
        else:
            sheet.write(r, c, value, styles[(bold, align, None)])

    for k, label in enumerate(LABELS):
        put(results, 0, k, label, True, "centre")
        put(pivoted, k, 0, label, True, "left")
    for n, row in enumerate(rows):
        for k, name in enumerate(LABELS):
            put(results, n + 1, k, row[name], False, "centre")
            if n < 255:
                put(pivoted, k, n + 1, row[name], False, "left")
    for c, label in enumerate(["Threshold", "Setting", "Range High", "Range Low"]):
        put(thresh, 0, c, label, True, "left" if c == 0 else "centre")
    for r, t in enumerate(thresholds):
        for c, name in enumerate(["Threshold", "Setting", "RangeHi", "RangeLo"]):
            put(thresh, r + 1, c, t[name], c == 0, "left" if c == 0 else "centre")
    results.set_panes_frozen(True)
    results.set_horz_split_pos(1)
    book.save(sys.argv[2])
    print("%.4f" % (time.perf_counter() - started))


if __name__ == "__main__":
    main()
