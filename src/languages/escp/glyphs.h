/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_ESCP_GLYPHS_H
#define ESCPRINT_ESCP_GLYPHS_H

#include <cstdint>

#include "fonts.h"

namespace escp {

/*
 * Where a character becomes dots: a printed character as the line buffer
 * holds it, and the one function that strikes its glyph's dots, with the
 * print modes' extra strikes and score lines. Text's own (text.cpp,
 * barcode.cpp's human-readable line); not for use outside src/languages/escp/.
 */

/* A character as it waits in the line buffer. */
struct print_op {
    int x, y;           /* the cell's top left: units */
    int width;          /* the cell, or the proportional character's width */
    uint32_t character; /* Unicode, or the code of a downloaded character */
    const printer_font *font;
    uint16_t style; /* STYLE_ bits */
    uint8_t inks;
    uint8_t score; /* SCORE_ bits */
    int16_t size;  /* the point size's scale, in hundredths */
};
enum : uint16_t {
    STYLE_EMPHASIZED = 1,
    STYLE_DOUBLE_STRIKE = 2,
    STYLE_ITALIC = 4,
    STYLE_UNDERLINE = 8,
    STYLE_SUPERSCRIPT = 32,
    STYLE_SUBSCRIPT = 64,
    STYLE_WIDE = 128,
    STYLE_TALL = 256,
    STYLE_OUTLINE = 512,
    STYLE_SHADOW = 1024,
    STYLE_PROPORTIONAL = 2048,
    STYLE_USER = 4096, /* a downloaded character */
    STYLE_USER_LQ = 8192,
};
/* ESC ( -: which lines, each single or double, whole or broken at spaces. */
enum : uint8_t {
    SCORE_UNDER = 1,
    SCORE_THROUGH = 2,
    SCORE_OVER = 4,
    SCORE_DOUBLE = 8,
    SCORE_BROKEN = 16,
};

/* Strikes the character's glyph, or the downloaded character, in its cell
 * on the page; nothing where the font has no glyph for it. */
void draw_character(const print_op &op);

/* The character's height on the paper, in units: its glyph's rows as the
 * modes scale them. */
int character_height(const print_op &op);

} // namespace escp

#endif
