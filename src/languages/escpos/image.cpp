/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Images: ESC * column images, which print in the line as characters do;
 * GS v 0 raster images; and GS ( L / GS 8 L graphics, stored in the print
 * buffer and printed by their own function. Image data is drawn as it
 * arrives, row by row, and only what lies on the paper is kept, so that an
 * image of any size costs a row of memory.
 */
#include <algorithm>
#include <vector>

#include "../../page/thread_object.h"
#include "interpreter.h"
#include "state.h"

namespace receipt {

/* Draws a row of packed bits (the most significant bit at the left) of
 * width dots at x of the receipt's current position, each dot sx wide and
 * sy tall, up to the print area's right end, and moves down by sy. */
static bool draw_row(const uint8_t *bits, long width, int x, int sx, int sy)
{
    bool kept = paper_room(sy);
    long shown = std::min(width * sx, static_cast<long>(area_left() + area_width() - x));
    if (shown > 0) {
        std::vector<uint8_t> dots(static_cast<size_t>(shown) * sy);
        for (long i = 0; i < shown; i++) {
            long column = i / sx;
            dots[i] = bits[column / 8] >> (7 - column % 8) & 1;
        }
        for (int row = 1; row < sy; row++)
            std::copy_n(dots.begin(), shown, dots.begin() + row * shown);
        draw_dots(x, printer.y, static_cast<int>(shown), sy, dots.data(), false);
    }
    printer.y += sy;
    return kept;
}

/* Where an image of width dots starts, and the note for one wider than the
 * area. */
static int place_image(const char *command, long width)
{
    if (width > area_width())
        note(std::string(command) + ": an image of " + std::to_string(width) +
             " dots is wider than the print area's " + std::to_string(area_width()) +
             "; the part that fits is drawn");
    return justified(static_cast<int>(std::min(width, static_cast<long>(area_width()))));
}

/* ESC * m nL nH: columns of 8 dots (m 0, 1) or 24 (m 32, 33), a byte for
 * each 8; single density (m 0, 32) doubles each dot across, and the 8-dot
 * modes are a third as fine down as across at double density (Epson's
 * 203-dpi printers: 67 by 101 dpi for m 0). */
struct column_reading {
    int columns, column, bytes_per_column, byte_in_column, sx, sy, width;
    std::vector<uint8_t> dots;
};
static thread_local column_reading &columns = thread_object<column_reading>();

static bool take_column_byte(uint8_t byte)
{
    int bit_row = columns.byte_in_column * 8;
    for (int bit = 0; bit < 8; bit++)
        if (byte >> (7 - bit) & 1)
            for (int dx = 0; dx < columns.sx; dx++) {
                int x = columns.column * columns.sx + dx;
                if (x >= columns.width)
                    break;
                for (int dy = 0; dy < columns.sy; dy++)
                    columns.dots[static_cast<size_t>((bit_row + bit) * columns.sy + dy) *
                                     columns.width +
                                 x] = 1;
            }
    if (++columns.byte_in_column == columns.bytes_per_column) {
        columns.byte_in_column = 0;
        if (++columns.column == columns.columns) {
            if (!line_image(columns.width, 24, columns.dots))
                receipt_lost();
            return false;
        }
    }
    return true;
}

bool bit_image(uint8_t, const uint8_t *p, int)
{
    int m = p[0];
    columns.columns = p[1] + 256 * p[2];
    columns.column = columns.byte_in_column = 0;
    columns.bytes_per_column = m & 32 ? 3 : 1;
    columns.sx = m & 1 ? 1 : 2;
    columns.sy = m & 32 ? 1 : 3;
    long width = static_cast<long>(columns.columns) * columns.sx;
    if (width > area_width())
        note("ESC *: an image of " + std::to_string(width) +
             " dots is wider than the print area's " + std::to_string(area_width()) +
             "; the part that fits is drawn");
    columns.width =
        static_cast<int>(std::max(1L, std::min(width, static_cast<long>(area_width()))));
    columns.dots.assign(static_cast<size_t>(columns.width) * 24, 0);
    if (columns.columns > 0)
        take_data(static_cast<long long>(columns.columns) * columns.bytes_per_column,
                  take_column_byte);
    return true;
}

/* GS v 0 m xL xH yL yH: x bytes across, y rows; m 1 doubles across, 2
 * down, 3 both. A row past the paper's width is read and dropped. */
struct raster_reading {
    long row_bytes, kept_bytes, byte;
    int x, sx, sy;
    std::vector<uint8_t> row;
};
static thread_local raster_reading &raster = thread_object<raster_reading>();

static bool take_raster_byte(uint8_t byte)
{
    if (raster.byte < raster.kept_bytes)
        raster.row[raster.byte] = byte;
    if (++raster.byte == raster.row_bytes) {
        raster.byte = 0;
        if (!draw_row(raster.row.data(), raster.kept_bytes * 8, raster.x, raster.sx, raster.sy))
            receipt_lost();
    }
    return true;
}

bool raster_image(uint8_t, const uint8_t *p, int)
{
    if (p[0] != '0') { /* GS v 1 and the like */
        unrendered("GS v " + std::to_string(p[0]));
        return true;
    }
    int m = p[1] % 48;
    raster.row_bytes = p[2] + 256L * p[3];
    long rows = p[4] + 256L * p[5];
    raster.sx = m & 1 ? 2 : 1;
    raster.sy = m & 2 ? 2 : 1;
    bool kept = line_empty() || print_line(0);
    raster.x = place_image("GS v 0", raster.row_bytes * 8 * raster.sx);
    raster.kept_bytes = std::min(raster.row_bytes,
                                 static_cast<long>((printer.printable_width / raster.sx + 7) / 8));
    raster.row.assign(static_cast<size_t>(raster.kept_bytes), 0);
    raster.byte = 0;
    if (raster.row_bytes > 0 && rows > 0)
        take_data(static_cast<long long>(raster.row_bytes) * rows, take_raster_byte);
    return kept;
}

/* The print buffer's graphics, as GS ( L / GS 8 L function 112 or 113
 * stored them: packed rows, at most GRAPHICS_MAX bytes. */
static const long GRAPHICS_MAX = 4L << 20;
struct stored_graphics {
    long width, height;
    int sx, sy;
    std::vector<uint8_t> bits;
};
static thread_local stored_graphics &stored = thread_object<stored_graphics>();

void image_defaults(void)
{
    stored.width = stored.height = 0;
    stored.bits.clear();
    stored.bits.shrink_to_fit();
}

/* Function 112 (raster, rows of packed bits) or 113 (columns, a byte per 8
 * dots down): a bx by c xL xH yL yH, then the data. */
static void store_graphics(int function, const uint8_t *p, long count)
{
    if (count < 8)
        return;
    long width = p[4] + 256L * p[5], height = p[6] + 256L * p[7];
    long row_bytes = (width + 7) / 8;
    if (row_bytes * height > GRAPHICS_MAX) {
        note("GS ( L: graphics of " + std::to_string(width) + " by " + std::to_string(height) +
             " dots are more than the print buffer holds; not stored");
        return;
    }
    if (p[3] != 49)
        note("GS ( L: graphics in a colour other than the first are drawn in black");
    stored.width = width;
    stored.height = height;
    stored.sx = p[1] == 2 ? 2 : 1;
    stored.sy = p[2] == 2 ? 2 : 1;
    stored.bits.assign(static_cast<size_t>(row_bytes * height), 0);
    const uint8_t *data = p + 8;
    long available = count - 8;
    if (function == 112) {
        std::copy_n(data, std::min(available, row_bytes * height), stored.bits.begin());
        return;
    }
    long column_bytes = (height + 7) / 8;
    for (long x = 0; x < width; x++)
        for (long y = 0; y < height; y++) {
            long at = x * column_bytes + y / 8;
            if (at < available && (data[at] >> (7 - y % 8) & 1))
                stored.bits[y * row_bytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
}

static bool print_graphics(void)
{
    if (stored.height == 0)
        return true;
    bool kept = line_empty() || print_line(0);
    int x = place_image("GS ( L", stored.width * stored.sx);
    long row_bytes = (stored.width + 7) / 8;
    for (long y = 0; y < stored.height; y++)
        kept =
            draw_row(stored.bits.data() + y * row_bytes, stored.width, x, stored.sx, stored.sy) &&
            kept;
    image_defaults();
    return kept;
}

/* A whole GS ( L or GS 8 L block: m fn and the function's parameters. */
static bool graphics(const uint8_t *p, long count)
{
    if (count < 2)
        return true;
    switch (p[1]) {
    case 48:
    case 49:
    case 51:
    case 52: /* information, reference density, capacity */
        return true;
    case 50:
        return print_graphics();
    case 112:
    case 113:
        store_graphics(p[1], p + 2, count - 2);
        return true;
    default: /* NV and downloaded graphics */
        unrendered("GS ( L " + std::to_string(p[1]));
        return true;
    }
}

bool graphics_command(uint8_t, const uint8_t *p, int count)
{
    return graphics(p, count);
}

/* GS 8 L p1 p2 p3 p4: a block of up to 4 GiB, gathered up to GRAPHICS_MAX. */
static thread_local std::vector<uint8_t> &gathered = thread_object<std::vector<uint8_t>>();
static thread_local long long gathered_left;

static bool gather(uint8_t byte)
{
    gathered.push_back(byte);
    if (--gathered_left > 0)
        return true;
    if (!graphics(gathered.data(), static_cast<long>(gathered.size())))
        receipt_lost();
    gathered.clear();
    gathered.shrink_to_fit();
    return false;
}

bool graphics_long(uint8_t, const uint8_t *p, int)
{
    if (p[0] != 'L') {
        unrendered("GS 8 " + std::to_string(p[0]));
        return true;
    }
    long long count = p[1] | p[2] << 8 | p[3] << 16 | static_cast<long long>(p[4]) << 24;
    if (count > GRAPHICS_MAX + 16) {
        note("GS 8 L: a block of " + std::to_string(count) +
             " bytes is more than the print buffer holds; not drawn");
        take_data(count, [](uint8_t) { return true; });
        return true;
    }
    gathered.clear();
    gathered_left = count;
    if (count > 0)
        take_data(count, gather);
    return true;
}

} // namespace receipt
