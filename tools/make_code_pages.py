#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes src/page/code_page_tables.cpp: the upper half of each code page that the
virtual printers know, as Unicode characters, from Python's own codecs, the C
library's iconv where Python has none, and the receipt printers' Katakana page.

    python3 tools/make_code_pages.py > src/page/code_page_tables.cpp
"""
import subprocess


def katakana():
    """The receipt printers' Katakana page: JIS X 0201's half-width katakana
    at 0xA1 to 0xDF, and around them the printers' own graphics: blocks
    rising and widening, box drawing with round corners, shapes and a few
    kanji of dates and prices."""
    graphics_80 = [0x2581, 0x2582, 0x2583, 0x2584, 0x2585, 0x2586, 0x2587, 0x2588,
                   0x258f, 0x258e, 0x258d, 0x258c, 0x258b, 0x258a, 0x2589, 0x253c,
                   0x2534, 0x252c, 0x2524, 0x251c, 0x2594, 0x2500, 0x2502, 0x2595,
                   0x250c, 0x2510, 0x2514, 0x2518, 0x256d, 0x256e, 0x2570, 0x256f]
    graphics_e0 = [0x2550, 0x255e, 0x256a, 0x2561, 0x25e2, 0x25e3, 0x25e5, 0x25e4,
                   0x2660, 0x2665, 0x2666, 0x2663, 0x25cf, 0x25cb, 0x2571, 0x2572,
                   0x2573, 0x5186, 0x5e74, 0x6708, 0x65e5, 0x6642, 0x5206, 0x79d2,
                   0x3012, 0x5e02, 0x533a, 0x753a, 0x6751, 0x4eba, 0x2593, 0x00a0]
    kana = [ord(bytes([b]).decode("shift_jis")) for b in range(0xa1, 0xe0)]
    return graphics_80 + [0x00a0] + kana + graphics_e0


def from_iconv(name):
    """The upper half as the C library's iconv has the table."""
    chars = []
    for byte in range(0x80, 0x100):
        done = subprocess.run(["iconv", "-f", name, "-t", "UTF-32BE"], input=bytes([byte]),
                              capture_output=True, check=False)
        chars.append(int.from_bytes(done.stdout, "big") if done.returncode == 0 else 0)
    return chars


def from_codec(codec):
    chars = []
    for byte in range(0x80, 0x100):
        try:
            chars.append(ord(bytes([byte]).decode(codec)))
        except UnicodeDecodeError:
            chars.append(0)
    return chars


# The tables, in the order of enum code_page in code_pages.h: first those of
# both languages, then the receipt printers' own.
TABLES = [("cp437", from_codec), ("cp850", from_codec), ("cp852", from_codec),
          ("cp858", from_codec), ("cp860", from_codec), ("cp863", from_codec),
          ("cp865", from_codec), ("cp866", from_codec), ("cp1252", from_codec),
          ("latin_1", from_codec), ("iso8859_2", from_codec), ("iso8859_15", from_codec),
          ("katakana", lambda _: katakana()), ("IBM851", from_iconv), ("cp857", from_codec),
          ("cp737", from_codec), ("iso8859_7", from_codec), ("cp720", from_codec),
          ("cp775", from_codec), ("cp855", from_codec), ("cp861", from_codec),
          ("cp862", from_codec), ("cp864", from_codec), ("cp869", from_codec),
          ("cp1125", from_codec), ("cp1250", from_codec), ("cp1251", from_codec),
          ("cp1253", from_codec), ("cp1254", from_codec), ("cp1255", from_codec),
          ("cp1256", from_codec), ("cp1257", from_codec), ("cp1258", from_codec),
          ("kz1048", from_codec)]

# Tables whose lower half differs from ASCII somewhere: the printers keep
# ASCII below 0x80 in every table, so only the upper half is taken.
# cp864 has the Arabic percent sign at 0x25.
NOT_ASCII_BELOW = {"cp864"}


def main():
    for name, source in TABLES:
        if source is from_codec and name not in NOT_ASCII_BELOW:
            assert bytes(range(0x80)).decode(name) == bytes(range(0x80)).decode("ascii"), name
    print("/* SPDX-License-Identifier: Apache-2.0 */")
    print("/* Made by tools/make_code_pages.py from Python's codecs and iconv: do not edit. */")
    print('#include "code_pages.h"')
    print()
    print("// clang-format off")
    print()
    print("const uint16_t code_page_upper[CODE_PAGE_COUNT][128] = {")
    for name, source in TABLES:
        chars = source(name)
        assert len(chars) == 128 and all(c < 0x10000 for c in chars), name
        print("    /* %s */ {" % name)
        for row in range(0, 128, 8):
            print("        " + ", ".join("0x%04x" % c for c in chars[row:row + 8]) + ",")
        print("    },")
    print("};")


main()
