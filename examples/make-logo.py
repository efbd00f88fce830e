#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes letter/logo.bin: a bit-image logo for a 9-pin ESC/P printer.

Bands of 8 dots, each sent with ESC L (120 dots per inch); every
picture cell is three dot columns wide and two pins tall, so cells come
out near square (1/40" across, 1/36" down). Line spacing is set to 8/72"
for the bands so they join, then back to 1/6".
"""
import pathlib

PICTURE = """
########################################################################
#                                                                      #
#   ####   ###    ###   ###   ###   #  #   #  #####                    #
#   #     #   #  #   #  #  #  #  #  #  ##  #    #      ###########     #
#   ###    ##    #      ###   ###   #  # # #    #      #  #  #  #      #
#   #        #   #   #  #     # #   #  #  ##    #      ###########     #
#   ####  ###     ###   #     #  #  #  #   #    #                      #
#                                                                      #
#   # # # # # # # # # # # # # # # # # # # # # # # # # # # # # # #    #
#                                                                      #
########################################################################
""".strip("\n").splitlines()

ESC = b"\x1b"


def band(rows):
    """The columns of 8 pin rows, top row in the most significant bit."""
    width = max(len(r) for r in PICTURE)
    columns = bytearray()
    for x in range(width):
        byte = 0
        for bit, row in enumerate(rows):
            if x < len(row) and row[x] != " ":
                byte |= 0x80 >> bit
        columns += bytes([byte] * 3)
    return columns


def main():
    rows = [row for row in PICTURE for _ in range(2)]
    rows += [""] * (-len(rows) % 8)
    out = bytearray(ESC + b"A\x08")
    for top in range(0, len(rows), 8):
        data = band(rows[top:top + 8])
        out += ESC + b"L" + bytes([len(data) % 256, len(data) // 256]) + data + b"\r\n"
    out += ESC + b"2\r\n"
    path = pathlib.Path(__file__).with_name("letter") / "logo.bin"
    path.write_bytes(bytes(out))


if __name__ == "__main__":
    main()
