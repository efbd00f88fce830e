#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Measures the virtual printer's text, against the renderer of a baseline
revision built in the same run.

    bench/escp_text.py [BUILD_DIR] [--baseline REV] [--rounds N] [--earlier DIR]
                       [--instructions]

- OCR (tesseract) of a page per print mode and printer class: character
  accuracy, 1 - edit distance / length of the text sent.
- National characters: of each international set (ESC R), the characters
  that differ from ASCII, in words read back by OCR in the set's language
  (tesseract-ocr-fra, -deu, -dan, -swe, -ita, -spa, -nor).
- Bar codes (ESC ( B): each symbology decoded by zbarimg to its value.
- pdftotext of escp:JOB.pdf against the text sent.
- Time per page of text jobs and peak memory (GNU time), escprint against
  the baseline's escprint (default: the last revision before the printer
  fonts), each the best of several runs, taking turns; with --earlier,
  an earlier build's escprint beside them, against the same baseline;
  with --instructions, each job's instructions too (valgrind's callgrind),
  which other work on the machine does not move.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "fidelity"))
from fidelity import read_png  # noqa: E402

SENTENCES = ["Pack my box with five dozen jugs.", "The quick brown fox jumps over",
             "the lazy dog 0123456789 times."]
MODES = [  # name, bytes before the text, classes
    ("plain", b"", "fx lq escp2"),
    ("bold", b"\x1bE", "fx lq escp2"),
    ("double-strike", b"\x1bG", "fx lq escp2"),
    ("italic", b"\x1b4", "fx lq escp2"),
    ("condensed", b"\x0f", "fx lq escp2"),
    ("elite", b"\x1bM", "fx lq escp2"),
    ("15 cpi", b"\x1bg", "lq escp2"),
    ("underline", b"\x1b-\x01", "fx lq escp2"),
    ("draft", b"\x1bx\x00", "fx lq escp2"),
    ("NLQ/LQ", b"\x1bx\x01", "fx lq escp2"),
    ("Sans Serif", b"\x1bx\x01\x1bk\x01", "fx lq escp2"),
    # The FX prints the modes above in draft; in NLQ they take the fixed-pitch
    # Roman as the 24-pin classes do by default.
    ("NLQ bold", b"\x1bx\x01\x1bE", "fx"),
    ("NLQ double-strike", b"\x1bx\x01\x1bG", "fx"),
    ("NLQ italic", b"\x1bx\x01\x1b4", "fx"),
    ("NLQ condensed", b"\x1bx\x01\x0f", "fx"),
    ("NLQ elite", b"\x1bx\x01\x1bM", "fx"),
    ("NLQ underline", b"\x1bx\x01\x1b-\x01", "fx"),
    ("Sans Serif italic", b"\x1bx\x01\x1bk\x01\x1b4", "fx lq escp2"),
    ("Sans Serif elite", b"\x1bx\x01\x1bk\x01\x1bM", "fx lq escp2"),
    ("Sans Serif condensed", b"\x1bx\x01\x1bk\x01\x0f", "fx lq escp2"),
    ("proportional", b"\x1bx\x01\x1bp\x01", "fx lq escp2"),
    ("double width", b"\x1bW\x01", "fx lq escp2"),
    ("double height", b"\x1bw\x01\x1b3\x60", "fx lq escp2"),
    ("12 point", b"\x1bX\x00\x18\x00", "escp2"),
]
SETS = {1: "France", 2: "Germany", 3: "UK", 4: "Denmark I", 5: "Sweden", 6: "Italy",
        7: "Spain I", 8: "Japan", 9: "Norway", 10: "Denmark II", 11: "Spain II",
        12: "Latin America", 13: "Korea"}
POSITIONS = b"#$@[\\]^`{|}~"
# The sets as the Epson references give them (src/languages/escp/char_tables.cpp).
SET_CHARS = {
    1: "#$à°ç§^`éùè¨", 2: "#$§ÄÖÜ^`äöüß", 3: "£$@[\\]^`{|}~", 4: "#$@ÆØÅ^`æøå~",
    5: "#¤ÉÄÖÅÜéäöåü", 6: "#$@°\\é^ùàòèì", 7: "₧$@¡Ñ¿^`¨ñ}~", 8: "#$@[¥]^`{|}~",
    9: "#¤ÉÆØÅÜéæøåü", 10: "#$ÉÆØÅÜéæøåü", 11: "#$á¡Ñ¿é`íñóú", 12: "#$á¡Ñ¿éüíñóú",
    13: "#$@[₩]^`{|}~"}
BARCODES = [  # name, ESC ( B type, control flags, data, value zbarimg gives
    ("EAN-13", 0, 1, b"401234567890", "4012345678901"),
    ("EAN-8", 1, 1, b"9638507", "96385074"),
    ("Interleaved 2 of 5", 2, 0, b"12345678", "12345678"),
    ("UPC-A", 3, 1, b"03600029145", "036000291452"),
    ("UPC-E", 4, 1, b"0123456", "01234565"),
    ("Code 39", 5, 0, b"ESCPRINT-39", "ESCPRINT-39"),
    ("Code 128", 6, 0, b"\x42Escprint 128", "Escprint 128"),
    ("POSTNET", 7, 0, b"12345", None),
]


def distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1,
                               previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def accuracy(got, want):
    got, want = " ".join(got.split()), " ".join(want.split())
    return max(0.0, 1 - distance(got, want) / len(want))


def render(escprint, job, printer, out, env_extra=None):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "job"), "wb") as f:
            f.write(job)
        with open(os.path.join(work, "script"), "w") as f:
            f.write("-job\n")
        env = dict(os.environ, ESCPRINT_LPT1="escp:" + out, ESCPRINT_ESCP_PRINTER=printer)
        env.update(env_extra or {})
        subprocess.run([escprint, "script"], cwd=work, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)


def ocr(png):
    return subprocess.run(["tesseract", png, "-"], capture_output=True, text=True).stdout


def squeezed_across(png, out):
    """The page with each two columns taken as one: double width read as
    the plain characters it stretches, as OCR reads type of its own
    proportions far better than letters twice as wide."""
    width, height, dpi_across, dpi_down, rows = read_png(png)
    lines = []
    for row in rows:
        pairs = bytes(255 - max(row[x], row[x + 1]) for x in range(0, width - 1, 2))
        lines.append(b"\0" + pairs)

    def chunk(kind, body):
        return (len(body).to_bytes(4, "big") + kind + body +
                zlib.crc32(kind + body).to_bytes(4, "big"))
    header = (width // 2).to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 0, 0, 0, 0])
    phys = (round(dpi_across / 2 / 0.0254).to_bytes(4, "big") +
            round(dpi_down / 0.0254).to_bytes(4, "big") + b"\1")
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"pHYs", phys) +
                chunk(b"IDAT", zlib.compress(b"".join(lines), 3)) + chunk(b"IEND", b""))


def mode_table(escprint, work):
    print("OCR accuracy by mode and class (tesseract; 1 - edit distance / length)\n")
    print("| mode | fx | lq | escp2 |\n|---|---|---|---|")
    worst = 1.0
    for name, prefix, classes in MODES:
        row = [name]
        for printer in ("fx", "lq", "escp2"):
            if printer not in classes.split():
                row.append("-")
                continue
            text = "\r\n".join(SENTENCES) + "\r\n"
            job = b"\x1b@" + prefix + text.encode() * 2
            out = os.path.join(work, f"mode-{printer}")
            shutil.rmtree(out, ignore_errors=True)
            render(escprint, job, printer, out)
            page = os.path.join(out, "page-0001.png")
            a = accuracy(ocr(page), "\n".join(SENTENCES * 2))
            cell = f"{a:.2f}"
            if name == "double width":
                squeezed_across(page, page + ".squeezed.png")
                unwide = accuracy(ocr(page + ".squeezed.png"), "\n".join(SENTENCES * 2))
                cell = f"{unwide:.2f} ({cell} as printed)"
                a = unwide
            worst = min(worst, a)
            row.append(cell)
        print("| " + " | ".join(row) + " |")
    print("\nDouble width is read with each two columns of the page taken as one, as the"
          "\nletters it stretches; as printed, in brackets.")
    print(f"\nlowest: {worst:.2f}\n")


# Words for each set, the language tesseract reads them in.
SET_WORDS = {
    1: ("fra", "déjà vu à 20° façon § été où très ¨"),
    2: ("deu", "§ 3 Ärger Öl Übel für schön Grüße äpfel"),
    3: ("eng", "£ 25 only"),
    4: ("dan", "Ærø Øst Åen æble sø på"),
    5: ("swe", "¤ 5 Éva Äpple Öl Åsa Über café här söt på hü"),
    6: ("ita", "20° perché più città però è così"),
    7: ("spa", "₧ 5 ¡Hola! Ñu ¿que? ¨ año"),
    8: ("eng", "¥ 500"),
    9: ("nor", "¤ 5 Éva Ærlig Øl Ål Über kafé ærlig søt på hü"),
    10: ("dan", "Éva Ærø Øst Åen Über café æble sø på hü"),
    11: ("spa", "más ¡Sí! Ñu ¿qué? sí año cómo tú"),
    12: ("spa", "más ¡Sí! Ñu ¿qué? güero sí año cómo tú"),
    13: ("eng", "₩ 1000"),
}


def national_table(escprint, work):
    print("National characters read back by tesseract in the set's language, of those the set\n"
          "puts in place of ASCII (words in letter quality)\n")
    print("| set | fx | lq | escp2 |\n|---|---|---|---|")
    for number, name in SETS.items():
        lang, words = SET_WORDS[number]
        chars = [c for c, ascii_ in zip(SET_CHARS[number], POSITIONS.decode()) if c != ascii_]
        line = b""
        for c in words:
            if c in SET_CHARS[number] and c not in POSITIONS.decode():
                line += POSITIONS[SET_CHARS[number].index(c):SET_CHARS[number].index(c) + 1]
            else:
                line += c.encode("ascii")
        row = [f"{number} {name}"]
        for printer in ("fx", "lq", "escp2"):
            if printer == "fx" and number > 8:
                row.append("-")
                continue
            job = b"\x1b@\x1bx\x01\x1bR" + bytes([number]) + (line + b"\r\n") * 2
            out = os.path.join(work, f"set-{printer}")
            shutil.rmtree(out, ignore_errors=True)
            render(escprint, job, printer, out)
            got = subprocess.run(["tesseract", os.path.join(out, "page-0001.png"), "-", "-l", lang,
                                  "--psm", "6"],
                                 capture_output=True, text=True).stdout
            found = sum(1 for c in chars if c in got)
            row.append(f"{found}/{len(chars)}")
        print("| " + " | ".join(row) + " |")
    print()


def barcode_table(escprint, work):
    if shutil.which("zbarimg") is None:
        print("zbarimg is not installed: no bar code figures\n")
        return
    print("Bar codes (ESC ( B) decoded by zbarimg\n")
    print("| symbology | lq | escp2 |\n|---|---|---|")
    for name, kind, control, data, value in BARCODES:
        row = [name]
        for printer in ("lq", "escp2"):
            block = bytes([kind, 2, 0, 0x78, 0, control]) + data  # module 2, 120/180" high
            job = b"\x1b@\x1b(B" + len(block).to_bytes(2, "little") + block + b"\r\n"
            out = os.path.join(work, f"bar-{printer}")
            shutil.rmtree(out, ignore_errors=True)
            render(escprint, job, printer, out)
            png = os.path.join(out, "page-0001.png")
            if value is None:
                row.append("drawn (zbar reads no POSTNET)" if os.path.exists(png) else "missing")
                continue
            got = subprocess.run(["zbarimg", "-q", "--raw", "-Supca.enable=1", "-Supce.enable=1", png], capture_output=True,
                                 text=True).stdout.strip() if os.path.exists(png) else ""
            row.append("decoded" if got == value else f"'{got}'")
        print("| " + " | ".join(row) + " |")
    print()


def pdf_similarity(escprint, work):
    print("pdftotext of escp:JOB.pdf against the text sent\n")
    text = "\r\n".join(SENTENCES) + "\r\n"
    job = (b"\x1b@" + text.encode() + b"\x1bW\x01Wide\x1bW\x00 \x1bp\x01proportional\x1bp\x00\r\n"
           + b"\x1bw\x01Tall words\x1bw\x00\r\n\r\n\tTabbed 12.50\r\n" + text.encode())
    want = "\n".join(SENTENCES) + "\nWide proportional\nTall words\nTabbed 12.50\n" + \
        "\n".join(SENTENCES)
    print("| class | similarity |\n|---|---|")
    for printer in ("fx", "lq", "escp2"):
        pdf = os.path.join(work, f"job-{printer}.pdf")
        render(escprint, job, printer, pdf)
        got = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout
        print(f"| {printer} | {accuracy(got, want):.3f} |")
    print()


def timed(escprint, job, printer, out):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "job"), "wb") as f:
            f.write(job)
        with open(os.path.join(work, "script"), "w") as f:
            f.write("-job\n")
        env = dict(os.environ, ESCPRINT_LPT1="escp:" + os.path.join(work, out),
                   ESCPRINT_ESCP_PRINTER=printer)
        with tempfile.NamedTemporaryFile("r") as report:
            start = time.perf_counter()
            subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%M", escprint, "script"],
                           cwd=work, env=env, stdout=subprocess.DEVNULL, check=True)
            elapsed = time.perf_counter() - start
            return elapsed, int(report.read().split()[-1])


def instructions(escprint, job, printer):
    """Instructions the job takes, counted by valgrind's callgrind: a figure
    that other work on the machine does not move."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "job"), "wb") as f:
            f.write(job)
        with open(os.path.join(work, "script"), "w") as f:
            f.write("-job\n")
        env = dict(os.environ, ESCPRINT_LPT1="escp:" + os.path.join(work, "out"),
                   ESCPRINT_ESCP_PRINTER=printer)
        run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                              escprint, "script"], cwd=work, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, check=True)
        return int(run.stderr.split("Collected :")[1].split()[0])


def text_page():
    lines = []
    for i in range(60):
        lines.append(("%02d " % i + SENTENCES[i % 3] + " " + SENTENCES[(i + 1) % 3])[:78])
    return ("\r\n".join(lines) + "\r\n\f").encode()


def instruction_table(escprint, baseline, earlier=None):
    print("Instructions per text job (callgrind), against the baseline\n")
    programs = [("new", escprint), ("earlier", earlier)] if earlier else [("new", escprint)]
    print("| job | class | " + " | ".join(f"{label} / baseline" for label, _ in programs) +
          " |\n|---|---|" + "---|" * len(programs))
    for pages in (1, 10):
        job = b"\x1b@" + text_page() * pages
        for printer in ("fx", "lq", "escp2"):
            base = instructions(baseline, job, printer)
            cells = [f"{instructions(program, job, printer) / base:.2f}" for _, program in programs]
            print(f"| {pages} page(s) PNG | {printer} | " + " | ".join(cells) + " |")
    print()


def speed(escprint, baseline, rounds, earlier=None):
    print("Time per page of text (best of %d, taking turns) and peak memory\n" % rounds)
    programs = [("new", escprint), ("old", baseline)]
    if earlier:
        programs.append(("earlier", earlier))
        print("| job | class | time, new / baseline | time, earlier / baseline "
              "| peak memory, new / baseline | peak memory, earlier / baseline |\n"
              "|---|---|---|---|---|---|")
    else:
        print("| job | class | time, new / baseline | peak memory, new / baseline |\n"
              "|---|---|---|---|")
    for pages in (1, 10):
        job = b"\x1b@" + text_page() * pages
        for printer in ("fx", "lq", "escp2"):
            best = {}
            memory = {}
            for _ in range(rounds):
                for label, program in programs:
                    seconds, peak = timed(program, job, printer, "out")
                    best[label] = min(best.get(label, seconds), seconds)
                    memory[label] = peak
            line = (f"| {pages} page(s) PNG | {printer} | {best['new'] / best['old']:.2f} "
                    + (f"| {best['earlier'] / best['old']:.2f} " if earlier else "")
                    + f"| {memory['new'] / memory['old']:.2f} ({memory['new'] // 1024} MiB) |")
            if earlier:
                line += f" {memory['earlier'] / memory['old']:.2f} |"
            print(line)
    print()


def build_baseline(revision, work):
    source = os.path.join(work, "baseline-src")
    os.makedirs(source)
    archive = subprocess.run(["git", "archive", revision], capture_output=True, check=True).stdout
    subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    build = os.path.join(work, "baseline-build")
    subprocess.run(["cmake", "-S", source, "-B", build, "-DBUILD_TESTING=OFF",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cmake", "--build", build, "-j8", "--target", "escprint"],
                   stdout=subprocess.DEVNULL, check=True)
    return os.path.join(build, "escprint")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--baseline", default="e2950fa")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", default="modes,national,barcodes,pdf,speed")
    parser.add_argument("--instructions", action="store_true",
                        help="with speed, count each job's instructions too (valgrind)")
    parser.add_argument("--earlier", help="the build directory of an earlier escprint, timed "
                        "beside the new one against the same baseline")
    args = parser.parse_args()
    escprint = os.path.abspath(os.path.join(args.build, "escprint"))
    parts = args.only.split(",")
    with tempfile.TemporaryDirectory() as work:
        if "modes" in parts:
            mode_table(escprint, work)
        if "national" in parts:
            national_table(escprint, work)
        if "barcodes" in parts:
            barcode_table(escprint, work)
        if "pdf" in parts:
            pdf_similarity(escprint, work)
        if "speed" in parts:
            earlier = os.path.abspath(os.path.join(args.earlier, "escprint")) if args.earlier \
                else None
            baseline = build_baseline(args.baseline, work)
            speed(escprint, baseline, args.rounds, earlier)
            if args.instructions:
                instruction_table(escprint, baseline, earlier)


if __name__ == "__main__":
    sys.exit(main())
