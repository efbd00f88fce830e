#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Writes receipt/receipt.bin, the bytes of a receipt for an ESC/POS printer.
# An escape line of a printer script sends ESC and the characters after it,
# so GS and FS commands, and parameters that are not letters (a NUL, a
# count, a byte above 127), go in a file that an insertion line sends; printf
# writes any byte as \ooo (octal) or \xHH.
cd "$(dirname "$0")/receipt"
{
    printf '\033a\001'            # ESC a 1: centre
    printf '\035!\021'            # GS ! 0x11: double width and height
    printf 'THE CORNER CAFE\n'
    printf '\035!\000'            # GS ! 0: normal size again
    printf '12 Mill Lane, Leeds\n\n'
    printf '\033a\000'            # ESC a 0: left
    printf '\033D\040\000'        # ESC D 32 NUL: one tab stop, at column 32
    printf 'Flat white\t\325 3.20\n'   # \325 is 0xD5: the euro in PC858
    printf 'Cinnamon bun\t\325 2.90\n'
    printf 'Orange juice\t\325 2.40\n'
    printf '\033E\001'            # ESC E 1: bold
    printf 'Total\t\325 8.50\n'
    printf '\033E\000\n'          # ESC E 0: bold off
    printf '\033a\001'
    printf '\035h\120\035w\002\035H\002'   # GS h 80, GS w 2, GS H 2: the digits below
    printf '\035kI\014{BCAFE-0042'         # GS k 73 12: Code 128, code set B
    printf '\n'
    printf '\035(k\004\0001A2\000'         # GS ( k: QR code model 2
    printf '\035(k\003\0001C\005'          # module of 5 dots
    printf '\035(k\003\0001E1'             # error level M
    printf '\035(k\035\0001P0https://example.com/r/0042'   # store: pL 29, 3 + 26 bytes
    printf '\035(k\003\0001Q0'             # print it
    printf '\nThank you!\n'
    printf '\035VA\030'           # GS V 65 24: feed 24 dots and cut
} > receipt.bin
