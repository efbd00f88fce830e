#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""OCR of the FX's draft text after a one-pixel spread, against an earlier build.

    bench/draft_ocr.py BUILD_DIR BASELINE_BUILD_DIR

A 9-pin head's dots of 0.36 mm leave gaps on the raster that ribbon ink
fills on paper. Each page of draft text, one a mode, is printed on fx by
both builds; every inked pixel is spread to its eight neighbours (a pixel
is about 0.1 mm) and tesseract reads the page. The figure is the
character accuracy, 1 - edit distance / length of the text sent.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "fidelity"))
from fidelity import read_png  # noqa: E402

TEXT = ["PAGE TWO HERE", "Pack my box with five dozen jugs.", "The quick brown fox jumps over",
        "the lazy dog 0123456789 times.", "Wow, we were wrong: twelve wise owls."]
MODES = [("plain", b""), ("bold", b"\x1bE"), ("double-strike", b"\x1bG"), ("italic", b"\x1b4"),
         ("condensed", b"\x0f"), ("elite", b"\x1bM"), ("underline", b"\x1b-\x01")]
# Double width is left out: tesseract reads letters twice as wide as they
# are high poorly in any font (bench/escp_text.py reads it with its columns
# squeezed back).


def accuracy(got, want):
    a, b = " ".join(got.split()), " ".join(want.split())
    previous = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        current = [i] + [0] * len(b)
        for j in range(1, len(b) + 1):
            current[j] = min(previous[j] + 1, current[j - 1] + 1,
                             previous[j - 1] + (a[i - 1] != b[j - 1]))
        previous = current
    return max(0.0, 1 - previous[len(b)] / len(b))


def spread_pbm(png, pbm):
    """The page's ink, each pixel spread a pixel every way, as a PBM."""
    width, height, _, _, rows = read_png(png)
    bits = []
    for row in rows:
        packed = 0
        for x, p in enumerate(row):
            if p >= 128:
                packed |= 1 << (width - 1 - x)
        bits.append(packed | packed << 1 | packed >> 1)
    mask = (1 << width) - 1
    out = bytearray()
    for y in range(height):
        v = bits[y] | (bits[y - 1] if y > 0 else 0) | (bits[y + 1] if y + 1 < height else 0)
        v &= mask
        pad = (8 - width % 8) % 8
        out += (v << pad).to_bytes((width + pad) // 8, "big")
    with open(pbm, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, height) + bytes(out))


def read_back(escprint, work, prefix):
    job = b"\x1b@" + prefix + b"".join(t.encode() + b"\r\n" for t in TEXT)
    with open(os.path.join(work, "job"), "wb") as f:
        f.write(job + b"\x0c")
    with open(os.path.join(work, "script"), "w") as f:
        f.write("-job\n")
    env = {k: v for k, v in os.environ.items() if not k.startswith("ESCPRINT_")}
    env.update(ESCPRINT_LPT1="escp:out", ESCPRINT_ESCP_PRINTER="fx")
    subprocess.run(["rm", "-rf", os.path.join(work, "out")], check=True)
    subprocess.run([escprint, "script"], cwd=work, env=env, stdout=subprocess.DEVNULL, check=True)
    pbm = os.path.join(work, "page.pbm")
    spread_pbm(os.path.join(work, "out", "page-0001.png"), pbm)
    return subprocess.run(["tesseract", pbm, "-"], capture_output=True, text=True).stdout


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    builds = [os.path.abspath(os.path.join(b, "escprint")) for b in sys.argv[1:]]
    print("| FX draft mode | this build | baseline |")
    print("|---|---|---|")
    want = "\n".join(TEXT)
    with tempfile.TemporaryDirectory(prefix="escp-draft-") as work:
        for name, prefix in MODES:
            figures = [accuracy(read_back(b, work, prefix), want) for b in builds]
            print("| %s | %.2f | %.2f |" % (name, figures[0], figures[1]), flush=True)


if __name__ == "__main__":
    main()
