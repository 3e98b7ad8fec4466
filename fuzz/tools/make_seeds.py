#!/usr/bin/env python3
"""Writes the small hand-made seeds of the fuzz targets into fuzz/seeds/<target>/.

Run it again after changing it; the files it writes are kept in the repository. The larger
seeds (tests/data, tests/link/data) are added to the working corpus by scripts/fuzz.sh.
"""
import os

HERE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "seeds")


def put(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("cp1252")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def log_lines(info, date, time, test, items):
    """Result lines of one test: the test name on the first line, "*" marks a failed item."""
    lines = []
    for i, item in enumerate(items):
        fail = "*" if item.startswith("*") else ""
        lines.append(f"{info}, {date}, {time}, {test if i == 0 else ''}, {fail}, {item.lstrip('*')}")
    return lines


POTS = ["Test Set: LX2E", "Serial Number: 0040011", "Software Version: 2.61", "Job#12",
        "T-G  1.25 VDC", "[0.10 VAC]", "R-G  -0.40 VDC", "[0.02 VAC]", "T-R  0.30 VDC", "[0.01 VAC]",
        "T-G  120.0 MOHM", "R-G  >999 MOHM", "T-R  88.8 MOHM", "Tip: 5230 ft", "Ring: 5241 ft",
        "Cap. Balance: 99.0%", "*Load Coils: 2", "Dist. to Load: 3000 ft", "Loop Ext. / REG: OK",
        "MTU: None", "NID: Present", "Ringer: 1.2 REN", "Long. Balance: 61 dB", "Nm: 12 dBrnC",
        "P.I.: 66 dBrnC"]
VF = POTS[:4] + POTS[4:16] + ["Loop Resistance: 610 Ohm", "Tip Resistance: 305 Ohm",
                              "Ring Resistance: 305 Ohm", "Ground Resistance: 4 Ohm",
                              "Resist. Unbalance: 0 Ohm", "Freq.: 1004 Hz", "Loss: 4.4 dB"]
DSL = POTS[:4] + ["Side: 2", "Segment: 1", "Cable Type: PIC", "24 AWG", "60 F"] + POTS[4:16] + [
    "Long. Balance: 62 dB", "Nm: 14 dBrnC", "Loop Resistance: 700 Ohm", "WB Noise 28 dBrnE",
    "WB Noise 33 dBrnF", "WB Noise 30 dBrnG", "Loss Table", "28  KHz", "-3.9 dB", "196  KHz",
    "-11.5 dB", "1100  KHz", "-29.0 dB", "HDSL2", "196  KHz", "-12.0 dB", "HDSL2 Up. 3 dB",
    "HDSL2 Dn. 6 dB", "HDSL4", "196  KHz", "-12.2 dB", "HDSL4 Up. 3 dB", "HDSL4 Dn. 4 dB",
    "WBLB 12.7"]
OTHER = POTS[:3] + ["T-G  2.10 VDC", "*R-G  52.00 VDC"]

HEADER = "Info, Date, Time, Test, Fail, Measurement"
pots = log_lines("WC:NORTH Ca:0101 Pr:17", "3/9/2016", "9:05:11 AM", "POTS Auto", POTS)
vf = log_lines("WC:NORTH Ca:0101 Pr:18", "3/9/2016", "9:15:40 AM", "Term VF Auto", VF)
dsl = log_lines("WC:NORTH Ca:0101 Pr:2005", "3/10/2016", "1:02:03 PM", "DSL A-T Auto", DSL)
other = log_lines("WC:SOUTH Ca:7 Pr:1", "12/31/2016", "11:59:59 PM", "Volt Meter", OTHER)

CRLF = "\r\n"
put("fuzz_open_log", "pots.log", CRLF.join([HEADER] + pots) + CRLF)
put("fuzz_open_log", "vf.log", CRLF.join([HEADER] + vf) + CRLF)
put("fuzz_open_log", "dsl.log", CRLF.join([HEADER] + dsl) + CRLF)
put("fuzz_open_log", "mixed.log", "\n".join([HEADER] + other + pots[:6] + vf[:3]))
put("fuzz_open_log", "utf8-bom.log", b"\xef\xbb\xbf" + (CRLF.join([HEADER] + other) + CRLF).encode("utf-8"))
put("fuzz_open_log", "utf16le-bom.log", b"\xff\xfe" + (CRLF.join([HEADER] + other) + CRLF).encode("utf-16-le"))

# Replies: a header of three bytes (command, chunking, TDR size), then the line's bytes.
def reply(command, chunking, tdr, text):
    return bytes([command, chunking, tdr]) + (text.encode("cp1252") if isinstance(text, str) else text)


IDENT = "VER\r\nLintrex LX-2 Copper Test Set\r\nModel Number: LX2E\r\nSoftware Version: 2.61.4\r\nEquip. S/N 0040011777\r\nOK\r\n$"
DUMP_LINES = ["DUMP", "Lintrex Threshold Settings", "VERSION 2.61",
              "SETF 1=3(Thresh. DC Volts T-G, Max;0 - 60)", "SETF 2=5.5(Thresh. DC Volts R-G, Max;0 - 60)",
              "SETS 3=ON", "SETF 8=95(Thresh. Cap. Balance, Min;50 - 100)",
              "SETF 12=-4(Thresh. Loss \u2022 1004 Hz, Max;-20 - 0)", "OK"]
DUMP = "\r\n".join(DUMP_LINES) + "\r\n$"
results = ["Info\tDate\tTime\tTest\tFail\tMeasurement"]
results += [l.replace(", ", "\t") for l in pots[:8] + other]
RESULTS = "\r\n".join(results) + "\r\n$"
put("fuzz_reply", "ident", reply(0, 3, 0, IDENT))
put("fuzz_reply", "ident-bytewise", reply(0, 0, 0, IDENT))
put("fuzz_reply", "results", reply(1, 2, 0, RESULTS))
put("fuzz_reply", "results-logged", reply(0x81, 1, 0, RESULTS))
put("fuzz_reply", "thresholds", reply(2, 2, 0, DUMP))
put("fuzz_reply", "erase", reply(3, 3, 0, "RESULTS ERASE\r\nOK\r\n$"))
put("fuzz_reply", "tdr", reply(4, 2, 2, "press f4\r\nxx tdr waveform DATA\r\n0,12\r\n1,15\r\n2,\"9\"\r\n3,7\r\n"))
put("fuzz_reply", "unexpected", reply(5, 1, 0, "OK\r\n$"))
put("fuzz_reply", "timeout", reply(1, 4 | 1, 0, RESULTS))

put("fuzz_thresholds", "dump.thr", DUMP)
put("fuzz_thresholds", "quoted.thr", "DUMP\r\n\"SETF 4=10(Thresh. AC Volts, Max;0 - 60)\"\r\nSETF 4=1(dup)\r\n$")

INI = "[Reporter]\r\nLeft=598\r\nTop=40\r\nWidth=725\r\nHeight=645\r\nStyle=Aqua Light Slate\r\nDate Format=M/d/yyyy\r\nLogging=1\r\nClose on Export=1\r\n"
put("fuzz_settings", "LXR.ini", INI)
put("fuzz_settings", "edited.ini", "; kept by hand\n[Other]\nLeft=1\n\n[ reporter ]\n  date format = d/M/yyyy \nlogging=0\nWidth=+800\nTop=-12\n")
put("fuzz_settings", "empty.ini", "")
