/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Text: the print modes, the character tables, the line buffer and the
 * page's text; glyphs.cpp strikes each character's dots.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "../../page/code_pages.h"
#include "../../page/page.h"
#include "char_tables.h"
#include "fonts.h"
#include "glyphs.h"
#include "state.h"

namespace escp {

/* Text waits in the line buffer until the line is printed (CR, LF, FF, VT,
 * ESC J), so that CAN can still take it back, as on the printer. */
static thread_local print_op line[4096];
static thread_local int line_ops;

static void default_tabs(void)
{
    printer.tab_count = 0;
    for (int stop = 8 * (INCH / 10); printer.tab_count < 32; stop += 8 * (INCH / 10))
        printer.tab_stops[printer.tab_count++] = stop;
}

void text_defaults(void)
{
    printer.elite = printer.condensed = printer.fifteen = printer.emphasized = false;
    printer.double_strike = printer.italic = printer.underline = false;
    printer.double_width = printer.double_width_line = printer.double_height = false;
    printer.proportional = false;
    /* A 24-pin printer is set to letter quality as it comes; a 9-pin one
     * prints draft. */
    printer.letter_quality = printer.printer_class != CLASS_FX;
    printer.typeface = 0;
    printer.script_position = 0;
    printer.extra_space = 0;
    printer.set_pitch = printer.motion_index = printer.point_size = 0;
    printer.character_style = printer.score_lines = printer.justification = 0;
    /* The tables as they come: italic, PC437, the downloaded characters,
     * PC437; an FX starts in the italic table, the others in PC437. */
    printer.tables[0] = TABLE_ITALIC;
    printer.tables[1] = CODE_PAGE_437;
    printer.tables[2] = TABLE_USER_DEFINED;
    printer.tables[3] = CODE_PAGE_437;
    printer.table = printer.printer_class == CLASS_FX ? 0 : 1;
    printer.international = 0;
    printer.user_defined = false;
    /* Codes 0x80-0x9F are control codes where the printer starts in the
     * italic table, characters where it starts in a graphics one (the
     * Epson manuals' ESC 6 and ESC 7). */
    printer.upper_controls = printer.tables[printer.table] == TABLE_ITALIC;
    printer.inks = INK_BLACK;
    printer.light = false;
    printer.graphics_mode = false;
    default_tabs();
    user_characters_reset();
    line_ops = 0; /* the printer clears its buffer */
}

int pitch(void)
{
    if (printer.set_pitch > 0)
        return printer.set_pitch;
    if (printer.condensed)
        return printer.elite ? INCH / 20 : INCH * 7 / 120; /* 20 and 17.14 characters an inch */
    if (printer.fifteen)
        return INCH / 15;
    return printer.elite ? INCH / 12 : INCH / 10;
}

/* Proportional spacing, where the typeface has it: Courier (ESC k 2) is
 * the monospaced Roman and has none. The other typefaces are drawn as
 * Roman. */
static bool proportional(void)
{
    return printer.proportional && printer.typeface != 2;
}

/* The font the modes select: draft or the typeface, on the class's grid,
 * in its proportional form while proportional spacing is on (also where
 * ESC c spaces it) and its monospaced form otherwise. */
static const printer_font *current_font(void)
{
    bool sans = printer.typeface == 1, spaced = proportional();
    switch (printer.printer_class) {
    case CLASS_FX:
        if (!printer.letter_quality)
            return &font_draft_fx;
        if (spaced)
            return sans ? &font_sans_proportional_fx : &font_roman_proportional_fx;
        return sans ? &font_sans_fx : &font_roman_fx;
    case CLASS_LQ:
        if (!printer.letter_quality)
            return &font_draft_lq;
        if (spaced)
            return sans ? &font_sans_proportional_lq : &font_roman_proportional_lq;
        return sans ? &font_sans_lq : &font_roman_lq;
    default:
        if (!printer.letter_quality)
            return &font_draft_lq;
        if (spaced)
            return sans ? &font_sans_proportional_escp2 : &font_roman_proportional_escp2;
        return sans ? &font_sans_escp2 : &font_roman_escp2;
    }
}

/* The point size's scale against the 10.5 points the fonts are drawn at. */
static int size_scale(void)
{
    if (printer.point_size == 0 || !printer.letter_quality)
        return 100;
    return static_cast<int>(printer.point_size * 100 / 21);
}

static bool wide(void)
{
    return printer.double_width || printer.double_width_line;
}

/* The glyph's cell, in the pitch or, proportional, the character's own
 * width. */
static int cell_width(const print_op &op)
{
    if (op.style & STYLE_USER) {
        glyph_dots dots;
        int left = 0, right = 0;
        if (!user_character(static_cast<uint8_t>(op.character), op.style & STYLE_USER_LQ, &dots,
                            &left, &right) ||
            !(op.style & STYLE_PROPORTIONAL))
            return wide() ? pitch() * 2 : pitch();
        int width = left + dots.columns * dots.across + right;
        return wide() ? width * 2 : width;
    }
    if (!(op.style & STYLE_PROPORTIONAL))
        return wide() ? pitch() * 2 : pitch();
    const font_glyph *glyph = find_glyph(*op.font, op.character);
    int advance = glyph != nullptr ? glyph->advance : op.font->dpi_across / 10;
    long width = static_cast<long>(advance) * (INCH / op.font->dpi_across) * op.size / 100;
    if (printer.condensed) /* condensed proportional type is about half as wide */
        width = width * 6 / 10;
    return static_cast<int>(wide() ? width * 2 : width);
}

static int character_width(int cell)
{
    if (printer.motion_index > 0) /* ESC c: every character moves the head as far */
        return printer.motion_index;
    return cell + printer.extra_space;
}

/* The line's text for the page's text layer: a run for each stretch of
 * characters side by side on one line. */
static void add_text_runs(void)
{
    std::string text;
    int start = 0, end = 0, top = 0, height = 0;
    auto flush = [&]() {
        if (!text.empty() && text.find_first_not_of(' ') != std::string::npos) {
            size_t last = text.find_last_not_of(' ');
            text.erase(last + 1);
            page_add_text(pixel_across(start), pixel_down(top),
                          pixel_across(end) - pixel_across(start),
                          pixel_down(top + height) - pixel_down(top), text);
        }
        text.clear();
    };
    for (int i = 0; i < line_ops; i++) {
        const print_op &op = line[i];
        if (op.style & STYLE_USER)
            continue;
        int op_height = character_height(op);
        bool joins =
            !text.empty() && op.y == top && op.x >= end - op.width / 2 && op.x <= end + op.width;
        if (!joins) {
            flush();
            start = op.x;
            top = op.y;
            height = op_height;
        } else if (op.x > end + op.width / 2) {
            text += ' ';
        }
        append_utf8(text, op.character);
        end = op.x + op.width;
        if (op_height > height)
            height = op_height;
    }
    flush();
}

void print_text_now(int x, int y, int width, const char *text, int count)
{
    std::string run;
    for (int i = 0; i < count; i++) {
        print_op op = {x + i * width,
                       y,
                       width,
                       static_cast<uint8_t>(text[i]),
                       current_font(),
                       0,
                       static_cast<uint8_t>(printer.inks),
                       0,
                       100};
        draw_character(op);
        append_utf8(run, op.character);
    }
    const printer_font &font = *current_font();
    int height = font.rows * (INCH / font.dpi_down);
    page_add_text(pixel_across(x), pixel_down(y), pixel_across(x + count * width) - pixel_across(x),
                  pixel_down(y + height) - pixel_down(y), run);
}

/* ESC a: the line moved to the centre or the right margin, or for full
 * justification (only of a line that wrapped) its spaces widened to meet
 * the right margin. */
static void justify(bool wrapped)
{
    if (line_ops == 0 || printer.justification == 0)
        return;
    int first = line[0].x, last = line[0].x + line[0].width;
    for (int i = 1; i < line_ops; i++) {
        first = std::min(first, line[i].x);
        last = std::max(last, line[i].x + line[i].width);
    }
    int free = printer.right_margin - last;
    if (free <= 0)
        return;
    if (printer.justification == 1 || printer.justification == 2) {
        int shift = printer.justification == 2 ? free : (free - (first - printer.left_margin)) / 2;
        for (int i = 0; i < line_ops; i++)
            line[i].x += shift;
        return;
    }
    if (!wrapped)
        return;
    int spaces = 0;
    while (line_ops > 0 && line[line_ops - 1].character == ' ') /* spaces at the end */
        line_ops--;
    for (int i = 0; i < line_ops; i++)
        spaces += line[i].character == ' ';
    if (spaces == 0)
        return;
    int seen = 0;
    for (int i = 0; i < line_ops; i++) {
        line[i].x += static_cast<int>(static_cast<long>(free) * seen / spaces);
        if (line[i].character == ' ')
            seen++;
    }
}

void print_line(void)
{
    justify(false);
    if (line_ops > 0) {
        int top = line[0].y, bottom = line[0].y;
        for (int i = 0; i < line_ops; i++) {
            top = std::min(top, line[i].y);
            bottom = std::max(bottom, line[i].y + character_height(line[i]));
        }
        int shift = move_line_past_page_end(top, bottom);
        for (int i = 0; shift != 0 && i < line_ops; i++)
            line[i].y += shift;
    }
    for (int i = 0; i < line_ops; i++)
        draw_character(line[i]);
    add_text_runs();
    line_ops = 0;
}

bool line_empty(void)
{
    return line_ops == 0;
}

void cancel_line(void)
{
    line_ops = 0;
    printer.x = printer.left_margin;
}

static uint16_t text_style(void)
{
    int style = printer.script_position;
    if (printer.emphasized)
        style |= STYLE_EMPHASIZED;
    if (printer.double_strike)
        style |= STYLE_DOUBLE_STRIKE;
    if (printer.italic)
        style |= STYLE_ITALIC;
    if (printer.underline)
        style |= STYLE_UNDERLINE;
    if (wide())
        style |= STYLE_WIDE;
    if (printer.double_height)
        style |= STYLE_TALL;
    if (printer.character_style & 1)
        style |= STYLE_OUTLINE;
    if (printer.character_style & 2)
        style |= STYLE_SHADOW;
    if (proportional() && printer.motion_index == 0)
        style |= STYLE_PROPORTIONAL;
    return static_cast<uint16_t>(style);
}

/* What the byte prints in the table and international set selected: its
 * Unicode character, 0 for none. The italic table's upper half is its lower
 * half again, slanted. */
static uint32_t character_of(uint8_t code, bool *italic)
{
    if (code >= 0x80) {
        int table = printer.tables[printer.table];
        if (table == TABLE_ITALIC || table == TABLE_USER_DEFINED) {
            if (code < 0xa0 || code == 0xff)
                return 0;
            *italic = table == TABLE_ITALIC;
            return character_of(static_cast<uint8_t>(code - 0x80), italic);
        }
        return code_page_char(static_cast<code_page>(table), code);
    }
    for (int i = 0; i < 12; i++)
        if (international_positions[i] == code)
            return international_sets[printer.international].characters[i];
    return code;
}

bool print_character(uint8_t code)
{
    print_op op = {printer.x,
                   printer.y,
                   0,
                   0,
                   current_font(),
                   text_style(),
                   static_cast<uint8_t>(printer.inks),
                   static_cast<uint8_t>(printer.score_lines),
                   static_cast<int16_t>(size_scale())};
    glyph_dots dots;
    int left, right;
    bool user_table = printer.tables[printer.table] == TABLE_USER_DEFINED && code >= 0x80;
    uint8_t user_code = user_table ? static_cast<uint8_t>(code - 0x80) : code;
    if ((printer.user_defined || user_table) &&
        user_character(user_code, printer.letter_quality, &dots, &left, &right)) {
        op.character = user_code;
        op.style |= STYLE_USER | (printer.letter_quality ? STYLE_USER_LQ : 0);
    } else {
        bool italic = false;
        op.character = character_of(code, &italic);
        if (op.character == 0)
            return true;
        if (italic)
            op.style |= STYLE_ITALIC;
    }
    op.width = cell_width(op);
    bool kept = true;
    int width = character_width(op.width);
    if (printer.x + width > printer.right_margin) { /* the line is full: it wraps */
        justify(true);
        kept = line_feed();
        op.x = printer.x;
        op.y = printer.y;
    }
    if (line_ops == static_cast<int>(sizeof line / sizeof line[0]))
        print_line();
    line[line_ops++] = op;
    printer.x += width;
    return kept;
}

void backspace(void)
{
    int back = character_width(wide() ? pitch() * 2 : pitch());
    if (line_ops > 0 && (line[line_ops - 1].style & STYLE_PROPORTIONAL))
        back = character_width(line[line_ops - 1].width);
    printer.x = printer.x - back < printer.left_margin ? printer.left_margin : printer.x - back;
}

void tab(void)
{
    for (int i = 0; i < printer.tab_count; i++) {
        int stop = printer.left_margin + printer.tab_stops[i];
        if (stop > printer.x) {
            if (stop < printer.right_margin)
                printer.x = stop;
            return;
        }
    }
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

/* ESC ( t nL nH d1 d2 d3: table d1 becomes the table d2 d3 registers. */
bool assign_table(uint8_t, const uint8_t *p, int count)
{
    if (count < 3)
        return true;
    int slot = p[0] >= '0' ? p[0] - '0' : p[0];
    int table = registered_table(p[1], p[2]);
    if (slot >= 0 && slot < 4 && table >= 0)
        printer.tables[slot] = static_cast<uint8_t>(table);
    return true;
}

/* ESC ( - nL nH 1 d1 d2: d1 1 under, 2 through, 3 over; d2 0 off, 1
 * single, 2 double, 5 single broken, 6 double broken. */
bool score_lines(uint8_t, const uint8_t *p, int count)
{
    static const uint8_t lines[] = {0, SCORE_UNDER, SCORE_THROUGH, SCORE_OVER};
    if (count < 3 || p[0] != 1 || p[1] < 1 || p[1] > 3)
        return true;
    uint8_t which = lines[p[1]];
    static const int shapes[] = {
        0, 0, SCORE_DOUBLE, -1, -1, SCORE_BROKEN, SCORE_DOUBLE | SCORE_BROKEN};
    if (p[2] > 6 || shapes[p[2]] < 0)
        return true;
    /* Each line keeps its own shape; the double and broken bits are shared,
     * as the last one set asks. */
    if (p[2] == 0) {
        printer.score_lines &= ~which;
        if ((printer.score_lines & (SCORE_UNDER | SCORE_THROUGH | SCORE_OVER)) == 0)
            printer.score_lines = 0;
        return true;
    }
    printer.score_lines =
        (printer.score_lines & (SCORE_UNDER | SCORE_THROUGH | SCORE_OVER)) | which | shapes[p[2]];
    return true;
}

/* The handlers of the text's commands, each named in its row; a pitch
 * chosen by mode ending ESC X's and ESC c's is said by the rows too. n & 1
 * switches a mode: 1 and '1' on, 0 and '0' off. */
bool pitch_and_point(uint8_t, const uint8_t *p, int)
{
    /* ESC X m nL nH: m 1 proportional, from 5 on m/360 inch a character;
     * nL nH the point size in half points */
    if (p[0] == 1)
        printer.proportional = true;
    else if (p[0] >= 5) {
        printer.set_pitch = p[0] * (INCH / 360);
        printer.proportional = false;
    }
    int size = word(p + 1);
    if (size >= 16 && size <= 64) /* 8 to 32 points */
        printer.point_size = size;
    return true;
}

bool motion_index(uint8_t, const uint8_t *p, int)
{
    if (word(p) <= 3 * 360) /* ESC c nL nH */
        printer.motion_index = word(p) * (INCH / 360);
    return true;
}

bool double_width_line(uint8_t, const uint8_t *, int)
{
    printer.double_width_line = true;
    return true;
}

bool double_width_line_off(uint8_t, const uint8_t *, int)
{
    printer.double_width_line = false;
    return true;
}

bool condensed(uint8_t, const uint8_t *, int)
{
    printer.condensed = true;
    return true;
}

bool condensed_off(uint8_t, const uint8_t *, int)
{
    printer.condensed = false;
    return true;
}

bool character_spacing(uint8_t, const uint8_t *p, int)
{
    printer.extra_space = p[0] * (printer.printer_class == CLASS_FX ? INCH / 120 : INCH / 180);
    return true;
}

bool master_select(uint8_t, const uint8_t *p, int)
{
    printer.elite = p[0] & 0x01;
    printer.proportional = p[0] & 0x02;
    printer.condensed = p[0] & 0x04;
    printer.emphasized = p[0] & 0x08;
    printer.double_strike = p[0] & 0x10;
    printer.double_width = p[0] & 0x20;
    printer.italic = p[0] & 0x40;
    printer.underline = p[0] & 0x80;
    printer.fifteen = false;
    return true;
}

bool underline(uint8_t, const uint8_t *p, int)
{
    printer.underline = p[0] & 1;
    return true;
}

bool italic(uint8_t, const uint8_t *, int)
{
    printer.italic = true;
    return true;
}

bool italic_off(uint8_t, const uint8_t *, int)
{
    printer.italic = false;
    return true;
}

bool upper_codes_print(uint8_t, const uint8_t *, int)
{
    printer.upper_controls = false;
    return true;
}

bool upper_codes_control(uint8_t, const uint8_t *, int)
{
    printer.upper_controls = true;
    return true;
}

/* ESC D: stops in columns of the pitch in force, rising (the table's list). */
bool horizontal_tabs(uint8_t, const uint8_t *p, int count)
{
    printer.tab_count = 0;
    for (int i = 0; i < count; i++)
        printer.tab_stops[printer.tab_count++] = p[i] * pitch();
    return true;
}

bool emphasized(uint8_t, const uint8_t *, int)
{
    printer.emphasized = true;
    return true;
}

bool emphasized_off(uint8_t, const uint8_t *, int)
{
    printer.emphasized = false;
    return true;
}

bool double_strike(uint8_t, const uint8_t *, int)
{
    printer.double_strike = true;
    return true;
}

bool double_strike_off(uint8_t, const uint8_t *, int)
{
    printer.double_strike = false;
    return true;
}

bool elite(uint8_t, const uint8_t *, int)
{
    printer.elite = true;
    printer.fifteen = false;
    return true;
}

bool pica(uint8_t, const uint8_t *, int)
{
    printer.elite = printer.fifteen = false;
    return true;
}

bool fifteen_pitch(uint8_t, const uint8_t *, int)
{
    printer.fifteen = true;
    printer.elite = false;
    return true;
}

bool script(uint8_t, const uint8_t *p, int)
{
    printer.script_position = p[0] & 1 ? STYLE_SUBSCRIPT : STYLE_SUPERSCRIPT;
    return true;
}

bool script_off(uint8_t, const uint8_t *, int)
{
    printer.script_position = 0;
    return true;
}

bool double_width(uint8_t, const uint8_t *p, int)
{
    printer.double_width = p[0] & 1;
    return true;
}

bool double_height(uint8_t, const uint8_t *p, int)
{
    printer.double_height = p[0] & 1;
    return true;
}

bool proportional_mode(uint8_t, const uint8_t *p, int)
{
    printer.proportional = p[0] & 1;
    return true;
}

bool typeface(uint8_t, const uint8_t *p, int)
{
    /* 0 Roman, 1 Sans Serif, 2 Courier (24 pins); the others print as Roman */
    uint8_t n = p[0];
    printer.typeface = n == 1 || (n == 2 && printer.printer_class != CLASS_FX) ? n : 0;
    return true;
}

bool character_style(uint8_t, const uint8_t *p, int)
{
    if (p[0] <= 3)
        printer.character_style = p[0];
    return true;
}

bool justification(uint8_t, const uint8_t *p, int)
{
    uint8_t n = p[0];
    if ((n & 0x0f) <= 3 && (n < 4 || (n >= '0' && n <= '3')))
        printer.justification = n & 0x03;
    return true;
}

/* ESC R n: a set the class does not have is ignored. */
bool international(uint8_t, const uint8_t *p, int)
{
    for (int i = 0; i < international_set_count; i++)
        if (international_sets[i].number == p[0] &&
            (international_sets[i].classes & printer.printer_class))
            printer.international = i;
    return true;
}

/* ESC t n: 0 to 3, or '0' to '3'; an FX has the italic and graphics
 * tables only. */
bool character_table(uint8_t, const uint8_t *p, int)
{
    int table = p[0] >= '0' ? p[0] - '0' : p[0];
    int tables = printer.printer_class == CLASS_FX ? 2 : 4;
    if (table >= 0 && table < tables)
        printer.table = table;
    return true;
}

bool letter_quality(uint8_t, const uint8_t *p, int)
{
    printer.letter_quality = p[0] & 1;
    return true;
}

} // namespace escp
