/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Page and paper: the sheet and the page on it, the print position, line
 * spacing, feeds and margins, in the units of the printer class.
 */
#include "../../page/page.h"
#include "interpreter.h"
#include "models.h"
#include "state.h"

namespace escp {

/* What escp_choose chose; FX on letter until then. */
static thread_local escp_printer_class chosen_class = ESCP_FX;
static thread_local escp_paper chosen_paper = ESCP_LETTER;
static thread_local const escp2_model *chosen_model = generic_escp2_model();
static thread_local bool fine_raster; /* an ESC/P2 job asked for 720 dots an inch */
static thread_local bool
    ended_by_feed; /* the page length ended the last page, and nothing is printed since */
static thread_local bool refused_page; /* a line moved past a page that could not be kept */

struct class_geometry {
    unsigned bit;
    int dpi_across, dpi_down;
    int top_of_form; /* where a loaded sheet's first line goes */
    int left_edge;   /* column 0; below 0: 8 inches centred on the sheet */
};

/* Fanfold paper is loaded with its perforation at the print head's top
 * pin; a cut sheet in an ESC/P2 printer starts 1/8 inch in from its top
 * and left edges. */
static const class_geometry geometries[] = {
    {CLASS_FX, 240, 216, 0, -1},
    {CLASS_LQ, 360, 360, 0, -1},
    {CLASS_ESCP2, 360, 360, INCH / 8, INCH / 8},
};

static const class_geometry &geometry(void)
{
    return geometries[chosen_class];
}

} // namespace escp

using namespace escp;

void escp_choose(escp_printer_class printer_class, escp_paper paper)
{
    chosen_class = printer_class;
    chosen_paper = paper;
    chosen_model = generic_escp2_model();
}

bool escp_choose_model(const char *name)
{
    const escp2_model *model = find_escp2_model(name);
    if (model == nullptr)
        return false;
    chosen_class = ESCP_ESCP2;
    chosen_model = model;
    return true;
}

namespace escp {

/* A length the job states for the sheet, less what the model's driver adds
 * to it. */
static long sheet_length(long stated)
{
    return stated > printer.model->extra_length ? stated - printer.model->extra_length : stated;
}

void paper_defaults(void)
{
    fine_raster = false;
    ended_by_feed = false;
    static const int sizes[][2] = {
        {INCH * 17 / 2, INCH * 11},                 /* letter */
        {INCH * 210 * 10 / 254, INCH * 2970 / 254}, /* A4, 210 by 297 mm */
        {INCH * 17 / 2, INCH * 14},                 /* legal */
    };
    printer.printer_class = geometry().bit;
    printer.paper_width = sizes[chosen_paper][0];
    printer.paper_length = sizes[chosen_paper][1];
    printer.left_edge = geometry().left_edge;
    if (printer.left_edge < 0) /* the print head's 80 pica columns */
        printer.left_edge =
            printer.paper_width > 8 * INCH ? (printer.paper_width - 8 * INCH) / 2 : 0;
    printer.page_length = printer.paper_length;
    printer.top_margin = geometry().top_of_form;
    printer.bottom_margin = 0;
    printer.skip_length = 0;
    printer.left_margin = printer.left_edge;
    printer.right_margin = printer.left_edge + 8 * INCH;
    printer.line_spacing = INCH / 6;
    printer.vertical_tab_count = 0;
    printer.unit_page = printer.unit_down = INCH / 360;
    printer.unit_across = 0; /* each command's own until ESC ( U */
    printer.raster_down = printer.raster_across = INCH / 360;
    printer.x = printer.left_margin;
    printer.model = chosen_model;
    printer.dot_code = -1;
}

int pixel_across(int units)
{
    return static_cast<int>(static_cast<long long>(units) * page_dpi_across() / INCH);
}

int pixel_down(int units)
{
    return static_cast<int>(static_cast<long long>(units) * page_dpi_down() / INCH);
}

static void clear_page(void)
{
    int dpi_across = geometry().dpi_across, dpi_down = geometry().dpi_down;
    if (fine_raster)
        dpi_across = dpi_down = 720;
    page_clear(static_cast<int>(static_cast<long long>(printer.paper_width) * dpi_across / INCH),
               static_cast<int>(static_cast<long long>(printer.page_length) * dpi_down / INCH),
               dpi_across, dpi_down);
}

void new_page(void)
{
    clear_page();
    printer.y = printer.top_margin;
}

void ask_fine_raster(void)
{
    if (printer.printer_class != CLASS_ESCP2 || fine_raster)
        return;
    fine_raster = true;
    if (!page_inked())
        clear_page();
}

/* Where a line may no longer start: the page's end, less the skip over the
 * perforation, or the bottom margin that ESC ( c set. */
static int last_position(void)
{
    if (printer.bottom_margin > 0)
        return printer.bottom_margin;
    return printer.page_length - printer.skip_length;
}

bool take_refused_page(void)
{
    bool refused = refused_page;
    refused_page = false;
    return refused;
}

static bool end_page(void)
{
    print_line();
    bool kept = escp_page_done == nullptr || escp_page_done();
    new_page();
    return kept && !take_refused_page();
}

/* A line's characters have their height: one that starts just above the
 * page's end would be cut to its top sliver and lost. On continuous paper
 * the line goes on past the perforation; the pages here are cut apart, so
 * the whole line goes to the top of the next page instead. */
int move_line_past_page_end(int top, int bottom)
{
    if (bottom <= printer.page_length || top <= printer.top_margin || top >= printer.page_length)
        return 0;
    if (!(escp_page_done == nullptr || escp_page_done()))
        refused_page = true;
    int shift = printer.top_margin - top, y = printer.y;
    new_page();
    printer.y = y + shift;
    ended_by_feed = false;
    return shift;
}

bool feed(int units)
{
    print_line();
    if (take_refused_page())
        return false;
    printer.y += units;
    if (printer.y < printer.top_margin)
        printer.y = printer.top_margin;
    if (printer.y < last_position())
        return true;
    bool kept = end_page();
    ended_by_feed = true;
    return kept;
}

bool line_feed(void)
{
    printer.x = printer.left_margin;
    printer.double_width_line = false;
    return feed(printer.line_spacing);
}

/* Drivers feed to the page's end, or a little past it, and then send a
 * form feed for the page the feeds have ended already: on a page that
 * nothing has been printed on since, it goes back to the top of form. */
bool form_feed(void)
{
    printer.x = printer.left_margin;
    printer.double_width_line = false;
    print_line();
    bool blank_after_feed = ended_by_feed && !page_inked();
    ended_by_feed = false;
    if (blank_after_feed) {
        printer.y = printer.top_margin;
        return true;
    }
    return end_page();
}

bool vertical_tab(void)
{
    if (printer.vertical_tab_count == 0)
        return line_feed();
    for (int i = 0; i < printer.vertical_tab_count; i++) {
        int stop = printer.top_margin + printer.vertical_tabs[i];
        if (stop > printer.y) {
            printer.x = printer.left_margin;
            printer.double_width_line = false;
            return feed(stop - printer.y);
        }
    }
    return form_feed();
}

void carriage_return(void)
{
    print_line();
    printer.x = printer.left_margin;
}

/* The print position across, moved to x where that lies within the margins:
 * the printer ignores a move beyond them. */
static void move_across(long long x)
{
    if (x >= printer.left_margin && x < printer.right_margin)
        printer.x = static_cast<int>(x);
}

/* A new page length, if the printer takes it: more than nothing, and no more
 * than the longest form. Out of range, the command is ignored. */
static void set_page_length(long length)
{
    if (length <= 0 || length > 22L * INCH)
        return;
    print_line();
    printer.page_length = static_cast<int>(length);
    printer.skip_length = 0;
    page_set_height(pixel_down(printer.page_length));
}

static bool page_length_in_inches(uint8_t byte)
{
    set_page_length(byte * static_cast<long>(INCH));
    return false;
}

/* The units of this class for ESC 3, ESC J and ESC A. */
static int feed_unit(void)
{
    return printer.printer_class == CLASS_FX ? INCH / 216 : INCH / 180;
}

/* The handlers of the paper's commands, each named in its row. */
bool line_spacing_1_8(uint8_t, const uint8_t *, int)
{
    printer.line_spacing = INCH / 8;
    return true;
}

bool line_spacing_7_72(uint8_t, const uint8_t *, int)
{
    printer.line_spacing = INCH * 7 / 72;
    return true;
}

bool line_spacing_1_6(uint8_t, const uint8_t *, int)
{
    printer.line_spacing = INCH / 6;
    return true;
}

bool line_spacing_n(uint8_t, const uint8_t *p, int)
{
    const uint8_t n = p[0];
    printer.line_spacing = n * feed_unit();
    return true;
}

bool line_spacing_n_360(uint8_t, const uint8_t *p, int)
{
    const uint8_t n = p[0];
    printer.line_spacing = n * (INCH / 360);
    return true;
}

bool line_spacing_n_pins(uint8_t, const uint8_t *p, int)
{
    const uint8_t n = p[0];
    const int pin_pitch = printer.printer_class == CLASS_FX ? INCH / 72 : INCH / 60;
    printer.line_spacing = n * pin_pitch;
    return true;
}

bool feed_now(uint8_t, const uint8_t *p, int)
{
    const uint8_t n = p[0];
    return feed(n * feed_unit());
}

bool reverse_feed(uint8_t, const uint8_t *p, int)
{
    const uint8_t n = p[0];
    print_line();
    printer.y -= n * feed_unit();
    if (printer.y < printer.top_margin)
        printer.y = printer.top_margin;
    return true;
}

bool page_length_in_lines(uint8_t, const uint8_t *p, int)
{
    const uint8_t n = p[0];
    if (n == 0) /* ESC C 0 n: in inches */
        take_data(1, page_length_in_inches);
    else
        set_page_length(static_cast<long>(n) * printer.line_spacing);
    return true;
}

/* ESC B: stops in lines of the spacing in force, rising (the table's list) */
bool set_vertical_tabs(uint8_t, const uint8_t *p, int count)
{
    printer.vertical_tab_count = 0;
    for (int i = 0; i < count && i < 16; i++)
        printer.vertical_tabs[printer.vertical_tab_count++] = p[i] * printer.line_spacing;
    return true;
}

bool skip_perforation(uint8_t, const uint8_t *p, int)
{
    const uint8_t n = p[0];
    if (n > 0 && n * printer.line_spacing < printer.page_length)
        printer.skip_length = n * printer.line_spacing;
    return true;
}

bool skip_perforation_off(uint8_t, const uint8_t *, int)
{
    printer.skip_length = 0;
    return true;
}

bool set_left_margin(uint8_t, const uint8_t *p, int)
{
    const uint8_t n = p[0];
    if (printer.left_edge + n * pitch() < printer.right_margin) {
        /* A line on which nothing is printed yet begins at the new margin,
         * as the lines after it. */
        if (line_empty() && printer.x == printer.left_margin)
            printer.x = printer.left_edge + n * pitch();
        printer.left_margin = printer.left_edge + n * pitch();
    }
    return true;
}

bool set_right_margin(uint8_t, const uint8_t *p, int)
{
    const uint8_t n = p[0];
    /* Within the paper's width, however many columns that makes. */
    int margin = printer.left_edge + n * pitch();
    if (margin > printer.left_margin && margin <= printer.paper_width)
        printer.right_margin = margin;
    return true;
}

bool absolute_horizontal(uint8_t, const uint8_t *p, int)
{
    int unit = printer.unit_across > 0 ? printer.unit_across : INCH / 60;
    move_across(printer.left_margin + static_cast<long long>(word(p)) * unit);
    return true;
}

bool relative_horizontal(uint8_t, const uint8_t *p, int)
{
    int unit = printer.unit_across > 0                                        ? printer.unit_across
               : printer.printer_class == CLASS_FX || !printer.letter_quality ? INCH / 120
                                                                              : INCH / 180;
    move_across(printer.x + static_cast<long long>(static_cast<int16_t>(word(p))) * unit);
    return true;
}

bool nec_line_spacing(uint8_t, const uint8_t *p, int)
{
    printer.line_spacing = p[0] * (INCH / 360);
    return true;
}

static void set_unit(int *unit, int units)
{
    if (units > 0)
        *unit = units;
}

/* The page's extended commands, in the job's units, each named in its row. */

/* ESC ( U: m/3600 inch for every unit, m one of those the printer knows */
bool set_units(uint8_t, const uint8_t *p, int count)
{
    if (count == 1 && (p[0] == 5 || (p[0] % 10 == 0 && p[0] >= 10 && p[0] <= 60))) {
        printer.unit_page = printer.unit_down = printer.unit_across = p[0] * (INCH / 3600);
    } else if (count == 5 && word(p + 3) > 0) {
        int base = word(p + 3); /* P V H are base/(their value) */
        set_unit(&printer.unit_page, p[0] * INCH / base);
        set_unit(&printer.unit_down, p[1] * INCH / base);
        set_unit(&printer.unit_across, p[2] * INCH / base);
    }
    if (printer.unit_down < INCH / 360 ||
        (printer.unit_across > 0 && printer.unit_across < INCH / 360))
        ask_fine_raster();
    return true;
}

bool page_length_units(uint8_t, const uint8_t *p, int count)
{
    if (count == 2)
        set_page_length(sheet_length(static_cast<long>(word(p)) * printer.unit_page));
    else if (count == 4)
        set_page_length(sheet_length(long_word(p) * printer.unit_page));
    return true;
}

bool page_format(uint8_t, const uint8_t *p, int count)
{
    long top = 0, bottom = 0;
    if (count == 4) {
        top = word(p);
        bottom = word(p + 2);
    } else if (count == 8) {
        /* signed: drivers of heads with nozzles above the print set
         * the top of form above the sheet's edge */
        top = static_cast<int32_t>(long_word(p));
        bottom = static_cast<int32_t>(long_word(p + 4));
    } else {
        return true;
    }
    top *= printer.unit_page;
    bottom *= printer.unit_page;
    if (bottom > printer.page_length) /* past the sheet: it ends there */
        bottom = printer.page_length;
    if (top >= -INCH && top < bottom && bottom > 0) {
        bool at_top = printer.y == printer.top_margin;
        printer.top_margin = static_cast<int>(top);
        printer.bottom_margin = static_cast<int>(bottom);
        if (at_top || printer.y < printer.top_margin)
            printer.y = printer.top_margin;
    }
    return true;
}

bool paper_size(uint8_t, const uint8_t *p, int count)
{
    if (count == 8) {
        long width = long_word(p) * printer.unit_page;
        long length = sheet_length(long_word(p + 4) * printer.unit_page);
        if (width > 0 && width <= 22L * INCH && length > 0 && length <= 22L * INCH) {
            printer.paper_width = static_cast<int>(width);
            printer.paper_length = printer.page_length = static_cast<int>(length);
            page_set_height(pixel_down(printer.page_length));
        }
    }
    return true;
}

/* ESC ( V: from the top margin */
bool absolute_vertical(uint8_t, const uint8_t *p, int count)
{
    long to = count == 2 ? word(p) : count == 4 ? long_word(p) : -1;
    if (to < 0)
        return true;
    to = printer.top_margin + to * printer.unit_down;
    print_line();
    if (to >= last_position())
        return feed(last_position() - printer.y);
    printer.y = static_cast<int>(to);
    return true;
}

bool relative_vertical(uint8_t, const uint8_t *p, int count)
{
    long by = count == 2   ? static_cast<int16_t>(word(p))
              : count == 4 ? static_cast<int32_t>(long_word(p))
                           : 0;
    by *= printer.unit_down;
    /* Further than a page either way is as far as the page goes. */
    if (by > printer.page_length || by < -printer.page_length)
        by = by > 0 ? printer.page_length : -printer.page_length;
    return feed(static_cast<int>(by));
}

/* ESC ( $ m1..m4: from the left margin, in the unit across */
bool absolute_horizontal_units(uint8_t, const uint8_t *p, int count)
{
    if (count == 4)
        move_across(printer.left_margin +
                    static_cast<long long>(long_word(p)) *
                        (printer.unit_across > 0 ? printer.unit_across : INCH / 360));
    return true;
}

/* ESC ( \ rL rH mL mH: m (signed) in units of 1/r inch */
bool relative_horizontal_units(uint8_t, const uint8_t *p, int count)
{
    if (count == 4 && word(p) > 0)
        move_across(printer.x +
                    static_cast<long long>(static_cast<int16_t>(word(p + 2))) * INCH / word(p));
    return true;
}

} // namespace escp
