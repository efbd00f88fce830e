/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <vector>

#include "page/page.h"

/* The page's rows of two inks, and whether it took ink. */
static std::vector<unsigned char> page_bytes(void)
{
    std::vector<unsigned char> bytes;
    int row_bytes = (page_width() + 7) / 8;
    for (int plane : {0, 2})
        for (int y = 0; y < page_height(); y++)
            bytes.insert(bytes.end(), page_row(y, plane), page_row(y, plane) + row_bytes);
    bytes.push_back(page_inked() ? 1 : 0);
    return bytes;
}

/* A shape put down moved by whole blocks of 16 pixels leaves the pixels
 * its dots so moved leave drawn one by one, over every edge of a page
 * whose width is not a whole number of bytes. */
TEST(PageShape, MovedByBlocksAsItsDotsDrawnOneByOne)
{
    /* Pins' dots at odd sixteenths, overlapping, and one larger. */
    const std::vector<page_dot_at> dots = {
        {1000, 1200, 45, 45}, {1016, 1200, 45, 45},   {1037, 1209, 45, 45},
        {1005, 1245, 45, 38}, {1090, 1300, 100, 120},
    };
    struct {
        int across, down; /* blocks */
        const char *where;
    } cases[] = {
        {0, 0, "where it was made"},          {3, 2, "inside the page"},
        {-4, 0, "over the left edge"},        {8, 1, "over the right edge"},
        {0, -5, "over the top edge"},         {2, 4, "over the bottom edge"},
        {20, 0, "off the page to the right"}, {-9, -9, "off the page above"},
    };
    const unsigned inks = INK_BLACK | INK_MAGENTA;
    for (const auto &c : cases) {
        page_clear(195, 150, 360, 360);
        for (const page_dot_at &dot : dots)
            page_dot(dot.x + 256 * c.across, dot.y + 256 * c.down, dot.across, dot.down, inks);
        std::vector<unsigned char> want = page_bytes();
        page_clear(195, 150, 360, 360);
        page_shape shape;
        page_shape_make(shape, dots.data(), dots.size());
        page_shape_put(shape, c.across, c.down, inks);
        EXPECT_TRUE(page_bytes() == want) << c.where; /* not the bytes: thousands */
    }
    page_clear(195, 150, 360, 360);
    page_shape none;
    page_shape_make(none, nullptr, 0);
    page_shape_put(none, 0, 0, inks);
    EXPECT_FALSE(page_inked()) << "a shape of no dots";
}

/* A job of very many dot sizes and places starts the stamps afresh; the
 * dots drawn after are the same as before. */
TEST(PageShape, DotsTheSameAfterTheStampsStartAfresh)
{
    auto draw = [] {
        page_clear(195, 150, 360, 360);
        for (int i = 0; i < 40; i++)
            page_dot(300 + 37 * i, 400 + 23 * i, 45, 38, INK_BLACK);
        return page_bytes();
    };
    std::vector<unsigned char> before = draw();
    for (int size = 1; size <= 40; size++) /* a block each: more than are kept */
        for (int place = 0; place < 256; place++)
            page_dot(place % 16, place / 16, size, size, INK_BLACK);
    EXPECT_TRUE(draw() == before) << "after very many sizes and places";
    for (int size = 1; size <= 300; size++) /* each in every phase: more stamps than are kept */
        for (int phase = 0; phase < 256; phase++)
            page_dot(phase % 16 * 16, phase / 16 * 16, size, 1, INK_BLACK);
    EXPECT_TRUE(draw() == before) << "after very many stamps";
}
