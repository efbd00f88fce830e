/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The roll of paper: the receipt being printed, its feed and its cut, and
 * where a block lands on it. A receipt is a page as long as what is printed
 * on it; it ends at a cut, at the end of the data, or at the longest
 * receipt this printer makes.
 */
#include <algorithm>

#include "../../page/page.h"
#include "interpreter.h"
#include "state.h"

namespace receipt {

/* Paper beside the printable width, and blank paper above the first line
 * and below the last, in dots: an 80 mm roll is 640 dots wide, a 58 mm one
 * 464, of which the print head reaches 576 and 384 (Epson TM-T20 and
 * TM-T88 technical data). */
static const int ROLL_WIDTH[] = {640, 464};
static const int PRINTABLE_WIDTH[] = {576, 384};
static const int EDGE = 16;

static thread_local escpos_paper chosen_paper = ESCPOS_80MM;
static thread_local int ink_bottom; /* below the lowest dot printed on the receipt */

void paper_defaults(void)
{
    printer.printable_width = PRINTABLE_WIDTH[chosen_paper];
}

int across(int units)
{
    return static_cast<int>(static_cast<long>(units) * DPI / printer.unit_across);
}

int down(int units)
{
    return static_cast<int>(static_cast<long>(units) * DPI / printer.unit_down);
}

int pixel_x(int x)
{
    return (ROLL_WIDTH[chosen_paper] - PRINTABLE_WIDTH[chosen_paper]) / 2 + x;
}

int pixel_y(int y)
{
    return EDGE + y;
}

void new_receipt(void)
{
    page_clear(ROLL_WIDTH[chosen_paper], PAGE_MAX_HEIGHT, DPI, DPI);
    printer.y = 0;
    ink_bottom = 0;
}

bool end_receipt(void)
{
    bool kept = true;
    if (page_inked()) {
        page_set_height(pixel_y(std::max(printer.y, ink_bottom)) + EDGE);
        kept = escpos_receipt_done == nullptr || escpos_receipt_done();
    }
    new_receipt();
    return kept;
}

static bool cut_at_bound(void)
{
    note("a receipt runs past " + std::to_string(ESCPOS_MAX_LENGTH) +
         " dots (about 2 m): it is cut there and goes on on the next");
    return end_receipt();
}

bool paper_room(int height)
{
    if (printer.y + height <= ESCPOS_MAX_LENGTH || printer.y == 0)
        return true;
    return cut_at_bound();
}

bool feed(int dots)
{
    printer.y = std::max(0, printer.y + dots);
    if (printer.page_mode)
        print_area_fed();
    if (printer.y <= ESCPOS_MAX_LENGTH)
        return true;
    printer.y = ESCPOS_MAX_LENGTH;
    return cut_at_bound();
}

int area_left(void)
{
    if (printer.page_mode)
        return print_area_left();
    return std::min(printer.left_margin, printer.printable_width - 1);
}

int area_width(void)
{
    if (printer.page_mode)
        return print_area_width();
    return std::max(1, std::min(printer.area_width, printer.printable_width - area_left()));
}

int justified(int width)
{
    int room = area_width() - width;
    /* ESC a is for standard mode */
    if (room <= 0 || printer.justification == 0 || printer.page_mode)
        return area_left();
    return area_left() + (printer.justification == 1 ? room / 2 : room);
}

void draw_dots(int x, int y, int width, int height, const uint8_t *dots, bool upside_down)
{
    for (int row = 0; row < height; row++) {
        const uint8_t *line = dots + static_cast<long>(row) * width;
        int down = y + (upside_down ? height - 1 - row : row);
        for (int column = 0; column < width;) {
            if (!line[column]) {
                column++;
                continue;
            }
            int start = column;
            while (column < width && line[column])
                column++;
            int left = upside_down ? x + width - column : x + start;
            int right = std::min(left + column - start, printer.printable_width);
            left = std::max(left, 0);
            if (left >= right)
                continue;
            page_fill(pixel_x(left), pixel_y(down), right - left, 1, INK_BLACK);
            ink_bottom = std::max(ink_bottom, down + 1);
        }
    }
}

/* The handlers of the paper's commands, each named in its row. */
bool default_line_spacing(uint8_t, const uint8_t *, int)
{
    printer.line_spacing = DEFAULT_LINE_SPACING;
    return true;
}

bool set_line_spacing(uint8_t, const uint8_t *p, int)
{
    printer.line_spacing = down(p[0]);
    return true;
}

bool line_feed(uint8_t, const uint8_t *, int)
{
    return print_line(printer.line_spacing);
}

bool print_and_feed(uint8_t, const uint8_t *p, int)
{
    return print_line(down(p[0]));
}

/* ESC K: print, then back. */
bool print_and_reverse_feed(uint8_t, const uint8_t *p, int)
{
    return print_line(0) && feed(-down(p[0]));
}

bool print_and_feed_lines(uint8_t, const uint8_t *p, int)
{
    return print_line(p[0] * printer.line_spacing);
}

bool print_and_reverse_lines(uint8_t, const uint8_t *p, int)
{
    return print_line(0) && feed(-p[0] * printer.line_spacing);
}

/* GS P x y: a unit of 1/x inch across and 1/y down; 0 keeps the printer's
 * own, a dot. */
bool motion_units(uint8_t, const uint8_t *p, int)
{
    printer.unit_across = p[0] != 0 ? p[0] : DPI;
    printer.unit_down = p[1] != 0 ? p[1] : DPI;
    return true;
}

/* GS V m: 0, 1, 48, 49 cut here; 65, 66 feed n dots first; 97, 98, 103,
 * 104 feed n dots to the cutting position first. */
static bool cut(void)
{
    return (line_empty() || print_line(printer.line_spacing)) && end_receipt();
}

static bool cut_after_feed(uint8_t n)
{
    return (line_empty() || print_line(printer.line_spacing)) && feed(n) && end_receipt();
}

bool gs_paper_command(uint8_t, const uint8_t *p, int)
{
    switch (p[0]) {
    case 0:
    case 1:
    case 48:
    case 49:
        return cut();
    case 65:
    case 66:
    case 97:
    case 98:
    case 103:
    case 104:
        take_data(1, [](uint8_t n) {
            if (!cut_after_feed(n))
                receipt_lost();
            return false;
        });
        return true;
    default:
        unrendered("GS V " + std::to_string(p[0]));
        return true;
    }
}

/* ESC i and ESC m: the partial cuts, drawn as GS V cuts. */
bool partial_cut(uint8_t, const uint8_t *, int)
{
    return cut();
}

} // namespace receipt

using namespace receipt;

const int ESCPOS_MAX_LENGTH = PAGE_MAX_HEIGHT - 2 * receipt::EDGE;

void escpos_choose(escpos_paper paper)
{
    receipt::chosen_paper = paper;
}
