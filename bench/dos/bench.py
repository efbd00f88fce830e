#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Bytes per second through interrupt 17h under DOSBox: ESCPRINT.COM
inserting one large file against BARE.COM sending the same bytes.

    bench/dos/bench.py [BUILD_DIR]      (default: build; needs ESCPRINT.COM there)

Both run in one DOSBox launch, three times each, taking turns, each timed
by TIMEIT.COM with the BIOS tick count (0040:006Ch, 18.2 ticks a second).
DOSBox runs at a fixed number of cycles, so a tick is a fixed amount of
emulated work, not of the host's time: the figures do not move with the
host's load. Both send into SIMPRN.COM, which takes every byte; the file is
as large as its paper, and each run's paper is checked against the file.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(SOURCE, "tests", "dos"))
import dosbox  # noqa: E402

ROUNDS = 3
CYCLES_PER_MS = 10000
CYCLES = f"fixed {CYCLES_PER_MS}"
TICKS_PER_SECOND = 1193182 / 65536


def assemble(source, output):
    subprocess.run(["nasm", "-f", "bin", "-o", output, source], check=True)


def paper_size(drive):
    """How many bytes SIMPRN.COM holds in this DOSBox: one launch to ask."""
    dosbox.run(drive, ["SIMPRN > PAPER.TXT"], 60)
    with open(os.path.join(drive, "PAPER.TXT"), "rb") as f:
        words = f.read().split()
    return int(words[words.index(b"bytes") - 1])


def ticks(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    last = [line for line in lines if line.startswith(b"ticks ")][-1]
    return int(last.split()[1])


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    escprint_com = os.path.join(build, "ESCPRINT.COM")
    if not os.path.exists(escprint_com):
        sys.exit(f"bench: no {escprint_com}: build it with cmake --build {build} --target escprint-dos")
    work = tempfile.mkdtemp(prefix="escprint-dos-bench-")
    drive = os.path.join(work, "c")
    os.mkdir(drive)
    assemble(os.path.join(SOURCE, "tests", "dos", "simprn.asm"), os.path.join(drive, "SIMPRN.COM"))
    assemble(os.path.join(HERE, "bare.asm"), os.path.join(drive, "BARE.COM"))
    assemble(os.path.join(HERE, "timeit.asm"), os.path.join(drive, "TIMEIT.COM"))
    with open(escprint_com, "rb") as f, open(os.path.join(drive, "ESCPRINT.COM"), "wb") as out:
        out.write(f.read())

    # The initialisation is kept as a 9-byte event beside the bytes.
    size = paper_size(drive) - 16
    payload = bytes(i % 256 for i in range(size))
    with open(os.path.join(drive, "BIG.BIN"), "wb") as f:
        f.write(payload)
    with open(os.path.join(drive, "BIG.PRN"), "wb") as f:
        f.write(b"-BIG.BIN\r\n")

    runs = {"escprint": "TIMEIT ESCPRINT.COM BIG.PRN", "bare": f"TIMEIT BARE.COM {size}"}
    batch = ["SIMPRN > NUL"]
    for round_number in range(ROUNDS):
        order = list(runs) if round_number % 2 == 0 else list(reversed(runs))
        for name in order:
            tag = f"{name[0].upper()}{round_number}"
            batch += ["SIMPRN > NUL", f"{runs[name]} > {tag}.OUT", f"SIMPRN /W {tag}.BIN > NUL"]
    if not dosbox.run(drive, batch, 1800, CYCLES):
        sys.exit("bench: DOSBox was stopped after 1800 s")

    rounds = {name: [] for name in runs}
    for name in runs:
        for round_number in range(ROUNDS):
            tag = os.path.join(drive, f"{name[0].upper()}{round_number}")
            with open(tag + ".BIN", "rb") as f:
                if f.read() != payload:
                    sys.exit(f"bench: {name}'s paper in round {round_number + 1} is not the file")
            rounds[name].append(ticks(tag + ".OUT"))
    best = {name: min(ticks_taken) for name, ticks_taken in rounds.items()}
    print(f"DOSBox, cycles={CYCLES}, {size} bytes through int 17h into SIMPRN, best of {ROUNDS}:")
    for name in runs:
        rate = size / (best[name] / TICKS_PER_SECOND)
        print(f"  {name:9} {best[name]:6} ticks  {rate:10.0f} bytes/s (emulated)"
              f"   rounds: {' '.join(str(t) for t in rounds[name])}")
    print(f"  ratio escprint/bare: {best['bare'] / best['escprint']:.2f}")
    # DOSBox's normal core counts one cycle an instruction.
    cycles_per_tick = CYCLES_PER_MS * 1000 / TICKS_PER_SECOND
    per_byte = {name: best[name] * cycles_per_tick / size for name in runs}
    print(f"  cycles a byte: bare loop and SIMPRN {per_byte['bare']:.1f}, "
          f"escprint {per_byte['escprint'] - per_byte['bare']:.1f} more")


if __name__ == "__main__":
    main()
