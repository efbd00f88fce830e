/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Text: the two fonts and the print modes, the character tables, tabs and
 * positions, and the line buffer. As on the printers, characters gather in
 * the line until a feed prints it; the line is as tall as its tallest
 * character, each character standing on the line's bottom, and ESC a places
 * the whole line in the print area.
 */
#include <algorithm>
#include <cstdio>

#include "../../page/page.h"
#include "../../page/thread_object.h"
#include "font.h"
#include "state.h"

namespace receipt {

/* ESC t n: the tables of Epson's numbering (ESC/POS command reference,
 * "Select character code table") that this printer has. */
static const struct {
    uint8_t number;
    code_page table;
} tables[] = {
    {0, CODE_PAGE_437},      {1, CODE_PAGE_KATAKANA}, {2, CODE_PAGE_850},      {3, CODE_PAGE_860},
    {4, CODE_PAGE_863},      {5, CODE_PAGE_865},      {11, CODE_PAGE_851},     {13, CODE_PAGE_857},
    {14, CODE_PAGE_737},     {15, CODE_PAGE_8859_7},  {16, CODE_PAGE_1252},    {17, CODE_PAGE_866},
    {18, CODE_PAGE_852},     {19, CODE_PAGE_858},     {32, CODE_PAGE_720},     {33, CODE_PAGE_775},
    {34, CODE_PAGE_855},     {35, CODE_PAGE_861},     {36, CODE_PAGE_862},     {37, CODE_PAGE_864},
    {38, CODE_PAGE_869},     {39, CODE_PAGE_8859_2},  {40, CODE_PAGE_8859_15}, {44, CODE_PAGE_1125},
    {45, CODE_PAGE_1250},    {46, CODE_PAGE_1251},    {47, CODE_PAGE_1253},    {48, CODE_PAGE_1254},
    {49, CODE_PAGE_1255},    {50, CODE_PAGE_1256},    {51, CODE_PAGE_1257},    {52, CODE_PAGE_1258},
    {53, CODE_PAGE_KZ_1048},
};

/* ESC R n: the twelve ASCII positions that the international character
 * sets replace, and what each set puts there (ESC/POS command reference,
 * "Select an international character set"; the same as ESC/P's). */
static const uint8_t national_positions[12] = {0x23, 0x24, 0x40, 0x5b, 0x5c, 0x5d,
                                               0x5e, 0x60, 0x7b, 0x7c, 0x7d, 0x7e};
static const uint16_t national_sets[][12] = {
    {'#', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'},           /* 0 USA */
    {'#', '$', 0xe0, 0xb0, 0xe7, 0xa7, '^', '`', 0xe9, 0xf9, 0xe8, 0xa8},    /* 1 France */
    {'#', '$', 0xa7, 0xc4, 0xd6, 0xdc, '^', '`', 0xe4, 0xf6, 0xfc, 0xdf},    /* 2 Germany */
    {0xa3, '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'},          /* 3 UK */
    {'#', '$', '@', 0xc6, 0xd8, 0xc5, '^', '`', 0xe6, 0xf8, 0xe5, '~'},      /* 4 Denmark I */
    {'#', 0xa4, 0xc9, 0xc4, 0xd6, 0xc5, 0xdc, 0xe9, 0xe4, 0xf6, 0xe5, 0xfc}, /* 5 Sweden */
    {'#', '$', '@', 0xb0, '\\', 0xe9, '^', 0xf9, 0xe0, 0xf2, 0xe8, 0xec},    /* 6 Italy */
    {0x20a7, '$', '@', 0xa1, 0xd1, 0xbf, '^', '`', 0xa8, 0xf1, '}', '~'},    /* 7 Spain I */
    {'#', '$', '@', '[', 0xa5, ']', '^', '`', '{', '|', '}', '~'},           /* 8 Japan */
    {'#', 0xa4, 0xc9, 0xc6, 0xd8, 0xc5, 0xdc, 0xe9, 0xe6, 0xf8, 0xe5, 0xfc}, /* 9 Norway */
    {'#', '$', 0xc9, 0xc6, 0xd8, 0xc5, 0xdc, 0xe9, 0xe6, 0xf8, 0xe5, 0xfc},  /* 10 Denmark II */
    {'#', '$', 0xe1, 0xa1, 0xd1, 0xbf, 0xe9, '`', 0xed, 0xf1, 0xf3, 0xfa},   /* 11 Spain II */
    {'#', '$', 0xe1, 0xa1, 0xd1, 0xbf, 0xe9, 0xfc, 0xed, 0xf1, 0xf3, 0xfa},  /* 12 Latin America */
    {'#', '$', '@', '[', 0x20a9, ']', '^', '`', '{', '|', '}', '~'},         /* 13 Korea */
};
const int NATIONAL_SETS = sizeof national_sets / sizeof national_sets[0];

/* The fonts' cells: font A 12 by 24 dots, font B 9 by 17. */
struct font {
    const receipt_glyph *glyphs;
    const int *count;
    int width, height;
};
static const font fonts[2] = {{receipt_font_a, &receipt_font_a_count, 12, 24},
                              {receipt_font_b, &receipt_font_b_count, 9, 17}};

/* One thing in the line: a character's cell, an image, a gap. */
struct item {
    int x, width, height;
    std::vector<uint8_t> dots; /* width by height, a byte a dot */
};

static thread_local std::vector<item> &line = thread_object<std::vector<item>>();
static const size_t LINE_ITEMS_MAX = 1024;
static thread_local std::string &line_text =
    thread_object<std::string>();          /* what the line says, for the PDF's text layer */
static thread_local int pen;               /* the print position, from the area's left */
static thread_local bool line_upside_down; /* ESC { as the line began */
static thread_local int kanji_first = -1;  /* the first byte of a Kanji character */
static thread_local bool box_said;         /* a character no font has, noted */

void text_defaults(void)
{
    printer.left_margin = 0;
    printer.area_width = printer.printable_width;
    printer.justification = 0;
    printer.line_spacing = DEFAULT_LINE_SPACING;
    printer.unit_across = printer.unit_down = DPI;
    printer.font_b = printer.emphasized = printer.double_strike = printer.reverse = false;
    printer.upside_down = printer.rotated = printer.kanji = false;
    printer.underline = 0;
    printer.width = printer.height = 1;
    printer.right_spacing = 0;
    printer.table = CODE_PAGE_437;
    printer.international = 0;
    for (int i = 0; i < 32; i++)
        printer.tabs[i] = 8 * (i + 1);
    printer.tab_count = 32;
    line.clear();
    line_text.clear();
    pen = 0;
    kanji_first = -1;
    box_said = false;
}

bool line_empty(void)
{
    return line.empty();
}

static const receipt_glyph *find_glyph(const font &f, uint32_t code)
{
    const receipt_glyph *end = f.glyphs + *f.count;
    const receipt_glyph *found = std::lower_bound(
        f.glyphs, end, code, [](const receipt_glyph &g, uint32_t c) { return g.code < c; });
    return found != end && found->code == code ? found : nullptr;
}

static uint32_t character_of(uint8_t byte)
{
    if (printer.international > 0)
        for (int i = 0; i < 12; i++)
            if (national_positions[i] == byte)
                return national_sets[printer.international][i];
    return code_page_char(printer.table, byte);
}

/* The glyph's dots, columns cells wide (1, or 2 for Kanji), a byte a dot;
 * for a character the font lacks, and for Kanji, a box inside the cell. */
static std::vector<uint8_t> glyph_dots(const font &f, uint32_t code, bool bold, int columns = 1)
{
    int width = f.width * columns;
    std::vector<uint8_t> dots(static_cast<size_t>(width) * f.height, 0);
    const receipt_glyph *g = columns == 1 ? find_glyph(f, code) : nullptr;
    if (g == nullptr && columns == 1 && !box_said) {
        /* said once: a table's rules drawn in a missing character would
         * otherwise fill the notes */
        char first[48];
        if (code != 0)
            snprintf(first, sizeof first, "U+%04X", static_cast<unsigned>(code));
        else
            snprintf(first, sizeof first, "a byte that the table has no character for");
        note(std::string(first) +
             " and any other character that the receipt fonts lack are drawn as boxes");
        box_said = true;
    }
    for (int y = 0; y < f.height; y++)
        for (int x = 0; x < width; x++) {
            bool ink;
            if (g != nullptr)
                ink = g->rows[y] & (0x8000u >> x) ||
                      (bold && x > 0 && g->rows[y] & (0x8000u >> (x - 1)));
            else
                ink = (y >= 3 && y < f.height - 3) && (x >= 1 && x < width - 1) &&
                      (y == 3 || y == f.height - 4 || x == 1 || x == width - 2);
            dots[static_cast<size_t>(y) * width + x] = ink;
        }
    return dots;
}

/* A character's cell in the current modes: scaled, turned, spaced,
 * underlined or reversed. */
static item make_cell(uint32_t code, int columns)
{
    const font &f = fonts[printer.font_b];
    std::vector<uint8_t> dots =
        glyph_dots(f, code, printer.emphasized || printer.double_strike, columns);
    int gw = f.width * columns, gh = f.height;
    if (printer.rotated) { /* 90 degrees clockwise */
        std::vector<uint8_t> turned(dots.size());
        for (int y = 0; y < gh; y++)
            for (int x = 0; x < gw; x++)
                turned[static_cast<size_t>(x) * gh + (gh - 1 - y)] =
                    dots[static_cast<size_t>(y) * gw + x];
        dots = turned;
        std::swap(gw, gh);
    }
    int spacing = printer.right_spacing * printer.width;
    item cell;
    cell.width = gw * printer.width + spacing;
    cell.height = gh * printer.height;
    cell.dots.assign(static_cast<size_t>(cell.width) * cell.height, 0);
    for (int y = 0; y < cell.height; y++)
        for (int x = 0; x < gw * printer.width; x++)
            cell.dots[static_cast<size_t>(y) * cell.width + x] =
                dots[static_cast<size_t>(y / printer.height) * gw + x / printer.width];
    if (printer.underline && !printer.reverse && !printer.rotated)
        for (int y = cell.height - printer.underline; y < cell.height; y++)
            std::fill_n(cell.dots.begin() + static_cast<long>(y) * cell.width, cell.width, 1);
    if (printer.reverse)
        for (uint8_t &dot : cell.dots)
            dot = !dot;
    return cell;
}

/* Puts the item at the print position; a line that has no room for it is
 * printed first. */
static bool add_item(item thing, const std::string &text)
{
    bool kept = true;
    /* A full line prints; so does one that ESC $ has overprinted past any
     * real line buffer's size, which would otherwise grow without end. */
    if ((pen + thing.width > area_width() && !line.empty()) || line.size() >= LINE_ITEMS_MAX)
        kept = print_line(printer.line_spacing);
    if (line.empty())
        line_upside_down = printer.upside_down && !printer.page_mode;
    thing.x = pen;
    pen += thing.width;
    line.push_back(std::move(thing));
    line_text += text;
    return kept;
}

bool line_image(int width, int height, const std::vector<uint8_t> &dots)
{
    item image{0, width, height, dots};
    return add_item(std::move(image), "");
}

bool print_character(uint8_t byte)
{
    if (printer.kanji && byte >= 0x80) {
        if (kanji_first < 0) {
            kanji_first = byte;
            return true;
        }
        kanji_first = -1;
        note("FS &: Kanji characters are drawn as boxes (the printer has no Kanji font)");
        return add_item(make_cell(0, 2), "\xe2\x96\xa1"); /* U+25A1, a white square */
    }
    kanji_first = -1;
    uint32_t code = character_of(byte);
    std::string text;
    append_utf8(text, code != 0 ? code : 0xfffd);
    return add_item(make_cell(code, 1), text);
}

bool print_line(int feed_dots)
{
    if (line.empty())
        return feed(feed_dots);
    int height = 0, extent = 0;
    for (const item &thing : line) {
        height = std::max(height, thing.height);
        extent = std::max(extent, thing.x + thing.width);
    }
    extent = std::min(extent, area_width());
    bool kept = paper_room(height);
    int left = justified(extent);
    for (const item &thing : line) {
        int x = left + thing.x, y = printer.y + height - thing.height;
        if (line_upside_down) { /* the line turned about its centre */
            x = left + extent - thing.x - thing.width;
            y = printer.y;
        }
        if (thing.x < area_width())
            draw_dots(x, y, std::min(thing.width, area_width() - thing.x), thing.height,
                      thing.dots.data(), line_upside_down);
    }
    if (!line_text.empty())
        page_add_text(pixel_x(left), pixel_y(printer.y), extent, height, line_text);
    line.clear();
    line_text.clear();
    pen = 0;
    return feed(std::max(feed_dots, height)) && kept;
}

/* Moves the print position to x, if it lies in the area; the gap reads as a
 * space in the text layer. */
static void move_to(int x)
{
    if (x < 0 || x > area_width() || x == pen)
        return;
    if (x > pen && !line_text.empty() && line_text.back() != ' ')
        line_text += ' ';
    pen = x;
}

/* HT: a tab position is counted in columns of the current character width,
 * its right spacing included. */
static void tab(void)
{
    int column = (fonts[printer.font_b].width + printer.right_spacing) * printer.width;
    for (int i = 0; i < printer.tab_count; i++)
        if (printer.tabs[i] * column > pen) {
            if (printer.tabs[i] * column <= area_width())
                move_to(printer.tabs[i] * column);
            return;
        }
}

static bool mode_on(uint8_t n)
{
    return n & 1;
}

/* The handlers of the text's commands, each named in its row. */
bool horizontal_tab(uint8_t, const uint8_t *, int)
{
    tab();
    return true;
}

bool set_right_spacing(uint8_t, const uint8_t *p, int)
{
    printer.right_spacing = across(p[0]);
    return true;
}

bool select_print_mode(uint8_t, const uint8_t *p, int)
{
    printer.font_b = p[0] & 1;
    printer.emphasized = p[0] & 8;
    printer.height = p[0] & 16 ? 2 : 1;
    printer.width = p[0] & 32 ? 2 : 1;
    printer.underline = p[0] & 128 ? 1 : 0;
    return true;
}

bool set_absolute_position(uint8_t, const uint8_t *p, int)
{
    move_to(across(p[0] + 256 * p[1]));
    return true;
}

bool set_relative_position(uint8_t, const uint8_t *p, int)
{
    move_to(pen + across(static_cast<int16_t>(p[0] + 256 * p[1])));
    return true;
}

/* n of 0 to 2, or '0' to '2'. */
static bool zero_to_two(uint8_t n)
{
    return n <= 2 || (n >= '0' && n <= '2');
}

bool underline_mode(uint8_t, const uint8_t *p, int)
{
    if (zero_to_two(p[0]))
        printer.underline = p[0] % 48;
    return true;
}

bool set_tab_positions(uint8_t, const uint8_t *p, int count)
{
    printer.tab_count = 0;
    for (int i = 0; i < count; i++) /* rising; the rest is ignored */
        if (printer.tab_count == 0 || p[i] > printer.tabs[printer.tab_count - 1])
            printer.tabs[printer.tab_count++] = p[i];
        else
            break;
    return true;
}

bool emphasized_mode(uint8_t, const uint8_t *p, int)
{
    printer.emphasized = mode_on(p[0]);
    return true;
}

bool double_strike_mode(uint8_t, const uint8_t *p, int)
{
    printer.double_strike = mode_on(p[0]);
    return true;
}

bool select_font(uint8_t, const uint8_t *p, int)
{
    if (zero_to_two(p[0]))
        printer.font_b = p[0] % 48 != 0;
    return true;
}

bool select_international(uint8_t, const uint8_t *p, int)
{
    if (p[0] < NATIONAL_SETS)
        printer.international = p[0];
    return true;
}

bool rotation_mode(uint8_t, const uint8_t *p, int)
{
    if (zero_to_two(p[0]))
        printer.rotated = p[0] % 48 != 0;
    return true;
}

bool select_justification(uint8_t, const uint8_t *p, int)
{
    if (zero_to_two(p[0]))
        printer.justification = p[0] % 48;
    return true;
}

bool select_code_table(uint8_t, const uint8_t *p, int)
{
    for (const auto &t : tables)
        if (t.number == p[0]) {
            printer.table = t.table;
            return true;
        }
    note("ESC t " + std::to_string(p[0]) +
         ": a code table this printer does not have; the one before stays");
    return true;
}

bool upside_down_mode(uint8_t, const uint8_t *p, int)
{
    printer.upside_down = mode_on(p[0]);
    return true;
}

bool select_character_size(uint8_t, const uint8_t *p, int)
{
    if ((p[0] >> 4) < 8 && (p[0] & 15) < 8) { /* widths and heights beyond 8 are refused */
        printer.width = (p[0] >> 4) + 1;
        printer.height = (p[0] & 15) + 1;
    }
    return true;
}

bool reverse_mode(uint8_t, const uint8_t *p, int)
{
    printer.reverse = mode_on(p[0]);
    return true;
}

bool set_left_margin(uint8_t, const uint8_t *p, int)
{
    printer.left_margin = across(p[0] + 256 * p[1]);
    return true;
}

bool set_area_width(uint8_t, const uint8_t *p, int)
{
    printer.area_width = across(p[0] + 256 * p[1]);
    return true;
}

/* FS & and FS . */
static void kanji(bool on)
{
    printer.kanji = on;
    kanji_first = -1;
}

bool kanji_on(uint8_t, const uint8_t *, int)
{
    kanji(true);
    return true;
}

bool kanji_off(uint8_t, const uint8_t *, int)
{
    kanji(false);
    return true;
}

int label_height(bool font_b)
{
    return fonts[font_b].height;
}

int draw_label(const std::string &text, bool font_b, int x, int y, bool draw)
{
    const font &f = fonts[font_b];
    int width = 0;
    for (unsigned char c : text) {
        std::vector<uint8_t> dots = glyph_dots(f, c, false);
        if (draw)
            draw_dots(x + width, y, f.width, f.height, dots.data(), false);
        width += f.width;
    }
    if (draw && !text.empty())
        page_add_text(pixel_x(x), pixel_y(y), width, f.height, text);
    return width;
}

} // namespace receipt
