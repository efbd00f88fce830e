#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Rendering time of the virtual printer, against an earlier build, in one run.

    bench/render.py BUILD_DIR BASELINE_BUILD_DIR

Each job of tests/fixtures/escp (one page each, from Ghostscript's,
CUPS's and Gutenprint's drivers) is printed through escp:DIR by both
builds' escprint, taking turns; each figure is the best of ROUNDS runs, and
the ratio is this build's time over the baseline's. Peak memory (GNU
time's maximum resident set) is given for this build.
"""
import os
import subprocess
import sys
import tempfile
import time

ROUNDS = 5
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures",
                        "escp")
# job, ESCPRINT_ESCP_PRINTER
JOBS = [("fx-eps9high.prn", "fx"), ("fx-epson.prn", "fx"), ("lq-lq850.prn", "lq"),
        ("lq-epsonc.prn", "lq"), ("escp2-st800.prn", "escp2"), ("escp2-stcolor.prn", "escp2"),
        ("escp2-gutenprint.prn", "escp2-400"), ("escp2-gutenprint-1290.prn", "escp2")]


def run(escprint, work, printer):
    """Seconds and peak RSS in KiB of one print of the job in work."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("ESCPRINT_")}
    env.update(ESCPRINT_LPT1="escp:pages", ESCPRINT_ESCP_PRINTER=printer)
    report = os.path.join(work, "time")
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        status = subprocess.call(["/usr/bin/time", "-o", report, "-f", "%M", escprint, "script"],
                                 cwd=work, env=env, stdout=null)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit("render: %s ended with status %d" % (escprint, status))
    with open(report) as f:
        return elapsed, int(f.read().split()[-1])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    builds = [os.path.abspath(os.path.join(b, "escprint")) for b in sys.argv[1:]]
    print("| job | printer | this build | baseline | ratio | peak memory |")
    print("|---|---|---|---|---|---|")
    ratios = []
    for job, printer in JOBS:
        best = [float("inf"), float("inf")]
        peak = 0
        with tempfile.TemporaryDirectory(prefix="escp-render-") as work:
            with open(os.path.join(work, "script"), "w") as script:
                script.write("-%s\n" % os.path.join(FIXTURES, job))
            for _ in range(ROUNDS):
                for i, escprint in enumerate(builds):
                    # The baseline knows no models: it renders the class.
                    chosen = printer if i == 0 else printer.split("-")[0]
                    seconds, rss = run(escprint, work, chosen)
                    best[i] = min(best[i], seconds)
                    if i == 0:
                        peak = max(peak, rss)
        ratios.append(best[0] / best[1])
        print("| %s | %s | %.1f ms | %.1f ms | %.2f | %d MiB |" % (
            job, printer, best[0] * 1000, best[1] * 1000, ratios[-1], peak // 1024), flush=True)
    print("\nlargest ratio: %.2f" % max(ratios))


if __name__ == "__main__":
    main()
