/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_ESCP_STATE_H
#define ESCPRINT_ESCP_STATE_H

#include <cstddef>
#include <cstdint>

#include "../../reader/reader.h"

namespace escp {

/*
 * Inside the virtual printer: its state, which the command table's handlers
 * share, and the functions by which the handlers of one concern (text, bit
 * images, raster, paper) reach the others. Not for use outside src/languages/escp/.
 * Every variable here and in the files beside it is thread_local: each
 * printer of escprint-printer runs on a thread of its own.
 * An object that owns memory is a thread_object (page/thread_object.h),
 * which the atexit handler that closes port 0 early may still draw with.
 */

/* Positions and lengths, across and down, are kept in 1/43200 inch: every
 * unit a printer of any class uses (1/60 to 1/3600, 1/216, 1/1440, every
 * pitch) is a whole number of them. */
const int INCH = 43200;

/* The printer classes, as bits, for the table's column of who renders what. */
enum : unsigned {
    CLASS_FX = 1,    /* Epson FX, 9 pins */
    CLASS_LQ = 2,    /* Epson LQ, 24 pins */
    CLASS_ESCP2 = 4, /* ESC/P2: the LQ commands, raster graphics, colour */
    CLASS_24 = CLASS_LQ | CLASS_ESCP2,
    CLASS_ALL = CLASS_FX | CLASS_24,
};

struct escp_state {
    unsigned printer_class; /* one CLASS_ bit */

    /* The paper, and the page on it: units from its top left corner. */
    int paper_width, paper_length;
    int left_edge;     /* column 0, where the printer's print head starts */
    int page_length;   /* the form, or what ESC C / ESC ( C made of it */
    int top_margin;    /* the top of form: where a page's first line goes */
    int bottom_margin; /* the last position a line may start at; 0: the page's end */
    int skip_length;   /* skip over the perforation; 0 off */
    int left_margin, right_margin;
    int x, y; /* the print position */
    int line_spacing;
    int vertical_tabs[16]; /* ESC B: from the top of form, rising */
    int vertical_tab_count;
    int unit_page, unit_down, unit_across; /* set by ESC ( U */
    int raster_down, raster_across;        /* ESC i's rows and dots, set by ESC ( D */

    /* Text. */
    bool elite, condensed, fifteen, emphasized, double_strike, italic, underline;
    bool letter_quality, double_width, double_width_line, double_height, proportional;
    int typeface;        /* ESC k: 0 Roman, 1 Sans Serif; the others are drawn as Roman */
    int script_position; /* 0 or one of the STYLE_ bits of text.cpp */
    int extra_space;     /* ESC SP: after each character */
    int set_pitch;       /* ESC X's pitch; 0 the modes' */
    int point_size;      /* ESC X's, in half points; 0 the 10.5 points of the modes */
    int motion_index;    /* ESC c: how far every character moves; 0 off */
    int character_style; /* ESC q: bit 0 outline, bit 1 shadow */
    int score_lines;     /* ESC ( -: the SCORE_ bits of text.cpp */
    int justification;   /* ESC a: 0 left, 1 centre, 2 right, 3 full */
    uint8_t tables[4];   /* the tables ESC t selects from (char_tables.h) */
    int table;           /* ESC t: the one selected */
    int international;   /* ESC R: the index into international_sets */
    bool user_defined;   /* ESC %: the downloaded characters selected */
    bool upper_controls; /* ESC 7: codes 0x80-0x9F are the control codes 0x00-0x1F */
    int tab_stops[32];   /* from the left margin, rising */
    int tab_count;

    unsigned inks; /* page_ink bits of the colour selected */
    bool light;    /* ESC ( r's density 1: the colour's light ink (light cyan, light magenta) */
    bool graphics_mode;
    const struct escp2_model *model; /* the ESC/P2 printer's droplets and head (models.h) */
    int dot_code;                    /* ESC ( e's dot size; -1 none sent */
};

/* The one virtual printer: escp_reset sets it up, the handlers change it. */
extern thread_local escp_state printer;

/* The numbers of a command's parameters, low byte first as every count and
 * position is sent: two bytes, and four. */
inline int word(const uint8_t *p)
{
    return p[0] | p[1] << 8;
}
inline long long_word(const uint8_t *p)
{
    return static_cast<long>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<long>(p[3]) << 24;
}

/* A command's handler, as the command reader calls it (reader.h): its
 * code (its byte after ESC, ESC ( or FS, or the control code) and its
 * parameter bytes, as many as its row gave it (of a counted block, the
 * first PARAMETER_MAX). Returns false when a page it ended could not be
 * kept. Declared by this type, each named in its row. */
using command_fn = bool(uint8_t code, const uint8_t *parameter, int count);
const int PARAMETER_MAX = 32;

/* What a row does beside its handler, before it (reader::row's effects). */
enum : unsigned {
    ENDS_MOTION_INDEX = 1, /* ESC c's motion index: the pitch is chosen again */
    ENDS_SET_PITCH = 2,    /* ESC X's pitch and point size: a pitch chosen by mode */
};

/* Hands the next count bytes of the stream to take, one at a time, before
 * commands are read again; take returns false to end them earlier. A count
 * of UNTIL_DONE runs until take says so. */
void take_data(long long count, bool (*take)(uint8_t byte));
using reader::UNTIL_DONE;

/* False while the command being carried out is one the printer class only
 * consumes: a handler of a command with data takes the data, and draws
 * nothing. */
bool rendering(void);

/* paper.cpp. Every function that moves the paper returns false when a page
 * it ended could not be kept (escp_page_done said so). */

/* The class's paper, margins, spacing and units as at power on or ESC @;
 * the print position down and the page are left as they are. */
void paper_defaults(void);
/* A blank page of the paper's size; the print position at its top of form. */
void new_page(void);
/* An ESC/P2 job asks for dots of 1/720 inch: the page becomes that fine
 * while nothing is on it yet. */
void ask_fine_raster(void);
/* Units to the page's pixels, rounding towards the top left. */
int pixel_across(int units);
int pixel_down(int units);
/* Prints the line buffer and moves the paper up (down for units below 0,
 * never above the top of form); at the last position the page ends. */
bool feed(int units);
/* The line whose characters span top to bottom (units from the top of
 * form), about to be printed, when it would run past the page's end: the
 * page ends first and the print position moves to the top of form of the
 * next, by the units returned, which the line moves by too; 0 where it
 * fits, or starts at the top of form already. A page so ended that could
 * not be kept is told by the next move of the paper. */
int move_line_past_page_end(int top, int bottom);
/* Whether a page that move_line_past_page_end ended could not be kept,
 * forgotten once told. */
bool take_refused_page(void);
bool line_feed(void);
bool form_feed(void);
/* VT: to the next vertical tab below; a line feed while none are set, a
 * form feed when none is left on the page. */
bool vertical_tab(void);
void carriage_return(void);
/* The handlers of the paper's ESC c and ESC ( c commands. */
command_fn line_spacing_1_8, line_spacing_7_72, line_spacing_1_6, line_spacing_n,
    line_spacing_n_360, line_spacing_n_pins, feed_now, reverse_feed, page_length_in_lines,
    set_vertical_tabs, skip_perforation, skip_perforation_off, set_left_margin, set_right_margin,
    absolute_horizontal, relative_horizontal;
command_fn set_units, page_length_units, page_format, paper_size, absolute_vertical,
    relative_vertical, absolute_horizontal_units, relative_horizontal_units;
bool nec_line_spacing(uint8_t command, const uint8_t *parameter, int count); /* FS 3 n */

/* text.cpp */

/* The print modes and tab stops as at power on or ESC @; empties the line
 * buffer. */
void text_defaults(void);
/* A character's width in the pitch selected, in units. */
int pitch(void);
/* Puts the character into the line buffer at the print position, wrapping
 * the line first where it would pass the right margin. */
bool print_character(uint8_t code);
/* Draws what the line buffer holds and empties it. */
void print_line(void);
/* True when the line buffer holds nothing. */
bool line_empty(void);
/* CAN: the line buffer emptied, the print position at the left margin. */
void cancel_line(void);
void backspace(void);
void tab(void);

/* A glyph's dots, row by row from the top, (columns + 7) / 8 bytes a row,
 * the most significant bit at the left, on a grid of across by down units. */
struct glyph_dots {
    const uint8_t *bits;
    int rows, columns, baseline;
    int across, down;
    bool solid; /* strokes filled, not struck as dots */
};

/* dots.cpp */

/* One pin's dot, its top left at (x, y) in units, in the inks given. */
void strike(int x, int y, unsigned inks);
/* The dots of strikes at (x, y) moved by each of the offsets, as page_dot
 * takes them (page.h), for drawing them as a shape. */
struct strike_offset {
    int x, y;
};
void strike_dots(int x, int y, const strike_offset *offsets, size_t count,
                 struct page_dot_at *dots);
/* The moves, in units, that shift every strike on the page by exactly 16
 * pixels across and down (the coordinates at or above 0); 0 where the
 * page's resolution has no such move. */
int strike_block_across(void);
int strike_block_down(void);
/* One droplet of the raster cell whose top left is at (x, y), of size 1
 * (small) to 3 (large, and 1-bit data's dots), in the inks given, each ink
 * where the model's head puts it; light: of the inks' light kind, which
 * holds the share of their dye the model's data give. */
void droplet(int x, int y, int cell_across, int cell_down, int size, unsigned inks, bool light);

/* text.cpp: the handlers of the text's commands; print_characters is ESC ( ^. */
command_fn pitch_and_point, motion_index, double_width_line, double_width_line_off, condensed,
    condensed_off, character_spacing, master_select, underline, italic, italic_off,
    upper_codes_print, upper_codes_control, horizontal_tabs, emphasized, emphasized_off,
    double_strike, double_strike_off, elite, pica, fifteen_pitch, script, script_off, double_width,
    double_height, proportional_mode, typeface, character_style, justification, international,
    character_table, letter_quality;
bool print_characters(uint8_t command, const uint8_t *parameter, int count);
bool assign_table(uint8_t command, const uint8_t *parameter, int count); /* ESC ( t */
bool score_lines(uint8_t command, const uint8_t *parameter, int count);  /* ESC ( - */

/* Prints count characters (ASCII) at once in the modes' font, each in a
 * cell of width units from x, their top at y: a bar code's human-readable
 * line. */
void print_text_now(int x, int y, int width, const char *text, int count);

/* barcode.cpp: ESC ( B, which takes its block. */
bool barcode_command(uint8_t command, const uint8_t *parameter, int count);
/* zint's reason for the first bar code refused since barcode_reset, or
 * nullptr. */
const char *barcode_refusal(void);
void barcode_reset(void);

/* user_characters.cpp: ESC &, ESC % and ESC :. */
command_fn define_characters, select_user_characters, copy_rom;
void user_characters_reset(void);
/* The downloaded character for the code in the quality given, with the space
 * around it in units; false where none has been downloaded. */
bool user_character(uint8_t code, bool letter_quality, glyph_dots *dots, int *left, int *right);

/* bit_image.cpp: ESC K, L, Y, Z, * and ^, which take their columns. */
command_fn bit_image_60, bit_image_120, bit_image_120_fast, bit_image_240, nine_pin_image,
    bit_image_mode;

/* raster.cpp: ESC ., which takes its band, and the colour and graphics
 * mode settings. */
command_fn raster_graphics, raster_transfer_command, select_colour, dot_size, graphics_mode,
    raster_resolution;
/* The inks of a colour number of ESC r and ESC i. */
unsigned colour_inks(uint8_t colour);

/* raster_commands.cpp: the command stream of ESC . 2 (TIFF) or, with
 * delta, ESC . 3 (delta row), its rows from (left, top) in cells of the
 * size given, up to its EXIT; drawn false takes it without drawing. */
void take_raster_commands(bool delta, int left, int top, int cell_across, int cell_down,
                          bool drawn);

} // namespace escp

#endif
