/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "languages/escp/interpreter.h"
#include "page/page.h"

/* The printer's text: character tables, downloaded characters, double
 * height and proportional widths, each held against what the printer
 * draws. */
namespace {

using namespace std::string_literals;

/* The page's ink, row by row, as the last line left it (before a page is
 * handed over). */
std::vector<std::string> ink_rows;

void take_page(void)
{
    ink_rows.clear();
    size_t row_bytes = static_cast<size_t>(page_width() + 7) / 8;
    for (int y = 0; y < page_height(); y++)
        ink_rows.emplace_back(reinterpret_cast<const char *>(page_row(y)), row_bytes);
}

bool keep(void)
{
    take_page();
    return true;
}

/* Prints the bytes and the line on a fresh printer; the page stays. */
void print(const std::string &bytes, escp_printer_class printer)
{
    escp_choose(printer, ESCP_LETTER);
    escp_page_done = keep;
    escp_reset();
    for (unsigned char byte : bytes)
        escp_byte(byte);
    escp_byte('\r');
    escp_byte('\n');
    take_page();
    escp_choose(ESCP_FX, ESCP_LETTER);
}

std::vector<std::string> page_of(const std::string &bytes, escp_printer_class printer)
{
    print(bytes, printer);
    return ink_rows;
}

long ink(int x0 = 0, int x1 = page_width(), int y0 = 0, int y1 = -1)
{
    long count = 0;
    for (int y = y0; y < (y1 < 0 ? page_height() : y1); y++)
        for (int x = x0; x < x1; x++)
            count += page_pixel(x, y);
    return count;
}

/* The first column with ink at or right of from, on the page's first 200
 * rows. */
int first_inked_column(int from)
{
    for (int x = from; x < page_width(); x++)
        if (ink(x, x + 1, 0, 200) > 0)
            return x;
    return -1;
}

const escp_printer_class classes[] = {ESCP_FX, ESCP_LQ, ESCP_ESCP2};

/* Two ways to the same character print the same page: the international
 * set against the table holding the character, the tables ESC ( t assigns
 * against each other, the italic table against ESC 4. */
TEST(EscpCharacters, SameCharacterBySetOrTablePrintsTheSame)
{
    struct {
        escp_printer_class printer;
        std::string one, other;
    } cases[] = {
        /* ESC R 2 (Germany): [ \ ] { | } ~ are Ä Ö Ü ä ö ü ß, as in PC437. */
        {ESCP_LQ, "\x1bR\x02[\\]{|}~", "\x1bt\x01\x8e\x99\x9a\x84\x94\x81\xe1"},
        /* (An FX takes 0x80-0x9F as control codes until ESC 6.) */
        {ESCP_FX, "\x1bR\x02[\\]{|}~",
         "\x1b"
         "6\x1bt\x01\x8e\x99\x9a\x84\x94\x81\xe1"},
        /* ESC R 3 (UK): # is the pound. */
        {ESCP_ESCP2, "\x1bR\x03#", "\x9c"},
        /* PC858's euro at 0xD5 and ISO 8859-15's at 0xA4. */
        {ESCP_LQ, "\x1b(t\x03\x00\x01\x2c\x00\x1bt\x01\xd5"s,
         "\x1b(t\x03\x00\x01\x1d\x0f\x1bt\x01\xa4"s},
        /* PC866's Cyrillic against ISO 8859-2's, where they share a letter:
         * none do, so PC852's and 8859-2's Ł (0x9D and 0xA3). */
        {ESCP_ESCP2, "\x1b(t\x03\x00\x01\x0a\x00\x1bt\x01\x9d"s,
         "\x1b(t\x03\x00\x01\x7f\x02\x1bt\x01\xa3"s},
        /* The italic table, the FX's own: 0xC1 is an italic A. */
        {ESCP_FX, "\xc1",
         "\x1b"
         "4A"},
        {ESCP_LQ, "\x1bt\x00\xc1"s,
         "\x1b"
         "4A"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(page_of(c.one, c.printer) == page_of(c.other, c.printer))
            << testing::PrintToString(c.one);
}

/* What the class does not have changes nothing. */
TEST(EscpCharacters, SetsAndTablesTheClassLacksAreIgnored)
{
    struct {
        escp_printer_class printer;
        std::string command;
    } cases[] = {
        {ESCP_FX, "\x1bR\x0a"},                   /* Denmark II: 24-pin printers only */
        {ESCP_LQ, "\x1bR\x40"},                   /* Legal: ESC/P2 only */
        {ESCP_LQ, "\x1bR\x63"},                   /* no such set */
        {ESCP_FX, "\x1bt\x03"},                   /* an FX has two tables */
        {ESCP_LQ, "\x1bt\x07"},                   /* no such table */
        {ESCP_LQ, "\x1b(t\x03\x00\x01\x63\x63"s}, /* an unknown table: table 1 stays */
        {ESCP_LQ, "\x1b(t\x02\x00\x01\x03"s},     /* too short a block */
    };
    for (const auto &c : cases)
        EXPECT_TRUE(page_of(c.command + "[#\x9c", c.printer) == page_of("[#\x9c", c.printer))
            << testing::PrintToString(c.command);
}

/* Codes 0x80-0x9F: control codes where the printer starts in the italic
 * table (0x8A a line feed, 0x8D a carriage return), characters where it
 * starts in PC437 (0x8A is è); ESC 6 and ESC 7 choose. */
TEST(EscpCharacters, UpperControlCodes)
{
    struct {
        escp_printer_class printer;
        std::string job;
        bool two_lines;
    } cases[] = {
        {ESCP_FX,
         "A\x8a\x8d"
         "B",
         true},
        {ESCP_FX,
         "\x1b"
         "6\x1bt\x01"
         "A\x8a\x8d"
         "B",
         false},
        {ESCP_LQ,
         "A\x8a\x8d"
         "B",
         false},
        {ESCP_LQ,
         "\x1b"
         "7A\x8a\x8d"
         "B",
         true},
        {ESCP_ESCP2,
         "\x1b"
         "7\x1b"
         "6A\x8a\x8d"
         "B",
         false},
    };
    for (const auto &c : cases) {
        print(c.job, c.printer);
        int line = page_dpi_down() / 6;
        EXPECT_EQ(ink(0, page_width(), line + line / 2, 3 * line) > 0, c.two_lines)
            << c.printer << testing::PrintToString(c.job);
        EXPECT_GT(ink(0, page_width(), 0, line), 0);
    }
}

/* A downloaded character prints its dots where they were sent: on an FX
 * 11 columns 1/120 inch apart, the attribute's top bit clear moving the
 * pattern a pin lower; on a 24-pin printer a1 columns of 3 bytes, after
 * a0 columns of space, 1/360 inch apart in letter quality, 1/120 in draft. */
TEST(EscpUserCharacters, DotsLandWhereTheyWereSent)
{
    struct {
        escp_printer_class printer;
        std::string definition; /* of 'A' */
        int rows;               /* of the pattern */
        int first_row;          /* its top pin */
        int columns, left;      /* left: the space before, in columns */
        int across, down;       /* pixels from column to column, row to row */
    } cases[] = {
        {ESCP_FX,
         "\x1b&\x00"s
         "AA\x8b",
         8, 0, 11, 0, 2, 3},
        {ESCP_FX,
         "\x1b&\x00"s
         "AA\x0b",
         8, 1, 11, 0, 2, 3},
        {ESCP_LQ,
         "\x1b&\x00"s
         "AA\x02\x0c\x02",
         24, 0, 12, 2, 1, 2},
        {ESCP_LQ,
         "\x1bx\x00\x1b&\x00"s
         "AA\x01\x05\x01",
         24, 0, 5, 1, 3, 2},
        {ESCP_ESCP2,
         "\x1b&\x00"s
         "AA\x02\x0c\x02",
         24, 0, 12, 2, 1, 2},
    };
    std::mt19937 random(18);
    for (const auto &c : cases) {
        int bytes_per_column = c.rows / 8;
        std::string pattern;
        std::vector<std::vector<bool>> dots(c.columns, std::vector<bool>(c.rows));
        for (int column = 0; column < c.columns; column++)
            for (int byte = 0; byte < bytes_per_column; byte++) {
                uint8_t value = static_cast<uint8_t>(random());
                if (c.printer == ESCP_FX && column % 2 == 1)
                    value = 0; /* no two neighbouring columns, as an FX wants */
                pattern += static_cast<char>(value);
                for (int bit = 0; bit < 8; bit++)
                    dots[column][byte * 8 + bit] = value & (0x80 >> bit);
            }
        print(c.definition + pattern + "\x1b%\x01" + "A", c.printer);
        /* Each dot is the pin's round dot centred at its place, the cell
         * starting at column 0 after the left space; nothing else is
         * inked. The pin is 0.36 mm on an FX, 0.2 mm on a 24-pin head. */
        double pin_mm = c.printer == ESCP_FX ? 0.36 : 0.2;
        double radius_across = pin_mm / 25.4 * page_dpi_across() / 2;
        double radius_down = pin_mm / 25.4 * page_dpi_down() / 2;
        int margin = c.printer == ESCP_ESCP2 ? 45 : c.printer == ESCP_FX ? 60 : 90;
        int x0 = margin + c.left * c.across;
        int top = c.printer == ESCP_ESCP2 ? 45 : 0; /* 1/8 inch */
        std::vector<std::pair<double, double>> centres;
        for (int column = 0; column < c.columns; column++)
            for (int row = 0; row < c.rows; row++)
                if (dots[column][row])
                    centres.emplace_back(x0 + column * c.across + radius_across,
                                         top + (row + c.first_row) * c.down + radius_down);
        ASSERT_GT(centres.size(), 20u);
        long missing = 0, stray = 0;
        for (const auto &[cx, cy] : centres)
            missing += !page_pixel(static_cast<int>(cx), static_cast<int>(cy));
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < page_width(); x++) {
                if (!page_pixel(x, y))
                    continue;
                /* A pixel is inked where part of it lies within a dot. */
                bool near = std::any_of(centres.begin(), centres.end(), [&](const auto &centre) {
                    double dx =
                        std::max(0.0, std::abs(x + 0.5 - centre.first) - 0.5) / radius_across;
                    double dy =
                        std::max(0.0, std::abs(y + 0.5 - centre.second) - 0.5) / radius_down;
                    return dx * dx + dy * dy <= 1;
                });
                stray += !near;
            }
        EXPECT_EQ(missing, 0) << testing::PrintToString(c.definition);
        EXPECT_EQ(stray, 0) << testing::PrintToString(c.definition);
        double leftmost = page_width();
        for (const auto &centre : centres)
            leftmost = std::min(leftmost, centre.first - radius_across);
        EXPECT_NEAR(first_inked_column(0), leftmost, 1) << testing::PrintToString(c.definition);
    }
}

/* Undefined codes and ESC % 0 print the printer's own characters; a
 * character defined wider than the 24-pin printer's cell is clipped, and
 * its bytes are all taken. */
TEST(EscpUserCharacters, UndefinedAndTooWide)
{
    std::string a_alone = "A";
    for (escp_printer_class printer : classes) {
        auto rom = page_of("AB", printer);
        EXPECT_TRUE(page_of("\x1b%\x01"
                            "AB",
                            printer) == rom);
        std::string define = printer == ESCP_FX ? "\x1b&\x00"s
                                                  "CC\x8b" +
                                                      std::string(11, '\x55')
                                                : "\x1b&\x00"s
                                                  "CC\x00\x02\x00"s +
                                                      std::string(6, '\xff');
        EXPECT_TRUE(page_of(define + "\x1b%\x00"s
                                     "AB",
                            printer) == rom);
    }
    /* 60 columns sent, 48 kept: the next byte is text again. */
    std::string wide = "\x1b&\x00"s
                       "CC\x00\x3c\x00"s +
                       std::string(180, '\xff');
    print(wide + "\x1b%\x01"
                 "C",
          ESCP_LQ);
    EXPECT_LT(ink(0, page_width(), 0, 60), 48L * 3 * 50);
    EXPECT_TRUE(page_of(wide + "AB", ESCP_LQ) == page_of("AB", ESCP_LQ));
}

/* Double height draws each row twice as tall: its rows taken in pairs give
 * the character as it is. A round dot's edge falls on a pixel row of its
 * own, differently in the two, so a pixel counts as matched where the other
 * has ink in its column within a row of it; and each pixel samples its dot
 * at a point of its own, so a tenth of the ink may still differ. */
TEST(EscpText, DoubleHeightSqueezedBackIsThePlainCharacter)
{
    auto bit = [](const std::vector<std::string> &rows, long y, size_t byte) {
        return y < 0 || y >= static_cast<long>(rows.size()) ? 0
                                                            : static_cast<uint8_t>(rows[y][byte]);
    };
    for (escp_printer_class printer : classes) {
        for (const char *mode : {"", "\x1bx\x01", "\x1bx\x01\x1bk\x01"}) {
            auto plain = page_of(std::string(mode) + "Hg", printer);
            auto tall = page_of(std::string(mode) + "\x1bw\x01"
                                                    "Hg",
                                printer);
            size_t top = printer == ESCP_ESCP2 ? 45 : 0; /* the line's top */
            std::vector<std::string> squeezed(plain.size(), std::string(plain[0].size(), '\0'));
            for (size_t y = top; y < top + 150; y++)
                for (size_t byte = 0; byte < plain[y].size(); byte++) {
                    size_t from = top + 2 * (y - top);
                    squeezed[y][byte] = static_cast<char>(tall[from][byte] | tall[from + 1][byte]);
                }
            long differ = 0, inked = 0;
            for (long y = static_cast<long>(top); y < static_cast<long>(top) + 150; y++) {
                for (size_t byte = 0; byte < plain[y].size(); byte++) {
                    unsigned near_plain =
                        bit(plain, y - 1, byte) | bit(plain, y, byte) | bit(plain, y + 1, byte);
                    unsigned near_squeezed = bit(squeezed, y - 1, byte) | bit(squeezed, y, byte) |
                                             bit(squeezed, y + 1, byte);
                    differ += __builtin_popcount(bit(squeezed, y, byte) & ~near_plain);
                    differ += __builtin_popcount(bit(plain, y, byte) & ~near_squeezed);
                    inked += __builtin_popcount(bit(plain, y, byte));
                }
            }
            EXPECT_GT(inked, 100);
            EXPECT_LT(differ, inked / 10) << printer << testing::PrintToString(mode);
        }
    }
}

/* Double width stretches a character across, and its strokes with it: it
 * holds about twice the ink (a little less where the pin is much larger
 * than its step: the dots do not grow). Struck only where its dots went,
 * twice as far apart, a stroke breaks up into pairs of dots and holds
 * 1.66-1.70 times the ink on an FX and an LQ. */
TEST(EscpText, DoubleWidthHoldsTwiceTheInk)
{
    for (escp_printer_class printer : classes)
        for (const char *mode : {"", "\x1bx\x01", "\x1bx\x01\x1bk\x01"}) {
            print(std::string(mode) + "HEmo", printer);
            double plain = static_cast<double>(ink());
            print(std::string(mode) + "\x1bW\x01HEmo", printer);
            double ratio = static_cast<double>(ink()) / plain;
            EXPECT_GT(ratio, 1.75) << printer << testing::PrintToString(mode);
            EXPECT_LT(ratio, 2.6) << printer << testing::PrintToString(mode);
        }
}

/* Proportional: each character as wide as the font has it; fixed pitch:
 * every character a tenth of an inch. */
TEST(EscpText, ProportionalWidthsComeFromTheFont)
{
    for (escp_printer_class printer : classes) {
        auto next_at = [&](const std::string &mode, const std::string &text) {
            print(mode + text + "|", printer);
            int x = -1;
            for (int column = page_width() - 1; column >= 0 && x < 0; column--)
                if (ink(column, column + 1, 0, 200) > 0)
                    x = column;
            return x; /* the bar's right edge */
        };
        double dpi = printer == ESCP_FX ? 240 : 360;
        std::string lq = "\x1bx\x01";
        int narrow = next_at(lq + "\x1bp\x01", "iiiiiiiiii"),
            wide = next_at(lq + "\x1bp\x01", "WWWWWWWWWW");
        int fixed_narrow = next_at(lq, "iiiiiiiiii"), fixed_wide = next_at(lq, "WWWWWWWWWW");
        EXPECT_EQ(fixed_narrow, fixed_wide) << printer;
        /* In Liberation Serif i is 0.278 em, W 0.944: ten of each at 10.5
         * points differ by 0.97 inch (the FX NLQ: its smaller face, its
         * advances hinted to its grid). */
        double difference = (wide - narrow) / dpi;
        EXPECT_NEAR(difference, printer == ESCP_FX ? 0.86 : 0.97, 0.05) << printer;
        EXPECT_LT(narrow, fixed_narrow) << printer;
    }
}

/* In a fixed pitch Roman and Sans Serif are monospaced designs: an i's
 * serifs reach across its cell about as far as an m's stems, so a line does
 * not fall apart into letters; and the two typefaces print differently. */
TEST(EscpText, FixedPitchLettersFillTheirCells)
{
    auto span = [](const std::string &text, escp_printer_class printer) {
        print(text, printer);
        int first = first_inked_column(0), last = first;
        for (int x = first; first >= 0 && x < page_width(); x++)
            if (ink(x, x + 1, 0, 200) > 0)
                last = x;
        return first < 0 ? 0 : last - first + 1;
    };
    for (escp_printer_class printer : classes)
        for (const std::string &typeface : {"\x1bk\x00"s, "\x1bk\x01"s}) {
            std::string mode = "\x1bx\x01"s + typeface;
            double i = span(mode + "i", printer), m = span(mode + "m", printer);
            EXPECT_GT(i, 0.7 * m) << printer << testing::PrintToString(typeface);
            EXPECT_GT(m, 0.6 * (printer == ESCP_FX ? 24 : 36)) /* of the pica cell */
                << printer << testing::PrintToString(typeface);
        }
    for (escp_printer_class printer : classes)
        EXPECT_FALSE(page_of("\x1bx\x01\x1bk\x00Roman"s, printer) ==
                     page_of("\x1bx\x01\x1bk\x01Roman", printer))
            << printer;
}

/* Courier (ESC k 2) on 24 pins is the fixed-pitch Roman in any spacing:
 * proportional spacing leaves it as it is; an FX has no Courier. */
TEST(EscpText, CourierIsTheFixedPitchRoman)
{
    for (escp_printer_class printer : {ESCP_LQ, ESCP_ESCP2}) {
        auto fixed_roman = page_of("\x1bx\x01\x1bk\x00iim"s, printer);
        EXPECT_TRUE(page_of("\x1bx\x01\x1bp\x01\x1bk\x02iim"s, printer) == fixed_roman);
        EXPECT_FALSE(page_of("\x1bx\x01\x1bp\x01\x1bk\x00iim"s, printer) == fixed_roman);
    }
    EXPECT_TRUE(page_of("\x1bx\x01\x1bp\x01\x1bk\x02iim"s, ESCP_FX) ==
                page_of("\x1bx\x01\x1bp\x01\x1bk\x00iim"s, ESCP_FX));
}

/* Random bytes around the new commands never read past what they own
 * (under the sanitizers this is the check), and leave the printer able to
 * print. */
TEST(EscpText, CommandsTakeOnlyTheirBytesWhateverFollows)
{
    const std::string prefixes[] = {"\x1b&\x00"s,
                                    "\x1b(B",
                                    "\x1b(t",
                                    "\x1b(-",
                                    "\x1bX",
                                    "\x1b%",
                                    "\x1b:",
                                    "\x1bR",
                                    "\x1bt",
                                    "\x1bk",
                                    "\x1bq",
                                    "\x1b"
                                    "a",
                                    "\x1bw",
                                    "\x1bp"};
    std::mt19937 random(2026);
    for (escp_printer_class printer : classes)
        for (const std::string &prefix : prefixes)
            for (int round = 0; round < 20; round++) {
                std::string bytes = prefix;
                for (int i = 0; i < 300; i++)
                    bytes += static_cast<char>(random() % 4 == 0 ? random() % 8 : random());
                print(bytes, printer);
            }
    print("\x1b@"
          "A",
          ESCP_LQ);
    EXPECT_GT(ink(), 0);
}

/* ESC ( B: a bar code zint accepts is drawn; one whose data its symbology
 * refuses prints nothing and gives zint's reason. */
TEST(EscpBarcode, RefusedDataPrintsNothingAndSaysWhy)
{
    print("\x1b(B\x12\x00\x00\x02\x00\x78\x00\x01"s
          "401234567890"s,
          ESCP_LQ);
    EXPECT_GT(ink(), 1000);
    EXPECT_EQ(escp_refusal(), nullptr);
    print("\x1b(B\x12\x00\x00\x02\x00\x78\x00\x01"s
          "40123456789X"s,
          ESCP_LQ);
    EXPECT_EQ(ink(), 0);
    ASSERT_NE(escp_refusal(), nullptr);
    EXPECT_NE(std::string(escp_refusal()), "");
    print("\x1b(B\x0a\x00\x05\x09\x00\x78\x00\x00"s
          "ABCD"s,
          ESCP_ESCP2); /* module 9 */
    EXPECT_EQ(ink(), 0);
    EXPECT_NE(escp_refusal(), nullptr);
    /* The counts of data the printer takes, by the check digit's flag:
     * EAN-13 13 digits, or 12 where the printer adds the digit; UPC-A 12 or
     * 11; EAN-8 8 or 7. For another count it prints nothing. */
    const struct {
        char kind, check; /* k, and c's bit 0 */
        std::string data;
        bool printed;
    } counts[] = {
        {0, 1, "401234567890", true},  {0, 0, "4012345678901", true},
        {0, 0, "401234567890", false}, {0, 1, "4012345678901", false},
        {3, 1, "03600029145", true},   {3, 0, "036000291452", true},
        {3, 0, "03600029145", false},  {1, 1, "9638507", true},
        {1, 0, "96385074", true},      {1, 0, "9638507", false},
    };
    for (const auto &c : counts) {
        SCOPED_TRACE(testing::Message()
                     << "k " << int(c.kind) << ", check " << int(c.check) << ", " << c.data);
        std::string job = "\x1b(B"s + static_cast<char>(6 + c.data.size()) + '\0' + c.kind +
                          "\x02\x00\x78\x00"s + c.check + c.data;
        print(job, ESCP_LQ);
        EXPECT_EQ(ink() > 1000, c.printed);
        EXPECT_EQ(escp_refusal() == nullptr, c.printed);
        if (!c.printed && escp_refusal() != nullptr) {
            EXPECT_NE(std::string(escp_refusal())
                          .find(" data of " + std::to_string(c.data.size()) + " characters"),
                      std::string::npos)
                << escp_refusal();
        }
    }
    /* An FX consumes it. */
    print("\x1b(B\x12\x00\x00\x02\x00\x78\x00\x01"s
          "401234567890"s,
          ESCP_FX);
    EXPECT_EQ(ink(), 0);
}

} // namespace

/* The line's ink across and down, in pixels: first and last column, first
 * and last row. */
struct extent {
    int left, right, top, bottom;
};
extent ink_extent(void)
{
    extent e = {page_width(), -1, page_height(), -1};
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < page_width(); x++)
            if (page_pixel(x, y)) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

/* ESC a moves the line to the centre or the right margin; ESC q's outline
 * keeps the glyphs' edges and its shadow adds ink below and right; ESC ( -
 * draws its lines through and over the characters. */
TEST(EscpText, JustificationStylesAndScoreLines)
{
    for (escp_printer_class printer : {ESCP_LQ, ESCP_ESCP2}) {
        int margin = printer == ESCP_ESCP2 ? 45 : 90; /* column 0 */
        print("MMMM", printer);
        extent left = ink_extent();
        print("\x1b"
              "a\x02MMMM",
              printer);
        extent right = ink_extent();
        print("\x1b"
              "a\x01MMMM",
              printer);
        extent centre = ink_extent();
        EXPECT_NEAR(left.left, margin, 10) << printer;
        EXPECT_NEAR(right.right, margin + 8 * 360, 10)
            << printer << ": the right margin, 8 inches on";
        EXPECT_NEAR((centre.left + centre.right) / 2, margin + 4 * 360, 10) << printer;

        print("HHHH", printer);
        long plain = ink();
        print("\x1bq\x02HHHH", printer);
        extent shadow = ink_extent();
        EXPECT_GT(ink(), plain) << printer;
        EXPECT_GT(shadow.bottom, left.bottom) << printer;
        print("\x1b(-\x03\x00\x01\x02\x01HHHH"s, printer); /* strike-through */
        extent through = ink_extent();
        long struck = ink();
        EXPECT_GT(struck, plain) << printer;
        print("\x1b(-\x03\x00\x01\x03\x01HHHH"s, printer); /* overline */
        EXPECT_GT(ink(), plain) << printer;
        EXPECT_EQ(through.top, left.top) << printer << ": no higher than the letters";
        print("\x1b(-\x03\x00\x01\x02\x01\x1b(-\x03\x00\x01\x02\x00HHHH"s, printer); /* and off */
        EXPECT_EQ(ink(), plain) << printer;
    }
    /* Outline: in 24 points on the ESC/P2 grid the strokes are wide enough
     * to have insides (in 10.5 points a stroke is narrower than two of the
     * 0.2 mm dots, and its edges' dots cover it). */
    print("\x1bX\x01\x30\x00HHHH"s, ESCP_ESCP2);
    long plain = ink();
    print("\x1bX\x01\x30\x00\x1bq\x01HHHH"s, ESCP_ESCP2);
    EXPECT_LT(ink(), plain * 9 / 10);
    EXPECT_GT(ink(), plain / 4);
}

/* On an ESC/P2 page of 720 dots an inch (the job asked for 1/720 inch
 * units) the glyphs' droplets still meet: the same ink by area as at 360. */
TEST(EscpText, TextOnAFinerPageCoversTheSameArea)
{
    for (const std::string &mode : {""s, "\x1bx\x00"s}) {
        print(mode + "HHHH", ESCP_ESCP2);
        double coarse = static_cast<double>(ink()) / (360.0 * 360.0);
        print("\x1b(U\x01\x00\x05"s + mode + "HHHH", ESCP_ESCP2);
        ASSERT_EQ(page_dpi_across(), 720);
        double fine = static_cast<double>(ink()) / (720.0 * 720.0);
        EXPECT_NEAR(fine / coarse, 1.0, 0.2) << testing::PrintToString(mode);
    }
}
