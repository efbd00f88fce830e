/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The command tables of the receipt printer, read by the command reader
 * (src/reader/): every command takes exactly the bytes it owns, whether it
 * is rendered or not, so that nothing of a command prints as text. A row
 * says what the printer does with it and names its handler; the rest is
 * ESC/POS's own: the count of what was not rendered, by name, and a taker
 * that ends a receipt that could not be kept. Codes, parameter shapes and
 * meanings are those of Epson's ESC/POS command reference.
 */
#include <cstdio>
#include <map>

#include "../../page/thread_object.h"
#include "../../reader/reader.h"
#include "interpreter.h"
#include "state.h"

namespace receipt {

using reader::consume;
using reader::COUNTED;
using reader::DATA;
using reader::FIXED;
using reader::LIST;
using reader::row;

/* What the printer does with it: draws it, or changes a setting that
 * draws (DRAWN); answers or works a device and draws nothing (QUIET); or
 * does something this printer does not render (NOT_RENDERED: counted). */
enum effect : unsigned {
    // The values are the ESCPOS_ constants themselves, so a row's effect can be compared directly
    // by code outside this namespace, and admit() below needs only a test for NOT_RENDERED to
    // decide what is counted.
    DRAWN = ESCPOS_DRAWN,
    QUIET = ESCPOS_QUIET,
    NOT_RENDERED = ESCPOS_NOT_RENDERED,
};

// The tables name these handlers before their bodies appear. Except for the reset, they take data
// whose length the row alone cannot give: they work it out from the parameters, then have
// take_data() swallow the rest.
static bool reset_command(uint8_t, const uint8_t *, int);
static bool dle_dc4(uint8_t, const uint8_t *, int);
static bool user_characters(uint8_t, const uint8_t *, int);
static bool define_download_image(uint8_t, const uint8_t *, int);
static bool define_nv_images(uint8_t, const uint8_t *, int);

/* ESC c */
static const row escape_commands[] = {
    {0x0c, FIXED, 0, DRAWN, print_page_data, "print the page-mode data"},
    {' ', FIXED, 1, DRAWN, set_right_spacing, "right-side character spacing"},
    {'!', FIXED, 1, DRAWN, select_print_mode,
     "print mode: font, bold, double height and width, underline"},
    {'$', FIXED, 2, DRAWN, set_absolute_position, "absolute print position"},
    {'%', FIXED, 1, NOT_RENDERED, consume, "user-defined characters on or off"},
    {'&', FIXED, 3, NOT_RENDERED, user_characters, "define user-defined characters"},
    {'*', FIXED, 3, DRAWN, bit_image, "bit image in columns, m nL nH"},
    {'-', FIXED, 1, DRAWN, underline_mode, "underline: 0 off, 1 or 2 dots"},
    {'2', FIXED, 0, DRAWN, default_line_spacing, "default line spacing, 30 dots"},
    {'3', FIXED, 1, DRAWN, set_line_spacing, "line spacing n dots"},
    {'<', FIXED, 0, QUIET, consume, "return home"},
    {'=', FIXED, 1, QUIET, consume, "select peripheral device"},
    {'?', FIXED, 1, NOT_RENDERED, consume, "cancel user-defined character"},
    {'@', FIXED, 0, DRAWN, reset_command, "initialise"},
    {'B', FIXED, 2, QUIET, consume, "buzzer"},
    {'D', LIST, 32, DRAWN, set_tab_positions, "horizontal tab positions"},
    {'E', FIXED, 1, DRAWN, emphasized_mode, "emphasized: 0 off"},
    {'G', FIXED, 1, DRAWN, double_strike_mode, "double-strike: 0 off"},
    {'J', FIXED, 1, DRAWN, print_and_feed, "print and feed n dots"},
    {'K', FIXED, 1, DRAWN, print_and_reverse_feed, "print and reverse feed n dots"},
    {'L', FIXED, 0, DRAWN, enter_page_mode, "page mode"},
    {'M', FIXED, 1, DRAWN, select_font, "font: 0 A, 1 B"},
    {'R', FIXED, 1, DRAWN, select_international, "international character set"},
    {'S', FIXED, 0, DRAWN, standard_mode, "standard mode"},
    {'T', FIXED, 1, DRAWN, print_direction, "page-mode print direction: left to right only"},
    {'U', FIXED, 1, QUIET, consume, "unidirectional printing"},
    {'V', FIXED, 1, DRAWN, rotation_mode, "90-degree rotation: 0 off"},
    {'W', FIXED, 8, DRAWN, set_print_area, "page-mode print area x y dx dy"},
    {'Z', DATA, 5, DRAWN, esc_z_symbol, "two-dimensional code: m n k dL dH, then its data"},
    {'\\', FIXED, 2, DRAWN, set_relative_position, "relative print position"},
    {'a', FIXED, 1, DRAWN, select_justification, "justification: 0 left, 1 centre, 2 right"},
    {'c', FIXED, 2, QUIET, consume, "paper sensors and panel buttons"},
    {'d', FIXED, 1, DRAWN, print_and_feed_lines, "print and feed n lines"},
    {'e', FIXED, 1, DRAWN, print_and_reverse_lines, "print and reverse feed n lines"},
    {'i', FIXED, 0, DRAWN, partial_cut, "partial cut"},
    {'m', FIXED, 0, DRAWN, partial_cut, "partial cut, three points left"},
    {'p', FIXED, 3, QUIET, consume, "cash drawer pulse"},
    {'r', FIXED, 1, NOT_RENDERED, consume, "print colour"},
    {'t', FIXED, 1, DRAWN, select_code_table, "character code table"},
    {'u', FIXED, 1, QUIET, consume, "drawer status"},
    {'v', FIXED, 0, QUIET, consume, "paper status"},
    {'{', FIXED, 1, DRAWN, upside_down_mode, "upside-down: 0 off"},
};

/* ESC ( c pL pH ... */
static const row escape_extended[] = {
    {'A', COUNTED, 0, QUIET, consume, "beeper"},
    {'Y', COUNTED, 0, QUIET, consume, "print control: density"},
};

/* GS c */
static const row gs_commands[] = {
    {'!', FIXED, 1, DRAWN, select_character_size, "character width and height, 1 to 8 each"},
    {'$', FIXED, 2, DRAWN, vertical_position, "page-mode vertical position"},
    {'*', FIXED, 2, NOT_RENDERED, define_download_image, "define downloaded bit image"},
    {'/', FIXED, 1, NOT_RENDERED, consume, "print downloaded bit image"},
    {'8', FIXED, 5, DRAWN, graphics_long, "GS 8 L p1 p2 p3 p4: graphics, a long block"},
    {':', FIXED, 0, NOT_RENDERED, consume, "macro definition"},
    {'B', FIXED, 1, DRAWN, reverse_mode, "reverse: 0 off"},
    {'C', FIXED, 2, NOT_RENDERED, consume, "counter printing"},
    {'H', FIXED, 1, DRAWN, select_hri_position, "bar code HRI position"},
    {'I', FIXED, 1, QUIET, printer_id, "printer ID"},
    {'L', FIXED, 2, DRAWN, set_left_margin, "left margin nL nH"},
    {'P', FIXED, 2, DRAWN, motion_units, "motion units: 1/x inch across, 1/y down"},
    {'T', FIXED, 1, QUIET, consume, "print position to the line's start"},
    {'V', FIXED, 1, DRAWN, gs_paper_command, "cut: m, and n for m 65, 66, 97, 98, 103, 104"},
    {'W', FIXED, 2, DRAWN, set_area_width, "print area width nL nH"},
    {'Z', FIXED, 1, DRAWN, select_esc_z_symbol, "ESC Z's code: 0 PDF417, 1 Data Matrix, 2 QR"},
    {'\\', FIXED, 2, DRAWN, relative_vertical_position, "page-mode relative vertical position"},
    {'^', FIXED, 3, NOT_RENDERED, consume, "execute macro"},
    {'a', FIXED, 1, QUIET, automatic_status_back, "automatic status back"},
    {'b', FIXED, 1, QUIET, consume, "smoothing"},
    {'f', FIXED, 1, DRAWN, select_hri_font, "bar code HRI font"},
    {'g', FIXED, 3, QUIET, consume, "maintenance counter"},
    {'h', FIXED, 1, DRAWN, select_bar_height, "bar code height"},
    {'j', FIXED, 1, QUIET, consume, "automatic ink status back"},
    {'k', FIXED, 1, DRAWN, bar_code, "bar code: m, then its data"},
    {'r', FIXED, 1, QUIET, transmit_status, "status"},
    {'v', FIXED, 6, DRAWN, raster_image, "GS v 0 m xL xH yL yH: raster image"},
    {'w', FIXED, 1, DRAWN, set_bar_width, "bar code module width"},
    {'z', FIXED, 2, QUIET, consume, "online recovery wait"},
};

/* GS ( c pL pH ... */
static const row gs_extended[] = {
    {'A', COUNTED, 0, QUIET, consume, "test print"},
    {'C', COUNTED, 0, QUIET, consume, "user memory"},
    {'D', COUNTED, 0, QUIET, consume, "real-time commands on or off"},
    {'E', COUNTED, 0, QUIET, consume, "user setup"},
    {'H', COUNTED, 0, QUIET, consume, "process ID response"},
    {'K', COUNTED, 0, QUIET, consume, "print control: density, speed"},
    {'L', COUNTED, 0, DRAWN, graphics_command, "graphics: store and print"},
    {'M', COUNTED, 0, QUIET, consume, "customize values"},
    {'N', COUNTED, 0, NOT_RENDERED, consume, "character effects: colour, shadow"},
    {'P', COUNTED, 0, NOT_RENDERED, consume, "page-mode control"},
    {'Q', COUNTED, 0, NOT_RENDERED, consume, "lines and boxes"},
    {'k', COUNTED, 0, DRAWN, two_dimensional, "two-dimensional codes: QR, PDF417, ..."},
    {'z', COUNTED, 0, QUIET, consume, "paper layout"},
};

/* FS c */
static const row fs_commands[] = {
    {'!', FIXED, 1, NOT_RENDERED, consume, "Kanji print modes"},
    {'&', FIXED, 0, DRAWN, kanji_on, "Kanji on"},
    {'-', FIXED, 1, NOT_RENDERED, consume, "Kanji underline"},
    {'.', FIXED, 0, DRAWN, kanji_off, "Kanji off"},
    {'2', FIXED, 74, NOT_RENDERED, consume, "define a Kanji character"},
    {'C', FIXED, 1, NOT_RENDERED, consume, "Kanji code system"},
    {'S', FIXED, 2, NOT_RENDERED, consume, "Kanji spacing"},
    {'W', FIXED, 1, NOT_RENDERED, consume, "Kanji quadruple size"},
    {'p', FIXED, 2, NOT_RENDERED, consume, "print NV bit image"},
    {'q', FIXED, 1, NOT_RENDERED, define_nv_images, "define NV bit images"},
};

/* FS ( c pL pH ... */
static const row fs_extended[] = {
    {'A', COUNTED, 0, NOT_RENDERED, consume, "character font selection"},
    {'C', COUNTED, 0, NOT_RENDERED, consume, "character code page, Kanji"},
    {'E', COUNTED, 0, QUIET, consume, "receipt enhancement"},
    {'L', COUNTED, 0, QUIET, consume, "label and black mark paper"},
    {'e', COUNTED, 0, QUIET, consume, "automatic status back, extended"},
};

/* DLE c: the real-time commands. */
static const row dle_commands[] = {
    {0x04, FIXED, 1, QUIET, real_time_status, "transmit real-time status"},
    {0x05, FIXED, 1, QUIET, real_time_request, "real-time request"},
    {0x14, FIXED, 1, QUIET, dle_dc4, "real-time pulse, power off, buffer clear"},
};

/* Control codes: the byte's value as the command. */
static const row control_codes[] = {
    {0x09, FIXED, 0, DRAWN, horizontal_tab, "HT: next tab position"},
    {0x0a, FIXED, 0, DRAWN, line_feed, "LF: print and feed a line"},
    {0x0c, FIXED, 0, DRAWN, form_feed, "FF: in page mode, print and return to standard mode"},
    {0x0d, FIXED, 0, QUIET, consume, "CR: with automatic line feed off, as shipped, nothing"},
    {0x18, FIXED, 0, QUIET, cancel_page_data, "CAN: in page mode, clear the area (counted)"},
};

// One set of settings for each thread, so receipts read on two threads do not change each other's
// fonts, margins or modes.
thread_local escpos_state printer;

// A row holds the lead byte, the name used in reports, the commands that follow it directly and
// those that follow it and an opening parenthesis. DLE has no commands of the second kind, hence
// its empty table.
static const reader::prefix prefixes[] = {
    {0x1b, "ESC", reader::rows_of(escape_commands), reader::rows_of(escape_extended), nullptr},
    {0x1d, "GS", reader::rows_of(gs_commands), reader::rows_of(gs_extended), nullptr},
    {0x1c, "FS", reader::rows_of(fs_commands), reader::rows_of(fs_extended), nullptr},
    {0x10, "DLE", reader::rows_of(dle_commands), {nullptr, 0}, nullptr},
};

// Counts by command name. The map keeps its keys sorted, so the list made from it comes out in the
// same order whatever order the job used the commands in.
static thread_local std::map<std::string, int> &not_rendered =
    thread_object<std::map<std::string, int>>();
// The sum of the counts in not_rendered, kept beside it; the two must be raised and cleared
// together.
static thread_local int not_rendered_count;
static thread_local std::vector<std::string> &notes = thread_object<std::vector<std::string>>();

// Builds the name a command is counted under: ESC with r gives "ESC r", GS with an extended N
// gives "GS ( N", and ESC with the code 0x01 gives "ESC 0x01". The prefix is read without a test,
// so there must be one. The rows of control_codes are all DRAWN or QUIET, so admit() does not ask
// for a name for them.
static std::string command_name(const reader::prefix *p, bool extended, uint8_t code)
{
    char name[24];
    char shown[8];
    // The space is left out of the printable range on purpose: as a character it would be
    // invisible at the end of the name, so it shows as 0x20.
    if (code > 0x20 && code < 0x7f)
        snprintf(shown, sizeof shown, "%c", code);
    else
        snprintf(shown, sizeof shown, "0x%02X", code);
    // The longest result here is a three-letter prefix, the parenthesis and a hexadecimal code,
    // such as "DLE ( 0x01", which fits the 24 bytes with room to spare. A longer prefix name would
    // be cut short, not overrun the buffer.
    snprintf(name, sizeof name, "%s%s %s", p->name, extended ? " (" : "", shown);
    return name;
}

void unrendered(const std::string &name)
{
    // A name seen for the first time is inserted with a count of 0 and then raised to 1.
    not_rendered[name]++;
    not_rendered_count++;
}

// Keeps each text once, in the order first said, so a trouble that recurs on every line of a
// receipt is reported a single time. Once 64 texts are held, new ones are dropped silently.
void note(const std::string &text)
{
    for (const std::string &said : notes)
        if (said == text)
            return;
    if (notes.size() < 64) /* a bound: each kind of trouble has its own text */
        notes.push_back(text);
}

// The reader calls this for a code that no row has. It is counted under the same kind of name as a
// known command that is not rendered, so both appear in one list.
static void unknown(const reader::prefix &after, bool counted, uint8_t byte)
{
    unrendered(command_name(&after, counted, byte));
}

/* Every command is carried out; those this printer does not render are
 * counted by name. */
static bool admit(const reader::prefix *after, const row &command)
{
    // COUNTED stands for the parenthesis in the name: in these tables the extended rows, and no
    // others, have that form. A counted row added to a plain table would be reported with a
    // parenthesis it does not have.
    if (command.renders == NOT_RENDERED)
        unrendered(command_name(after, command.form == COUNTED, command.code));
    // True even for a command just counted, because its handler must still run to take the bytes
    // that belong to it.
    return true;
}

/* Reads the block of a counted command that no row has: unknown() has
 * counted it already, by the code it came with, so it is not counted again
 * (as "GS ( 0x00") when it is carried out. */
static const row unknown_extended = {0, COUNTED, 0, QUIET, consume, "unknown"};

// The members are set by position, so their order must follow the declaration of reader::language.
// The functions among them are the ways back from the reader into this printer: plain characters,
// unknown codes and the admission of each command.
static const reader::language escpos_language = {
    prefixes,
    sizeof prefixes / sizeof prefixes[0],
    reader::rows_of(control_codes),
    &unknown_extended,
    BLOCK_MAX,
    print_character,
    nullptr,
    nullptr,
    unknown,
    admit,
};

// Where the reader stands in the command stream, one for each thread. Its lang is null until the
// first reset, which escpos_byte() relies on.
static thread_local reader::state commands;

// The reader's state is private to this file, so handlers elsewhere report through this function
// that the receipt could not be kept.
void receipt_lost(void)
{
    reader::lost(commands);
}

// Hands the bytes that follow the current command to take instead of having them read as text or
// commands. With UNTIL_DONE the length is not known beforehand, and the taker ends the data by
// returning false, as the two takers below do.
void take_data(long long count, bool (*take)(uint8_t))
{
    reader::take_data(commands, count, take);
}

// Unlike escpos_reset(), this leaves the paper, the counts of unrendered commands and the notes
// alone, since a job may send ESC @ many times within what is one report.
static bool reset_command(uint8_t, const uint8_t *, int)
{
    /* ESC @ empties the line buffer without printing it, as the printers
     * do, and keeps the receipt. */
    text_defaults();
    print_area_defaults();
    symbol_defaults();
    image_defaults();
    return true;
}

/* DLE DC4 fn ...: fn 1 and 2 take two bytes more, 7 one, 8 seven. */
static bool dle_dc4(uint8_t, const uint8_t *p, int)
{
    // Indexed by fn. The test against 8 keeps larger values inside the table, and they take no
    // bytes more, as do 0 and 3 to 6.
    static const int more[9] = {0, 2, 2, 0, 0, 0, 0, 1, 7};
    int count = p[0] <= 8 ? more[p[0]] : 0;
    if (count > 0)
        take_data(count, [](uint8_t) { return true; });
    return true;
}

/* ESC & y c1 c2, then for each character x and x * y bytes. */
static thread_local int character_rows, characters_left;
// Also the state of the taker: 0 means that the next byte is a character's width x, anything else
// that the next byte is pattern data. For ESC & with y 3 and the codes 65 to 66, a width of 12 is
// followed by 36 bytes, and then comes the second character's width.
static thread_local long character_bytes_left;
static bool take_user_character(uint8_t byte)
{
    if (character_bytes_left == 0) {
        character_bytes_left = static_cast<long>(byte) * character_rows;
        // A width or a y of 0 leaves no pattern to wait for, so the character is finished with
        // this byte. If it were not counted here, the taker would expect one character too many
        // and swallow what follows the definition.
        if (character_bytes_left == 0)
            return --characters_left > 0;
        return true;
    }
    // The last byte of a pattern finishes its character; the result is false after the last
    // character, which ends the data.
    if (--character_bytes_left == 0)
        return --characters_left > 0;
    return true;
}

static bool user_characters(uint8_t, const uint8_t *p, int)
{
    character_rows = p[0];
    // Both ends count: 65 to 67 is 3 characters. With c2 below c1 there are none, and no data is
    // taken.
    characters_left = p[2] >= p[1] ? p[2] - p[1] + 1 : 0;
    // A definition cut off by the end of a job leaves its remainder here, and escpos_reset() does
    // not clear it; without this line the first width would be taken for pattern data.
    character_bytes_left = 0;
    if (characters_left > 0)
        take_data(UNTIL_DONE, take_user_character);
    return true;
}

/* GS * x y, then x * y * 8 bytes. */
static bool define_download_image(uint8_t, const uint8_t *p, int)
{
    // For x 4 and y 2 this is 64 bytes, thrown away; admit() has already counted the command.
    take_data(static_cast<long long>(p[0]) * p[1] * 8, [](uint8_t) { return true; });
    return true;
}

/* FS q n, then n images of xL xH yL yH and x * y * 8 bytes each. */
static thread_local int images_left, image_header_read;
static thread_local uint8_t image_header[4];
static thread_local long long image_bytes_left;
// Gathers the four header bytes, then counts the image's data down without keeping it. The header
// count returns to 0 after each image, so the next byte begins the next header; after the last
// image the result is false.
static bool take_nv_image(uint8_t byte)
{
    if (image_header_read < 4) {
        image_header[image_header_read++] = byte;
        if (image_header_read < 4)
            return true;
        // The sizes are low byte first: 16, 0, 8, 0 gives 16 * 8 * 8 = 1024 bytes. The LL
        // constants matter, because two sizes of 65535 give over 34 thousand million, far beyond a
        // 32-bit int.
        image_bytes_left = (image_header[0] + 256LL * image_header[1]) *
                           (image_header[2] + 256LL * image_header[3]) * 8;
        // An image with a size of 0 has no data, so it goes on to the lines below and is finished
        // with its header.
        if (image_bytes_left > 0)
            return true;
    } else if (--image_bytes_left > 0) {
        return true;
    }
    image_header_read = 0;
    return --images_left > 0;
}

static bool define_nv_images(uint8_t, const uint8_t *p, int)
{
    images_left = p[0];
    // Drops a header left half read by an earlier definition. image_bytes_left needs no such
    // reset, as it is set from the header before it is first read.
    image_header_read = 0;
    if (images_left > 0)
        take_data(UNTIL_DONE, take_nv_image);
    return true;
}

} // namespace receipt

using namespace receipt;

// Belongs to the thread that sets it; on any other thread it starts out null.
thread_local bool (*escpos_receipt_done)(void);

bool escpos_byte(uint8_t byte)
{
    // This readies the reader alone. The defaults of the paper, the text, the print area, the
    // symbols and the images are set by escpos_reset().
    if (commands.lang == nullptr) /* before the first escpos_reset */
        reader::reset(commands, escpos_language);
    return reader::read(commands, byte);
}

// Starts a job from nothing: the reader forgets a command half read, each group of settings
// returns to its defaults, a new receipt begins, and the last job's counts and notes go. Whoever
// wants those must fetch them before this call.
void escpos_reset(void)
{
    reader::reset(commands, escpos_language);
    paper_defaults();
    text_defaults();
    print_area_defaults();
    symbol_defaults();
    image_defaults();
    new_receipt();
    not_rendered.clear();
    not_rendered_count = 0;
    notes.clear();
}

// Finishes the job, and returns false if the last line or the receipt could not be kept. The
// counts and notes stay readable afterwards, including the note that may be added here.
bool escpos_end(void)
{
    // This has to be asked before the reset below, which would make the reader idle and hide the
    // unfinished command.
    if (!reader::idle(commands))
        note("the job ends inside a command, whose rest is missing; what came of it is drawn");
    reader::reset(commands, escpos_language);
    // Text with no line feed after it is still in the line buffer and would be missing from the
    // receipt. An empty buffer is not printed, so no blank line is added.
    bool kept = line_empty() || print_line(0);
    // end_receipt() stands first so that it runs even when the last line failed; with the operands
    // the other way round, a false kept would skip it.
    return end_receipt() && kept;
}

const reader::language &escpos_commands(void)
{
    return escpos_language;
}

// Counts occurrences, not kinds: the same command sent five times adds 5. Codes that no table has
// are included.
int escpos_unrendered_commands(void)
{
    return not_rendered_count;
}

// Gives, for example, "ESC r (2), GS ( N (1)", and an empty string when everything was rendered.
// Reading the list does not clear it.
std::string escpos_unrendered_names(void)
{
    std::string names;
    for (const auto &entry : not_rendered) {
        if (!names.empty())
            names += ", ";
        names += entry.first + " (" + std::to_string(entry.second) + ")";
    }
    return names;
}

// Refers to the calling thread's own list, not a copy: the next escpos_reset() on that thread
// empties it, so a caller that needs the notes longer must copy them.
const std::vector<std::string> &escpos_notes(void)
{
    return notes;
}
