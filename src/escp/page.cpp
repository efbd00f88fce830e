#include "page.h"

#include <cstring>

const int ROW_BYTES = PAGE_WIDTH / 8;

static unsigned char raster[PAGE_MAX_HEIGHT][ROW_BYTES];
static int height = 11 * 216;
static bool inked;
static int used_rows = PAGE_MAX_HEIGHT; /* rows that may hold ink */

void page_set_height(int new_height)
{
    height = new_height < 1 ? 1 : new_height > PAGE_MAX_HEIGHT ? PAGE_MAX_HEIGHT : new_height;
    if (height > used_rows)
        used_rows = height;
}

void page_clear(int new_height)
{
    page_set_height(new_height);
    /* Only the rows a page can have used: a stream of short pages stays cheap. */
    memset(raster, 0, sizeof raster[0] * static_cast<size_t>(used_rows));
    used_rows = height;
    inked = false;
}

int page_height(void)
{
    return height;
}

bool page_inked(void)
{
    return inked;
}

static void ink(int x, int y)
{
    if (x < 0 || x >= PAGE_WIDTH || y < 0 || y >= height)
        return;
    raster[y][x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    inked = true;
}

void page_dot(int x, int y)
{
    /* 4 by 4 pixels less the corners: near round at this resolution. */
    static const unsigned char shape[4] = {0x6, 0xf, 0xf, 0x6};
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 4; column++)
            if (shape[row] & (8 >> column))
                ink(x + column, y + row);
}

void page_fill(int x, int y, int w, int h)
{
    for (int row = y; row < y + h; row++)
        for (int column = x; column < x + w; column++)
            ink(column, row);
}

bool page_pixel(int x, int y)
{
    if (x < 0 || x >= PAGE_WIDTH || y < 0 || y >= height)
        return false;
    return raster[y][x / 8] & (0x80 >> (x % 8));
}

const unsigned char *page_row(int y)
{
    return raster[y];
}
