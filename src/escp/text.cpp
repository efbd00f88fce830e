/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Text and fonts: the print modes, the line buffer and the glyphs, struck
 * as the pins' dots or, in letter quality, filled.
 */
#include <cstring>

#include "../page/page.h"
#include "font.h"
#include "state.h"

/* Text waits in the line buffer until the line is printed (CR, LF, FF, VT,
 * ESC J), so that CAN can still take it back, as on the printer. */
struct print_op {
    int x, y;      /* where: units */
    int width;     /* the character's cell */
    uint8_t code;  /* the character */
    uint8_t style; /* STYLE_ bits */
    uint8_t inks;
};
enum : uint8_t {
    STYLE_EMPHASIZED = 1,
    STYLE_DOUBLE_STRIKE = 2,
    STYLE_ITALIC = 4,
    STYLE_UNDERLINE = 8,
    STYLE_LETTER_QUALITY = 16,
    STYLE_SUPERSCRIPT = 32,
    STYLE_SUBSCRIPT = 64,
    STYLE_WIDE = 128,
};
static print_op line[4096];
static int line_ops;

/* The glyph's 16 rows are 1/108 inch apart: a glyph is 0.15 inch tall, on a
 * line of 1/6 inch. Super- and subscript take half of that. */
const int GLYPH_ROW = INCH / 108;

static void default_tabs(void)
{
    escp.tab_count = 0;
    for (int stop = 8 * (INCH / 10); escp.tab_count < 32; stop += 8 * (INCH / 10))
        escp.tab_stops[escp.tab_count++] = stop;
}

void text_defaults(void)
{
    escp.elite = escp.condensed = escp.fifteen = escp.emphasized = false;
    escp.double_strike = escp.italic = escp.underline = false;
    escp.double_width = escp.double_width_line = false;
    /* A 24-pin printer is set to letter quality as it comes; a 9-pin one
     * prints draft. */
    escp.letter_quality = escp.printer_class != CLASS_FX;
    escp.script_position = 0;
    escp.extra_space = 0;
    escp.set_pitch = escp.motion_index = 0;
    escp.inks = INK_BLACK;
    escp.graphics_mode = false;
    default_tabs();
    line_ops = 0; /* the printer clears its buffer */
}

int pitch(void)
{
    if (escp.set_pitch > 0)
        return escp.set_pitch;
    if (escp.condensed)
        return escp.elite ? INCH / 20 : INCH * 7 / 120; /* 20 and 17.14 characters an inch */
    if (escp.fifteen)
        return INCH / 15;
    return escp.elite ? INCH / 12 : INCH / 10;
}

/* The glyph's cell, and how far the print head moves for a character. */
static int cell_width(void)
{
    return escp.double_width || escp.double_width_line ? pitch() * 2 : pitch();
}

static int character_width(void)
{
    if (escp.motion_index > 0) /* ESC c: every character moves the head as far */
        return escp.motion_index;
    return cell_width() + escp.extra_space;
}

/* One pin's dot, or in letter quality one cell of the glyph filled. */
static void strike_cell(int x, int y, const print_op &op)
{
    if (!(op.style & STYLE_LETTER_QUALITY)) {
        strike(x, y, op.inks);
        return;
    }
    int height = op.style & (STYLE_SUPERSCRIPT | STYLE_SUBSCRIPT) ? GLYPH_ROW / 2 : GLYPH_ROW;
    int left = pixel_across(x), top = pixel_down(y);
    page_fill(left, top, pixel_across(x + op.width / 8 - 1) + 1 - left,
              pixel_down(y + height - 1) + 1 - top, op.inks);
}

static void draw_character(const print_op &op)
{
    const uint8_t *glyph = escp_font[op.code];
    bool small = op.style & (STYLE_SUPERSCRIPT | STYLE_SUBSCRIPT);
    int top = op.y + (op.style & STYLE_SUBSCRIPT ? 8 * GLYPH_ROW : 0);
    int second_pass = escp.printer_class == CLASS_FX ? 2 * (INCH / 216) : INCH / 360;

    for (int row = 0; row < 16; row++) {
        int y = top + row * (small ? GLYPH_ROW / 2 : GLYPH_ROW);
        int slant = op.style & STYLE_ITALIC ? (15 - row) * op.width / 48 : 0;
        for (int column = 0; column < 8; column++) {
            if (!(glyph[row] & (0x80 >> column)))
                continue;
            int x = op.x + column * op.width / 8 + slant;
            strike_cell(x, y, op);
            if (op.style & STYLE_WIDE) /* each dot column struck twice, side by side */
                strike_cell(x + op.width / 16, y, op);
            if (op.style & STYLE_EMPHASIZED) /* again, half a dot to the right */
                strike_cell(x + INCH / 120, y, op);
            if (op.style & STYLE_DOUBLE_STRIKE) /* a second pass, a little lower */
                strike_cell(x, y + second_pass, op);
        }
    }
    if (op.style & STYLE_UNDERLINE) {
        int top_row = pixel_down(op.y + 15 * GLYPH_ROW), left = pixel_across(op.x);
        page_fill(left, top_row, pixel_across(op.x + op.width) - left,
                  pixel_down(op.y + 16 * GLYPH_ROW) - top_row, op.inks);
    }
}

void print_line(void)
{
    for (int i = 0; i < line_ops; i++)
        draw_character(line[i]);
    line_ops = 0;
}

void cancel_line(void)
{
    line_ops = 0;
    escp.x = escp.left_margin;
}

static uint8_t text_style(void)
{
    int style = escp.script_position;
    if (escp.emphasized)
        style |= STYLE_EMPHASIZED;
    if (escp.double_strike)
        style |= STYLE_DOUBLE_STRIKE;
    if (escp.italic)
        style |= STYLE_ITALIC;
    if (escp.underline)
        style |= STYLE_UNDERLINE;
    if (escp.letter_quality)
        style |= STYLE_LETTER_QUALITY;
    if (escp.double_width || escp.double_width_line)
        style |= STYLE_WIDE;
    return static_cast<uint8_t>(style);
}

bool print_character(uint8_t code)
{
    bool kept = true;
    int width = character_width();
    if (escp.x + width > escp.right_margin) /* the line is full: it wraps */
        kept = line_feed();
    if (line_ops == static_cast<int>(sizeof line / sizeof line[0]))
        print_line();
    line[line_ops++] = {escp.x, escp.y,       cell_width(),
                        code,   text_style(), static_cast<uint8_t>(escp.inks)};
    escp.x += width;
    return kept;
}

void backspace(void)
{
    int back = character_width();
    escp.x = escp.x - back < escp.left_margin ? escp.left_margin : escp.x - back;
}

void tab(void)
{
    for (int i = 0; i < escp.tab_count; i++) {
        int stop = escp.left_margin + escp.tab_stops[i];
        if (stop > escp.x) {
            if (stop < escp.right_margin)
                escp.x = stop;
            return;
        }
    }
}

/* Stops in columns of the pitch in force, rising (the table's list). */
static void set_tabs(const uint8_t *stops, int count)
{
    escp.tab_count = 0;
    for (int i = 0; i < count; i++)
        escp.tab_stops[escp.tab_count++] = stops[i] * pitch();
}

static bool take_character(uint8_t byte)
{
    print_character(byte);
    return true;
}

/* ESC ( ^ nL nH: the data printed as characters, control codes too. */
bool print_characters(uint8_t, const uint8_t *p, int)
{
    take_data(word(p), take_character);
    return true;
}

bool text_command(uint8_t command, const uint8_t *p, int count)
{
    const uint8_t n = p[0];
    const bool on = n & 1; /* 1 and '1' switch on, 0 and '0' off */
    /* A pitch chosen by mode ends ESC X's and ESC c's; so does ESC X. */
    if (strchr("PMg!WX\x0e\x0f", command) != nullptr)
        escp.motion_index = 0;
    if (strchr("PMg!", command) != nullptr)
        escp.set_pitch = 0;
    switch (command) {
    case 'X': /* ESC X m nL nH: m/360 inch a character from 5 on; the point size is not rendered */
        if (n >= 5)
            escp.set_pitch = n * (INCH / 360);
        break;
    case 'c': /* ESC c nL nH */
        if (word(p) <= 3 * 360)
            escp.motion_index = word(p) * (INCH / 360);
        break;
    case 0x0e:
        escp.double_width_line = true;
        break;
    case 0x14:
        escp.double_width_line = false;
        break;
    case 0x0f:
        escp.condensed = true;
        break;
    case 0x12:
        escp.condensed = false;
        break;
    case ' ':
        escp.extra_space = n * (escp.printer_class == CLASS_FX ? INCH / 120 : INCH / 180);
        break;
    case '!':
        escp.elite = n & 0x01;
        escp.condensed = n & 0x04;
        escp.emphasized = n & 0x08;
        escp.double_strike = n & 0x10;
        escp.double_width = n & 0x20;
        escp.italic = n & 0x40;
        escp.underline = n & 0x80;
        escp.fifteen = false;
        break;
    case '-':
        escp.underline = on;
        break;
    case '4':
        escp.italic = true;
        break;
    case '5':
        escp.italic = false;
        break;
    case 'D':
        set_tabs(p, count);
        break;
    case 'E':
        escp.emphasized = true;
        break;
    case 'F':
        escp.emphasized = false;
        break;
    case 'G':
        escp.double_strike = true;
        break;
    case 'H':
        escp.double_strike = false;
        break;
    case 'M':
        escp.elite = true;
        escp.fifteen = false;
        break;
    case 'P':
        escp.elite = escp.fifteen = false;
        break;
    case 'g':
        escp.fifteen = true;
        escp.elite = false;
        break;
    case 'S':
        escp.script_position = on ? STYLE_SUBSCRIPT : STYLE_SUPERSCRIPT;
        break;
    case 'T':
        escp.script_position = 0;
        break;
    case 'W':
        escp.double_width = on;
        break;
    case 'x':
        escp.letter_quality = on;
        break;
    default:
        break;
    }
    return true;
}
