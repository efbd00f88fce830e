#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Stress runs of escprint, each checked for what must hold, with figures.

    bench/stress.py [BUILD_DIR]      (default: build; needs Debian's time)

- a 256 MiB inserted file through file: arrives byte-identical, in the
  same peak memory as a 1 MiB one;
- a script of 1,000,000 mixed lines sends exactly the bytes it should;
- a printer that answers one byte with 1,000,000 time-outs, then takes it;
- /dev/full as the capture: every byte is reported, the run goes on, exit 0;
- a FIFO whose reader goes away: the rest is reported, exit 0, no SIGPIPE.
"""
import hashlib
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import BUILD, run  # noqa: E402

ESCPRINT = f"{BUILD}/escprint"


def escprint(work, script, lpt1, statuses=None, capture=False):
    """Runs escprint; gives (seconds, peak KiB, exit status, stdout or None)."""
    env = dict(os.environ, ESCPRINT_LPT1=lpt1)
    if statuses:
        env["ESCPRINT_SIM_STATUS"] = statuses
    if not capture:
        seconds, peak = run([ESCPRINT, script], work, env)
        return seconds, peak, 0, None
    start = time.perf_counter()
    done = subprocess.run([ESCPRINT, script], cwd=work, env=env, capture_output=True)
    return time.perf_counter() - start, 0, done.returncode, done.stdout


def sha(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            digest.update(chunk)
    return digest.hexdigest()


def check(ok, what):
    if not ok:
        sys.exit(f"stress: FAILED: {what}")


def big_file(work):
    peaks = {}
    for mib in (1, 256):
        path = os.path.join(work, "big.bin")
        with open(path, "wb") as f:
            rng = random.Random(mib)
            for _ in range(mib):
                f.write(rng.randbytes(1 << 20))
        with open(os.path.join(work, "big.prn"), "w") as f:
            f.write("-big.bin\n")
        seconds, peaks[mib], _, _ = escprint(work, "big.prn", "file:big.out")
        check(sha(path) == sha(os.path.join(work, "big.out")), f"{mib} MiB arrives byte-identical")
        print(f"| {mib} MiB inserted through file: | {seconds:.1f} s, {mib / seconds:.2f} MiB/s, "
              f"peak {peaks[mib]} KiB | identical (SHA-256) |")
    check(peaks[256] <= peaks[1] * 1.1, "peak memory of 256 MiB within 10% of 1 MiB")
    os.remove(os.path.join(work, "big.out"))


def mixed_lines(work):
    small = bytes(range(256))
    with open(os.path.join(work, "small.bin"), "wb") as f:
        f.write(small)
    kinds = [("E", b"\x1bE"), (" a comment", b""), ("-small.bin", small),
             ("W1 double width", b"\x1bW1"), ("A" * 300, b"\x1b" + b"A" * 255 + b"\x1b" + b"A" * 45),
             ("", b""), ("@\r", b"\x1b@"), ("-small.bin trailing words", small)]
    rng = random.Random(3)
    expected = bytearray()
    with open(os.path.join(work, "mixed.prn"), "w") as f:
        for _ in range(1_000_000):
            line, sent = kinds[rng.randrange(len(kinds))]
            f.write(line + "\n")
            expected += sent
    seconds, peak, _, _ = escprint(work, "mixed.prn", "file:mixed.out")
    with open(os.path.join(work, "mixed.out"), "rb") as f:
        check(f.read() == expected, "1,000,000 mixed lines send exactly their bytes")
    print(f"| 1,000,000 mixed lines | {seconds:.1f} s, peak {peak} KiB | "
          f"{len(expected)} bytes, exactly as expected |")


def many_timeouts(work):
    with open(os.path.join(work, "one.prn"), "w") as f:
        f.write("E\n")
    seconds, _, status, out = escprint(work, "one.prn", "sim:trace", "144,0x01*1000000",
                                       capture=True)
    with open(os.path.join(work, "trace")) as f:
        lines = f.read().splitlines()
    check(status == 0 and out == b"E\n", "time-outs are no fault")
    check(lines.count("0 27 0 1") == 1_000_000 and lines[-2:] == ["0 27 0 144", "0 69 0 144"],
          "the byte is offered 1,000,001 times, then the next")
    print(f"| 1,000,000 time-outs on one byte, then taken | {seconds:.1f} s, "
          f"{seconds / 1_000_001 * 1e6:.2f} us a call | exit 0, byte then sent once |")


def full_capture(work):
    size = 100_000
    with open(os.path.join(work, "data.bin"), "wb") as f:
        f.write(random.Random(4).randbytes(size))
    with open(os.path.join(work, "full.prn"), "w") as f:
        f.write("-data.bin\n")
    seconds, _, status, out = escprint(work, "full.prn", "file:/dev/full", capture=True)
    offsets = [int(n) for n in re.findall(rb"at offset (\d+) ", out)]
    check(status == 0, "a full disk is no failure of the run")
    check(offsets == list(range(size)), "every byte is reported, in order")
    print(f"| /dev/full as the capture, {size} bytes | {seconds:.1f} s | "
          f"{len(offsets)} fault reports, exit 0 |")


def fifo_reader_leaves(work):
    size = 1 << 20
    data = random.Random(5).randbytes(size)
    with open(os.path.join(work, "data.bin"), "wb") as f:
        f.write(data)
    with open(os.path.join(work, "fifo.prn"), "w") as f:
        f.write("-data.bin\n")
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo)
    got = bytearray()

    def reader():
        with open(fifo, "rb") as f:
            while len(got) < 65536:
                got.extend(f.read(65536 - len(got)))

    thread = threading.Thread(target=reader)
    thread.start()
    seconds, _, status, out = escprint(work, "fifo.prn", "file:fifo", capture=True)
    thread.join()
    offsets = [int(n) for n in re.findall(rb"at offset (\d+) ", out)]
    check(status == 0, "the run ends normally, not by SIGPIPE")
    check(got == data[:len(got)], "the reader got the file's start")
    check(offsets and offsets == list(range(offsets[0], size)),
          "every byte from the reader's going on is reported")
    unread = offsets[0] - len(got)
    print(f"| FIFO whose reader leaves after 64 KiB | {seconds:.1f} s | exit 0; bytes "
          f"{offsets[0]}..{size - 1} reported; {unread} bytes were in the pipe, unread |")


def main():
    subprocess.run(["cmake", "--build", BUILD, "--target", "escprint"], check=True,
                   stdout=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory(prefix="escprint-stress-") as work:
        print("| case | figures | checked |")
        print("|---|---|---|")
        many_timeouts(work)
        full_capture(work)
        fifo_reader_leaves(work)
        mixed_lines(work)
        big_file(work)


if __name__ == "__main__":
    main()
