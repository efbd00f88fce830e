/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Downloaded characters: ESC & defines them, ESC % selects them, ESC :
 * copies the printer's own characters into their memory first, so a code
 * not downloaded prints the printer's own character, as it does after ESC :. A 9-pin FX
 * takes an attribute byte and 11 columns of 8 pins at half-dot steps of
 * 1/120 inch; a 24-pin printer takes the space before, the width and the
 * space after, and columns of 3 bytes for its 24 pins, 1/120 inch apart in
 * draft and 1/360 in letter quality (ESC/P Reference Manual, ESC &). Draft
 * and letter quality keep a set each.
 */
#include <cstring>

#include "state.h"

namespace escp {

const int USER_ROWS = 24;
const int USER_COLUMNS = 48; /* the widest a 24-pin printer takes is 37 */

struct user_glyph {
    bool defined;
    uint8_t rows, columns, left, right; /* left and right: the spaces, in columns */
    int across, down;
    uint8_t bits[USER_ROWS * USER_COLUMNS / 8];
};
static thread_local user_glyph glyphs[2][256]; /* [letter quality][code] */

/* The definition being read. */
static thread_local int next_code, last_code;
static thread_local uint8_t header[3];
static thread_local int header_read, column, columns_sent;

void user_characters_reset(void)
{
    memset(glyphs, 0, sizeof glyphs);
}

static int form(void)
{
    return printer.printer_class != CLASS_FX && printer.letter_quality ? 1 : 0;
}

static user_glyph &defining(void)
{
    return glyphs[form()][next_code & 0xff];
}

/* The header of the next character: on an FX its attribute, a0 a1 a2 on a
 * 24-pin printer. */
static void begin_glyph(void)
{
    user_glyph &g = defining();
    memset(&g, 0, sizeof g);
    bool fx = printer.printer_class == CLASS_FX;
    if (fx) {
        /* The attribute's top bit clear: the pattern prints one pin lower,
         * a descender. Bits 6-4 and 3-0: the first and last column used in
         * proportional spacing. */
        int start = header[0] >> 4 & 7, end = header[0] & 0x0f;
        g.rows = 9;
        g.columns = 11;
        g.left = static_cast<uint8_t>(start);
        g.right = static_cast<uint8_t>(end >= start && end < 11 ? 11 - end : 1);
        g.across = INCH / 120;
        g.down = INCH / 72;
        columns_sent = 11;
    } else {
        g.rows = USER_ROWS;
        g.columns = static_cast<uint8_t>(header[1] < USER_COLUMNS ? header[1] : USER_COLUMNS);
        g.left = header[0];
        g.right = header[2];
        g.across = form() ? INCH / 360 : INCH / 120;
        g.down = INCH / 180;
        columns_sent = header[1];
    }
    column = 0;
    g.defined = true;
}

/* One byte of a column: the most significant bit is the top pin. */
static void take_column_byte(int byte_in_column, uint8_t byte)
{
    user_glyph &g = defining();
    if (column >= g.columns)
        return; /* wider than its cell: clipped */
    int first_row =
        printer.printer_class == CLASS_FX ? (header[0] & 0x80 ? 0 : 1) : byte_in_column * 8;
    for (int bit = 0; bit < 8; bit++)
        if (byte & (0x80 >> bit)) {
            int row = first_row + bit;
            g.bits[row * ((g.columns + 7) / 8) + column / 8] |=
                static_cast<uint8_t>(0x80 >> (column % 8));
        }
}

static thread_local int byte_in_column;

static bool take_definition(uint8_t byte)
{
    bool fx = printer.printer_class == CLASS_FX;
    int header_size = fx ? 1 : 3;
    if (header_read < header_size) {
        header[header_read++] = byte;
        if (header_read < header_size)
            return true;
        begin_glyph();
        byte_in_column = 0;
        if (columns_sent > 0)
            return true;
    } else {
        take_column_byte(byte_in_column, byte);
        if (++byte_in_column == (fx ? 1 : 3)) {
            byte_in_column = 0;
            column++;
        }
        if (column < columns_sent)
            return true;
    }
    header_read = 0; /* the character is whole */
    return ++next_code <= last_code;
}

/* The handlers of the downloaded characters, each named in its row. */

/* ESC & 0 n m: the characters n to m, each with its header and pattern. */
bool define_characters(uint8_t, const uint8_t *p, int)
{
    next_code = p[1];
    last_code = p[2];
    header_read = 0;
    if (next_code <= last_code)
        take_data(UNTIL_DONE, take_definition);
    return true;
}

/* ESC % n: bit 0 selects the downloaded characters. */
bool select_user_characters(uint8_t, const uint8_t *p, int)
{
    printer.user_defined = p[0] & 1;
    return true;
}

/* ESC : 0 n 0: the ROM's characters copied to RAM, over every downloaded one */
bool copy_rom(uint8_t, const uint8_t *, int)
{
    memset(glyphs, 0, sizeof glyphs);
    return true;
}

bool user_character(uint8_t code, bool letter_quality, glyph_dots *dots, int *left, int *right)
{
    const user_glyph &g = glyphs[printer.printer_class != CLASS_FX && letter_quality ? 1 : 0][code];
    if (!g.defined)
        return false;
    *dots = {g.bits, g.rows, g.columns, g.rows, g.across, g.down, false};
    *left = g.left * g.across;
    *right = g.right * g.across;
    return true;
}

} // namespace escp
