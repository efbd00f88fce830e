#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Makes fuzz/escp/seeds: the start of each real job in tests/fixtures/escp,
cut at the first command that ends after a few hundred bytes and closed with
a form feed, behind the byte that picks the printer class and paper; and a
few jobs of our own for what the drivers do not send. Run from anywhere."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures", "escp")
SEEDS = os.path.join(HERE, "seeds")
ESC, FS = 0x1B, 0x1C
ONE = set(b"lQJxU+3ACNrW!-SjktpIRaqsw/%")
TWO = set(b"$\\ce?")
NONE = set(b"@PMg201O EFGH45<=>#6789TP\x0e\x0f")


def rle_length(data, at, decoded):
    """Bytes of Epson run-length data from at that decode to decoded bytes."""
    start = at
    while decoded > 0:
        count = data[at]
        if count < 128:
            at += 1 + count + 1
            decoded -= count + 1
        else:
            at += 2
            decoded -= 257 - count
    return at - start


def command_length(data, at):
    """Bytes of the command or character at data[at:]."""
    byte = data[at]
    if byte == FS:
        return 3 if data[at + 1] == ord("3") else 2
    if byte != ESC:
        return 1
    c = data[at + 1]
    if c in NONE:
        return 2
    if c in ONE:
        return 4 if c == ord("C") and data[at + 2] == 0 else 3
    if c in TWO:
        return 4
    if c in b"DB":
        end = data.index(0, at + 2)
        return end + 1 - at
    if c == ord("("):
        n = data[at + 3] + 256 * data[at + 4]
        if data[at + 2] == ord("R"):  # remote mode, to ESC 0 0 0
            return data.index(b"\x1b\x00\x00\x00", at) + 4 - at
        return 5 + n
    if c == ord("*"):
        m, cols = data[at + 2], data[at + 3] + 256 * data[at + 4]
        return 5 + cols * (1 if m < 32 else 3 if m < 64 else 6)
    if c in b"KLYZ":
        return 4 + data[at + 2] + 256 * data[at + 3]
    if c == ord("."):
        comp, rows = data[at + 2], data[at + 5]
        width = data[at + 6] + 256 * data[at + 7]
        size = rows * ((width + 7) // 8)
        return 8 + (size if comp == 0 else rle_length(data, at + 8, size))
    if c == ord("i"):
        comp = data[at + 3]
        row = data[at + 5] + 256 * data[at + 6]
        size = row * (data[at + 7] + 256 * data[at + 8])
        return 9 + (size if comp == 0 else rle_length(data, at + 9, size))
    if c == 0x01:  # @EJL lines, to the first that is no @EJL line
        end = at + 2
        while data.startswith(b"@EJL", end):
            end = data.index(b"\n", end) + 1
        return end - at
    raise ValueError(f"command ESC {c:#x} at {at}")


def job_start(data, size):
    at = 0
    while at < size:
        at += command_length(data, at)
    return data[:at]


# The byte before each job: class (0 fx, 1 lq, 2 escp2) + 3 * paper (0
# letter, 1 A4, 2 legal).
PIECES = [
    ("fx-epson", 0, 600),
    ("fx-cups9", 3, 400),
    ("lq-lq850", 1, 800),
    ("lq-necp6", 4, 800),
    ("lq-epsonc", 7, 800),
    ("escp2-st800", 2, 500),
    ("escp2-stcolor", 5, 500),
    ("escp2-gutenprint", 8, 400),
    ("escp2-gutenprint-1290", 2, 700),
]

OWN = {
    # Text in each print mode, tabs, margins, a form feed and a second page.
    "text-modes": bytes([1])
    + b"\x1b@Plain \x1bEbold\x1bF \x1b4italic\x1b5 \x1b-\x01under\x1b-\x00\r\n"
    b"\x1bW\x01wide\x1bW\x00 \x0fcondensed\x12 \x1bS\x00sup\x1bT\r\n"
    b"\x1bD\x08\x10\x00\ta\tb\x1bl\x05\x1bQ\x30margins\r\n\x0cpage two\x0c",
    # User-defined characters, bit images and vertical tabs on an FX.
    "fx-images": bytes([0])
    + b"\x1b@\x1b&\x00AB\x8b" + bytes(range(11)) + b"\x8b" + bytes(range(11))
    + b"\x1bK\x04\x00\xff\x81\x81\xff\x1b*\x04\x02\x00\xaa\x55\r\n"
    b"\x1bB\x02\x04\x00\x0b\x0b\x1bC\x05text\x0c",
    # ESC/P2 units, page format, positions and a raster band in colour.
    "escp2-raster": bytes([2])
    + b"\x1b@\x1b(G\x01\x00\x01\x1b(U\x01\x00\x0a\x1b(C\x02\x00\x10\x0e"
    b"\x1b(c\x04\x00\x10\x00\x00\x0e\x1b(V\x02\x00\x40\x00\x1b($\x04\x00\x20\x00\x00\x00"
    b"\x1b(D\x04\x00\x40\x38\x14\x14\x1br\x01\x1b.\x00\x14\x14\x02\x10\x00\xff\xff\x0f\xf0"
    b"\x1b(r\x02\x00\x00\x02\x1b.\x01\x14\x14\x01\x10\x00\xfe\xaa\r"
    b"\x1bi\x04\x01\x01\x02\x00\x02\x00\x01\xff\x0f\xfd\x00\x0c",
    # Remote mode, EJL and the extended commands a driver sends around a job.
    "escp2-remote": bytes([5])
    + b"\x00\x00\x00\x1b\x01@EJL 1284.4\n@EJL     \n\x1b@"
    b"\x1b(R\x08\x00\x00REMOTE1SN\x03\x00\x00\x00\x01\x1b\x00\x00\x00"
    b"\x1b(e\x02\x00\x00\x12\x1b(i\x01\x00\x00\x1b(K\x02\x00\x00\x02\x1b(^\x03\x00abc\x0c",
}


def main():
    os.makedirs(SEEDS, exist_ok=True)
    for name, choice, size in PIECES:
        with open(os.path.join(FIXTURES, name + ".prn"), "rb") as job:
            data = job.read()
        piece = bytes([choice]) + job_start(data, size) + b"\r\x0c\x1b@"
        with open(os.path.join(SEEDS, name), "wb") as seed:
            seed.write(piece)
    for name, data in OWN.items():
        with open(os.path.join(SEEDS, name), "wb") as seed:
            seed.write(data)


if __name__ == "__main__":
    main()
