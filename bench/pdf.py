#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The PDF of a text job against its PNG pages, and against an earlier build, in one run.

    bench/pdf.py BUILD_DIR BASELINE_BUILD_DIR [PAGES]

A job of PAGES (50) pages of text, 66 lines of 80 characters each, is
printed on each class (fx, lq, escp2) by both builds, to escp:DIR (PNG
pages) and to escp:JOB.pdf, taking turns; each time is the best of ROUNDS
runs. Reported: the PDF's bytes a page, the PNG folder's bytes a page, and
the PDF's time over the PNG's time of the same build.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROUNDS = 3
CLASSES = ["fx", "lq", "escp2"]


def job(pages):
    lines = []
    for page in range(pages):
        for line in range(66):
            text = "Page %03d line %02d: the quick brown fox jumps over the lazy dog %d" % (
                page + 1, line + 1, page * 66 + line)
            lines.append(text[:80].ljust(80, "."))
    body = b""
    for page in range(pages):
        body += b"\r\n".join(l.encode() for l in lines[page * 66:page * 66 + 60]) + b"\r\n\x0c"
    return b"\x1b@" + body


def run(escprint, work, printer, target):
    env = {k: v for k, v in os.environ.items() if not k.startswith("ESCPRINT_")}
    env.update(ESCPRINT_LPT1="escp:" + target, ESCPRINT_ESCP_PRINTER=printer)
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        status = subprocess.call([escprint, "script"], cwd=work, env=env, stdout=null)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit("pdf: %s ended with status %d" % (escprint, status))
    return elapsed


def size(path):
    if os.path.isdir(path):
        return sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path))
    return os.path.getsize(path)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.split("\n\n")[1])
    builds = [os.path.abspath(os.path.join(b, "escprint")) for b in sys.argv[1:3]]
    pages = int(sys.argv[3]) if len(sys.argv) == 4 else 50
    print("| class | build | PDF a page | PNG a page | PDF time | PNG time | PDF / PNG time |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory(prefix="escp-pdf-") as work:
        with open(os.path.join(work, "job.prn"), "wb") as f:
            f.write(job(pages))
        with open(os.path.join(work, "script"), "w") as f:
            f.write("-job.prn\n")
        for printer in CLASSES:
            best = {}
            sizes = {}
            for _ in range(ROUNDS):
                for i, escprint in enumerate(builds):
                    for target in ("pages", "job.pdf"):
                        path = os.path.join(work, target)
                        if os.path.isdir(path):
                            shutil.rmtree(path)
                        seconds = run(escprint, work, printer, target)
                        key = (i, target)
                        best[key] = min(best.get(key, float("inf")), seconds)
                        sizes[key] = size(path)
            for i, name in enumerate(("this", "baseline")):
                pdf, png = best[(i, "job.pdf")], best[(i, "pages")]
                print("| %s | %s | %.1f KB | %.1f KB | %.2f s | %.2f s | %.2f |" % (
                    printer, name, sizes[(i, "job.pdf")] / pages / 1000,
                    sizes[(i, "pages")] / pages / 1000, pdf, png, pdf / png), flush=True)


if __name__ == "__main__":
    main()
