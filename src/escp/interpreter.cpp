#include "interpreter.h"

#include <cstring>

#include "font.h"
#include "page.h"

/*
 * Across, positions are kept in 1/720 inch: every pitch and graphics density
 * of the printer (10, 12, 17.1 and 20 characters, 60 to 240 dots an inch) is
 * a whole number of them, and a pixel is 3. Down, they are pixels: 1/216
 * inch, the printer's finest paper feed.
 */
const int UNITS_PER_PIXEL = 3;
const int INCH_ACROSS = 720;
const int INCH_DOWN = 216;
const int LEFT_EDGE = INCH_ACROSS / 4; /* column 0: 80 columns of pica centred on letter */
const int PIN_PITCH = INCH_DOWN / 72;  /* the print head's pins are 1/72 inch apart */
const uint8_t ESC = 0x1b;

bool (*escp_page_done)(void);

/* Text waits in the line buffer until the line is printed (CR, LF, FF, VT,
 * ESC J), so that CAN can still take it back, as on the printer. */
struct print_op {
    int x, y;      /* where: 1/720 inch, pixel */
    int width;     /* a character's cell, 1/720 inch; 0 for a graphics column */
    uint8_t code;  /* the character, or the graphics column's pins */
    uint8_t style; /* STYLE_ bits of a character */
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

/* The printer's state; escp_reset and ESC @ set it. */
static bool elite, condensed, emphasized, double_strike, italic, underline, letter_quality;
static bool double_width, double_width_line;
static int script_position; /* 0, STYLE_SUPERSCRIPT or STYLE_SUBSCRIPT */
static int line_spacing;    /* pixels */
static int page_length;     /* pixels */
static int skip_length;     /* the bottom margin over the perforation, pixels; 0 off */
static int left_margin, right_margin;
static int tab_stops[32]; /* 1/720 inch from the left margin, rising */
static int tab_count;
static int x, y;

/* The parser: an ESC command and its parameter bytes, or graphics data. */
static enum { TEXT, ESCAPE, PARAMETERS, TAB_LIST, GRAPHICS } state = TEXT;
static uint8_t command;
static uint8_t parameter[3];
static int parameters_read, parameters_wanted;
static long graphics_left;
static int graphics_step;

static bool escape_seen[256], control_seen[256];
static int unknown_commands;

static int pitch(void)
{
    if (condensed)
        return elite ? 36 : 42; /* 20 and 17.14 characters an inch */
    return elite ? 60 : 72;
}

static int character_width(void)
{
    return double_width || double_width_line ? pitch() * 2 : pitch();
}

/* One pin struck, or in letter quality one cell of the glyph filled. */
static void strike(int ux, int py, const print_op &op)
{
    if (op.style & STYLE_LETTER_QUALITY)
        page_fill(ux / UNITS_PER_PIXEL, py, (op.width / 8 + UNITS_PER_PIXEL - 1) / UNITS_PER_PIXEL,
                  op.style & (STYLE_SUPERSCRIPT | STYLE_SUBSCRIPT) ? 1 : 2);
    else
        page_dot(ux / UNITS_PER_PIXEL, py);
}

static void draw_character(const print_op &op)
{
    const uint8_t *glyph = escp_font[op.code];
    bool small = op.style & (STYLE_SUPERSCRIPT | STYLE_SUBSCRIPT);
    int top = op.y + (op.style & STYLE_SUBSCRIPT ? 16 : 0);

    for (int row = 0; row < 16; row++) {
        /* The 16 rows of a glyph over 32 pixels, or 16 for super- and
         * subscript, which take the upper or lower half of the line. */
        int py = small ? top + row : top + row * 2;
        int slant = op.style & STYLE_ITALIC ? (15 - row) * op.width / 48 : 0;
        for (int column = 0; column < 8; column++) {
            if (!(glyph[row] & (0x80 >> column)))
                continue;
            int ux = op.x + column * op.width / 8 + slant;
            strike(ux, py, op);
            if (op.style & STYLE_WIDE) /* each dot column struck twice, side by side */
                strike(ux + op.width / 16, py, op);
            if (op.style & STYLE_EMPHASIZED) /* again, half a dot to the right */
                strike(ux + INCH_ACROSS / 120, py, op);
            if (op.style & STYLE_DOUBLE_STRIKE) /* a second pass, half a dot lower */
                strike(ux, py + PIN_PITCH / 2 + 1, op);
        }
    }
    if (op.style & STYLE_UNDERLINE)
        page_fill(op.x / UNITS_PER_PIXEL, op.y + 30, op.width / UNITS_PER_PIXEL, 2);
}

static void draw_graphics_column(const print_op &op)
{
    for (int pin = 0; pin < 8; pin++)
        if (op.code & (0x80 >> pin))
            page_dot(op.x / UNITS_PER_PIXEL, op.y + pin * PIN_PITCH);
}

static void print_line(void)
{
    for (int i = 0; i < line_ops; i++) {
        if (line[i].width == 0)
            draw_graphics_column(line[i]);
        else
            draw_character(line[i]);
    }
    line_ops = 0;
}

static void buffer_op(int width, uint8_t code, uint8_t style)
{
    if (line_ops == static_cast<int>(sizeof line / sizeof line[0]))
        print_line();
    line[line_ops++] = {x, y, width, code, style};
}

static bool end_page(void)
{
    print_line();
    bool kept = escp_page_done == nullptr || escp_page_done();
    page_clear(page_length);
    y = 0;
    return kept;
}

/* Moves the paper up; past the page's end (less the skip over the
 * perforation) the next page begins at its top. */
static bool feed(int pixels)
{
    print_line();
    y += pixels;
    if (y >= page_length - skip_length)
        return end_page();
    return true;
}

static bool line_feed(void)
{
    x = left_margin;
    double_width_line = false;
    return feed(line_spacing);
}

static void default_tabs(void)
{
    tab_count = 0;
    for (int stop = 8 * 72; tab_count < 32; stop += 8 * 72)
        tab_stops[tab_count++] = stop;
}

static void initialise(void)
{
    elite = condensed = emphasized = double_strike = italic = underline = false;
    letter_quality = double_width = double_width_line = false;
    script_position = 0;
    line_spacing = INCH_DOWN / 6;
    page_length = 11 * INCH_DOWN;
    page_set_height(page_length);
    skip_length = 0;
    left_margin = LEFT_EDGE;
    right_margin = LEFT_EDGE + 80 * 72;
    default_tabs();
    line_ops = 0; /* the printer clears its buffer */
    x = left_margin;
    state = TEXT;
}

void escp_reset(void)
{
    initialise();
    page_clear(page_length);
    y = 0;
    memset(escape_seen, 0, sizeof escape_seen);
    memset(control_seen, 0, sizeof control_seen);
    unknown_commands = 0;
}

static uint8_t text_style(void)
{
    int style = script_position;
    if (emphasized)
        style |= STYLE_EMPHASIZED;
    if (double_strike)
        style |= STYLE_DOUBLE_STRIKE;
    if (italic)
        style |= STYLE_ITALIC;
    if (underline)
        style |= STYLE_UNDERLINE;
    if (letter_quality)
        style |= STYLE_LETTER_QUALITY;
    if (double_width || double_width_line)
        style |= STYLE_WIDE;
    return static_cast<uint8_t>(style);
}

static bool print_character(uint8_t code)
{
    bool kept = true;
    int width = character_width();
    if (x + width > right_margin) /* the line is full: it wraps */
        kept = line_feed();
    buffer_op(width, code, text_style());
    x += width;
    return kept;
}

static void tab(void)
{
    for (int i = 0; i < tab_count; i++) {
        if (left_margin + tab_stops[i] > x) {
            if (left_margin + tab_stops[i] < right_margin)
                x = left_margin + tab_stops[i];
            return;
        }
    }
}

static bool control_code(uint8_t code)
{
    control_seen[code] = true;
    switch (code) {
    case 0x0d: /* CR */
        print_line();
        x = left_margin;
        return true;
    case 0x0a: /* LF */
    case 0x0b: /* VT, a line feed while no vertical tabs are set */
        return line_feed();
    case 0x0c: /* FF */
        x = left_margin;
        double_width_line = false;
        return end_page();
    case 0x08: /* BS */
        x = x - character_width() < left_margin ? left_margin : x - character_width();
        return true;
    case 0x09: /* HT */
        tab();
        return true;
    case 0x0e: /* SO: double width for this line */
        double_width_line = true;
        return true;
    case 0x14: /* DC4 */
        double_width_line = false;
        return true;
    case 0x0f: /* SI */
        condensed = true;
        return true;
    case 0x12: /* DC2 */
        condensed = false;
        return true;
    case 0x18: /* CAN: the line buffer is emptied */
        line_ops = 0;
        x = left_margin;
        return true;
    default: /* BEL, NUL and the rest: nothing to print */
        return true;
    }
}

/* How many parameter bytes an ESC command takes; -1 for a tab list. */
static int parameters_of(uint8_t c)
{
    switch (c) {
    case '3':
    case 'A':
    case 'J':
    case 'N':
    case 'l':
    case 'Q':
    case '-':
    case 'W':
    case 'x':
    case 'S':
    case '!':
    case 'C':
        return 1;
    case '$':
    case '\\':
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
        return 2;
    case '*':
        return 3;
    case 'D':
        return -1;
    default:
        return 0;
    }
}

static bool is_known(uint8_t c)
{
    return parameters_of(c) != 0 || strchr("@EFGH45MPT012O", c) != nullptr || c == 0x0e ||
           c == 0x0f;
}

static void start_graphics(int step, long columns)
{
    graphics_step = step;
    graphics_left = columns;
    state = columns > 0 ? GRAPHICS : TEXT;
}

/* Carries out the ESC command whose parameters have been read. */
static bool escape_command(void)
{
    const uint8_t n = parameter[0];
    const long count = parameter[0] + 256L * parameter[1];
    const bool on = n & 1; /* 1 and '1' switch on, 0 and '0' off */
    state = TEXT;
    switch (command) {
    case '@':
        initialise();
        break;
    case 'E':
        emphasized = true;
        break;
    case 'F':
        emphasized = false;
        break;
    case 'G':
        double_strike = true;
        break;
    case 'H':
        double_strike = false;
        break;
    case '4':
        italic = true;
        break;
    case '5':
        italic = false;
        break;
    case '-':
        underline = on;
        break;
    case 'W':
        double_width = on;
        break;
    case 'M':
        elite = true;
        break;
    case 'P':
        elite = false;
        break;
    case 'x':
        letter_quality = on;
        break;
    case 'S':
        script_position = on ? STYLE_SUBSCRIPT : STYLE_SUPERSCRIPT;
        break;
    case 'T':
        script_position = 0;
        break;
    case 0x0e:
        double_width_line = true;
        break;
    case 0x0f:
        condensed = true;
        break;
    case '!':
        elite = n & 0x01;
        condensed = n & 0x04;
        emphasized = n & 0x08;
        double_strike = n & 0x10;
        double_width = n & 0x20;
        italic = n & 0x40;
        underline = n & 0x80;
        break;
    case '0':
        line_spacing = INCH_DOWN / 8;
        break;
    case '1':
        line_spacing = INCH_DOWN * 7 / 72;
        break;
    case '2':
        line_spacing = INCH_DOWN / 6;
        break;
    case '3':
        line_spacing = n;
        break;
    case 'A':
        line_spacing = n * PIN_PITCH;
        break;
    case 'J':
        return feed(n);
    case 'C':
        if (parameters_read == 1 && n == 0) { /* ESC C 0 n: in inches */
            state = PARAMETERS;
            parameters_wanted = 2;
            return true;
        }
        page_length = parameters_read == 2 ? parameter[1] * INCH_DOWN : n * line_spacing;
        if (page_length > PAGE_MAX_HEIGHT)
            page_length = PAGE_MAX_HEIGHT;
        page_set_height(page_length);
        break;
    case 'N':
        skip_length = n * line_spacing < page_length ? n * line_spacing : 0;
        break;
    case 'O':
        skip_length = 0;
        break;
    case 'l':
        if (LEFT_EDGE + n * pitch() < right_margin)
            left_margin = LEFT_EDGE + n * pitch();
        break;
    case 'Q':
        if (LEFT_EDGE + n * pitch() > left_margin &&
            LEFT_EDGE + n * pitch() <= PAGE_WIDTH * UNITS_PER_PIXEL)
            right_margin = LEFT_EDGE + n * pitch();
        break;
    case '$':
        if (left_margin + count * 12 < right_margin)
            x = left_margin + static_cast<int>(count) * 12;
        break;
    case '\\': {
        int moved = x + static_cast<int16_t>(count) * 6;
        if (moved >= left_margin && moved < right_margin)
            x = moved;
        break;
    }
    case 'K':
        start_graphics(12, count);
        break;
    case 'L':
    case 'Y':
        start_graphics(6, count);
        break;
    case 'Z':
        start_graphics(3, count);
        break;
    case '*': {
        static const int steps[8] = {12, 6, 6, 3, 9, 10, 8, 5};
        start_graphics(n < 8 ? steps[n] : 12, parameter[1] + 256L * parameter[2]);
        break;
    }
    default:
        break;
    }
    return true;
}

bool escp_byte(uint8_t byte)
{
    switch (state) {
    case TEXT:
        if (byte == ESC) {
            state = ESCAPE;
            return true;
        }
        if (byte < 0x20 || byte == 0x7f)
            return control_code(byte);
        return print_character(byte);
    case ESCAPE:
        command = byte;
        escape_seen[byte] = true;
        if (!is_known(byte))
            unknown_commands++;
        parameters_read = 0;
        parameters_wanted = parameters_of(byte);
        if (parameters_wanted < 0) {
            tab_count = 0;
            state = TAB_LIST;
            return true;
        }
        if (parameters_wanted == 0)
            return escape_command();
        state = PARAMETERS;
        return true;
    case PARAMETERS:
        parameter[parameters_read++] = byte;
        if (parameters_read < parameters_wanted)
            return true;
        return escape_command();
    case TAB_LIST: {
        /* Stops in columns of the pitch now in force, rising, up to 32; a 0
         * or a stop not beyond the one before ends the list. */
        int stop = byte * pitch();
        if (byte == 0 || (tab_count > 0 && stop <= tab_stops[tab_count - 1]) || tab_count == 32) {
            state = TEXT;
            return true;
        }
        tab_stops[tab_count++] = stop;
        return true;
    }
    case GRAPHICS:
        /* Columns past the right margin are dropped: graphics never wrap. */
        if (x < right_margin) {
            buffer_op(0, byte, 0);
            x += graphics_step;
        }
        if (--graphics_left == 0)
            state = TEXT;
        return true;
    }
    return true;
}

bool escp_end(void)
{
    print_line();
    if (!page_inked())
        return true;
    bool kept = escp_page_done == nullptr || escp_page_done();
    page_clear(page_length);
    return kept;
}

bool escp_escape_seen(uint8_t c)
{
    return escape_seen[c];
}

bool escp_control_seen(uint8_t code)
{
    return control_seen[code];
}

int escp_unknown_commands(void)
{
    return unknown_commands;
}
