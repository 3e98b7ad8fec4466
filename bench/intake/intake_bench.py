#!/usr/bin/python3
"""Times the intake of a results log as a whole process against its floor, and measures the
intake's peak memory.

    bench/intake/intake_bench.py BUILD_DIR [--runs N] [--tests N] [--peaks N,N,...]

Speed: `lintrex convert LOG --json > FILE` for a log of --tests tests (400 by default) against
`bare_insert LOG DB`, a program that only reads the same log's lines and inserts them into a
DataLines-shaped table in one transaction. The two run alternately, --runs times each; the
medians and their ratio are printed.

Memory: the peak resident size of `lintrex convert LOG --json > FILE` for logs of the --peaks
sizes (10000 and 60000 tests by default), as the kernel reports it for the child process.

The logs come from the dump builder (lx_make_fixtures --tests N --log FILE).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(argv, stdout_path):
    """Runs a process with its output to a file; returns (wall seconds, peak KiB, CPU seconds)."""
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
        err = proc.stderr.read()
        proc.stderr.close()
        proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed ({proc.returncode}): {err.decode(errors='replace')}")
    return elapsed, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build", help="the build folder (with bin/lintrex, bin/bare_insert, bin/lx_make_fixtures)")
    ap.add_argument("--runs", type=int, default=21)
    ap.add_argument("--tests", type=int, default=400)
    ap.add_argument("--peaks", default="10000,60000")
    a = ap.parse_args()

    bin_dir = os.path.join(a.build, "bin")
    lintrex = os.path.join(bin_dir, "lintrex")
    bare = os.path.join(bin_dir, "bare_insert")
    make = os.path.join(bin_dir, "lx_make_fixtures")
    for exe in (lintrex, bare, make):
        if not os.access(exe, os.X_OK):
            sys.exit(f"missing {exe}: build the targets lintrex, bare_insert and lx_make_fixtures")
    os.environ.setdefault("LANG", "C.UTF-8")
    os.environ.setdefault("LC_ALL", "C.UTF-8")

    with tempfile.TemporaryDirectory(prefix="lx-intake-") as tmp:
        def log_of(tests):
            path = os.path.join(tmp, f"log-{tests}.csv")
            if not os.path.exists(path):
                subprocess.run([make, "--tests", str(tests), "--log", path], check=True)
            return path

        log = log_of(a.tests)
        json_out = os.path.join(tmp, "out.json")
        db = os.path.join(tmp, "bare.db")
        convert = [lintrex, "convert", log, "--json"]
        floor = [bare, log, db]
        run(convert, json_out)  # warm the page cache and the dynamic loader
        run(floor, os.devnull)
        t_convert, t_floor, c_convert, c_floor = [], [], [], []
        for _ in range(a.runs):
            wall, _, cpu = run(convert, json_out)
            t_convert.append(wall)
            c_convert.append(cpu)
            wall, _, cpu = run(floor, os.devnull)
            t_floor.append(wall)
            c_floor.append(cpu)
        mc, mf = statistics.median(t_convert), statistics.median(t_floor)
        cc, cf = statistics.median(c_convert), statistics.median(c_floor)
        size = os.path.getsize(log)
        print(f"log of {a.tests} tests, {size / 1024:.0f} KiB, {a.runs} alternating runs each (medians)")
        print(f"  lintrex convert --json  wall {mc * 1000:8.2f} ms  (min {min(t_convert) * 1000:.2f})  CPU {cc * 1000:8.2f} ms")
        print(f"  bare insert             wall {mf * 1000:8.2f} ms  (min {min(t_floor) * 1000:.2f})  CPU {cf * 1000:8.2f} ms")
        print(f"  ratio                   wall {mc / mf:.2f}  (of the minima {min(t_convert) / min(t_floor):.2f})"
              f"  CPU {cc / max(cf, 1e-9):.2f}")

        for tests in [int(t) for t in a.peaks.split(",") if t]:
            path = log_of(tests)
            _, kib, _ = run([lintrex, "convert", path, "--json"], json_out)
            print(f"peak of lintrex convert --json, {tests} tests ({os.path.getsize(path) / 1048576:.1f} MiB log, "
                  f"{os.path.getsize(json_out) / 1048576:.1f} MiB JSON): {kib / 1024:.1f} MiB "
                  f"({kib * 1024 / tests / 1024:.2f} KiB per test)")


if __name__ == "__main__":
    main()
