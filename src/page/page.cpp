/* SPDX-License-Identifier: Apache-2.0 */
#include "page.h"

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
