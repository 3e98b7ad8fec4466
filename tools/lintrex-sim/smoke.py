#!/usr/bin/env python3
"""Quick self-check of lintrex-sim, the simulated test set.

    python3 smoke.py build/bin/lintrex-sim

Starts the simulator a few times with different options, opens the printed device as a
client would (raw mode, standard library only), sends each command and checks the replies
and the fault options. Prints one line per failed check and exits 1 if any failed, 0 if
all passed. Takes a few seconds.
"""

import os
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import tty

TDR_SIZE = 49212
VER_REPLY = (b"VER\r\nLintrex LX-2 Copper Test Set\r\nModel Number: LX2E\r\n"
             b"Software Version: 2.61.4\r\nEquip. S/N 0012345678\r\nOK\r\n$")
HEADER = b"Info\tDate\tTime\tTest\tFail\tMeasurement\r\n"
ERASE_REPLY = b"RESULTS ERASE\r\nOK\r\n$"

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return cond


class Sim:
    def __init__(self, binary, *args):
        self.proc = subprocess.Popen([binary, *args], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        ready, _, _ = select.select([self.proc.stdout], [], [], 5)
        line = self.proc.stdout.readline() if ready else b""
        self.device = line.decode().strip()
        if not self.device.startswith("/dev/"):
            self.stop()
            raise RuntimeError("lintrex-sim printed no device path: %r" % line)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(3)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None


class Client:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd)
        attrs = termios.tcgetattr(self.fd)
        attrs[4] = attrs[5] = termios.B38400
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self.eof = False
        self.error = None

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def send(self, data):
        os.write(self.fd, data)

    def _read(self, wait, most=65536):
        """Waits up to `wait` seconds for bytes; returns them (b"" when none came)."""
        ready, _, _ = select.select([self.fd], [], [], max(wait, 0))
        if not ready:
            return b""
        try:
            data = os.read(self.fd, most)
        except BlockingIOError:
            return b""
        except OSError as e:  # EIO after a hang-up
            self.eof, self.error = True, e
            return b""
        if not data:
            self.eof = True
        return data

    def until_dollar(self, timeout=3.0):
        buf, end = b"", time.monotonic() + timeout
        while not buf.endswith(b"$") and not self.eof and time.monotonic() < end:
            buf += self._read(end - time.monotonic())
        return buf

    def exactly(self, size, timeout=3.0):
        buf, end = b"", time.monotonic() + timeout
        while len(buf) < size and not self.eof and time.monotonic() < end:
            buf += self._read(end - time.monotonic(), size - len(buf))
        return buf

    def until_quiet(self, quiet=0.25, timeout=3.0):
        buf, end = b"", time.monotonic() + timeout
        while not self.eof and time.monotonic() < end:
            data = self._read(min(quiet, end - time.monotonic()))
            if not data:
                break
            buf += data
        return buf

    def until_eof(self, timeout=3.0):
        buf, end = b"", time.monotonic() + timeout
        while not self.eof and time.monotonic() < end:
            buf += self._read(end - time.monotonic())
        return buf


def command(client, text, **kw):
    client.send(text)
    return client.until_dollar(**kw)


def check_dump(reply, what):
    check(reply.startswith(HEADER), what + ": starts with the header line")
    check(reply.endswith(b"\r\n$"), what + ": ends with CR LF and $")
    lines = reply[len(HEADER):-1].split(b"\r\n")[:-1]
    check(len(lines) > 0, what + ": has lines")
    check(all(line.count(b"\t") == 5 for line in lines), what + ": six tab-separated fields a line")
    return lines


def test_commands(binary):
    sim = Sim(binary, "--tests", "12", "--seed", "3")
    try:
        c = Client(sim.device)
        ver = command(c, b"VER\r")
        check(ver == VER_REPLY, "VER reply: %r" % ver)
        lines = ver.decode("cp1252").split("\r\n")
        model = next((l for l in lines if l.startswith("Model Number")), "")
        soft = next((l for l in lines if l.startswith("Software Version")), "")
        serial = next((l for l in lines if l.startswith("Equip. S/N ")), "")
        check(model[14:22].strip() == "LX2E", "model at characters 14-21")
        check(soft[18:25].strip() == "2.61.4", "software version at characters 18-24")
        check(serial[11:21] == "0012345678", "serial number after 'Equip. S/N '")

        # A command in pieces, with blanks and line feeds around it.
        for piece in (b"  V", b"E", b"R \n", b"\r"):
            c.send(piece)
            time.sleep(0.02)
        check(c.until_dollar() == VER_REPLY, "VER sent in pieces")

        c.send(b"HELLO\r")
        check(c.until_quiet(0.3) == b"", "unknown command answers nothing")
        c.send(b"ver\r")
        check(c.until_quiet(0.2) == b"", "commands match exactly (case)")

        dump = command(c, b"RESULTS TAB\r")
        lines = check_dump(dump, "RESULTS TAB")
        tests = {l.split(b"\t")[3] for l in lines} - {b""}
        check(any(b"DSL" in t for t in tests) and any(b"POTS" in t for t in tests),
              "dump mixes DSL and POTS tests: %r" % tests)

        thr = command(c, b"DUMP\r")
        check(thr.startswith(b"DUMP\r\nLintrex Threshold Settings\r\n"), "DUMP echoes the command")
        check(b"SETF 26=5(\x95 Ringer Count, Max;0 - 10)\r\n" in thr, "DUMP has the 0x95 byte")
        check(thr.count(b"SETF ") >= 20 and b"\r\nSETS " in thr, "DUMP has SETF and SETS lines")
        check(thr.endswith(b"END OF DUMP\r\n$"), "DUMP ends with END OF DUMP and $")

        c.send(b"press f4\r")
        tdr = c.exactly(TDR_SIZE)
        check(len(tdr) == TDR_SIZE, "press f4: %d bytes" % len(tdr))
        check(tdr.startswith(b"TDR Waveform Data\r\n"), "press f4 starts with TDR Waveform Data")
        check(c.until_quiet(0.2) == b"", "nothing after the TDR waveform")

        # Closing in the middle of a reply and opening again: no stale bytes for the next client.
        c.send(b"RESULTS TAB\r")
        check(len(c.exactly(64)) == 64, "start of a reply before closing")
        c.close()
        time.sleep(0.1)
        c = Client(sim.device)
        check(command(c, b"VER\r") == VER_REPLY, "VER after closing mid-reply and reopening")

        check(command(c, b"RESULTS ERASE\r") == ERASE_REPLY, "RESULTS ERASE acknowledgement")
        check(command(c, b"RESULTS TAB\r") == HEADER + b"$", "RESULTS TAB after erase is empty")
        c.close()
        check(sim.stop() == 0, "exit status 0 on SIGTERM")
    finally:
        sim.stop()


def test_faults(binary):
    with tempfile.TemporaryDirectory() as tmp:
        link = os.path.join(tmp, "lintrex")
        sim = Sim(binary, "--tests", "1", "--keep", "--chunk", "16", "--pause", "2",
                  "--junk-before", r"\x00\xffJB", "--junk-after", r"JA\r\n", "--no-dollar", "--link", link)
        try:
            check(os.path.islink(link) and os.readlink(link) == sim.device, "--link points to the device")
            c = Client(link)
            start = time.monotonic()
            c.send(b"VER\r")
            got = c.until_quiet(0.3)
            elapsed = time.monotonic() - start - 0.3
            check(got == b"\x00\xffJB" + VER_REPLY[:-1] + b"JA\r\n", "VER with junk and no $: %r" % got)
            check(elapsed >= 0.012, "pieces of 16 bytes 2 ms apart take time (%.3f s)" % elapsed)
            c.send(b"RESULTS ERASE\r")
            check(c.until_quiet(0.3) == b"\x00\xffJB" + ERASE_REPLY[:-1] + b"JA\r\n", "erase with junk")
            c.send(b"RESULTS TAB\r")
            dump = c.until_quiet(0.3)
            check(dump.startswith(b"\x00\xffJB" + HEADER) and dump.endswith(b"\r\nJA\r\n") and len(dump) > 500,
                  "--keep keeps the results (%d bytes)" % len(dump))
            c.close()
            check(sim.stop() == 0, "exit status 0 on SIGTERM (faults)")
            check(not os.path.lexists(link), "--link removed on exit")
        finally:
            sim.stop()


def test_noise(binary):
    sim = Sim(binary, "--noise-after", r"\x00~", "--noise-delay", "60")
    try:
        c = Client(sim.device)
        c.send(b"VER\r")
        check(c.until_dollar() == VER_REPLY, "VER with noise after it")
        start = time.monotonic()
        c.send(b"RESULTS ERASE\r")  # at once: answered after the noise
        got = c.until_dollar()
        elapsed = time.monotonic() - start
        check(got == b"\x00~" + ERASE_REPLY, "the noise comes before the next reply: %r" % got)
        check(elapsed >= 0.05, "the noise waits its pause (%.3f s)" % elapsed)
        c.close()
    finally:
        sim.stop()


def test_files(binary):
    with tempfile.TemporaryDirectory() as tmp:
        results = os.path.join(tmp, "r.dump")
        thresholds = os.path.join(tmp, "t.thr")
        body = HEADER + b"WC:X Ca:1 Pr:2\t1/2/2015\t8:00:00 AM\tTone\t\tTone: On\r\n"
        with open(results, "wb") as f:
            f.write(body)
        with open(thresholds, "wb") as f:
            f.write(b"DUMP\r\nSETF 1=3(A, Max;0 - 60)\r\nEND OF DUMP\r\n$")
        sim = Sim(binary, "--results", results, "--thresholds", thresholds)
        try:
            c = Client(sim.device)
            check(command(c, b"RESULTS TAB\r") == body + b"$", "--results file with $ appended")
            check(command(c, b"DUMP\r") == b"DUMP\r\nSETF 1=3(A, Max;0 - 60)\r\nEND OF DUMP\r\n$",
                  "--thresholds file as it is")
            command(c, b"RESULTS ERASE\r")
            check(command(c, b"RESULTS TAB\r") == HEADER + b"$", "erase empties file results too")
            c.close()
        finally:
            sim.stop()
        sim = subprocess.run([binary, "--results", os.path.join(tmp, "missing")], capture_output=True, timeout=5)
        check(sim.returncode == 1, "missing --results file exits 1")


def test_hangup(binary):
    sim = Sim(binary, "--faults-on", "RESULTS TAB", "--hangup-after", "100", "--chunk", "40", "--pause", "10")
    try:
        c = Client(sim.device)
        check(command(c, b"VER\r") == VER_REPLY, "VER untouched by faults on RESULTS TAB")
        c.send(b"RESULTS TAB\r")
        got = c.until_eof(4)
        check(len(got) == 100 and got.startswith(HEADER), "hang-up after exactly 100 bytes (%d)" % len(got))
        check(c.eof, "client sees EOF or EIO after the hang-up")
        try:
            os.write(c.fd, b"VER\r")
            check(False, "writing after the hang-up fails")
        except OSError:
            pass
        c.close()
        check(sim.wait_exit(4) == 0, "exits with status 0 after the hang-up")
    finally:
        sim.stop()


def test_idle(binary):
    sim = Sim(binary, "--once-idle", "0.8")
    try:
        c = Client(sim.device)
        time.sleep(0.5)
        check(command(c, b"VER\r") == VER_REPLY, "VER with --once-idle")
        time.sleep(0.5)  # past 0.8 s from the start, within 0.8 s from the command
        check(sim.proc.poll() is None, "a command restarts the idle time")
        check(sim.wait_exit(3) == 0, "--once-idle exits with status 0")
        c.close()
    finally:
        sim.stop()


def test_usage(binary):
    run = lambda *a: subprocess.run([binary, *a], capture_output=True, timeout=5)
    r = run("--help")
    check(r.returncode == 0 and r.stdout.startswith(b"Usage: lintrex-sim"), "--help")
    for bad in (["--nope"], ["--chunk", "x"], ["--tests"], ["extra"], ["--junk-after", "\\q"],
                ["--noise-delay", "150-5"]):
        check(run(*bad).returncode == 2, "wrong usage %r exits 2" % bad)


def main():
    if len(sys.argv) != 2:
        print("usage: smoke.py PATH/TO/lintrex-sim", file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    start = time.monotonic()
    for test in (test_commands, test_faults, test_noise, test_files, test_hangup, test_idle, test_usage):
        t = time.monotonic()
        test(binary)
        if os.environ.get("SMOKE_TIMES"):
            print("%s: %.2f s" % (test.__name__, time.monotonic() - t))
    took = time.monotonic() - start
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("lintrex-sim smoke check passed (%.1f s)" % took)
    return 0


if __name__ == "__main__":
    sys.exit(main())
