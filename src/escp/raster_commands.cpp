/* SPDX-License-Identifier: Apache-2.0 */
/*
 * ESC . 2 (TIFF) and ESC . 3 (delta row): raster data as a stream of
 * commands, each a byte whose high half names it and whose low half is its
 * number or the count of the bytes that hold it:
 *
 *   2n        XFER   n bytes of run-length coded dots follow
 *   3n c..    XFER   the count of the coded bytes in the next n bytes
 *   4n        MOVX   n units right
 *   5n m..    MOVX   right by the next n bytes (signed)
 *   6n        MOVY   n rows down
 *   7n m..    MOVY   down by the next n bytes
 *   8n        COLR   colour n, as ESC r numbers them, from the left end
 *   E1        CLR    the colour's seed emptied
 *   E2        EXIT   the end of the data (TIFF)
 *   E3        EXIT   the end of the data (delta row)
 *   E4, E5    MOVX units: bytes, dots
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

const int SEED_BYTES = 4096; /* 22 inches of 1/1440 dots */
const int COLOURS = 8;
const long ROWS_MAX = 22L * 2880; /* 22 inches of the finest rows */

static struct {
    bool delta, drawn;
    int left, top, cell_across, cell_down;
    long row; /* rows down from the band's top */
    long x;   /* dots from the left end */
    bool in_bytes;
    uint8_t colour;
    uint8_t seed[COLOURS][SEED_BYTES];
    bool used[COLOURS];
    /* the command being read */
    uint8_t command;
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
    if (y < -INCH || y >= escp.page_length + static_cast<long long>(INCH))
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
                if (x >= escp.paper_width)
                    return;
                droplet(static_cast<int>(x), static_cast<int>(y), stream.cell_across,
                        stream.cell_down, 3, inks);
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

/* The command with its number; false at EXIT. */
static bool carry_out(uint8_t command, long number)
{
    switch (command >> 4) {
    case 2:
    case 3:
        stream.transfer_left = number;
        stream.counter_next = true;
        break;
    case 4:
    case 5: /* a hostile job's moves add up: beyond the seed is beyond the page */
        stream.x += stream.in_bytes ? number * 8 : number;
        if (stream.x > 8L * SEED_BYTES || stream.x < -8L * SEED_BYTES)
            stream.x = stream.x > 0 ? 8L * SEED_BYTES : -8L * SEED_BYTES;
        break;
    case 6:
    case 7:
        move_down(number);
        break;
    case 8: /* from the band's left end */
        stream.colour = static_cast<uint8_t>(number % COLOURS);
        stream.x = 0;
        break;
    default:
        switch (command) {
        case 0xe1:
            memset(stream.seed[stream.colour], 0, SEED_BYTES);
            break;
        case 0xe2:
        case 0xe3: {
            print_rows();
            /* the rows moved the paper */
            long long y = stream.top + static_cast<long long>(stream.row) * stream.cell_down;
            if (stream.drawn)
                escp.y = y < escp.page_length ? static_cast<int>(y) : escp.page_length;
            return false;
        }
        case 0xe4:
            stream.in_bytes = true;
            break;
        case 0xe5:
            stream.in_bytes = false;
            break;
        default: /* unknown: a command of its byte alone */
            break;
        }
    }
    return true;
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
        if ((stream.command >> 4) == 5 && stream.operand_shift < 32 &&
            (number & (1L << (stream.operand_shift - 1))))
            number -= 1L << stream.operand_shift; /* MOVX may move left */
        return carry_out(stream.command, number);
    }
    stream.command = byte;
    int high = byte >> 4, low = byte & 15;
    if ((high == 3 || high == 5 || high == 7) && low > 0) {
        stream.operand_left = low > 4 ? 4 : low;
        stream.operand = 0;
        stream.operand_shift = 0;
        return true;
    }
    return carry_out(byte, low);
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
    take_data(-1, take_command_byte);
}
