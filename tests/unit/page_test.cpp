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

/* While kept, each put of a shape wholly on the page is a placing at its
 * top left pixel; shapes of the same bits share a number, made apart or
 * put at another place; a put over an edge is ink but no placing. A new
 * page starts a new list under the same numbers. */
TEST(PagePlacing, EachPutOnThePageUnderItsShapesNumber)
{
    const std::vector<page_dot_at> a = {{1000, 1200, 45, 45}, {1016, 1240, 45, 45}};
    const std::vector<page_dot_at> b = {{1000, 1200, 90, 45}};
    page_shape first, again, other;
    page_shape_make(first, a.data(), a.size());
    page_shape_make(again, a.data(), a.size());
    page_shape_make(other, b.data(), b.size());
    page_keep_placings(true);
    page_clear(400, 300, 360, 360);
    page_shape_put(first, 0, 0, INK_BLACK);
    page_shape_put(other, 1, 0, INK_CYAN);
    page_shape_put(again, 2, 3, INK_BLACK | INK_YELLOW);
    page_shape_put(first, -4, 0, INK_BLACK); /* over the left edge */
    page_shape_put(first, 0, 20, INK_BLACK); /* below the page */
    const std::vector<page_placing> &placings = page_placings();
    ASSERT_EQ(placings.size(), 3u);
    int x = 8 * first.left_byte, y = first.top;
    EXPECT_EQ(placings[0].shape, 0);
    EXPECT_EQ(placings[0].x, x);
    EXPECT_EQ(placings[0].y, y);
    EXPECT_EQ(placings[1].shape, 1);
    EXPECT_EQ(placings[1].inks, unsigned{INK_CYAN});
    EXPECT_EQ(placings[2].shape, 0) << "the same bits made apart";
    EXPECT_EQ(placings[2].x, x + 32);
    EXPECT_EQ(placings[2].y, y + 48);
    EXPECT_EQ(placings[2].inks, unsigned{INK_BLACK | INK_YELLOW});
    const page_shape &kept = page_placing_shape(0);
    EXPECT_EQ(kept.rows, first.rows);
    EXPECT_TRUE(kept.bits == first.bits);

    page_clear(400, 300, 360, 360);
    EXPECT_TRUE(page_placings().empty());
    page_shape_put(other, 0, 0, INK_BLACK);
    ASSERT_EQ(page_placings().size(), 1u);
    EXPECT_EQ(page_placings()[0].shape, 1) << "numbered as on the page before";

    page_keep_placings(false);
    page_shape_put(other, 0, 0, INK_BLACK);
    EXPECT_TRUE(page_placings().empty()) << "no longer kept";
}
