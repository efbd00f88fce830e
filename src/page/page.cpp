/* SPDX-License-Identifier: Apache-2.0 */
#include "page.h"

#include <cstdint>
#include <cstring>

const int MAX_ROW_BYTES = PAGE_MAX_WIDTH / 8;

/* Rows are packed at the page's own width, so a coarse page touches only
 * the memory it needs; untouched memory costs nothing. */
static unsigned char raster[PAGE_INKS][PAGE_MAX_HEIGHT * MAX_ROW_BYTES];
static int width = 2040, height = 2376, dpi_across = 240, dpi_down = 216;
static int row_bytes = 255;
static int used_bytes; /* of each plane, that may hold ink */
static unsigned inks_used;
static std::vector<page_text_run> text_runs;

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
            memset(raster[plane], 0, static_cast<size_t>(used_bytes));
    width = clamp(new_width, 1, PAGE_MAX_WIDTH);
    row_bytes = (width + 7) / 8;
    dpi_across = new_dpi_across;
    dpi_down = new_dpi_down;
    used_bytes = 0;
    page_set_height(new_height);
    inks_used = 0;
    text_runs.clear();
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
    for (int plane = 0; plane < PAGE_INKS; plane++) {
        if (!(inks & (1u << plane)))
            continue;
        inks_used |= 1u << plane;
        for (int row = y0; row < y1; row++) {
            unsigned char *line = raster[plane] + static_cast<long>(row) * row_bytes;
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
        if (raster[plane][static_cast<long>(y) * row_bytes + x / 8] & (0x80 >> (x % 8)))
            return true;
    return false;
}

const unsigned char *page_row(int y, int plane)
{
    return raster[plane] + static_cast<long>(y) * row_bytes;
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
 * the pixel grid: row j's bit i is the pixel (left + i, top + j). */
struct dot_stamp {
    int left, top, rows;
    uint64_t bits[PAGE_DOT_MAX + 2];
};
struct dot_shape {
    int fraction_x, fraction_y, across, down;
    bool used;
    uint64_t made[4]; /* a bit for each phase whose stamp is made */
    dot_stamp phase[256];
};

static void make_stamp(dot_stamp *stamp, const dot_shape &shape, int phase_x, int phase_y)
{
    /* Offsets in 1/16 pixel from the pixel that holds the centre; a point
     * is inside when (2dx/across)^2 + (2dy/down)^2 <= 1. */
    int half_x = shape.across / 2 + 1, half_y = shape.down / 2 + 1;
    int left = (shape.fraction_x - half_x) >> 4, right = (shape.fraction_x + half_x) >> 4;
    int top = (shape.fraction_y - half_y) >> 4, bottom = (shape.fraction_y + half_y) >> 4;
    stamp->left = left;
    stamp->top = top;
    stamp->rows = bottom - top + 1;
    long long a2 = static_cast<long long>(shape.across) * shape.across;
    long long d2 = static_cast<long long>(shape.down) * shape.down;
    for (int j = top; j <= bottom; j++) {
        uint64_t bits = 0;
        for (int i = left; i <= right; i++) {
            int column = phase_x + i, row = phase_y + j;
            long long dx = 2LL * (i * 16 + sample_x(column, row) - shape.fraction_x) + 1;
            long long dy = 2LL * (j * 16 + sample_y(column, row) - shape.fraction_y) + 1;
            if (dx * dx * d2 + dy * dy * a2 <= a2 * d2)
                bits |= uint64_t{1} << (i - left);
        }
        stamp->bits[j - top] = bits;
    }
}

/* Printers draw a page with a few dot shapes over and over: the last few
 * are kept, each phase's stamp made when it is first needed. */
static const dot_stamp &find_stamp(int x, int y, int across, int down)
{
    static dot_shape shapes[8];
    static int next;
    int fraction_x = x & 15, fraction_y = y & 15;
    int phase = ((y >> 4) & 15) * 16 + ((x >> 4) & 15);
    dot_shape *found = nullptr;
    for (dot_shape &shape : shapes)
        if (shape.used && shape.across == across && shape.down == down &&
            shape.fraction_x == fraction_x && shape.fraction_y == fraction_y)
            found = &shape;
    if (found == nullptr) {
        found = &shapes[next];
        next = (next + 1) % 8;
        found->fraction_x = fraction_x;
        found->fraction_y = fraction_y;
        found->across = across;
        found->down = down;
        found->used = true;
        memset(found->made, 0, sizeof found->made);
    }
    uint64_t bit = uint64_t{1} << (phase & 63);
    if (!(found->made[phase / 64] & bit)) {
        make_stamp(&found->phase[phase], *found, phase % 16, phase / 16);
        found->made[phase / 64] |= bit;
    }
    return found->phase[phase];
}

void page_dot(int x, int y, int across, int down, unsigned inks)
{
    across = clamp(across, 1, PAGE_DOT_MAX * 16);
    down = clamp(down, 1, PAGE_DOT_MAX * 16);
    const dot_stamp &stamp = find_stamp(x, y, across, down);
    int left = (x >> 4) + stamp.left, top = (y >> 4) + stamp.top;
    for (int plane = 0; plane < PAGE_INKS; plane++) {
        if (!(inks & (1u << plane)))
            continue;
        inks_used |= 1u << plane;
        for (int j = 0; j < stamp.rows; j++) {
            int row = top + j;
            if (row < 0 || row >= height)
                continue;
            unsigned char *line = raster[plane] + static_cast<long>(row) * row_bytes;
            for (uint64_t bits = stamp.bits[j]; bits != 0; bits &= bits - 1) {
                int column = left + __builtin_ctzll(bits);
                if (column >= 0 && column < width)
                    line[column / 8] |= static_cast<unsigned char>(0x80u >> (column % 8));
            }
        }
    }
}
