/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_ESCPOS_STATE_H
#define ESCPRINT_ESCPOS_STATE_H

#include <cstdint>
#include <string>
#include <vector>

#include "../../page/code_pages.h"
#include "../../reader/reader.h"

namespace receipt {

/*
 * Inside the receipt printer: its state, which the command table's handlers
 * share, and the functions by which the handlers of one concern (text,
 * images, symbols, paper) reach the others. Not for use outside
 * src/languages/escpos/. Positions are in dots of 1/203 inch: across from the left
 * edge of the printable width, down from the top of the receipt.
 * Every variable here and in the files beside it is thread_local: each
 * printer of escprint-printer runs on a thread of its own.
 * An object that owns memory is a thread_object (page/thread_object.h),
 * which the atexit handler that closes port 0 early may still draw with.
 */

const int DPI = 203;
/* ESC 2's line spacing: 3.75 mm, as Epson's 203-dpi printers ship (TM-T20
 * default). */
const int DEFAULT_LINE_SPACING = 30;

struct escpos_state {
    /* The paper and the layout of a line. */
    int printable_width;        /* 576 or 384 */
    int left_margin;            /* GS L */
    int area_width;             /* GS W: from the left margin */
    int justification;          /* ESC a: 0 left, 1 centre, 2 right */
    int line_spacing;           /* ESC 2, ESC 3 */
    int y;                      /* the top of the next line */
    bool page_mode;             /* ESC L: drawn as standard mode, until FF or ESC S */
    int unit_across, unit_down; /* GS P: motion units, 1/n inch; a dot until set */

    /* Characters. */
    bool font_b, emphasized, double_strike, reverse, upside_down, rotated, kanji;
    int underline;     /* 0, or 1 or 2 dots */
    int width, height; /* the multiples, 1 to 8 */
    int right_spacing; /* ESC SP, before the width multiple */
    code_page table;   /* ESC t */
    int international; /* ESC R */
    int tabs[32];      /* ESC D: in columns, rising */
    int tab_count;

    /* Bar codes. */
    int bar_height, bar_module, hri_position;
    bool hri_font_b;
};

extern thread_local escpos_state printer;

/* A command's handler, as the command reader calls it (reader.h): its
 * code and its parameter bytes; false when a receipt it ended could not be
 * kept. Declared by this type, each named in its row. */
using command_fn = bool(uint8_t code, const uint8_t *parameters, int count);

/* The commands that answer on the back channel (status.cpp): DLE EOT n,
 * DLE ENQ n, GS r n, GS I n, GS a n. */
bool real_time_status(uint8_t, const uint8_t *, int);
bool real_time_request(uint8_t, const uint8_t *, int);
bool transmit_status(uint8_t, const uint8_t *, int);
bool printer_id(uint8_t, const uint8_t *, int);
bool automatic_status_back(uint8_t, const uint8_t *, int);

/* The longest counted block the reader holds for a handler: pL pH's
 * longest, so GS ( k's data (a QR code's 7089 bytes) fits. */
const int BLOCK_MAX = reader::PARAMETERS_MAX;

/* For a handler: the next count bytes (count > 0) go to take, one by one,
 * until it returns false; then the loop reads commands again. A taker may
 * call take_data itself to hand what follows to another. */
void take_data(long long count, bool (*take)(uint8_t byte));
using reader::UNTIL_DONE; /* for take_data: until the taker says so */

/* For a taker: the receipt it ended could not be kept. */
void receipt_lost(void);

/* Says the text once per run, on stderr at its end (escpos_notes). */
void note(const std::string &text);

/* Counts a command that was consumed but not rendered. */
void unrendered(const std::string &name);

/* text.cpp: characters, print modes, tabs and positions, and the line. */
void text_defaults(void);
bool print_character(uint8_t byte);
command_fn horizontal_tab, set_right_spacing, select_print_mode, set_absolute_position,
    set_relative_position, underline_mode, set_tab_positions, emphasized_mode, double_strike_mode,
    select_font, select_international, rotation_mode, select_justification, select_code_table,
    upside_down_mode, select_character_size, reverse_mode, set_left_margin, set_area_width,
    kanji_on, kanji_off;
bool line_empty(void);
/* Prints the line and moves down by at least feed dots, never less than
 * the line's tallest character. */
bool print_line(int feed);
/* Puts an image of width by height dots (a byte a dot, 1 for ink) into the
 * line, at the print position, as a character. */
bool line_image(int width, int height, const std::vector<uint8_t> &dots);
/* Draws text in the current font and modes but none of the line's, at
 * (x, y) of the page, for a bar code's human-readable line; gives its
 * width. */
int draw_label(const std::string &text, bool font_b, int x, int y, bool draw);
int label_height(bool font_b);

/* Distances in the motion units of GS P, in dots. */
int across(int units);
int down(int units);

/* paper.cpp: the receipt, its feed and its cut. */
void paper_defaults(void);
void new_receipt(void);
/* Ends the receipt here: hands it over if anything is on it. */
bool end_receipt(void);
/* Makes room for height dots below printer.y on this receipt: past the
 * longest receipt, the receipt is cut first. */
bool paper_room(int height);
bool feed(int dots);
command_fn default_line_spacing, set_line_spacing, line_feed, print_and_feed,
    print_and_reverse_feed, print_and_feed_lines, print_and_reverse_lines, partial_cut;
bool gs_paper_command(uint8_t code, const uint8_t *p, int count);
bool motion_units(uint8_t code, const uint8_t *p, int count);
/* The left end and the width of the area a line prints in. */
int area_left(void);
int area_width(void);
/* Where a block of width dots starts, as ESC a places it in the area. */
int justified(int width);
/* Draws the dots (a byte a dot, rows from the top, 1 for ink) of a width by
 * height block at (x, y), in dots of the printable width and the receipt:
 * what falls beside the paper is lost. Upside down, when asked, turns the
 * block about its own centre. */
void draw_dots(int x, int y, int width, int height, const uint8_t *dots, bool upside_down);
/* The page's pixel of a receipt position. */
int pixel_x(int x);
int pixel_y(int y);

/* page_mode.cpp: page mode, drawn left to right where the job places it. */
void print_area_defaults(void);
/* The page-mode print area's left end and width, for area_left/width. */
int print_area_left(void);
int print_area_width(void);
/* For feed: the page goes down to printer.y at least. */
void print_area_fed(void);
command_fn enter_page_mode, standard_mode, form_feed, print_page_data, cancel_page_data,
    set_print_area, print_direction, vertical_position, relative_vertical_position;

/* image.cpp: bit images and raster graphics. */
bool bit_image(uint8_t code, const uint8_t *p, int count);
bool raster_image(uint8_t code, const uint8_t *p, int count);
bool graphics_command(uint8_t code, const uint8_t *p, int count);
bool graphics_long(uint8_t code, const uint8_t *p, int count);
void image_defaults(void);

/* symbols.cpp: bar codes and two-dimensional codes, drawn by zint. */
void symbol_defaults(void);
bool bar_code(uint8_t code, const uint8_t *p, int count);
command_fn select_bar_height, set_bar_width, select_hri_position, select_hri_font;
bool two_dimensional(uint8_t code, const uint8_t *p, int count);
bool select_esc_z_symbol(uint8_t code, const uint8_t *p, int count);
bool esc_z_symbol(uint8_t code, const uint8_t *p, int count);

} // namespace receipt

#endif
