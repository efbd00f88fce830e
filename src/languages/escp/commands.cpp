/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The command tables of the virtual printer, read by the command reader
 * (src/reader/): every ESC/P and ESC/P2 command takes exactly the bytes it
 * owns, whether the printer class renders it or not, so that nothing of a
 * command prints as text. A row names the classes that render it, its
 * handler and what it does beside it; the rest is ESC/P's own: its remote
 * mode and EJL header (taken as data), FS on 24 pins only, ESC 7's control
 * codes from 0x80, and the count of what was consumed without rendering.
 */
#include <cstring>

#include "../../page/page.h"
#include "../../reader/reader.h"
#include "interpreter.h"
#include "state.h"

namespace escp {

using reader::consume;
using reader::COUNTED;
using reader::DATA;
using reader::FIXED;
using reader::RISING;
using reader::row;

static bool reset_command(uint8_t, const uint8_t *, int);
static bool ejl_header(uint8_t, const uint8_t *, int);
static bool remote_mode(uint8_t, const uint8_t *, int);
static bool channel_tabs(uint8_t, const uint8_t *, int);
static bool backspace_command(uint8_t, const uint8_t *, int);
static bool tab_command(uint8_t, const uint8_t *, int);
static bool line_feed_command(uint8_t, const uint8_t *, int);
static bool vertical_tab_command(uint8_t, const uint8_t *, int);
static bool form_feed_command(uint8_t, const uint8_t *, int);
static bool carriage_return_command(uint8_t, const uint8_t *, int);
static bool cancel_line_command(uint8_t, const uint8_t *, int);

/* ESC c: the reference card, by command byte. */
static const row escape_commands[] = {
    {0x01, FIXED, 0, CLASS_ALL, ejl_header, "EJL header, @EJL lines to one that is not"},
    {0x0e, FIXED, 0, CLASS_ALL, double_width_line, "double width for the line", ENDS_MOTION_INDEX},
    {0x0f, FIXED, 0, CLASS_ALL, condensed, "condensed", ENDS_MOTION_INDEX},
    {0x19, FIXED, 1, 0, consume, "cut-sheet feeder"},
    {' ', FIXED, 1, CLASS_ALL, character_spacing, "space between characters"},
    {'!', FIXED, 1, CLASS_ALL, master_select, "master select", ENDS_MOTION_INDEX | ENDS_SET_PITCH},
    {'#', FIXED, 0, 0, consume, "cancel MSB control"},
    {'$', FIXED, 2, CLASS_ALL, absolute_horizontal, "absolute horizontal position"},
    {'%', FIXED, 1, CLASS_ALL, select_user_characters, "select user-defined characters"},
    {'&', DATA, 3, CLASS_ALL, define_characters, "define user-defined characters"},
    {'*', DATA, 3, CLASS_ALL, bit_image_mode, "bit image, m nL nH"},
    {'+', FIXED, 1, CLASS_24, line_spacing_n_360, "line spacing n/360"},
    {'-', FIXED, 1, CLASS_ALL, underline, "underline"},
    {'.', DATA, 6, CLASS_ESCP2, raster_graphics, "raster graphics c v h m nL nH"},
    {'/', FIXED, 1, 0, consume, "vertical tab channel"},
    {'0', FIXED, 0, CLASS_ALL, line_spacing_1_8, "line spacing 1/8"},
    {'1', FIXED, 0, CLASS_FX, line_spacing_7_72, "line spacing 7/72"},
    {'2', FIXED, 0, CLASS_ALL, line_spacing_1_6, "line spacing 1/6"},
    {'3', FIXED, 1, CLASS_ALL, line_spacing_n, "line spacing n/216, n/180"},
    {'4', FIXED, 0, CLASS_ALL, italic, "italic"},
    {'5', FIXED, 0, CLASS_ALL, italic_off, "italic off"},
    {'6', FIXED, 0, CLASS_ALL, upper_codes_print, "codes 0x80-0x9F print"},
    {'7', FIXED, 0, CLASS_ALL, upper_codes_control, "codes 0x80-0x9F are control codes"},
    {'8', FIXED, 0, 0, consume, "paper-out detector off"},
    {'9', FIXED, 0, 0, consume, "paper-out detector on"},
    {':', FIXED, 3, CLASS_ALL, copy_rom, "copy ROM to RAM"},
    {'<', FIXED, 0, 0, consume, "unidirectional for one line"},
    {'=', FIXED, 0, 0, consume, "MSB 0"},
    {'>', FIXED, 0, 0, consume, "MSB 1"},
    {'?', FIXED, 2, 0, consume, "reassign bit-image mode"},
    {'@', FIXED, 0, CLASS_ALL, reset_command, "initialise"},
    {'A', FIXED, 1, CLASS_ALL, line_spacing_n_pins, "line spacing n/72, n/60"},
    {'B', RISING, 16, CLASS_ALL, set_vertical_tabs, "vertical tabs"},
    {'C', FIXED, 1, CLASS_ALL, page_length_in_lines, "page length in lines; C 0 n: in inches"},
    {'D', RISING, 32, CLASS_ALL, horizontal_tabs, "horizontal tabs"},
    {'E', FIXED, 0, CLASS_ALL, emphasized, "emphasized"},
    {'F', FIXED, 0, CLASS_ALL, emphasized_off, "emphasized off"},
    {'G', FIXED, 0, CLASS_ALL, double_strike, "double-strike"},
    {'H', FIXED, 0, CLASS_ALL, double_strike_off, "double-strike off"},
    {'I', FIXED, 1, 0, consume, "print control codes"},
    {'J', FIXED, 1, CLASS_ALL, feed_now, "feed n/216, n/180 now"},
    {'K', DATA, 2, CLASS_ALL, bit_image_60, "bit image 60 dpi"},
    {'L', DATA, 2, CLASS_ALL, bit_image_120, "bit image 120 dpi"},
    {'M', FIXED, 0, CLASS_ALL, elite, "elite", ENDS_MOTION_INDEX | ENDS_SET_PITCH},
    {'N', FIXED, 1, CLASS_ALL, skip_perforation, "skip over perforation"},
    {'O', FIXED, 0, CLASS_ALL, skip_perforation_off, "skip over perforation off"},
    {'P', FIXED, 0, CLASS_ALL, pica, "pica", ENDS_MOTION_INDEX | ENDS_SET_PITCH},
    {'Q', FIXED, 1, CLASS_ALL, set_right_margin, "right margin"},
    {'R', FIXED, 1, CLASS_ALL, international, "international characters"},
    {'S', FIXED, 1, CLASS_ALL, script, "super- or subscript"},
    {'T', FIXED, 0, CLASS_ALL, script_off, "super- and subscript off"},
    {'U', FIXED, 1, 0, consume, "unidirectional"},
    {'W', FIXED, 1, CLASS_ALL, double_width, "double width", ENDS_MOTION_INDEX},
    {'X', FIXED, 3, CLASS_ESCP2, pitch_and_point, "pitch and point size", ENDS_MOTION_INDEX},
    {'Y', DATA, 2, CLASS_ALL, bit_image_120_fast, "bit image 120 dpi, double speed"},
    {'Z', DATA, 2, CLASS_ALL, bit_image_240, "bit image 240 dpi"},
    {'\\', FIXED, 2, CLASS_ALL, relative_horizontal, "relative horizontal position"},
    {'^', DATA, 3, CLASS_FX, nine_pin_image, "9-pin bit image, m nL nH"},
    {'a', FIXED, 1, CLASS_24, justification, "justification"},
    {'b', DATA, 1, 0, channel_tabs, "vertical tabs in a channel"},
    {'c', FIXED, 2, CLASS_24, motion_index, "horizontal motion index"},
    {'e', FIXED, 2, 0, consume, "fixed tab increment"},
    {'f', FIXED, 2, 0, consume, "horizontal or vertical skip"},
    {'g', FIXED, 0, CLASS_24, fifteen_pitch, "15 characters an inch",
     ENDS_MOTION_INDEX | ENDS_SET_PITCH},
    {'i', DATA, 1, CLASS_ESCP2, raster_transfer_command,
     "raster r c b nL nH mL mH (ESC/P2); immediate print n"},
    {'j', FIXED, 1, CLASS_ALL, reverse_feed, "reverse feed n/216, n/180"},
    {'k', FIXED, 1, CLASS_ALL, typeface, "typeface (Roman, Sans Serif, Courier)"},
    {'l', FIXED, 1, CLASS_ALL, set_left_margin, "left margin"},
    {'m', FIXED, 1, 0, consume, "graphics characters"},
    {'p', FIXED, 1, CLASS_ALL, proportional_mode, "proportional", ENDS_MOTION_INDEX},
    {'q', FIXED, 1, CLASS_24, character_style, "outline and shadow"},
    {'r', FIXED, 1, CLASS_24, select_colour, "colour (a 9-pin FX has one ribbon)"},
    {'s', FIXED, 1, 0, consume, "half speed"},
    {'t', FIXED, 1, CLASS_ALL, character_table, "character table"},
    {'w', FIXED, 1, CLASS_ALL, double_height, "double height"},
    {'x', FIXED, 1, CLASS_ALL, letter_quality, "letter quality"},
};

/* ESC ( c nL nH: every one takes its counted block. */
static const row extended_commands[] = {
    {'-', COUNTED, 0, CLASS_24, score_lines, "score lines"},
    {'B', DATA, 0, CLASS_24, barcode_command, "bar code"},
    {'C', COUNTED, 0, CLASS_24, page_length_units, "page length in units"},
    {'D', COUNTED, 0, CLASS_ESCP2, raster_resolution, "raster resolution"},
    {'G', COUNTED, 0, CLASS_ESCP2, graphics_mode, "graphics mode"},
    {'K', COUNTED, 0, 0, consume, "monochrome or colour mode"},
    {'R', COUNTED, 0, CLASS_ALL, remote_mode, "remote mode, to ESC 0 0 0"},
    {'S', COUNTED, 0, CLASS_ESCP2, paper_size, "paper size in units"},
    {'U', COUNTED, 0, CLASS_24, set_units, "units"},
    {'V', COUNTED, 0, CLASS_24, absolute_vertical, "absolute vertical position"},
    {'^', DATA, 0, CLASS_ALL, print_characters, "print data as characters"},
    {'c', COUNTED, 0, CLASS_24, page_format, "page format: top and bottom margins"},
    {'e', COUNTED, 0, CLASS_ESCP2, dot_size, "dot size"},
    {'i', COUNTED, 0, 0, consume, "microweave"},
    {'r', COUNTED, 0, CLASS_ESCP2, select_colour, "colour and density"},
    {'t', COUNTED, 0, CLASS_24, assign_table, "assign character table"},
    {'v', COUNTED, 0, CLASS_24, relative_vertical, "relative vertical position"},
    {'$', COUNTED, 0, CLASS_ESCP2, absolute_horizontal_units, "absolute horizontal position"},
    {'\\', COUNTED, 0, CLASS_ESCP2, relative_horizontal_units, "relative horizontal position"},
};

/* FS c, on 24-pin printers: the commands of the Kanji printers and NEC's. */
static const row fs_commands[] = {
    {'!', FIXED, 1, 0, consume, "Kanji print modes"},
    {'&', FIXED, 0, 0, consume, "Kanji mode"},
    {'-', FIXED, 1, 0, consume, "Kanji underline"},
    {'.', FIXED, 0, 0, consume, "Kanji mode off"},
    {'2', FIXED, 74, 0, consume, "define a Kanji character"},
    {'3', FIXED, 1, CLASS_24, nec_line_spacing, "line spacing n/360 (NEC)"},
    {'C', FIXED, 1, 0, consume, "Kanji code system"},
    {'S', FIXED, 2, 0, consume, "Kanji spacing"},
    {'T', FIXED, 2, 0, consume, "Kanji spacing"},
    {'W', FIXED, 1, 0, consume, "Kanji quadruple size"},
    {'k', FIXED, 1, 0, consume, "Kanji typeface"},
    {'r', FIXED, 1, 0, consume, "Kanji direction"},
    {'x', FIXED, 1, 0, consume, "Kanji quality"},
};

/* Control codes: the byte's value as the command. */
static const row control_codes[] = {
    {0x08, FIXED, 0, CLASS_ALL, backspace_command, "BS"},
    {0x09, FIXED, 0, CLASS_ALL, tab_command, "HT"},
    {0x0a, FIXED, 0, CLASS_ALL, line_feed_command, "LF"},
    {0x0b, FIXED, 0, CLASS_ALL, vertical_tab_command, "VT"},
    {0x0c, FIXED, 0, CLASS_ALL, form_feed_command, "FF"},
    {0x0d, FIXED, 0, CLASS_ALL, carriage_return_command, "CR"},
    {0x0e, FIXED, 0, CLASS_ALL, double_width_line, "SO: double width for the line",
     ENDS_MOTION_INDEX},
    {0x0f, FIXED, 0, CLASS_ALL, condensed, "SI: condensed", ENDS_MOTION_INDEX},
    {0x12, FIXED, 0, CLASS_ALL, condensed_off, "DC2: condensed off"},
    {0x14, FIXED, 0, CLASS_ALL, double_width_line_off, "DC4: double width off"},
    {0x18, FIXED, 0, CLASS_ALL, cancel_line_command, "CAN: empties the line buffer"},
};

thread_local escp_state printer;

static thread_local bool rendered;
static thread_local bool escape_seen[256], control_seen[256];
static thread_local int unknown_commands;

static bool fs_prefix_active(void)
{
    return printer.printer_class != CLASS_FX; /* an FX ignores FS */
}

static const reader::prefix prefixes[] = {
    {0x1b, "ESC", reader::rows_of(escape_commands), reader::rows_of(extended_commands), nullptr},
    {0x1c, "FS", reader::rows_of(fs_commands), {nullptr, 0}, fs_prefix_active},
};

/* ESC 7: codes 0x80-0x9F are the control codes. */
static uint8_t text_byte(uint8_t byte)
{
    if (byte >= 0x80 && byte < 0xa0 && printer.upper_controls)
        byte &= 0x7f;
    if ((byte < 0x20 && byte != 0x1b) || byte == 0x7f)
        control_seen[byte] = true;
    return byte;
}

static void command_byte(const reader::prefix &after, uint8_t byte)
{
    if (after.byte == 0x1b)
        escape_seen[byte] = true;
}

static void unknown(const reader::prefix &, bool counted, uint8_t)
{
    if (!counted) /* an unknown ESC ( c is counted by its row, when carried out */
        unknown_commands++;
}

/* A class that does not render a command consumes it: only a handler of a
 * command with data runs, to take the data. */
static bool admit(const reader::prefix *, const row &command)
{
    rendered = (command.renders & printer.printer_class) != 0;
    if (!rendered) {
        unknown_commands++;
        return command.form == DATA;
    }
    if (command.effects & ENDS_MOTION_INDEX)
        printer.motion_index = 0;
    if (command.effects & ENDS_SET_PITCH)
        printer.set_pitch = printer.point_size = 0;
    return true;
}

static const row unknown_extended = {0, COUNTED, 0, 0, consume, "unknown"};

static const reader::language escp_language = {
    prefixes,
    sizeof prefixes / sizeof prefixes[0],
    reader::rows_of(control_codes),
    &unknown_extended,
    PARAMETER_MAX,
    print_character,
    text_byte,
    command_byte,
    unknown,
    admit,
};

static thread_local reader::state commands;

void take_data(long long count, bool (*take)(uint8_t))
{
    reader::take_data(commands, count, take);
}

bool rendering(void)
{
    return rendered;
}

static bool reset_command(uint8_t, const uint8_t *, int)
{
    text_defaults();
    paper_defaults();
    return true;
}

static bool backspace_command(uint8_t, const uint8_t *, int)
{
    backspace();
    return true;
}

static bool tab_command(uint8_t, const uint8_t *, int)
{
    tab();
    return true;
}

static bool line_feed_command(uint8_t, const uint8_t *, int)
{
    return line_feed();
}

static bool vertical_tab_command(uint8_t, const uint8_t *, int)
{
    return vertical_tab();
}

static bool form_feed_command(uint8_t, const uint8_t *, int)
{
    return form_feed();
}

static bool carriage_return_command(uint8_t, const uint8_t *, int)
{
    carriage_return();
    return true;
}

static bool cancel_line_command(uint8_t, const uint8_t *, int)
{
    cancel_line();
    return true;
}

/* ESC 01 @EJL ...: Epson's job language, lines to their end while the next
 * starts with @; the first byte of another line is read again. */
static thread_local bool ejl_line_start;
static bool take_ejl(uint8_t byte)
{
    if (!ejl_line_start) {
        ejl_line_start = byte == '\n';
        return true;
    }
    if (byte == '@') {
        ejl_line_start = false;
        return true;
    }
    reader::read_again(commands);
    return false;
}

static bool ejl_header(uint8_t, const uint8_t *, int)
{
    ejl_line_start = false;
    take_data(reader::UNTIL_DONE, take_ejl);
    return true;
}

/* Remote mode: commands of two letters and a counted block, until ESC 0 0
 * 0. Nothing in it prints. */
static thread_local int remote_read;
static thread_local long remote_left;
static bool take_remote(uint8_t byte)
{
    if (remote_read < 0) /* the three NULs after ESC */
        return ++remote_read != 0;
    if (remote_read == 0 && byte == 0x1b) {
        remote_read = -3;
        return true;
    }
    if (remote_read < 4) { /* two letters, nL, nH */
        if (remote_read == 2)
            remote_left = byte;
        else if (remote_read == 3)
            remote_left += 256L * byte;
        if (++remote_read == 4 && remote_left == 0)
            remote_read = 0;
        return true;
    }
    if (--remote_left == 0)
        remote_read = 0;
    return true;
}

/* ESC ( R nL nH 0 REMOTE1 enters remote mode; any other block is consumed. */
static bool remote_mode(uint8_t, const uint8_t *block, int count)
{
    if (count == 8 && memcmp(block, "\0REMOTE1", 8) == 0) {
        remote_read = 0;
        take_data(reader::UNTIL_DONE, take_remote);
    }
    return true;
}

/* ESC b n: channel n's vertical tabs, a list as ESC B's; only channel 0,
 * which is ESC B's, is rendered. */
static bool channel_tabs(uint8_t, const uint8_t *p, int)
{
    static const row other_channel = {'b', RISING, 16, 0, consume, "vertical tabs"};
    return reader::begin(commands, p[0] == 0 ? reader::find(reader::rows_of(escape_commands), 'B')
                                             : &other_channel);
}

} // namespace escp

using namespace escp;

thread_local bool (*escp_page_done)(void);

bool escp_byte(uint8_t byte)
{
    if (commands.lang == nullptr) /* before the first escp_reset */
        reader::reset(commands, escp_language);
    return reader::read(commands, byte);
}

void escp_reset(void)
{
    reader::reset(commands, escp_language);
    paper_defaults(); /* first: it sets the class, which the text's defaults depend on */
    text_defaults();
    new_page();
    memset(escape_seen, 0, sizeof escape_seen);
    memset(control_seen, 0, sizeof control_seen);
    unknown_commands = 0;
    barcode_reset();
    take_refused_page(); /* the job before's */
}

bool escp_end(void)
{
    print_line();
    bool moved_past_kept = !take_refused_page();
    if (!page_inked())
        return moved_past_kept;
    bool kept = escp_page_done == nullptr || escp_page_done();
    new_page();
    return kept && moved_past_kept;
}

bool escp_escape_seen(uint8_t c)
{
    return escape_seen[c];
}

bool escp_control_seen(uint8_t code)
{
    return control_seen[code];
}

int escp_unrendered_commands(void)
{
    return unknown_commands;
}

const char *escp_refusal(void)
{
    return barcode_refusal();
}
