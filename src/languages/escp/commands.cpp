/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The command table of the virtual printer and the byte loop that reads
 * parameters by it: every ESC/P and ESC/P2 command takes exactly the bytes
 * it owns, whether the printer class renders it or not, so that nothing of a
 * command prints as text.
 */
#include <cstring>

#include "../../page/page.h"
#include "interpreter.h"
#include "state.h"

namespace escp {

enum shape : uint8_t {
    FIXED,   /* count bytes */
    LIST,    /* rising bytes up to a NUL, at most count of them */
    COUNTED, /* ESC ( : nL nH, then that many bytes */
    DATA,    /* count bytes, then the handler takes what follows (take_data) */
};

struct command {
    uint8_t code;
    shape form;
    uint8_t count;
    unsigned classes; /* that render it; the others consume it */
    command_handler handler;
    const char *meaning;
};

static bool consume(uint8_t, const uint8_t *, int)
{
    return true;
}

static bool reset_command(uint8_t, const uint8_t *, int);
static bool control_table(uint8_t, const uint8_t *, int);
static bool remote_mode(uint8_t, const uint8_t *, int);
static bool channel_tabs(uint8_t, const uint8_t *, int);

/* ESC c: the reference card, by command byte. */
static const command escape_commands[] = {
    {0x01, FIXED, 0, CLASS_ALL, consume, "EJL header (read by the loop)"},
    {0x0e, FIXED, 0, CLASS_ALL, text_command, "double width for the line"},
    {0x0f, FIXED, 0, CLASS_ALL, text_command, "condensed"},
    {0x19, FIXED, 1, 0, consume, "cut-sheet feeder"},
    {' ', FIXED, 1, CLASS_ALL, text_command, "space between characters"},
    {'!', FIXED, 1, CLASS_ALL, text_command, "master select"},
    {'#', FIXED, 0, 0, consume, "cancel MSB control"},
    {'$', FIXED, 2, CLASS_ALL, paper_command, "absolute horizontal position"},
    {'%', FIXED, 1, CLASS_ALL, user_characters, "select user-defined characters"},
    {'&', DATA, 3, CLASS_ALL, user_characters, "define user-defined characters"},
    {'(', COUNTED, 0, CLASS_ALL, consume, "extended commands (table below)"},
    {'*', DATA, 3, CLASS_ALL, bit_image, "bit image, m nL nH"},
    {'+', FIXED, 1, CLASS_24, paper_command, "line spacing n/360"},
    {'-', FIXED, 1, CLASS_ALL, text_command, "underline"},
    {'.', DATA, 6, CLASS_ESCP2, raster_command, "raster graphics c v h m nL nH"},
    {'/', FIXED, 1, 0, consume, "vertical tab channel"},
    {'0', FIXED, 0, CLASS_ALL, paper_command, "line spacing 1/8"},
    {'1', FIXED, 0, CLASS_FX, paper_command, "line spacing 7/72"},
    {'2', FIXED, 0, CLASS_ALL, paper_command, "line spacing 1/6"},
    {'3', FIXED, 1, CLASS_ALL, paper_command, "line spacing n/216, n/180"},
    {'4', FIXED, 0, CLASS_ALL, text_command, "italic"},
    {'5', FIXED, 0, CLASS_ALL, text_command, "italic off"},
    {'6', FIXED, 0, CLASS_ALL, text_command, "codes 0x80-0x9F print"},
    {'7', FIXED, 0, CLASS_ALL, text_command, "codes 0x80-0x9F are control codes"},
    {'8', FIXED, 0, 0, consume, "paper-out detector off"},
    {'9', FIXED, 0, 0, consume, "paper-out detector on"},
    {':', FIXED, 3, CLASS_ALL, user_characters, "copy ROM to RAM"},
    {'<', FIXED, 0, 0, consume, "unidirectional for one line"},
    {'=', FIXED, 0, 0, consume, "MSB 0"},
    {'>', FIXED, 0, 0, consume, "MSB 1"},
    {'?', FIXED, 2, 0, consume, "reassign bit-image mode"},
    {'@', FIXED, 0, CLASS_ALL, reset_command, "initialise"},
    {'A', FIXED, 1, CLASS_ALL, paper_command, "line spacing n/72, n/60"},
    {'B', LIST, 16, CLASS_ALL, paper_command, "vertical tabs"},
    {'C', FIXED, 1, CLASS_ALL, paper_command, "page length in lines; C 0 n: in inches"},
    {'D', LIST, 32, CLASS_ALL, text_command, "horizontal tabs"},
    {'E', FIXED, 0, CLASS_ALL, text_command, "emphasized"},
    {'F', FIXED, 0, CLASS_ALL, text_command, "emphasized off"},
    {'G', FIXED, 0, CLASS_ALL, text_command, "double-strike"},
    {'H', FIXED, 0, CLASS_ALL, text_command, "double-strike off"},
    {'I', FIXED, 1, 0, consume, "print control codes"},
    {'J', FIXED, 1, CLASS_ALL, paper_command, "feed n/216, n/180 now"},
    {'K', DATA, 2, CLASS_ALL, bit_image, "bit image 60 dpi"},
    {'L', DATA, 2, CLASS_ALL, bit_image, "bit image 120 dpi"},
    {'M', FIXED, 0, CLASS_ALL, text_command, "elite"},
    {'N', FIXED, 1, CLASS_ALL, paper_command, "skip over perforation"},
    {'O', FIXED, 0, CLASS_ALL, paper_command, "skip over perforation off"},
    {'P', FIXED, 0, CLASS_ALL, text_command, "pica"},
    {'Q', FIXED, 1, CLASS_ALL, paper_command, "right margin"},
    {'R', FIXED, 1, CLASS_ALL, text_command, "international characters"},
    {'S', FIXED, 1, CLASS_ALL, text_command, "super- or subscript"},
    {'T', FIXED, 0, CLASS_ALL, text_command, "super- and subscript off"},
    {'U', FIXED, 1, 0, consume, "unidirectional"},
    {'W', FIXED, 1, CLASS_ALL, text_command, "double width"},
    {'X', FIXED, 3, CLASS_ESCP2, text_command, "pitch and point size"},
    {'Y', DATA, 2, CLASS_ALL, bit_image, "bit image 120 dpi, double speed"},
    {'Z', DATA, 2, CLASS_ALL, bit_image, "bit image 240 dpi"},
    {'\\', FIXED, 2, CLASS_ALL, paper_command, "relative horizontal position"},
    {'^', DATA, 3, CLASS_FX, bit_image, "9-pin bit image, m nL nH"},
    {'a', FIXED, 1, CLASS_24, text_command, "justification"},
    {'b', DATA, 1, 0, channel_tabs, "vertical tabs in a channel"},
    {'c', FIXED, 2, CLASS_24, text_command, "horizontal motion index"},
    {'e', FIXED, 2, 0, consume, "fixed tab increment"},
    {'f', FIXED, 2, 0, consume, "horizontal or vertical skip"},
    {'g', FIXED, 0, CLASS_24, text_command, "15 characters an inch"},
    {'i', DATA, 1, CLASS_ESCP2, raster_command,
     "raster r c b nL nH mL mH (ESC/P2); immediate print n"},
    {'j', FIXED, 1, CLASS_ALL, paper_command, "reverse feed n/216, n/180"},
    {'k', FIXED, 1, CLASS_ALL, text_command, "typeface (Roman, Sans Serif, Courier)"},
    {'l', FIXED, 1, CLASS_ALL, paper_command, "left margin"},
    {'m', FIXED, 1, 0, consume, "graphics characters"},
    {'p', FIXED, 1, CLASS_ALL, text_command, "proportional"},
    {'q', FIXED, 1, CLASS_24, text_command, "outline and shadow"},
    {'r', FIXED, 1, CLASS_24, raster_command, "colour (a 9-pin FX has one ribbon)"},
    {'s', FIXED, 1, 0, consume, "half speed"},
    {'t', FIXED, 1, CLASS_ALL, text_command, "character table"},
    {'w', FIXED, 1, CLASS_ALL, text_command, "double height"},
    {'x', FIXED, 1, CLASS_ALL, text_command, "letter quality"},
};

/* ESC ( c nL nH: every one takes its counted block. */
static const command extended_commands[] = {
    {'-', COUNTED, 0, CLASS_24, score_lines, "score lines"},
    {'B', DATA, 0, CLASS_24, barcode_command, "bar code"},
    {'C', COUNTED, 0, CLASS_24, paper_extended, "page length in units"},
    {'D', COUNTED, 0, CLASS_ESCP2, raster_command, "raster resolution"},
    {'G', COUNTED, 0, CLASS_ESCP2, raster_command, "graphics mode"},
    {'K', COUNTED, 0, 0, consume, "monochrome or colour mode"},
    {'R', COUNTED, 0, CLASS_ALL, remote_mode, "remote mode, to ESC 0 0 0"},
    {'S', COUNTED, 0, CLASS_ESCP2, paper_extended, "paper size in units"},
    {'U', COUNTED, 0, CLASS_24, paper_extended, "units"},
    {'V', COUNTED, 0, CLASS_24, paper_extended, "absolute vertical position"},
    {'^', DATA, 0, CLASS_ALL, print_characters, "print data as characters"},
    {'c', COUNTED, 0, CLASS_24, paper_extended, "page format: top and bottom margins"},
    {'e', COUNTED, 0, CLASS_ESCP2, raster_command, "dot size"},
    {'i', COUNTED, 0, 0, consume, "microweave"},
    {'r', COUNTED, 0, CLASS_ESCP2, raster_command, "colour and density"},
    {'t', COUNTED, 0, CLASS_24, assign_table, "assign character table"},
    {'v', COUNTED, 0, CLASS_24, paper_extended, "relative vertical position"},
    {'$', COUNTED, 0, CLASS_ESCP2, paper_extended, "absolute horizontal position"},
    {'\\', COUNTED, 0, CLASS_ESCP2, paper_extended, "relative horizontal position"},
};

/* FS c, on 24-pin printers: the commands of the Kanji printers and NEC's. */
static const command fs_commands[] = {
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
static const command control_codes[] = {
    {0x08, FIXED, 0, CLASS_ALL, control_table, "BS"},
    {0x09, FIXED, 0, CLASS_ALL, control_table, "HT"},
    {0x0a, FIXED, 0, CLASS_ALL, control_table, "LF"},
    {0x0b, FIXED, 0, CLASS_ALL, control_table, "VT"},
    {0x0c, FIXED, 0, CLASS_ALL, control_table, "FF"},
    {0x0d, FIXED, 0, CLASS_ALL, control_table, "CR"},
    {0x0e, FIXED, 0, CLASS_ALL, text_command, "SO: double width for the line"},
    {0x0f, FIXED, 0, CLASS_ALL, text_command, "SI: condensed"},
    {0x12, FIXED, 0, CLASS_ALL, text_command, "DC2: condensed off"},
    {0x14, FIXED, 0, CLASS_ALL, text_command, "DC4: double width off"},
    {0x18, FIXED, 0, CLASS_ALL, control_table, "CAN: empties the line buffer"},
};

thread_local escp_state printer;

/* The reader. */
static thread_local enum {
    TEXT,
    ESCAPE,
    FS_PREFIX,     /* FS: its command byte */
    EXTENDED,      /* ESC ( : its command byte */
    COUNT_LOW,     /* nL */
    COUNT_HIGH,    /* nH */
    PARAMETERS,    /* fixed or counted */
    LIST_ITEMS,    /* up to a NUL */
    TAKING,        /* take_data */
    REMOTE,        /* ESC ( R: two letters, nL nH, data; ESC 0 0 0 leaves */
    EJL_LINE,      /* ESC 01 @EJL ...: to the line's end */
    EJL_LINE_START /* another @EJL line, or the end of the header */
} state = TEXT;
static thread_local const command *current;
static thread_local uint8_t parameter[PARAMETER_MAX];
static thread_local long parameters_read, parameters_wanted;
static thread_local long data_left;
static thread_local bool (*data_taker)(uint8_t);
static thread_local bool data_restarted; /* take_data was called by a taker */
static thread_local bool rendered;
static thread_local int remote_read;
static thread_local long remote_left;

static thread_local bool escape_seen[256], control_seen[256];
static thread_local int unknown_commands;

static const command *find(const command *table, size_t size, uint8_t code)
{
    for (size_t i = 0; i < size; i++)
        if (table[i].code == code)
            return &table[i];
    return nullptr;
}

void take_data(long count, bool (*take)(uint8_t))
{
    data_left = count;
    data_taker = take;
    data_restarted = true;
    state = count != 0 ? TAKING : TEXT;
}

bool rendering(void)
{
    return rendered;
}

static bool carry_out(void)
{
    state = TEXT;
    rendered = (current->classes & printer.printer_class) != 0;
    if (!rendered)
        unknown_commands++;
    if (!rendered && current->form != DATA && current->handler != remote_mode)
        return true;
    return current->handler(current->code, parameter, static_cast<int>(parameters_read));
}

/* The command is known: its parameters come next. */
static bool begin(const command *found)
{
    current = found;
    parameters_read = 0;
    parameters_wanted = found->count;
    switch (found->form) {
    case LIST:
        state = LIST_ITEMS;
        return true;
    case COUNTED:
        state = COUNT_LOW;
        return true;
    default:
        if (parameters_wanted == 0)
            return carry_out();
        state = PARAMETERS;
        return true;
    }
}

static bool reset_command(uint8_t, const uint8_t *, int)
{
    text_defaults();
    paper_defaults();
    state = TEXT;
    return true;
}

static bool control_table(uint8_t code, const uint8_t *, int)
{
    switch (code) {
    case 0x0d:
        carriage_return();
        return true;
    case 0x0a:
        return line_feed();
    case 0x0b:
        return vertical_tab();
    case 0x0c:
        return form_feed();
    case 0x08:
        backspace();
        return true;
    case 0x09:
        tab();
        return true;
    default: /* CAN */
        cancel_line();
        return true;
    }
}

/* ESC ( R nL nH 0 REMOTE1 enters remote mode; any other block is consumed. */
static bool remote_mode(uint8_t, const uint8_t *block, int count)
{
    if (count == 8 && memcmp(block, "\0REMOTE1", 8) == 0) {
        state = REMOTE;
        remote_read = 0;
    }
    return true;
}

/* ESC b n: channel n's vertical tabs, a list as ESC B's; only channel 0,
 * which is ESC B's, is rendered. */
static bool channel_tabs(uint8_t, const uint8_t *p, int)
{
    static const command other_channel = {'b', LIST, 16, 0, consume, "vertical tabs"};
    current = p[0] == 0
                  ? find(escape_commands, sizeof escape_commands / sizeof escape_commands[0], 'B')
                  : &other_channel;
    parameters_read = 0;
    parameters_wanted = current->count;
    state = LIST_ITEMS;
    return true;
}

/* Remote mode: commands of two letters and a counted block, until ESC 0 0
 * 0. Nothing in it prints. */
static void remote_byte(uint8_t byte)
{
    if (remote_read < 0) { /* the three NULs after ESC */
        if (++remote_read == 0)
            state = TEXT;
        return;
    }
    if (remote_read == 0 && byte == 0x1b) {
        remote_read = -3;
        return;
    }
    if (remote_read < 4) { /* two letters, nL, nH */
        if (remote_read == 2)
            remote_left = byte;
        else if (remote_read == 3)
            remote_left += 256L * byte;
        if (++remote_read == 4 && remote_left == 0)
            remote_read = 0;
        return;
    }
    if (--remote_left == 0)
        remote_read = 0;
}

static bool text_byte(uint8_t byte)
{
    if (byte >= 0x80 && byte < 0xa0 && printer.upper_controls)
        byte &= 0x7f;
    if (byte == 0x1b) {
        state = ESCAPE;
        return true;
    }
    if (byte == 0x1c && printer.printer_class != CLASS_FX) { /* an FX ignores FS */
        control_seen[byte] = true;
        state = FS_PREFIX;
        return true;
    }
    if (byte >= 0x20 && byte != 0x7f)
        return print_character(byte);
    control_seen[byte] = true;
    const command *found =
        find(control_codes, sizeof control_codes / sizeof control_codes[0], byte);
    if (found == nullptr) /* BEL, NUL, DEL and the rest: nothing to print */
        return true;
    current = found;
    parameters_read = 0;
    return carry_out();
}

} // namespace escp

using namespace escp;

thread_local bool (*escp_page_done)(void);

bool escp_byte(uint8_t byte)
{
    switch (state) {
    case TEXT:
        return text_byte(byte);
    case ESCAPE: {
        escape_seen[byte] = true;
        if (byte == '(') {
            state = EXTENDED;
            return true;
        }
        if (byte == 0x01) {
            state = EJL_LINE;
            return true;
        }
        const command *found =
            find(escape_commands, sizeof escape_commands / sizeof escape_commands[0], byte);
        if (found == nullptr) { /* unknown: it takes its command byte only */
            unknown_commands++;
            state = TEXT;
            return true;
        }
        return begin(found);
    }
    case FS_PREFIX: {
        const command *found = find(fs_commands, sizeof fs_commands / sizeof fs_commands[0], byte);
        if (found == nullptr) {
            unknown_commands++;
            state = TEXT;
            return true;
        }
        return begin(found);
    }
    case EXTENDED: {
        static const command unknown_extended = {0, COUNTED, 0, 0, consume, "unknown"};
        const command *found =
            find(extended_commands, sizeof extended_commands / sizeof extended_commands[0], byte);
        current = found != nullptr ? found : &unknown_extended;
        parameters_read = 0;
        state = COUNT_LOW;
        return true;
    }
    case COUNT_LOW:
        parameters_wanted = byte;
        state = COUNT_HIGH;
        return true;
    case COUNT_HIGH:
        parameters_wanted += 256L * byte;
        if (current->form == DATA) {
            parameter[0] = static_cast<uint8_t>(parameters_wanted);
            parameter[1] = byte;
            parameters_read = 2;
            return carry_out();
        }
        if (parameters_wanted == 0)
            return carry_out();
        state = PARAMETERS;
        return true;
    case PARAMETERS:
        if (parameters_read < PARAMETER_MAX)
            parameter[parameters_read] = byte;
        if (++parameters_read < parameters_wanted)
            return true;
        if (parameters_read > PARAMETER_MAX)
            parameters_read = PARAMETER_MAX;
        return carry_out();
    case LIST_ITEMS:
        /* Rising values: a NUL, a value not above the one before, or one
         * more than the list holds ends it, and is taken with it. */
        if (byte != 0 && parameters_read < parameters_wanted &&
            (parameters_read == 0 || byte > parameter[parameters_read - 1])) {
            parameter[parameters_read++] = byte;
            return true;
        }
        return carry_out();
    case TAKING: {
        data_restarted = false;
        bool more = data_taker(byte);
        if (data_restarted) /* the taker handed what follows to another */
            return true;
        if (!more || (data_left > 0 && --data_left == 0))
            state = TEXT;
        return true;
    }
    case REMOTE:
        remote_byte(byte);
        return true;
    case EJL_LINE:
        if (byte == '\n')
            state = EJL_LINE_START;
        return true;
    case EJL_LINE_START:
        if (byte == '@') {
            state = EJL_LINE;
            return true;
        }
        state = TEXT;
        return escp_byte(byte);
    }
    return true;
}

void escp_reset(void)
{
    state = TEXT;
    paper_defaults(); /* first: it sets the class, which the text's defaults depend on */
    text_defaults();
    new_page();
    memset(escape_seen, 0, sizeof escape_seen);
    memset(control_seen, 0, sizeof control_seen);
    unknown_commands = 0;
    barcode_reset();
}

bool escp_end(void)
{
    print_line();
    if (!page_inked())
        return true;
    bool kept = escp_page_done == nullptr || escp_page_done();
    new_page();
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

int escp_unrendered_commands(void)
{
    return unknown_commands;
}

const char *escp_refusal(void)
{
    return barcode_refusal();
}
