#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Lines lost at the pages' ends, against an earlier build, in one run.

    bench/page_ends.py BUILD_DIR BASELINE_BUILD_DIR

A job of 300 numbered lines (ESC @, L00000 to L00299 with CR LF, then FF),
plain and in double width (each line wrapping once at the right margin), is
printed on every class and paper by both builds to escp:JOB.pdf. A line is
lost when its words stand past their page's end in the PDF's text layer
(pdftotext -bbox: cut to its top sliver on the raster) or are missing;
beside it, of the double-width job, the characters of the wrapped parts
(runs of x) lost so.
"""
import os
import re
import subprocess
import sys
import tempfile

CLASSES = ["fx", "lq", "escp2"]
PAPERS = ["letter", "a4", "legal"]


def job(wide):
    lines = [b"L%05d" % i + (b"x" * 42 if wide else b"") for i in range(300)]
    return b"\x1b@" + (b"\x1bW\x01" if wide else b"") + b"".join(l + b"\r\n" for l in lines) + b"\x0c"


def lost(escprint, work, printer, paper, wide):
    env = {k: v for k, v in os.environ.items() if not k.startswith("ESCPRINT_")}
    env.update(ESCPRINT_LPT1="escp:job.pdf", ESCPRINT_ESCP_PRINTER=printer,
               ESCPRINT_ESCP_PAPER=paper)
    subprocess.run([escprint, "script"], cwd=work, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    html = subprocess.run(["pdftotext", "-bbox", os.path.join(work, "job.pdf"), "-"],
                          capture_output=True, text=True, check=True).stdout
    seen, xs, height = set(), 0, 0.0
    for line in html.splitlines():
        page = re.search(r'<page width="[\d.]+" height="([\d.]+)"', line)
        if page:
            height = float(page.group(1))
        word = re.search(r'yMax="([\d.]+)">([^<]+)<', line)
        if word:
            if float(word.group(1)) > height + 0.01:
                continue
            xs += word.group(2).count("x")
            number = re.match(r"L(\d{5})", word.group(2))
            if number:
                seen.add(int(number.group(1)))
    return 300 - len(seen), 300 * 42 - xs if wide else 0


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    builds = [os.path.abspath(os.path.join(b, "escprint")) for b in sys.argv[1:]]
    print("| class | paper | text | lines lost, this build | baseline | "
          "wrapped characters lost, this build | baseline |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory(prefix="escp-ends-") as work:
        with open(os.path.join(work, "script"), "w") as f:
            f.write("-job.prn\n")
        for wide in (False, True):
            with open(os.path.join(work, "job.prn"), "wb") as f:
                f.write(job(wide))
            for printer in CLASSES:
                for paper in PAPERS:
                    (ours, our_cut), (theirs, their_cut) = [lost(b, work, printer, paper, wide)
                                                            for b in builds]
                    print("| %s | %s | %s | %d | %d | %d | %d |" % (
                        printer, paper, "double width" if wide else "plain", ours, theirs,
                        our_cut, their_cut), flush=True)


if __name__ == "__main__":
    main()
