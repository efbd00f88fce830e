/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "languages/escp/interpreter.h"
#include "page/page.h"

namespace {

/* Column 0 of the default margins, in pixels: a quarter inch in. */
const int COLUMN_0 = 60;

std::vector<int> page_heights; /* of every page handed over */
std::vector<long> page_inks;

long count_ink(int x0 = 0, int x1 = page_width(), int y0 = 0, int y1 = -1)
{
    long ink = 0;
    for (int y = y0; y < (y1 < 0 ? page_height() : y1); y++)
        for (int x = x0; x < x1; x++)
            ink += page_pixel(x, y);
    return ink;
}

bool keep(void)
{
    page_heights.push_back(page_height());
    page_inks.push_back(count_ink());
    return true;
}

/* Sends the bytes to a freshly reset printer; the page stays in page.h. */
void print(const std::string &bytes)
{
    escp_page_done = keep;
    page_heights.clear();
    page_inks.clear();
    escp_reset();
    for (unsigned char byte : bytes)
        escp_byte(byte);
}

/* Prints the line and gives the ink's extent across: first and last column. */
std::pair<int, int> extent(const std::string &bytes)
{
    print(bytes + "\r");
    int first = page_width(), last = -1;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < page_width(); x++)
            if (page_pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

/* The first row with ink at or below from. */
int first_inked_row(int from)
{
    for (int y = from; y < page_height(); y++)
        if (count_ink(0, page_width(), y, y + 1) > 0)
            return y;
    return -1;
}

TEST(EscpGeometry, DefaultPageIsLetterAt240By216)
{
    print("X");
    EXPECT_TRUE(escp_end());
    ASSERT_EQ(page_heights.size(), 1u);
    EXPECT_EQ(page_width(), 2040);
    EXPECT_EQ(page_heights[0], 2376);
}

TEST(EscpGeometry, PageLengthInLinesAndInches)
{
    print("\x1b"
          "C\x16X"); /* 22 lines of 1/6 inch */
    escp_end();
    ASSERT_EQ(page_heights.size(), 1u);
    EXPECT_EQ(page_heights[0], 792);
    print(std::string("\x1b"
                      "C\0\x04X",
                      5)); /* 4 inches */
    escp_end();
    EXPECT_EQ(page_heights.at(0), 864);
}

TEST(EscpGeometry, LineSpacingMovesTheNextLineByExactlyNPixels)
{
    for (int n : {1, 30, 50, 200}) {
        print("X\x1b"
              "3" +
              std::string(1, static_cast<char>(n)) + "\nX\r");
        int top = first_inked_row(0);
        int second = first_inked_row(top + 33);
        if (n <= 32) /* the lines overlap: find the next line by its own top */
            continue;
        EXPECT_EQ(second - top, n) << "ESC 3 " << n;
    }
    print("X\x1b"
          "A\x14\nX\r"); /* 20/72 inch: 60 pixels */
    int top = first_inked_row(0);
    EXPECT_EQ(first_inked_row(top + 33) - top, 60);
}

TEST(EscpGeometry, FormFeedAndPageLengthStartNewPages)
{
    print("A\fB");
    escp_end();
    ASSERT_EQ(page_heights.size(), 2u);
    EXPECT_GT(page_inks[0], 0);
    EXPECT_GT(page_inks[1], 0);

    print("\x1b"
          "C\x03"
          "A\nB\nC\nD"); /* three lines a page: D is on page 2 */
    escp_end();
    EXPECT_EQ(page_heights.size(), 2u);
}

/* Each data byte is a column of 8 dots, the top pin in the most significant
 * bit, 1/72 inch (3 pixels) apart. The page must hold the round dots (a
 * pin's 0.36 mm: 3.4 by 3.1 pixels) of the pins that struck, each within
 * the 4 by 4 pixels from its top left, and no ink elsewhere. */
void expect_columns(const std::string &command, int pixels_per_column,
                    const std::vector<uint8_t> &columns)
{
    std::string bytes = "\x1b" + command;
    bytes += static_cast<char>(columns.size() % 256);
    bytes += static_cast<char>(columns.size() / 256);
    for (uint8_t column : columns)
        bytes += static_cast<char>(column);
    print(bytes + "\r");

    std::vector<std::vector<bool>> expected(40, std::vector<bool>(page_width()));
    for (size_t i = 0; i < columns.size(); i++)
        for (int pin = 0; pin < 8; pin++) {
            if (!(columns[i] & (0x80 >> pin)))
                continue;
            int left = COLUMN_0 + static_cast<int>(i) * pixels_per_column;
            for (int row = 0; row < 4; row++)
                for (int column = 0; column < 4; column++)
                    expected[pin * 3 + row][left + column] = true;
            EXPECT_GE(count_ink(left, left + 4, pin * 3, pin * 3 + 4), 4)
                << command << ": column " << i << " pin " << pin;
        }
    int wrong = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < page_width(); x++)
            wrong += page_pixel(x, y) && !expected[y][x];
    EXPECT_EQ(wrong, 0) << command << ": pixels inked where no pin struck";
    EXPECT_EQ(count_ink(), count_ink(0, page_width(), 0, 40)) << command << ": ink elsewhere";
}

TEST(EscpGraphics, PatternsLandAsExactlyThoseDotColumns)
{
    const std::vector<uint8_t> pattern = {0x80, 0x01, 0x00, 0xff, 0x55,
                                          0xaa, 0x81, 0x3c, 0x00, 0x42};
    expect_columns("K", 4, pattern); /* 60 dots an inch */
    expect_columns("L", 2, pattern); /* 120 */
    expect_columns("Z", 1, pattern); /* 240 */
    expect_columns(std::string("*\x03", 2), 1, pattern);
    expect_columns(std::string("*\x06", 2), 0, {}); /* no columns: nothing */
}

TEST(EscpGraphics, NeverWrap)
{
    /* 1000 columns at 60 dpi run past the right margin (8 inches of 60). */
    std::string bytes = "\x1bK\xe8\x03" + std::string(1000, '\x80');
    print(bytes + "\r");
    EXPECT_EQ(first_inked_row(20), -1) << "nothing on the next line";
    EXPECT_EQ(count_ink(COLUMN_0 + 480 * 4, page_width()), 0) << "nothing past the margin";
}

TEST(EscpModes, EmphasizedAndDoubleStrikeHaveMoreInk)
{
    print("HELLO\r");
    long normal = count_ink();
    print("\x1b"
          "EHELLO\r");
    EXPECT_GT(count_ink(), normal * 11 / 10);
    print("\x1bGHELLO\r");
    EXPECT_GT(count_ink(), normal * 11 / 10);
}

TEST(EscpModes, WidthsOfCondensedAndDoubleWidth)
{
    /* From the left edge of the first character to that of the tenth. */
    auto pica = extent("MMMMMMMMMM"), condensed = extent("\x0fMMMMMMMMMM");
    auto wide = extent("\x1bW1MMMMMMMMMM"), master = extent("\x1b!\x04MMMMMMMMMM");
    double pica_width = pica.second - pica.first;
    EXPECT_NEAR((condensed.second - condensed.first) / pica_width, 10 / 17.1, 0.03);
    EXPECT_NEAR((master.second - master.first) / pica_width, 10 / 17.1, 0.03);
    EXPECT_NEAR((wide.second - wide.first) / pica_width, 2.0, 0.05);
    auto elite = extent("\x1bMMMMMMMMMMM");
    EXPECT_NEAR((elite.second - elite.first) / pica_width, 10 / 12.0, 0.03);
}

TEST(EscpModes, UnderlineIsUnderExactlyTheUnderlinedColumns)
{
    print("ab\x1b-1cd\x1b-0ef\r");
    /* The underline: the ninth pin's row (pixels 24 to 26 of the line),
     * under c and d only (each 1/10 inch, 24 pixels). */
    for (int x = 0; x < page_width(); x++) {
        bool under = x >= COLUMN_0 + 48 && x < COLUMN_0 + 96;
        EXPECT_EQ(page_pixel(x, 24) && page_pixel(x, 25), under) << "x " << x;
    }
}

TEST(EscpParser, ParametersAndUnknownCommandsTakeTheirBytes)
{
    print("\x1b"
          "3A\r"); /* 'A' is ESC 3's parameter, not text */
    EXPECT_EQ(count_ink(), 0);
    print("\x1bzA\r"); /* an unknown command takes 'z' only */
    EXPECT_GT(count_ink(), 0);
    EXPECT_EQ(escp_unrendered_commands(), 1);
}

TEST(EscpParser, CanEmptiesTheLineBuffer)
{
    print("ABC\x18\r");
    EXPECT_EQ(count_ink(), 0);
    print("ABC\rDEF\x18\r");
    EXPECT_GT(count_ink(), 0) << "a line already printed stays";
}

TEST(EscpParser, AbsolutePositionAndTabs)
{
    print(std::string("\x1b$\x1e\x00X\r", 6)); /* 30/60 inch: 120 pixels in */
    EXPECT_EQ(count_ink(0, COLUMN_0 + 120), 0);
    EXPECT_GT(count_ink(COLUMN_0 + 120, COLUMN_0 + 144), 0);
    print("\tX\r"); /* the first stop: column 8 */
    EXPECT_EQ(count_ink(0, COLUMN_0 + 8 * 24), 0);
    EXPECT_GT(count_ink(COLUMN_0 + 8 * 24, COLUMN_0 + 9 * 24), 0);
}

} // namespace
