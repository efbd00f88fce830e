/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "languages/escp/interpreter.h"
#include "page/page.h"

/* The 24-pin and ESC/P2 printers, the paper, and every command taking
 * exactly its bytes; real print jobs from drivers nobody here wrote. */
namespace {

/* What a page handed over held. */
struct page_summary {
    int width, height, dpi_across, dpi_down;
    bool coloured;
    int top, bottom, left, right;  /* the ink's extent in pixels; top -1 if none */
    std::vector<std::string> rows; /* every plane's rows, to compare pages */
    std::vector<page_text_run> text;
};
std::vector<page_summary> pages;

page_summary summarise(void)
{
    page_summary s = {page_width(),
                      page_height(),
                      page_dpi_across(),
                      page_dpi_down(),
                      page_coloured(),
                      -1,
                      -1,
                      page_width(),
                      -1,
                      {},
                      page_text()};
    size_t row_bytes = static_cast<size_t>(page_width() + 7) / 8;
    for (int y = 0; y < page_height(); y++) {
        std::string row;
        for (int plane = 0; plane < PAGE_INKS; plane++)
            row.append(reinterpret_cast<const char *>(page_row(y, plane)), row_bytes);
        s.rows.push_back(row);
        for (int x = 0; x < page_width(); x++) {
            if (!page_pixel(x, y))
                continue;
            if (s.top < 0)
                s.top = y;
            s.bottom = y;
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, x);
        }
    }
    return s;
}

bool keep(void)
{
    pages.push_back(summarise());
    return true;
}

/* Prints the bytes on a fresh printer of the class and hands over every
 * page, the last one too if it has ink. */
void print(const std::string &bytes, escp_printer_class printer = ESCP_LQ,
           escp_paper paper = ESCP_LETTER, const char *model = nullptr)
{
    escp_choose(printer, paper);
    if (model != nullptr) {
        EXPECT_TRUE(escp_choose_model(model)) << model;
    }
    escp_page_done = keep;
    pages.clear();
    escp_reset();
    for (unsigned char byte : bytes)
        escp_byte(byte);
    escp_end();
    escp_choose(ESCP_FX, ESCP_LETTER);
}

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

std::string fixture(const std::string &name)
{
    std::ifstream in(std::string(ESCP_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EscpPaper, SizesAndResolutionOfEachClass)
{
    struct {
        escp_printer_class printer;
        escp_paper paper;
        int width, height, dpi_across, dpi_down;
    } cases[] = {
        {ESCP_FX, ESCP_LETTER, 2040, 2376, 240, 216},   {ESCP_FX, ESCP_A4, 1984, 2525, 240, 216},
        {ESCP_LQ, ESCP_LETTER, 3060, 3960, 360, 360},   {ESCP_LQ, ESCP_A4, 2976, 4209, 360, 360},
        {ESCP_ESCP2, ESCP_LEGAL, 3060, 5040, 360, 360},
    };
    for (const auto &c : cases) {
        print("X", c.printer, c.paper);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].width, c.width) << c.printer << " " << c.paper;
        EXPECT_EQ(pages[0].height, c.height) << c.printer << " " << c.paper;
        EXPECT_EQ(pages[0].dpi_across, c.dpi_across);
        EXPECT_EQ(pages[0].dpi_down, c.dpi_down);
    }
    /* An ESC/P2 job that asks for 1/720 inch gets a page that fine. */
    print(bytes({0x1b, '(', 'U', 1, 0, 5}) + "X", ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 6120);
    EXPECT_EQ(pages[0].dpi_down, 720);
}

/* A job of 300 numbered lines, plain and in double width wrapping at the
 * right margin, on every class and paper: every character is printed whole
 * on a page, none cut off at a page's end, in order. */
TEST(EscpPaper, NoLineIsLostAtAPagesEnd)
{
    std::string plain = "\x1b@", wide = "\x1b@\x1bW\x01", want;
    for (int i = 0; i < 300; i++) {
        char number[8];
        snprintf(number, sizeof number, "L%05d", i);
        plain += std::string(number) + "\r\n";
        /* 48 double-width characters: a line and a wrapped part */
        wide += std::string(number) + std::string(42, 'x') + "\r\n";
        want += number;
    }
    for (const std::string &job : {plain, wide})
        for (escp_printer_class printer : {ESCP_FX, ESCP_LQ, ESCP_ESCP2})
            for (escp_paper paper : {ESCP_LETTER, ESCP_A4, ESCP_LEGAL}) {
                SCOPED_TRACE(testing::Message() << "class " << printer << ", paper " << paper
                                                << (job == wide ? ", double width" : ""));
                print(job + "\f", printer, paper);
                std::string got;
                int cut = 0;
                for (const page_summary &page : pages)
                    for (const page_text_run &run : page.text) {
                        for (char c : run.text)
                            if (c != 'x')
                                got += c;
                        cut += run.y + run.height > page.height;
                    }
                EXPECT_EQ(cut, 0) << "lines that run past their page's end";
                EXPECT_EQ(got, want);
            }
}

/* A page that a line moves past, and that cannot be kept, stops the job
 * as a page a feed ends does: at the next move of the paper, or at the
 * job's end. */
TEST(EscpPaper, PageThatALineMovesPastAndIsNotKeptIsTold)
{
    for (const char *after : {"\r\n", ""}) {
        SCOPED_TRACE(*after != 0 ? "fed after" : "at the end");
        escp_choose(ESCP_FX, ESCP_A4);
        static int done;
        done = 0;
        escp_page_done = [] { return ++done > 1; }; /* the first page is not kept */
        escp_reset();
        std::string job;
        for (int i = 0; i < 70; i++)
            job += "line\r\n";
        /* the 71st line, just above the end of A4, moves to the next page */
        job += "last\r" + std::string(after);
        bool kept = true;
        for (unsigned char byte : job)
            kept = escp_byte(byte) && kept;
        kept = escp_end() && kept;
        EXPECT_FALSE(kept);
        escp_choose(ESCP_FX, ESCP_LETTER);
    }
}

TEST(EscpPaper, PageLengthAsTheJobSetsItAndOutOfRangeIgnored)
{
    struct {
        std::string set;
        int height; /* pixels at 360 dpi */
    } cases[] = {
        {bytes({0x1b, 'C', 0, 4}), 4 * 360},               /* 4 inches */
        {bytes({0x1b, 'C', 22}), 22 * 60},                 /* 22 lines of 1/6 */
        {bytes({0x1b, '(', 'C', 2, 0, 0x10, 0x0e}), 3600}, /* 3600/360 inch */
        {bytes({0x1b, 'C', 0, 0}), 3960},                  /* 0 inches: ignored */
        {bytes({0x1b, 'C', 0, 23}), 3960},                 /* beyond 22 inches */
        {bytes({0x1b, '3', 255, 0x1b, 'C', 127}), 3960},   /* 127 lines of 255/180 */
        {bytes({0x1b, '(', 'C', 2, 0, 0, 0}), 3960},       /* no length */
    };
    for (const auto &c : cases) {
        print(c.set + "X");
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].height, c.height) << testing::PrintToString(c.set);
    }
    /* An A4 job on A4 paper is one page; on letter it runs onto a second. */
    std::string a4_job;
    for (int line = 0; line < 69; line++)
        a4_job += "line\r\n";
    a4_job += "\f";
    print(a4_job, ESCP_FX, ESCP_A4);
    EXPECT_EQ(pages.size(), 1u);
    print(a4_job, ESCP_FX, ESCP_LETTER);
    EXPECT_EQ(pages.size(), 2u);
}

TEST(EscpPaper, TopMarginAndVerticalMovesInTheJobsUnits)
{
    /* ESC ( c puts the top of form 1/2 inch down; ESC ( V 1 inch below it,
     * ESC ( v half an inch further, in units of 1/720 (ESC ( U). */
    print(bytes({0x1b, '(', 'U', 1, 0, 10, 0x1b, '(', 'c', 4, 0, 180, 0, 0x10, 0x0e}) + "\xdb\r" +
              bytes({0x1b, '(', 'V', 2, 0, 0x68, 0x01}) + "\xdb\r" +
              bytes({0x1b, '(', 'v', 2, 0, 180, 0}) + "\xdb",
          ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    const page_summary &page = pages[0];
    auto first_ink_row = [&](int from) {
        for (int y = from; y < page.height; y++)
            if (page.rows[y].find_first_not_of('\0') != std::string::npos)
                return y;
        return -1;
    };
    int a = first_ink_row(0), b = first_ink_row(a + 60), c = first_ink_row(b + 60);
    EXPECT_NEAR(a, 180, 2) << "the top margin";
    EXPECT_NEAR(b - a, 360, 2) << "ESC ( V 360/360 from the top margin";
    EXPECT_NEAR(c - b, 180, 2) << "ESC ( v 180/360";
}

TEST(EscpPaper, RightMarginAsFarAsThePaperGoes)
{
    /* Pica on letter, from a quarter inch in: 82 columns fit, 83 do not. */
    print("\x1bQ\x52" + std::string(82, 'M'));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_LT(pages[0].bottom - pages[0].top, 60) << "one line: no wrap";
    print("\x1bQ\x53" + std::string(82, 'M'));
    EXPECT_GT(pages[0].bottom - pages[0].top, 60) << "ESC Q 83 ignored: the line wraps at 80";
}

/* ESC l moves the line in progress to the new margin while nothing is
 * printed on it; a line already begun keeps its place. In pica, 5 columns
 * are half an inch from column 0. */
TEST(EscpPaper, LeftMarginOnTheLineItStarts)
{
    const struct {
        const char *job;
        double first, second; /* each line's first run, inches from column 0 */
    } cases[] = {
        {"\x1b@\x1bl\x05"
         "HELLO\r\nWORLD",
         0.5, 0.5},
        {"\x1b@AB\x1bl\x05"
         "CD\r\nWORLD",
         0, 0.5},
    };
    for (escp_printer_class printer : {ESCP_FX, ESCP_LQ, ESCP_ESCP2}) {
        print("\x1b@X", printer);
        ASSERT_EQ(pages.size(), 1u);
        double column_0 = pages[0].text.at(0).x / double(pages[0].dpi_across);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.job + 2 << ", class " << printer);
            print(c.job, printer);
            ASSERT_EQ(pages.size(), 1u);
            ASSERT_EQ(pages[0].text.size(), 2u);
            double dpi = pages[0].dpi_across;
            EXPECT_NEAR(pages[0].text[0].x / dpi - column_0, c.first, 0.01);
            EXPECT_NEAR(pages[0].text[1].x / dpi - column_0, c.second, 0.01);
        }
    }
}

/* ESC B sets vertical tabs in lines; VT goes to the next, and past the
 * last to the next page. */
TEST(EscpPaper, VerticalTabs)
{
    /* ESC t 1: the graphics table, whose full block fills the line from
     * its top pin. */
    print(bytes({0x1b, 't', 1, 0x1b, 'B', 10, 20, 0}) + "\xdb\x0b\xdb\x0b\xdb\x0b\xdb", ESCP_FX);
    ASSERT_EQ(pages.size(), 2u) << "the third VT ends the page";
    std::vector<int> tops;
    for (int y = 0; y < pages[0].height; y++)
        if (pages[0].rows[y].find_first_not_of('\0') != std::string::npos &&
            (y == 0 || pages[0].rows[y - 1].find_first_not_of('\0') == std::string::npos))
            tops.push_back(y);
    EXPECT_EQ(tops, (std::vector<int>{0, 10 * 36, 20 * 36})) << "lines 0, 10 and 20";
    print("\x1bt\x01\xdb\x0b\xdb", ESCP_FX);
    EXPECT_EQ(pages.size(), 1u) << "no tabs: a line feed";
}

/* ESC X m sets the pitch to m/360 inch, ESC c nL nH how far each
 * character moves; ESC P ends both. */
TEST(EscpLq, PitchAndMotionIndex)
{
    struct {
        std::string set;
        escp_printer_class printer;
        int pitch; /* pixels at 360 dpi from one character to the next */
    } cases[] = {
        {"", ESCP_ESCP2, 36},
        {bytes({0x1b, 'X', 24, 0, 0}), ESCP_ESCP2, 24},
        {bytes({0x1b, 'X', 24, 0, 0, 0x1b, 'P'}), ESCP_ESCP2, 36},
        {bytes({0x1b, 'c', 72, 0}), ESCP_LQ, 72},
        {bytes({0x1b, 'c', 72, 0, 0x1b, 'M'}), ESCP_LQ, 30},
    };
    for (const auto &c : cases) {
        print(c.set + "\xdb \xdb", c.printer);
        ASSERT_EQ(pages.size(), 1u);
        const page_summary &page = pages[0];
        /* Two full blocks a space apart: where each one's ink begins. */
        int y = page.bottom - 2, first = -1, second = -1;
        for (int x = 0; x < page.width; x++) {
            bool ink = page.rows[y][x / 8] & (0x80 >> (x % 8));
            bool before = x > 0 && (page.rows[y][(x - 1) / 8] & (0x80 >> ((x - 1) % 8)));
            if (ink && !before) {
                if (first < 0)
                    first = x;
                else if (second < 0)
                    second = x;
            }
        }
        EXPECT_NEAR(second - first, 2 * c.pitch, 1) << testing::PrintToString(c.set);
    }
}

/* The 24-pin line spacing and feeds: n/180, n/360 and n/60. */
TEST(EscpLq, LqUnits)
{
    struct {
        std::string spacing;
        int pixels; /* at 360 dpi */
    } cases[] = {
        {bytes({0x1b, '3', 90}), 180},
        {bytes({0x1b, '+', 90}), 90},
        {bytes({0x1b, 'A', 30}), 180},
        {bytes({0x1b, 'J', 90}) + "\r", 180},
        {bytes({0x1b, '(', 'U', 1, 0, 20, 0x1b, '(', 'v', 2, 0, 45, 0}), 90},
        {bytes({0x1c, '3', 90}), 90}, /* NEC's FS 3 n */
    };
    for (const auto &c : cases) {
        std::string job = "\xdb\r" + c.spacing;
        if (c.spacing.find_first_of("J(") == std::string::npos)
            job += "\n";
        print(job + "\xdb");
        ASSERT_EQ(pages.size(), 1u);
        const page_summary &page = pages[0];
        int second = -1;
        for (int y = page.top + 1; y < page.height && second < 0; y++)
            if (page.rows[y].find_first_not_of('\0') != std::string::npos &&
                page.rows[y - 1].find_first_not_of('\0') == std::string::npos)
                second = y;
        EXPECT_EQ(second - page.top, c.pixels) << testing::PrintToString(c.spacing);
    }
}

/* Each column's bytes are the pins from the top, the most significant bit
 * first: every dot must land where its pin is (3 by 3 pixels at 360 dpi). */
bool inked(const page_summary &page, int x, int y)
{
    return (page.rows[y][x / 8] & (0x80 >> (x % 8))) != 0;
}

TEST(EscpLq, BitImageModesPutEachPinWhereItBelongs)
{
    struct {
        int mode, bytes_per_column, dpi, pin_pixels;
    } cases[] = {
        {0, 1, 60, 6},  {1, 1, 120, 6},  {3, 1, 240, 6},  {6, 1, 90, 6},   {32, 3, 60, 2},
        {38, 3, 90, 2}, {39, 3, 180, 2}, {40, 3, 360, 2}, {71, 6, 180, 1}, {73, 6, 360, 1},
    };
    const std::vector<uint8_t> pattern = {0x80, 0x01, 0xff, 0x55, 0xaa, 0x81,
                                          0x3c, 0x42, 0x00, 0x18, 0x24, 0xc3};
    for (const auto &c : cases) {
        int columns = static_cast<int>(pattern.size()) / c.bytes_per_column;
        std::string job = bytes({0x1b, '*', c.mode, columns, 0});
        for (uint8_t byte : pattern)
            job += static_cast<char>(byte);
        print(job);
        ASSERT_EQ(pages.size(), 1u) << c.mode;
        const page_summary &page = pages[0];
        std::vector<std::vector<bool>> expected(120, std::vector<bool>(page.width));
        for (size_t i = 0; i < pattern.size(); i++)
            for (int bit = 0; bit < 8; bit++) {
                if (!(pattern[i] & (0x80 >> bit)))
                    continue;
                int column = static_cast<int>(i) / c.bytes_per_column;
                int pin = static_cast<int>(i) % c.bytes_per_column * 8 + bit;
                int top = pin * c.pin_pixels, left = 90 + column * 360 / c.dpi, ink = 0;
                for (int dy = 0; dy < 4; dy++)
                    for (int dx = 0; dx < 4; dx++) {
                        expected[top + dy][left + dx] = true;
                        ink += inked(page, left + dx, top + dy);
                    }
                EXPECT_GE(ink, 3) << "ESC * " << c.mode << ": byte " << i << " bit " << bit;
            }
        /* A pin's round dot of 0.2 mm, 2.8 pixels, within the 4 by 4 from
         * its top left. */
        int wrong = 0;
        for (int y = 0; y < 120; y++)
            for (int x = 0; x < page.width; x++)
                wrong += inked(page, x, y) && !expected[y][x];
        EXPECT_EQ(wrong, 0) << "ESC * " << c.mode << ": pixels inked where no pin struck";
        EXPECT_LT(page.bottom, 120) << "ESC * " << c.mode << ": ink below the image";
    }
}

std::string band(int compression, const std::string &data)
{
    /* 2 rows of 16 dots at 360 dpi */
    return bytes({0x1b, '.', compression, 10, 10, 2, 16, 0}) + data;
}

TEST(EscpRaster, RunLengthAndUncompressedBandsAgree)
{
    print(band(0, bytes({0xff, 0x0f, 0xaa, 0xaa})) + "\r", ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    page_summary plain = pages[0];
    /* a repeat of 0xff once (257 - 256), 0x0f as is; 0xaa twice */
    print(band(1, bytes({0x01, 0xff, 0x0f, 0xff, 0xaa})) + "\r", ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rows, plain.rows);
    EXPECT_EQ(plain.bottom - plain.top, 1) << "two rows";
    EXPECT_EQ(plain.right - plain.left, 15) << "16 dots";
    /* The band height is read: the next byte after the band is text. */
    print(band(1, bytes({0xfd, 0x00})) + "X", ESCP_ESCP2);
    EXPECT_GT(pages.at(0).bottom, 30) << "X printed";
}

/* A job that sets no page format (Ghostscript's st800 writes so) places its
 * bands only by moves from where the printer starts: 1/8 inch in from the
 * sheet's top and left, each line feed the spacing of ESC +. */
TEST(EscpRaster, BandsWithoutPageFormatStartAtTheTopOfForm)
{
    const std::string row = bytes({0xff, 0xff, 0xff, 0xff});
    print(bytes({0x1b, '(', 'G', 1, 0, 1, 0x1b, '(', 'U', 1, 0, 10, 0x1b, '+', 24}) +
              bytes({0x1b, '(', 'v', 2, 0, 157, 0}) + band(0, row) + "\r\n" + band(0, row) + "\r",
          ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    const page_summary &page = pages[0];
    /* Each droplet covers its cell's corners: it may reach a pixel beyond. */
    EXPECT_NEAR(page.top, 45 + 157, 1) << "ESC ( v from the top of form";
    EXPECT_NEAR(page.bottom, 45 + 157 + 24 + 1, 1) << "the second band a line feed of 24/360 below";
    EXPECT_NEAR(page.left, 45, 1) << "1/8 inch in";
    EXPECT_NEAR(page.right, 45 + 15, 1) << "16 dots, both bands from the left margin";
}

/* ESC . 3: Ghostscript's stcolor writes the same page as delta rows; and
 * ESC . 2 (TIFF), whose rows are the commands' own: both print what the
 * plain bands print. */
int differing_rows(const page_summary &a, const page_summary &b)
{
    if (a.rows.size() != b.rows.size())
        return -1;
    int differ = 0;
    for (size_t y = 0; y < a.rows.size(); y++)
        differ += a.rows[y] != b.rows[y];
    return differ;
}

TEST(EscpRaster, DeltaRowAndTiffPrintAsPlainBands)
{
    print(fixture("escp2-stcolor.prn"), ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    page_summary plain = pages[0];
    print(fixture("escp2-stcolor-deltarow.prn"), ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u) << "one page, not the data as text";
    EXPECT_EQ(differing_rows(pages[0], plain), 0);

    /* 3 rows: ff 0f at 2 bytes in, then the same row, then 0f f0 in cyan
     * from the left end. */
    const std::string rows = bytes({0x1b, '.', 0, 10, 10, 3, 32, 0, 0, 0, 0xff, 0x0f}) +
                             bytes({0, 0, 0xff, 0x0f, 0, 0, 0, 0}) + "\r";
    print(rows, ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    plain = pages[0];
    /* E4 MOVX in bytes; COLR 0; MOVX 2; XFER 3 coded bytes (ff 0f as
     * they are); MOVY 1; the same again; MOVY 1; EXIT */
    const std::string row = bytes({0x80, 0x42, 0x23, 0x01, 0xff, 0x0f, 0x61});
    print(bytes({0x1b, '.', 2, 10, 10, 1, 0, 0, 0xe4}) + row + row + bytes({0xe2}) + "\r",
          ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(differing_rows(pages[0], plain), 0) << "TIFF";
    /* Delta rows: the second row is the seed as it stands, the third the
     * seed emptied (CLR). */
    print(bytes({0x1b, '.', 3, 10, 10, 1, 0, 0, 0xe4}) + row + bytes({0x61, 0x80, 0xe1, 0x61}) +
              bytes({0xe3}) + "\r",
          ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(differing_rows(pages[0], plain), 0) << "delta row";
}

/* ESC i r c b nL nH mL mH, 2 bits a dot: the dots of ESC ( D's size. */
TEST(EscpRaster, TransferWithDotSizes)
{
    const std::string resolution = bytes({0x1b, '(', 'D', 4, 0, 0x40, 0x38, 40, 40}); /* 360 */
    print(resolution + bytes({0x1b, 'i', 2, 0, 2, 2, 0, 2, 0, 0xff, 0xff, 0xc0, 0x03}) + "\r",
          ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    page_summary plain = pages[0];
    EXPECT_EQ(plain.right - plain.left, 7) << "8 dots of 2 bits";
    EXPECT_EQ(plain.bottom - plain.top, 1) << "2 rows";
    EXPECT_TRUE(plain.coloured) << "cyan";
    print(resolution + bytes({0x1b, 'i', 2, 1, 2, 2, 0, 2, 0, 0xff, 0xff, 0x01, 0xc0, 0x03}) + "\r",
          ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rows, plain.rows) << "run-length coded, the same";
}

/* A hostile band: 65535 bytes of dots each half an inch wide, at 255/1
 * inch, reach millions of inches right; what falls off the page is lost and
 * the print position stays on the paper. */
TEST(EscpRaster, BandFarBeyondThePageStaysOnIt)
{
    print(bytes({0x1b, '(', 'G', 1, 0, 1, 0x1b, '(', 'D', 4, 0, 0x01, 0x00, 0xff, 0xff}) +
              bytes({0x1b, 'i', 0, 0, 1, 0xff, 0xff, 1, 0}) + std::string(65535, '\xff') + "X",
          ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_LT(pages[0].right, pages[0].width);
    EXPECT_LT(pages[0].bottom, pages[0].height);

    /* Delta rows moved right and down by 2^31 again and again, with rows
     * of 255/1 inch, and dots there. */
    std::string moves;
    for (int i = 0; i < 300; i++)
        moves +=
            bytes({0x54, 0xff, 0xff, 0xff, 0x7f, 0x74, 0xff, 0xff, 0xff, 0xff, 0x22, 0x01, 0xff});
    print(bytes({0x1b, '(', 'G', 1, 0, 1, 0x1b, '.', 3, 0xff, 0xff, 1, 0, 0, 0x22, 0x01, 0xff}) +
              moves + bytes({0xe3}) + "X",
          ESCP_ESCP2);
    ASSERT_EQ(pages.size(), 1u) << "the dots on the first row, and the X";
}

long plane_ink(const page_summary &page, int plane)
{
    size_t row_bytes = static_cast<size_t>(page.width + 7) / 8;
    long ink = 0;
    for (const std::string &row : page.rows)
        for (size_t i = 0; i < row_bytes; i++)
            ink += __builtin_popcount(static_cast<uint8_t>(row[plane * row_bytes + i]));
    return ink;
}

/* 8 rows of 16 droplets of one size (1 small, 2 medium, 3 large) in the
 * colour of ESC i (0x12 light cyan), every fifth dot and row so that they
 * fall on every part of the pixels, on a model at 360 dpi with ESC ( e 00
 * dot_code: the ink of the colour's plane. */
long droplets_ink(int size, const char *model, int colour = 0, int dot_code = 0x10)
{
    std::string job = bytes({0x1b, '(', 'G', 1, 0, 1, 0x1b, '(', 'e', 2, 0, 0, dot_code}) +
                      bytes({0x1b, '(', 'D', 4, 0, 0x40, 0x38, 40, 40});
    std::string row;
    for (int i = 0; i < 4; i++)
        row += bytes({size << 6, size << 4, size << 2, size, 0});
    for (int i = 0; i < 8; i++) {
        job += bytes({0x1b, 'i', colour, 0, 2, 20, 0, 1, 0}) + row;
        job += bytes({0x1b, '(', 'v', 2, 0, 5, 0, '\r'});
    }
    print(job, ESCP_ESCP2, ESCP_LETTER, model);
    EXPECT_EQ(pages.size(), 1u);
    int plane = (colour & 0x0f) == 2 ? 1 : (colour & 0x0f) == 1 ? 2 : 0;
    return pages.empty() ? 0 : plane_ink(pages[0], plane);
}

/* A Stylus C88 at 360 dpi on plain paper of density 1: its large droplet
 * is 310/120 pixel across for paper of 0.615, sqrt(0.615) of that on its
 * own; its small one holds 0.28 of the ink and spreads 0.28^(1/3) as far,
 * 0.43 of the area. However small, a droplet keeps its share of ink: the
 * CX4800's small one (0.15 of the ink) is 0.83 pixel across, drawn 13/16,
 * 0.52 of a pixel's area. */
TEST(EscpRaster, DropletSizesOfTheModel)
{
    double large = static_cast<double>(droplets_ink(3, "escp2-c88"));
    double small = static_cast<double>(droplets_ink(1, "escp2-c88"));
    double across = 310 / 120.0 * std::sqrt(0.615);
    EXPECT_NEAR(large / (8 * 16), 3.14159 / 4 * across * across, 0.5);
    EXPECT_NEAR(small / large, std::pow(0.28, 2.0 / 3), 0.05);
    /* drawn to a sixteenth of a pixel: 13/16 */
    double tiny = std::round(240 / 120.0 * std::sqrt(0.615) * std::cbrt(0.15) * 16) / 16;
    EXPECT_NEAR(droplets_ink(1, "escp2-cx4800") / (8.0 * 16), 3.14159 / 4 * tiny * tiny, 0.05);
    /* ESC ( e 00 12 chooses the C88's finest droplets, 168/310 of the
     * others across, at any resolution; and 00 10 the others again */
    EXPECT_NEAR(droplets_ink(3, "escp2-c88", 0, 0x12) / large, (168 * 168) / (310.0 * 310), 0.06);
    EXPECT_EQ(droplets_ink(3, "escp2-c88"), static_cast<long>(large));
}

/* A light ink's droplet (ESC i 0x12, 0x11; ESC ( r with density 1) is of
 * the size the data give it and holds the share of the dark ink's dye the
 * model's data state, drawn as that share of the dark droplet's pixels:
 * the R220's light inks 0.35, the Photo EX's 0.305 and 0.315, a third on
 * printers without them. */
TEST(EscpRaster, LightInksHoldTheirShareOfDye)
{
    struct {
        const char *model;
        int size, light, dark; /* ESC i's colours */
        double share;
    } cases[] = {
        {"escp2-r220", 3, 0x12, 0x02, 0.35}, {"escp2-r220", 2, 0x12, 0x02, 0.35},
        {"escp2-r220", 3, 0x11, 0x01, 0.35}, {"escp2-ex", 3, 0x11, 0x01, 0.315},
        {"escp2-ex", 3, 0x12, 0x02, 0.305},  {"escp2-cx4800", 3, 0x12, 0x02, 1 / 3.0},
    };
    for (const auto &c : cases) {
        double light = static_cast<double>(droplets_ink(c.size, c.model, c.light));
        double dark = static_cast<double>(droplets_ink(c.size, c.model, c.dark));
        EXPECT_NEAR(light / dark, c.share, 0.04)
            << c.model << " size " << c.size << " colour " << c.light;
    }

    /* ESC ( r 02 00 01 02: light cyan for the bands of ESC .; ESC r 2 the
     * dark again */
    auto cyan_of = [](const std::string &select) {
        print(select + band(0, bytes({0x88, 0x88, 0, 0})) + "\r", ESCP_ESCP2);
        EXPECT_EQ(pages.size(), 1u);
        return pages.empty() ? 0 : plane_ink(pages[0], 1);
    };
    long dark = cyan_of(bytes({0x1b, '(', 'r', 2, 0, 0, 2}));
    long light = cyan_of(bytes({0x1b, '(', 'r', 2, 0, 1, 2}));
    EXPECT_GT(light, 0);
    EXPECT_LT(light, dark / 2);
    EXPECT_EQ(cyan_of(bytes({0x1b, '(', 'r', 2, 0, 1, 2, 0x1b, 'r', 2})), dark);
}

/* The C88's head holds magenta 1/3 inch and yellow 2/3 inch above the
 * black rows, and its driver states the sheet 1/3 inch longer than it is:
 * rows sent at one place land at the colour's own, on a page of the
 * sheet's length. The place moved to is the head's top row's, the
 * yellow's, where a head of one row prints (Gutenprint's C88 job of the
 * test page puts its text there only so). */
TEST(EscpRaster, StackedHeadPrintsEachColourInPlace)
{
    auto top_of = [](uint8_t colour, const char *model = "escp2-c88") {
        std::string job = bytes({0x1b, '(', 'G', 1, 0, 1, 0x1b, '(', 'U', 1, 0, 10}) +
                          bytes({0x1b, '(', 'S', 8, 0, 0xe8, 0x0b, 0, 0, 0xf0, 0x0f, 0, 0}) +
                          bytes({0x1b, '(', 'D', 4, 0, 0x40, 0x38, 40, 40}) +
                          bytes({0x1b, '(', 'V', 2, 0, 0x68, 0x01}) + /* 1 inch down */
                          bytes({0x1b, 'i', colour, 0, 1, 2, 0, 1, 0, 0xff, 0xff, '\r'});
        print(job, ESCP_ESCP2, ESCP_LETTER, model);
        EXPECT_EQ(pages.size(), 1u);
        if (pages.empty())
            return -1;
        if (std::string(model) == "escp2-c88") {
            EXPECT_EQ(pages[0].height, 11 * 360) << "the sheet, not the 11.33 inches stated";
        }
        return pages[0].top;
    };
    int black = top_of(0), magenta = top_of(1), yellow = top_of(4), cyan = top_of(2);
    EXPECT_NEAR(cyan, black, 1);
    EXPECT_NEAR(black - magenta, 120, 1);
    EXPECT_NEAR(black - yellow, 240, 1);
    EXPECT_NEAR(yellow, top_of(0, "escp2-880"), 1);
}

TEST(EscpRaster, ColoursBlendAsInks)
{
    struct {
        std::string select;
        unsigned planes; /* page_ink bits */
    } cases[] = {
        {bytes({0x1b, 'r', 0}), INK_BLACK},
        {bytes({0x1b, 'r', 1}), INK_MAGENTA},
        {bytes({0x1b, 'r', 2}), INK_CYAN},
        {bytes({0x1b, 'r', 4}), INK_YELLOW},
        {bytes({0x1b, 'r', 5}), INK_MAGENTA | INK_YELLOW},
        {bytes({0x1b, '(', 'r', 2, 0, 0, 2}), INK_CYAN},
        {bytes({0x1b, '(', 'r', 2, 0, 1, 4}), INK_YELLOW},
    };
    for (const auto &c : cases) {
        print(c.select + band(0, bytes({0xff, 0xff, 0xff, 0xff})), ESCP_ESCP2);
        ASSERT_EQ(pages.size(), 1u);
        const page_summary &page = pages[0];
        unsigned planes = 0; /* that hold ink anywhere */
        for (int plane = 0; plane < PAGE_INKS; plane++)
            if (plane_ink(page, plane) != 0)
                planes |= 1u << plane;
        EXPECT_EQ(planes, c.planes) << testing::PrintToString(c.select);
        EXPECT_EQ(page.coloured, c.planes != INK_BLACK);
    }
}

/* Commands that print nothing, each with its parameters, before an X: the
 * page must be exactly that of the X alone. */
TEST(EscpTable, CommandsThatPrintNothingTakeExactlyTheirBytes)
{
    struct {
        escp_printer_class printer;
        std::string command;
    } cases[] = {
        {ESCP_FX, "\x1bU1"},
        {ESCP_FX, bytes({0x1b, 'U', 0})},
        {ESCP_FX, "\x1b#\x1b=\x1b>\x1b"
                  "6\x1b"
                  "7\x1b"
                  "8\x1b"
                  "9\x1b<"},
        {ESCP_FX, bytes({0x1b, ':', 0, 0, 0, 0x1b, '?', 'K', 1, 0x1b, 'R', 3, 0x1b, 'I', 1})},
        {ESCP_FX, bytes({0x1b, 'B', 5, 10, 20, 0})},
        {ESCP_FX, bytes({0x1b, 'B', 5, 10, 10})}, /* a value not above the last ends it */
        {ESCP_FX, bytes({0x1b, 'b', 1, 5, 10, 0})},
        {ESCP_FX, bytes({0x1b, '&', 0, 'A', 'B', 0x8b}) + std::string(11, '\xff') + "\x0b" +
                      std::string(11, '\x55')},
        {ESCP_LQ, bytes({0x1b, '&', 0, 'A', 'A', 0, 2, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        {ESCP_LQ, bytes({0x1b, 'X', 0, 10, 0, 0x1b, 'c', 1, 0, 0x1b, 'k', 0, 0x1b, 'p', 0})},
        {ESCP_LQ, bytes({0x1b, 0x19, 4, 0x1b, 'a', 0, 0x1b, 't', 1, 0x1b, 'q', 0, 0x1b, 'w', 0})},
        {ESCP_LQ, bytes({0x1c, '&', 0x1c, '!', 4, 0x1c, 'S', 1, 2, 0x1c, '.'})},
        {ESCP_LQ, bytes({0x1b, '(', 't', 3, 0, 1, 2, 0, 0x1b, '(', '-', 3, 0, 1, 1, 0})},
        {ESCP_ESCP2, bytes({0x1b, '(', 'i', 1, 0, 1, 0x1b, '(', 'e', 2, 0, 0, 16})},
        {ESCP_ESCP2, bytes({0x1b, '(', 'K', 2, 0, 0, 1, 0x1b, '(', 'G', 1, 0, 1})},
        {ESCP_ESCP2, bytes({0x1b, '(', 'z', 3, 0, 'X', 'X', 'X'})}, /* unknown, counted */
        {ESCP_ESCP2, std::string("\x1b\x01@EJL 1284.4\n@EJL     \n")},
        {ESCP_ESCP2, std::string("\x1b(R\x08\x00\x00REMOTE1SN\x03\x00\x00\x00\x01"
                                 "LD\x00\x00\x1b\x00\x00\x00",
                                 28)},
        /* What a class does not render it still consumes. */
        {ESCP_FX, bytes({0x1b, '*', 39, 2, 0, 'X', 'X', 'X', 'X', 'X', 'X'})},
        {ESCP_FX, band(0, "XXXX")},
        {ESCP_FX, band(1, bytes({0x03, 'X', 'X', 'X', 'X'}))},
        {ESCP_FX, bytes({0x1b, '(', 'G', 1, 0, 1, 0x1b, '(', 'U', 1, 0, 10})},
        {ESCP_LQ, bytes({0x1b, '^', 0, 2, 0, 'X', 'X', 'X', 'X'})},
        {ESCP_LQ, bytes({0x1b, 'i', 1})}, /* immediate print, on an ESC/P printer */
    };
    for (escp_printer_class printer : {ESCP_FX, ESCP_LQ, ESCP_ESCP2}) {
        print("X", printer);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<std::string> alone = pages[0].rows;
        for (const auto &c : cases) {
            if (c.printer != printer)
                continue;
            print(c.command + "X", printer);
            ASSERT_EQ(pages.size(), 1u) << testing::PrintToString(c.command);
            EXPECT_TRUE(pages[0].rows == alone) << testing::PrintToString(c.command);
        }
    }
}

/* Real jobs of one page (tests/fixtures/escp/page.ps, made by make.sh
 * there): each is one page, its ink as wide and tall as the drawing (2 by
 * 1.22 inches: gs draws it so), in colour where the job has colour. */
TEST(EscpJobs, RealJobsAreOnePageOfTheDrawingsSize)
{
    struct {
        const char *file;
        escp_printer_class printer;
        bool coloured;
    } jobs[] = {
        {"fx-epson.prn", ESCP_FX, false},
        {"fx-eps9high.prn", ESCP_FX, false},
        {"fx-cups9.prn", ESCP_FX, false},
        {"lq-epson180.prn", ESCP_LQ, false},
        {"lq-lq850.prn", ESCP_LQ, false},
        {"lq-epsonc.prn", ESCP_LQ, true},
        {"escp2-st800.prn", ESCP_ESCP2, false},
        {"escp2-stcolor.prn", ESCP_ESCP2, true},
        {"escp2-gutenprint.prn", ESCP_ESCP2, false},
        {"escp2-gutenprint-1290.prn", ESCP_ESCP2, true},
    };
    for (const auto &job : jobs) {
        std::string stream = fixture(job.file);
        ASSERT_GT(stream.size(), 1000u) << job.file;
        print(stream, job.printer);
        ASSERT_EQ(pages.size(), 1u) << job.file;
        const page_summary &page = pages[0];
        double width = static_cast<double>(page.right - page.left + 1) / page.dpi_across;
        double height = static_cast<double>(page.bottom - page.top + 1) / page.dpi_down;
        EXPECT_NEAR(width, 2.0, 0.05) << job.file;
        EXPECT_NEAR(height, 1.222, 0.05) << job.file;
        EXPECT_EQ(page.coloured, job.coloured) << job.file;
    }
}

} // namespace

namespace {

/* Jobs in another printer's language are told by their first bytes; no
 * ESC/P job is, the drivers' real ones among them (Gutenprint's 1290 job
 * begins with Epson's job language too, naming no other). */
TEST(EscpJobs, AnotherPrintersLanguageIsToldByItsFirstBytes)
{
    const struct {
        std::string bytes;
        const char *language;
    } cases[] = {
        {fixture("other-escpage.prn"), "ESC/Page"},
        {fixture("other-pcl.prn"), "PCL"},
        {"\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\n) HP-PCL XL;2;0", "PCL XL"},
        {"\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\n%!PS", "PostScript"},
        {"\x04%!PS-Adobe-3.0\n", "PostScript"},
        {"%PDF-1.7\n", "PDF"},
        {"\x1b*rbC\x1b*t360R", "PCL"}, /* Ghostscript's escp device */
        {"\x1b"
         "E\x1bG bold and double-strike",
         nullptr},
        {"\x1b*\x27\x02\x00\xff\xff\xff\xff\xff\xff", nullptr}, /* ESC * 39 */
        {"%% not PostScript", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        const char *got = escp_other_language(reinterpret_cast<const uint8_t *>(c.bytes.data()),
                                              std::min(c.bytes.size(), ESCP_SIGNATURE_BYTES));
        EXPECT_STREQ(got, c.language) << testing::PrintToString(c.bytes.substr(0, 24));
    }
    for (const char *file :
         {"fx-epson.prn", "fx-eps9high.prn", "fx-cups9.prn", "lq-epson180.prn", "lq-lq850.prn",
          "lq-epsonc.prn", "lq-necp6.prn", "lq-cups24-60.prn", "lq-cups24-360.prn",
          "escp2-st800.prn", "escp2-stcolor.prn", "escp2-stcolor-deltarow.prn",
          "escp2-gutenprint.prn", "escp2-gutenprint-1290.prn"}) {
        std::string job = fixture(file);
        ASSERT_GT(job.size(), ESCP_SIGNATURE_BYTES) << file;
        EXPECT_EQ(escp_other_language(reinterpret_cast<const uint8_t *>(job.data()),
                                      ESCP_SIGNATURE_BYTES),
                  nullptr)
            << file;
    }
}

} // namespace
