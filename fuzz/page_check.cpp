/* SPDX-License-Identifier: Apache-2.0 */
#include "page_check.h"

#include <cstdio>
#include <cstdlib>

#include "../src/page/page.h"

[[noreturn]] static void bad_page(const char *what, int value)
{
    fprintf(stderr, "fuzz: the page handed over has %s %d\n", what, value);
    abort();
}

/* Kept so that the reads are not optimised away. */
volatile unsigned page_check_sum;

bool check_page(void)
{
    if (page_width() < 1 || page_width() > PAGE_MAX_WIDTH)
        bad_page("a width of", page_width());
    if (page_height() < 1 || page_height() > PAGE_MAX_HEIGHT)
        bad_page("a height of", page_height());
    if (page_dpi_across() < 1 || page_dpi_across() > 720)
        bad_page("a resolution across of", page_dpi_across());
    if (page_dpi_down() < 1 || page_dpi_down() > 720)
        bad_page("a resolution down of", page_dpi_down());
    /* The first and last byte of each row: a row beyond the raster is
     * outside its memory, which ASan watches. A whole page a time would
     * slow every run down for little more. */
    unsigned sum = 0;
    int last = (page_width() + 7) / 8 - 1;
    for (int plane = 0; plane < PAGE_INKS; plane++)
        for (int y = 0; y < page_height(); y++) {
            const unsigned char *row = page_row(y, plane);
            sum += row[0] + row[last];
        }
    for (const page_text_run &run : page_text())
        for (char c : run.text)
            sum += static_cast<unsigned char>(c);
    page_check_sum = sum;
    return true;
}
