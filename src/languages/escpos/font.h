/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_ESCPOS_FONT_H
#define ESCPRINT_ESCPOS_FONT_H

#include <cstdint>

/* One character of a receipt font: its Unicode code point and its rows from
 * the top, the most significant bit at the left (12 by 24 for font A, 9 by
 * 17 for font B, the rest of the row blank). Each table rises by code. Made
 * at build time by tools/receipt_font_table.cpp from X11's misc-fixed fonts. */
struct receipt_glyph {
    uint32_t code;
    uint16_t rows[24];
};
extern const receipt_glyph receipt_font_a[];
extern const int receipt_font_a_count;
extern const receipt_glyph receipt_font_b[];
extern const int receipt_font_b_count;

#endif
