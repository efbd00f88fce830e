/* SPDX-License-Identifier: Apache-2.0 */
#include "page.h"
#include "thread_object.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

const int MAX_ROW_BYTES = PAGE_MAX_WIDTH / 8;

/* Rows are packed at the page's own width, so a coarse page touches only
 * the memory it needs; untouched memory costs nothing. The planes (51 MB)
 * are taken from the system at a thread's first page rather than held as
 * thread-local storage, which glibc zeroes at every thread's start and
 * carves out of the thread's stack. */
const size_t PLANE_BYTES = static_cast<size_t>(PAGE_MAX_HEIGHT) * MAX_ROW_BYTES;
static thread_local unsigned char *planes;

/* Apart, so that raster_plane stays short. */
__attribute__((noinline)) static void take_planes(void)
{
    /* calloc maps zeroed pages as they are touched */
    planes = static_cast<unsigned char *>(calloc(PAGE_INKS, PLANE_BYTES));
    if (planes == nullptr)
        throw std::bad_alloc();
    free_at_thread_end(planes, free);
}

static unsigned char *raster_plane(int plane)
{
    if (planes == nullptr)
        take_planes();
    return planes + plane * PLANE_BYTES;
}
static thread_local int width = 2040, height = 2376, dpi_across = 240, dpi_down = 216;
static thread_local int row_bytes = 255;
static thread_local int used_bytes; /* of each plane, that may hold ink */
static thread_local unsigned inks_used;
static thread_local std::vector<page_text_run> &text_runs =
    thread_object<std::vector<page_text_run>>();

/* The placings' shapes: bits alike, number alike, found by a hash of the
 * bits. */
static thread_local bool keeping_placings;
static thread_local std::vector<page_placing> &placings =
    thread_object<std::vector<page_placing>>();
static thread_local std::vector<page_shape> &placed_shapes =
    thread_object<std::vector<page_shape>>();
static thread_local std::unordered_multimap<size_t, int> &shapes_by_hash =
    thread_object<std::unordered_multimap<size_t, int>>();
static thread_local size_t placed_shape_bytes;
/* A job's shapes are a few hundred of a few hundred bytes; past the
 * bound, as of user characters that change all the time, new shapes stay
 * in the raster alone. */
const size_t PLACED_SHAPE_BYTES = 16 << 20;

static int clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

void page_set_height(int new_height)
{
    height = clamp(new_height, 1, PAGE_MAX_HEIGHT);
    if (height * row_bytes > used_bytes)
        used_bytes = height * row_bytes;
}

void page_clear(int new_width, int new_height, int new_dpi_across, int new_dpi_down)
{
    for (int plane = 0; plane < PAGE_INKS; plane++)
        if (inks_used & (1u << plane))
            memset(raster_plane(plane), 0, static_cast<size_t>(used_bytes));
    width = clamp(new_width, 1, PAGE_MAX_WIDTH);
    row_bytes = (width + 7) / 8;
    dpi_across = new_dpi_across;
    dpi_down = new_dpi_down;
    used_bytes = 0;
    page_set_height(new_height);
    inks_used = 0;
    text_runs.clear();
    placings.clear();
}

void page_add_text(int x, int y, int run_width, int run_height, const std::string &text)
{
    text_runs.push_back({x, y, run_width, run_height, text});
}

const std::vector<page_text_run> &page_text(void)
{
    return text_runs;
}

int page_width(void)
{
    return width;
}

int page_height(void)
{
    return height;
}

int page_dpi_across(void)
{
    return dpi_across;
}

int page_dpi_down(void)
{
    return dpi_down;
}

bool page_inked(void)
{
    return inks_used != 0;
}

bool page_coloured(void)
{
    return (inks_used & ~static_cast<unsigned>(INK_BLACK)) != 0;
}

void page_fill(int x, int y, int w, int h, unsigned inks)
{
    unsigned x0 = static_cast<unsigned>(clamp(x, 0, width));
    int x1 = clamp(x + w, 0, width);
    int y0 = clamp(y, 0, height), y1 = clamp(y + h, 0, height);
    if (static_cast<int>(x0) >= x1 || y0 >= y1)
        return;
    /* Held here, as in the loops below: the rows' stores may alias any
     * thread_local, which would be read again for every row. */
    const long stride = row_bytes;
    for (int plane = 0; plane < PAGE_INKS; plane++) {
        if (!(inks & (1u << plane)))
            continue;
        inks_used |= 1u << plane;
        unsigned char *bits = raster_plane(plane);
        for (int row = y0; row < y1; row++) {
            unsigned char *line = bits + static_cast<long>(row) * stride;
            for (unsigned column = x0; column < static_cast<unsigned>(x1); column++)
                line[column / 8] |= static_cast<unsigned char>(0x80u >> (column % 8));
        }
    }
}

bool page_pixel(int x, int y)
{
    if (x < 0 || x >= width || y < 0 || y >= height)
        return false;
    for (int plane = 0; plane < PAGE_INKS; plane++)
        if (raster_plane(plane)[static_cast<long>(y) * row_bytes + x / 8] & (0x80 >> (x % 8)))
            return true;
    return false;
}

const unsigned char *page_row(int y, int plane)
{
    return raster_plane(plane) + static_cast<long>(y) * row_bytes;
}

/* Where each pixel is sampled: one of 16 by 16 points inside it, chosen
 * by its column and row modulo 16 so that every 16 by 16 block of pixels
 * takes each point once and neighbours lie far apart. Points 1/16 pixel
 * apart measure a droplet smaller than a pixel to a few percent: one of
 * 0.44 pixel's area gets 0.44 of ink, where 4 by 4 points gave it 0.25. */
static int sample_x(int column, int row)
{
    return (3 * column + 2 * row) & 15;
}

static int sample_y(int column, int row)
{
    return (2 * column + 3 * row) & 15;
}

/* A dot's pixels, for one sub-pixel place of its centre and one phase of
 * the pixel grid: row j's bit i is the pixel (left + i, top + j), the rows
 * in stamp_rows from first on. */
struct dot_stamp {
    int left, top, rows;
    size_t first;
};
static thread_local std::vector<uint64_t> &stamp_rows = thread_object<std::vector<uint64_t>>();

/* The pixels a dot's stamp spans along one axis, from its centre and
 * diameter in 1/16 pixel: a sixteenth past its edge either side. */
static void dot_span(int centre, int diameter, int &first, int &last)
{
    first = (centre - (diameter / 2 + 1)) >> 4;
    last = (centre + diameter / 2 + 1) >> 4;
}

static dot_stamp make_stamp(int fraction_x, int fraction_y, int across, int down, int phase_x,
                            int phase_y)
{
    /* Offsets in 1/16 pixel from the pixel that holds the centre; a point
     * is inside when (2dx/across)^2 + (2dy/down)^2 <= 1. */
    int left, right, top, bottom;
    dot_span(fraction_x, across, left, right);
    dot_span(fraction_y, down, top, bottom);
    dot_stamp stamp = {left, top, bottom - top + 1, stamp_rows.size()};
    long long a2 = static_cast<long long>(across) * across;
    long long d2 = static_cast<long long>(down) * down;
    for (int j = top; j <= bottom; j++) {
        uint64_t bits = 0;
        for (int i = left; i <= right; i++) {
            int column = phase_x + i, row = phase_y + j;
            long long dx = 2LL * (i * 16 + sample_x(column, row) - fraction_x) + 1;
            long long dy = 2LL * (j * 16 + sample_y(column, row) - fraction_y) + 1;
            if (dx * dx * d2 + dy * dy * a2 <= a2 * d2)
                bits |= uint64_t{1} << (i - left);
        }
        stamp_rows.push_back(bits);
    }
    return stamp;
}

/* Printers draw a page with a few dot sizes over and over, their centres
 * at any sixteenth of a pixel (a glyph centred in its cell lands anywhere):
 * a stamp is made once for each size, place and phase of the grid, and
 * kept by them, in blocks of one size and place indexed by the phase (the
 * phases the dots of a glyph or a raster meet in turn). Memory grows with
 * the stamps a job uses, and a job of very many sizes and places starts
 * the table afresh. */
const size_t STAMPS_KEPT = 65535; /* a block holds 16-bit indices, 0 for none */
const size_t BLOCKS_KEPT = 1024;  /* 512 KiB */
using stamp_block = std::array<uint16_t, 256>;
static thread_local std::vector<dot_stamp> &stamps = thread_object<std::vector<dot_stamp>>();
static thread_local std::unordered_map<uint64_t, stamp_block> &blocks =
    thread_object<std::unordered_map<uint64_t, stamp_block>>();
/* The map's lookup divides: the blocks used last are kept in front of it,
 * by a hash that does not. */
static thread_local struct {
    uint64_t key;
    stamp_block *block;
} recent_blocks[1024];

static void forget_stamps(void)
{
    blocks.clear();
    stamps.clear();
    stamp_rows.clear();
    for (auto &kept : recent_blocks)
        kept.block = nullptr;
}

static stamp_block &find_block(uint64_t key)
{
    auto found = blocks.find(key);
    if (found == blocks.end()) {
        if (blocks.size() >= BLOCKS_KEPT)
            forget_stamps();
        found = blocks.emplace(key, stamp_block{}).first;
    }
    return found->second;
}

/* Where in a block of 16 by 16 pixels the pixel holding (x, y) lies. */
static size_t phase_of(int x, int y)
{
    return static_cast<size_t>(x >> 4 & 15) * 16 + static_cast<size_t>(y >> 4 & 15);
}

static uint64_t block_key(int x, int y, int across, int down)
{
    return static_cast<uint64_t>(across) | static_cast<uint64_t>(down) << 16 |
           static_cast<uint64_t>(x & 15) << 32 | static_cast<uint64_t>(y & 15) << 36;
}

/* Apart, so that find_stamp stays short. */
__attribute__((noinline)) static const dot_stamp &new_stamp(int x, int y, int across, int down)
{
    if (stamps.size() >= STAMPS_KEPT)
        forget_stamps();
    stamp_block &block = find_block(block_key(x, y, across, down)); /* may start afresh too */
    stamps.push_back(make_stamp(x & 15, y & 15, across, down, (x >> 4) & 15, (y >> 4) & 15));
    block[phase_of(x, y)] = static_cast<uint16_t>(stamps.size());
    return stamps.back();
}

/* Kept short: it runs for every dot of a shape and of a raster. */
static const dot_stamp &find_stamp(int x, int y, int across, int down)
{
    uint64_t key = block_key(x, y, across, down);
    auto &front = recent_blocks[(key * 0x9E3779B97F4A7C15u) >> 54];
    if (front.block == nullptr || front.key != key)
        front = {key, &find_block(key)};
    unsigned index = (*front.block)[phase_of(x, y)];
    return index != 0 ? stamps[index - 1] : new_stamp(x, y, across, down);
}

/* A byte's bits in the other order: a stamp's bit 0 is its leftmost
 * pixel, a row's leftmost pixel its byte's bit 7. */
struct bit_order {
    unsigned char reversed[256];
    constexpr bit_order() : reversed()
    {
        for (int value = 0; value < 256; value++)
            for (int bit = 0; bit < 8; bit++)
                if (value & (1 << bit))
                    reversed[value] |= static_cast<unsigned char>(0x80 >> bit);
    }
    constexpr unsigned char operator[](unsigned value) const
    {
        return reversed[value];
    }
};
static constexpr bit_order msb_first;

/* Puts a stamp's row, its bit 0 at the line's pixel left, in the line a
 * byte at a time. */
static void or_row(unsigned char *line, int left, uint64_t bits)
{
    while (bits != 0) {
        int first = __builtin_ctzll(bits), column = left + first;
        int in_byte = column & 7;
        unsigned chunk = static_cast<unsigned>(bits >> first) & (0xFFu >> in_byte);
        line[column >> 3] |= static_cast<unsigned char>(msb_first[chunk] >> in_byte);
        bits &= ~(static_cast<uint64_t>(0xFFu >> in_byte) << first);
    }
}

static int dot_size(int sixteenths)
{
    return clamp(sixteenths, 1, PAGE_DOT_MAX * 16);
}

static const dot_stamp &stamp_of(const page_dot_at &dot)
{
    return find_stamp(dot.x, dot.y, dot_size(dot.across), dot_size(dot.down));
}

void page_dot(int x, int y, int across, int down, unsigned inks)
{
    const dot_stamp &stamp = stamp_of({x, y, across, down});
    int left = (x >> 4) + stamp.left, top = (y >> 4) + stamp.top;
    const long stride = row_bytes;
    const int rows = height, columns = width;
    const uint64_t *stamp_bits = stamp_rows.data() + stamp.first;
    for (int plane = 0; plane < PAGE_INKS; plane++) {
        if (!(inks & (1u << plane)))
            continue;
        inks_used |= 1u << plane;
        unsigned char *plane_bits = raster_plane(plane);
        for (int j = 0; j < stamp.rows; j++) {
            int row = top + j;
            if (row < 0 || row >= rows)
                continue;
            unsigned char *line = plane_bits + static_cast<long>(row) * stride;
            uint64_t bits = stamp_bits[j];
            if (left >= 0 && left + 64 <= columns) { /* away from the edges */
                or_row(line, left, bits);
                continue;
            }
            for (; bits != 0; bits &= bits - 1) {
                int column = left + __builtin_ctzll(bits);
                if (column >= 0 && column < columns)
                    line[column / 8] |= static_cast<unsigned char>(0x80u >> (column % 8));
            }
        }
    }
}

void page_shape_make(page_shape &shape, const page_dot_at *dots, size_t count)
{
    /* The bounds of every dot's stamp. */
    int left = 0, top = 0, right = -1, bottom = -1;
    for (size_t i = 0; i < count; i++) {
        int x, x_last, y, y_last;
        dot_span(dots[i].x, dot_size(dots[i].across), x, x_last);
        dot_span(dots[i].y, dot_size(dots[i].down), y, y_last);
        left = i == 0 ? x : std::min(left, x);
        top = i == 0 ? y : std::min(top, y);
        right = std::max(right, x_last);
        bottom = std::max(bottom, y_last);
    }
    shape.dots = count > 0;
    shape.top = top;
    shape.left_byte = left >> 3;
    shape.rows = bottom - top + 1;
    shape.row_bytes = (right >> 3) - shape.left_byte + 1;
    /* Drawn first in 64-bit words, a stamp's row in one or two of them at
     * a shift, their bit 0 the leftmost pixel as in a stamp. */
    static thread_local std::vector<uint64_t> &words = thread_object<std::vector<uint64_t>>();
    size_t row_words = static_cast<size_t>(shape.row_bytes) / 8 + 2;
    words.assign(static_cast<size_t>(shape.rows) * row_words, 0);
    for (size_t i = 0; i < count; i++) {
        const dot_stamp &stamp = stamp_of(dots[i]);
        int x = (dots[i].x >> 4) + stamp.left - shape.left_byte * 8;
        int y = (dots[i].y >> 4) + stamp.top - top;
        unsigned shift = static_cast<unsigned>(x) & 63;
        uint64_t *word = &words[static_cast<size_t>(y) * row_words + static_cast<size_t>(x >> 6)];
        const uint64_t *stamp_bits = stamp_rows.data() + stamp.first; /* held: see page_fill */
        for (int j = 0; j < stamp.rows; j++, word += row_words) {
            uint64_t bits = stamp_bits[j];
            word[0] |= bits << shift;
            if (shift != 0)
                word[1] |= bits >> (64 - shift);
        }
    }
    shape.bits.resize(static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.row_bytes));
    const uint64_t *all = words.data();
    unsigned char *out = shape.bits.data();
    for (int j = 0; j < shape.rows; j++)
        for (int b = 0; b < shape.row_bytes; b++)
            out[static_cast<size_t>(j) * static_cast<size_t>(shape.row_bytes) +
                static_cast<size_t>(b)] =
                msb_first[(all[static_cast<size_t>(j) * row_words + static_cast<size_t>(b / 8)] >>
                           (8 * (b % 8))) &
                          0xFF];
}

void page_keep_placings(bool keep)
{
    keeping_placings = keep;
    placings.clear();
    placed_shapes.clear();
    shapes_by_hash.clear();
    placed_shape_bytes = 0;
}

const std::vector<page_placing> &page_placings(void)
{
    return placings;
}

const page_shape &page_placing_shape(int shape)
{
    return placed_shapes[static_cast<size_t>(shape)];
}

static bool same_bits(const page_shape &a, const page_shape &b)
{
    return a.rows == b.rows && a.row_bytes == b.row_bytes && a.bits == b.bits;
}

static void keep_placing(const page_shape &shape, int start, int top, unsigned inks)
{
    if (start < 0 || 8 * (start + shape.row_bytes) > width || top < 0 || top + shape.rows > height)
        return;
    size_t hash = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char *>(shape.bits.data()), shape.bits.size()));
    int number = -1;
    for (auto [at, end] = shapes_by_hash.equal_range(hash); at != end && number < 0; ++at)
        if (same_bits(placed_shapes[static_cast<size_t>(at->second)], shape))
            number = at->second;
    if (number < 0) {
        if (placed_shape_bytes + shape.bits.size() > PLACED_SHAPE_BYTES)
            return;
        number = static_cast<int>(placed_shapes.size());
        placed_shapes.push_back({0, 0, shape.rows, shape.row_bytes, true, shape.bits});
        shapes_by_hash.emplace(hash, number);
        placed_shape_bytes += shape.bits.size() + sizeof(page_shape);
    }
    placings.push_back({number, 8 * start, top, inks});
}

void page_shape_put(const page_shape &shape, int blocks_across, int blocks_down, unsigned inks)
{
    if (!shape.dots)
        return;
    int start = shape.left_byte + 2 * blocks_across, top = shape.top + 16 * blocks_down;
    if (keeping_placings)
        keep_placing(shape, start, top, inks);
    /* The page's last byte holds pixels past its width, which stay blank. */
    int last = (width - 1) / 8;
    auto last_mask = static_cast<unsigned char>(0xFF00u >> (width - 8 * last));
    int first_byte = std::max(0, -start), end = std::min(shape.row_bytes, last - start);
    bool reaches_last = start + shape.row_bytes > last && last >= start;
    const long stride = row_bytes;
    const int rows = height;
    for (int plane = 0; plane < PAGE_INKS; plane++) {
        if (!(inks & (1u << plane)))
            continue;
        inks_used |= 1u << plane;
        unsigned char *plane_bits = raster_plane(plane);
        for (int j = std::max(0, -top); j < shape.rows && top + j < rows; j++) {
            unsigned char *line = plane_bits + static_cast<long>(top + j) * stride;
            const unsigned char *bits =
                &shape.bits[static_cast<size_t>(j) * static_cast<size_t>(shape.row_bytes)];
            for (int b = first_byte; b < end; b++)
                line[start + b] |= bits[b];
            if (reaches_last)
                line[last] |= bits[last - start] & last_mask;
        }
    }
}
