/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_ESCP_FONTS_H
#define ESCPRINT_ESCP_FONTS_H

#include <cstdint>

/*
 * The printer's fonts, each drawn on the dot grid of a printer class: the
 * 9-pin draft font, the 24-pin draft font (solid strokes), and Roman and
 * Sans Serif for the 9-pin's NLQ, the 24-pin's LQ and the ESC/P2 printer,
 * each in a monospaced form for the fixed pitches and a proportional one.
 * Made at build time by tools/printer_fonts.cpp from free fonts (see
 * docs/escp-text.md); nothing is read at run time.
 */

struct font_glyph {
    uint32_t character; /* Unicode */
    uint32_t bits;      /* where its rows begin in the font's bits */
    uint8_t columns;    /* its width in grid columns, from its first inked one */
    uint8_t advance;    /* its proportional width in grid columns */
    int16_t left;       /* from the pen to its first column */
    uint8_t fills_cell; /* box drawing and blocks: stretched to the cell */
};

struct printer_font {
    int rows;       /* from the top of the character's cell */
    int baseline;   /* the rows above the baseline */
    int dpi_across; /* the grid: columns an inch, at 10 characters an inch */
    int dpi_down;   /* rows an inch */
    bool solid;     /* strokes filled, not struck as dots */
    int glyph_count;
    const font_glyph *glyphs; /* by character, rising */
    const uint8_t *bits;      /* each glyph's rows, (columns + 7) / 8 bytes a row, MSB left */
};

/* font_roman_fx and the like are the fixed-pitch forms; the
 * font_*_proportional_* ones are set in their own advances. */
extern const printer_font font_draft_fx, font_roman_fx, font_sans_fx;
extern const printer_font font_roman_proportional_fx, font_sans_proportional_fx;
extern const printer_font font_draft_lq, font_roman_lq, font_sans_lq;
extern const printer_font font_roman_proportional_lq, font_sans_proportional_lq;
extern const printer_font font_roman_escp2, font_sans_escp2;
extern const printer_font font_roman_proportional_escp2, font_sans_proportional_escp2;

/* The glyph of the character in the font, or nullptr where it has none. */
const font_glyph *find_glyph(const printer_font &font, uint32_t character);

#endif
