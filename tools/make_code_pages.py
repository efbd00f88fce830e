#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes src/page/code_page_tables.cpp: the upper half of each code page that the
virtual printers know, as Unicode characters, from Python's own codecs.

    python3 tools/make_code_pages.py > src/page/code_page_tables.cpp
"""

# The tables, in the order of enum code_page in code_pages.h.
CODECS = ["cp437", "cp850", "cp852", "cp858", "cp860", "cp863", "cp865", "cp866",
          "cp1252", "latin_1", "iso8859_2", "iso8859_15"]


def upper_half(codec):
    chars = []
    for byte in range(0x80, 0x100):
        try:
            chars.append(ord(bytes([byte]).decode(codec)))
        except UnicodeDecodeError:
            chars.append(0)
    return chars


def main():
    for codec in CODECS:
        assert bytes(range(0x80)).decode(codec) == bytes(range(0x80)).decode("ascii"), codec
    print("/* SPDX-License-Identifier: Apache-2.0 */")
    print("/* Made by tools/make_code_pages.py from Python's codecs: do not edit. */")
    print('#include "code_pages.h"')
    print()
    print("// clang-format off")
    print()
    print("const uint16_t code_page_upper[CODE_PAGE_COUNT][128] = {")
    for codec in CODECS:
        chars = upper_half(codec)
        print("    /* %s */ {" % codec)
        for row in range(0, 128, 8):
            print("        " + ", ".join("0x%04x" % c for c in chars[row:row + 8]) + ",")
        print("    },")
    print("};")


main()
