#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Measures the receipt printer (escpos:), every figure from the same run.

    bench/receipts.py [BUILD_DIR]      (default: build)

- Receipts a second rendered to PNG: jobs of 100 and 1000 receipts (the
  three npm encoders' fixtures in turn, each ending in a cut), against the
  same job sent to file:/dev/null, which reads and passes the bytes but
  renders nothing.
- Peak memory (maximum resident set, from GNU time, Debian's package time)
  for each job size: flat in the number of receipts when the ratio of the
  two is near 1.
- OCR accuracy of each fixture's text lines and the symbols zbarimg decodes,
  as the end-to-end test measures them (escprint_e2e).

Each time is the best of ROUNDS runs, the programs taking turns.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

ROUNDS = 3
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(TOP, "tests", "fixtures", "escpos")
NAMES = ["receipt-printer-encoder.bin", "esc-pos-encoder.bin", "node-thermal-printer.bin"]
RECEIPTS = {"receipt-printer-encoder.bin": 2, "esc-pos-encoder.bin": 1, "node-thermal-printer.bin": 1}


def run(argv, cwd, env):
    """Runs argv, its output to /dev/null; gives (seconds, peak RSS in KiB)."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        with open(os.devnull, "wb") as null:
            status = subprocess.call(["/usr/bin/time", "-o", report.name, "-f", "%M"] + argv,
                                     cwd=cwd, env=env, stdout=null, stderr=null)
        elapsed = time.perf_counter() - start
        if status != 0:
            sys.exit(f"bench: {argv} ended with status {status}")
        return elapsed, int(report.read().split()[-1])


def job(work, wanted):
    """A job of at least wanted receipts: the fixtures in turn. Gives its
    script and the number of receipts."""
    data = {name: open(os.path.join(FIXTURES, name), "rb").read() for name in NAMES}
    receipts, parts = 0, []
    while receipts < wanted:
        for name in NAMES:
            parts.append(data[name])
            receipts += RECEIPTS[name]
    with open(os.path.join(work, f"job{wanted}.bin"), "wb") as f:
        f.write(b"".join(parts))
    script = os.path.join(work, f"job{wanted}.pos")
    with open(script, "w") as f:
        f.write(f"-job{wanted}.bin\n")
    return script, receipts


def measure(work, wanted):
    script, receipts = job(work, wanted)
    folder = os.path.join(work, f"out{wanted}")
    render = dict(os.environ, ESCPRINT_LPT1=f"escpos:{folder}")
    passing = dict(os.environ, ESCPRINT_LPT1="file:/dev/null")
    best_render = best_pass = float("inf")
    peak = 0
    for _ in range(ROUNDS):
        t, rss = run([f"{BUILD}/escprint", script], work, render)
        best_render, peak = min(best_render, t), max(peak, rss)
        t, _ = run([f"{BUILD}/escprint", script], work, passing)
        best_pass = min(best_pass, t)
    pages = len([n for n in os.listdir(folder) if n.endswith(".png")])
    if pages != receipts:
        sys.exit(f"bench: {receipts} receipts made {pages} pages")
    return receipts, best_render, best_pass, peak


def main():
    with tempfile.TemporaryDirectory() as work:
        print("| job | to file:/dev/null | to escpos:DIR | ratio | receipts/s | peak memory |")
        print("|---|---|---|---|---|---|")
        peaks = []
        for wanted in (100, 1000):
            receipts, t_render, t_pass, peak = measure(work, wanted)
            peaks.append(peak)
            print(f"| {receipts} receipts | {t_pass:.3f} s | {t_render:.3f} s | "
                  f"{t_render / t_pass:.0f} | {receipts / t_render:.0f} | {peak / 1024:.1f} MiB |")
        print(f"\npeak memory, 1000 receipts against 100: {peaks[1] / peaks[0]:.2f}")

        e2e = subprocess.run([f"{BUILD}/tests/escprint_e2e",
                              "--gtest_filter=Escpos.FixturesReadBackAndEverySymbolDecodes"],
                             capture_output=True, text=True)
        for line in e2e.stdout.splitlines():
            if line.startswith("OCR accuracy"):
                print(line)
        print("fixtures' symbols decoded:", "all" if e2e.returncode == 0 else "NOT ALL (test failed)")


main()
