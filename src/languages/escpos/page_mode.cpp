/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Page mode (ESC L): the job places its data at positions of its own in a
 * print area (ESC W), and FF prints the page and goes back to standard
 * mode. The data is drawn where it is placed as it comes, left to right
 * only (ESC T 0); the page ends below its lowest line, not at the area's
 * bottom, so that a page of a few lines feeds no blank paper.
 */
#include <algorithm>

#include "interpreter.h"
#include "state.h"

namespace receipt {

static thread_local int sheet_top;    /* the receipt's y where the page begins */
static thread_local int sheet_bottom; /* below the lowest line placed on it */
static thread_local int area_x, area_y, area_w, area_h;

/* The whole printable width, as long as the longest receipt. */
static void default_area(void)
{
    area_x = area_y = 0;
    area_w = printer.printable_width;
    area_h = ESCPOS_MAX_LENGTH;
}

void print_area_defaults(void)
{
    printer.page_mode = false;
    default_area();
}

int print_area_left(void)
{
    return std::min(area_x, printer.printable_width - 1);
}

int print_area_width(void)
{
    return std::max(1, std::min(area_w, printer.printable_width - print_area_left()));
}

void print_area_fed(void)
{
    sheet_bottom = std::max(sheet_bottom, printer.y);
}

/* Prints what the line holds where it is, without a feed. */
static bool place_line(void)
{
    return line_empty() || print_line(0);
}

static bool leave(void)
{
    bool kept = place_line();
    printer.page_mode = false;
    printer.y = std::max(sheet_bottom, printer.y);
    return kept;
}

/* The handlers of page mode's commands, each named in its row. */
bool enter_page_mode(uint8_t, const uint8_t *, int)
{
    if (printer.page_mode)
        return true;
    bool kept = place_line();
    printer.page_mode = true;
    sheet_top = printer.y;
    printer.y = sheet_bottom = sheet_top + area_y;
    return kept;
}

bool standard_mode(uint8_t, const uint8_t *, int)
{
    if (printer.page_mode)
        note("ESC S: page-mode data that a printer discards is drawn already");
    return !printer.page_mode || leave();
}

/* FF: in standard mode, nothing. */
bool form_feed(uint8_t, const uint8_t *, int)
{
    return !printer.page_mode || leave();
}

/* ESC FF: the page is on the paper already. */
bool print_page_data(uint8_t, const uint8_t *, int)
{
    return !printer.page_mode || place_line();
}

/* CAN: page-mode data cannot be taken off the paper. */
bool cancel_page_data(uint8_t, const uint8_t *, int)
{
    if (printer.page_mode)
        unrendered("CAN");
    return true;
}

bool set_print_area(uint8_t, const uint8_t *p, int)
{
    bool kept = place_line();
    area_x = across(p[0] + 256 * p[1]);
    area_y = down(p[2] + 256 * p[3]);
    area_w = across(p[4] + 256 * p[5]);
    area_h = down(p[6] + 256 * p[7]);
    if (area_w == 0 || area_h == 0)
        default_area();
    if (printer.page_mode)
        printer.y = sheet_top + area_y;
    return kept;
}

bool print_direction(uint8_t, const uint8_t *p, int)
{
    if (p[0] % 48 != 0)
        unrendered("ESC T " + std::to_string(p[0]));
    return true;
}

/* GS $ and GS \: the vertical position in the area, page mode only. */
static bool vertical_position_to(int y)
{
    if (y >= area_y && y < area_y + area_h)
        printer.y = sheet_top + y;
    return true;
}

bool vertical_position(uint8_t, const uint8_t *p, int)
{
    if (!printer.page_mode)
        return true;
    bool kept = place_line();
    vertical_position_to(area_y + down(p[0] + 256 * p[1]));
    return kept;
}

bool relative_vertical_position(uint8_t, const uint8_t *p, int)
{
    if (!printer.page_mode)
        return true;
    bool kept = place_line();
    vertical_position_to(printer.y - sheet_top + down(static_cast<int16_t>(p[0] + 256 * p[1])));
    return kept;
}

} // namespace receipt
