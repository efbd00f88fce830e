/* SPDX-License-Identifier: Apache-2.0 */
/*
 * ESC . 2 (TIFF) and ESC . 3 (delta row): raster data as a stream of
 * commands, each a byte whose high half names it and whose low half is its
 * number or the count of the bytes that hold it (the table below).
 *
 * TIFF: XFER puts a row of the colour at the position; MOVY prints the
 * rows and moves down. Delta row: each colour keeps its row (the seed),
 * which XFER changes where it writes and CLR empties; MOVY prints the
 * seeds and keeps them for the row it moves to. EXIT prints the row in
 * hand.
 * Run-length coding as ESC .'s compression 1.
 */
#include <cstring>

#include "state.h"

namespace escp {

const int SEED_BYTES = 4096; /* 22 inches of 1/1440 dots */
const int COLOURS = 8;
const long ROWS_MAX = 22L * 2880; /* 22 inches of the finest rows */

static thread_local struct {
    bool delta, drawn;
    int left, top, cell_across, cell_down;
    long row; /* rows down from the band's top */
    long x;   /* dots from the left end */
    bool in_bytes;
    uint8_t colour;
    uint8_t seed[COLOURS][SEED_BYTES];
    bool used[COLOURS];
    /* the command being read */
    const struct stream_command *command;
    int operand_left;
    long operand;
    int operand_shift;
    long transfer_left; /* coded bytes of an XFER still to come */
    int run;            /* of the run-length code: bytes left in the run */
    bool repeat, counter_next;
} stream;

/* Draws the seeds (or the TIFF rows) as the row at stream.row. */
static void print_rows(void)
{
    if (!stream.drawn)
        return;
    long long y = stream.top + static_cast<long long>(stream.row) * stream.cell_down;
    if (y < -INCH || y >= printer.page_length + static_cast<long long>(INCH))
        return;
    for (int colour = 0; colour < COLOURS; colour++) {
        if (!stream.used[colour])
            continue;
        unsigned inks = colour_inks(static_cast<uint8_t>(colour));
        for (int at = 0; at < SEED_BYTES; at++) {
            uint8_t byte = stream.seed[colour][at];
            for (int bit = 0; byte != 0 && bit < 8; bit++) {
                if (!(byte & (0x80 >> bit)))
                    continue;
                long long x =
                    stream.left + (static_cast<long long>(at) * 8 + bit) * stream.cell_across;
                if (x >= printer.paper_width)
                    return;
                droplet(static_cast<int>(x), static_cast<int>(y), stream.cell_across,
                        stream.cell_down, 3, inks, false);
            }
        }
    }
}

/* MOVY: the row is printed and the paper moves; a delta row's seeds stay
 * for the next row (CLR empties one). */
static void move_down(long rows)
{
    if (rows <= 0)
        return;
    print_rows();
    if (!stream.delta) {
        memset(stream.seed, 0, sizeof stream.seed);
        memset(stream.used, 0, sizeof stream.used);
    }
    stream.row += rows;
    if (stream.row > ROWS_MAX) /* further than any page: held there */
        stream.row = ROWS_MAX;
    stream.x = 0;
}

static void put_byte(uint8_t byte)
{
    long at = stream.x / 8;
    if (at >= 0 && at < SEED_BYTES) {
        stream.seed[stream.colour][at] = byte;
        stream.used[stream.colour] = true;
    }
    stream.x += 8;
}

static void take_coded(uint8_t byte)
{
    stream.transfer_left--;
    if (stream.counter_next) {
        stream.repeat = byte >= 128;
        stream.run = stream.repeat ? 257 - byte : byte + 1;
        stream.counter_next = false;
        return;
    }
    if (stream.repeat) {
        for (; stream.run > 0; stream.run--)
            put_byte(byte);
    } else {
        put_byte(byte);
        stream.run--;
    }
    if (stream.run == 0)
        stream.counter_next = true;
}

/* Each command's handler takes its number and answers false at EXIT. */
static bool transfer(long count)
{
    stream.transfer_left = count;
    stream.counter_next = true;
    return true;
}

static bool move_right(long units)
{
    /* a hostile job's moves add up: beyond the seed is beyond the page */
    stream.x += stream.in_bytes ? units * 8 : units;
    if (stream.x > 8L * SEED_BYTES || stream.x < -8L * SEED_BYTES)
        stream.x = stream.x > 0 ? 8L * SEED_BYTES : -8L * SEED_BYTES;
    return true;
}

static bool move_rows(long rows)
{
    move_down(rows);
    return true;
}

static bool select_colour(long colour)
{
    stream.colour = static_cast<uint8_t>(colour % COLOURS);
    stream.x = 0; /* from the band's left end */
    return true;
}

static bool clear_seed(long)
{
    memset(stream.seed[stream.colour], 0, SEED_BYTES);
    return true;
}

static bool end_of_data(long)
{
    print_rows();
    /* the rows moved the paper */
    long long y = stream.top + static_cast<long long>(stream.row) * stream.cell_down;
    if (stream.drawn)
        printer.y = y < printer.page_length ? static_cast<int>(y) : printer.page_length;
    return false;
}

static bool units_in_bytes(long)
{
    stream.in_bytes = true;
    return true;
}

static bool units_in_dots(long)
{
    stream.in_bytes = false;
    return true;
}

enum stream_shape : uint8_t {
    LOW_HALF,     /* the number is the command byte's low half */
    BYTES,        /* the low half counts the bytes (at most 4, low first) of the number */
    SIGNED_BYTES, /* as BYTES, the number signed below 4 bytes */
    ALONE,        /* the byte alone */
};

struct stream_command {
    uint8_t code, mask; /* the bytes b with (b & mask) == code */
    stream_shape form;
    bool (*handler)(long number);
    const char *name, *meaning;
};

/* The reference card. A byte no row matches is a command of its byte
 * alone, and does nothing. */
static const stream_command stream_commands[] = {
    {0x20, 0xf0, LOW_HALF, transfer, "XFER", "n bytes of run-length coded dots follow"},
    {0x30, 0xf0, BYTES, transfer, "XFER", "the count of the coded bytes in the next n bytes"},
    {0x40, 0xf0, LOW_HALF, move_right, "MOVX", "n units right"},
    {0x50, 0xf0, SIGNED_BYTES, move_right, "MOVX", "right by the next n bytes"},
    {0x60, 0xf0, LOW_HALF, move_rows, "MOVY", "n rows down"},
    {0x70, 0xf0, BYTES, move_rows, "MOVY", "down by the next n bytes"},
    {0x80, 0xf0, LOW_HALF, select_colour, "COLR", "colour n, as ESC r numbers them"},
    {0xe1, 0xff, ALONE, clear_seed, "CLR", "the colour's seed emptied"},
    {0xe2, 0xff, ALONE, end_of_data, "EXIT", "the end of the data (TIFF)"},
    {0xe3, 0xff, ALONE, end_of_data, "EXIT", "the end of the data (delta row)"},
    {0xe4, 0xff, ALONE, units_in_bytes, "MOVX", "MOVX in bytes"},
    {0xe5, 0xff, ALONE, units_in_dots, "MOVX", "MOVX in dots"},
};

static const stream_command *find_stream_command(uint8_t byte)
{
    for (const stream_command &row : stream_commands)
        if ((byte & row.mask) == row.code)
            return &row;
    return nullptr;
}

static bool take_command_byte(uint8_t byte)
{
    if (stream.transfer_left > 0) {
        take_coded(byte);
        return true;
    }
    if (stream.operand_left > 0) {
        stream.operand |= static_cast<long>(byte) << stream.operand_shift;
        stream.operand_shift += 8;
        if (--stream.operand_left > 0)
            return true;
        long number = stream.operand;
        if (stream.command->form == SIGNED_BYTES && stream.operand_shift < 32 &&
            (number & (1L << (stream.operand_shift - 1))))
            number -= 1L << stream.operand_shift; /* MOVX may move left */
        return stream.command->handler(number);
    }
    const stream_command *command = find_stream_command(byte);
    if (command == nullptr)
        return true;
    int low = byte & 15;
    if (command->form != LOW_HALF && command->form != ALONE && low > 0) {
        stream.command = command;
        stream.operand_left = low > 4 ? 4 : low;
        stream.operand = 0;
        stream.operand_shift = 0;
        return true;
    }
    return command->handler(command->form == ALONE ? 0 : low);
}

void take_raster_commands(bool delta, int left, int top, int cell_across, int cell_down, bool drawn)
{
    memset(&stream, 0, sizeof stream);
    stream.delta = delta;
    stream.drawn = drawn;
    stream.left = left;
    stream.top = top;
    stream.cell_across = cell_across;
    stream.cell_down = cell_down;
    stream.in_bytes = true;
    take_data(UNTIL_DONE, take_command_byte);
}

} // namespace escp
