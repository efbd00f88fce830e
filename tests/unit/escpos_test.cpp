/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "languages/escpos/font.h"
#include "languages/escpos/interpreter.h"
#include "page/code_pages.h"
#include "page/page.h"

/* The receipt printer, fed byte streams directly; each receipt is read back
 * from the page dot for dot. */
namespace {

using namespace std::string_literals; /* "..."s keeps the NULs of parameters */

const std::string fixtures = ESCPOS_FIXTURES_DIR;

/* Where the printable width and the first line begin on the page. */
const int LEFT = 32, TOP = 16;

struct receipt {
    int width = 0, height = 0;
    std::vector<bool> ink;
    std::string text; /* the text layer's runs, a line each */
    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height &&
               ink[static_cast<size_t>(y) * width + x];
    }
};
std::vector<receipt> receipts;

bool keep(void)
{
    receipt r;
    r.width = page_width();
    r.height = page_height();
    for (int y = 0; y < r.height; y++)
        for (int x = 0; x < r.width; x++)
            r.ink.push_back(page_pixel(x, y));
    for (const page_text_run &run : page_text())
        r.text += run.text + "\n";
    receipts.push_back(r);
    return true;
}

/* The receipts that the bytes make, the run ended. */
const std::vector<receipt> &print(const std::string &bytes, escpos_paper paper = ESCPOS_80MM)
{
    receipts.clear();
    escpos_receipt_done = keep;
    escpos_choose(paper);
    escpos_reset();
    for (unsigned char byte : bytes)
        escpos_byte(byte);
    escpos_end();
    escpos_choose(ESCPOS_80MM);
    return receipts;
}

std::string read_file(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

/* The cell of w by h dots at (x, y) of the receipt, row by row. */
std::vector<bool> cell(const receipt &r, int x, int y, int w, int h)
{
    std::vector<bool> dots;
    for (int row = 0; row < h; row++)
        for (int column = 0; column < w; column++)
            dots.push_back(r.at(x + column, y + row));
    return dots;
}

const receipt_glyph *glyph(const receipt_glyph *font, int count, uint32_t code)
{
    for (int i = 0; i < count; i++)
        if (font[i].code == code)
            return &font[i];
    return nullptr;
}

std::vector<bool> glyph_dots(const receipt_glyph &g, int w, int h)
{
    std::vector<bool> dots;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            dots.push_back(g.rows[y] & (0x8000u >> x));
    return dots;
}

bool has_note(const std::string &words)
{
    for (const std::string &note : escpos_notes())
        if (note.find(words) != std::string::npos)
            return true;
    return false;
}

TEST(Escpos, TextIsFontAOnEightyMillimetres)
{
    const receipt &r = print("H\n").at(0);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, TOP + 30 + TOP) << "one line of 3.75 mm";
    EXPECT_EQ(cell(r, LEFT, TOP, 12, 24),
              glyph_dots(*glyph(receipt_font_a, receipt_font_a_count, 'H'), 12, 24));
    EXPECT_EQ(r.text, "H\n");
    EXPECT_EQ(print("H\n", ESCPOS_58MM).at(0).width, 464);
    const receipt &b = print("\x1bM\x01H\n").at(0);
    EXPECT_EQ(cell(b, LEFT, TOP, 9, 17),
              glyph_dots(*glyph(receipt_font_b, receipt_font_b_count, 'H'), 9, 17));
}

/* Bold and size that are turned off are off: the next character is the
 * plain glyph, on the line's bottom. */
TEST(Escpos, ModesTurnOff)
{
    std::vector<bool> plain = glyph_dots(*glyph(receipt_font_a, receipt_font_a_count, 'H'), 12, 24);
    struct {
        std::string bytes;
        int first_width, first_height;
    } cases[] = {
        {"\x1b"
         "E\x01H\x1b"
         "E\x00H\n"s,
         12, 24},
        {"\x1bG\x01H\x1bG\x00H\n"s, 12, 24},
        {"\x1b!\x08H\x1b!\x00H\n"s, 12, 24},
        {"\x1d!\x11H\x1d!\x00H\n"s, 24, 48},
        {"\x1d!\x73H\x1d!\x00H\n"s, 96, 96},
        {"\x1b!\x30H\x1b!\x00H\n"s, 24, 48},
        {"\x1b-\x02H\x1b-\x00H\n"s, 12, 24},
        {"\x1b-2H\x1b-0H\n"s, 12, 24},
    };
    for (const auto &c : cases) {
        const std::string &bytes = c.bytes;
        const receipt &r = print(bytes).at(0);
        int line = std::max(c.first_height, 30);
        EXPECT_EQ(r.height, TOP + line + TOP) << testing::PrintToString(c.bytes);
        EXPECT_EQ(cell(r, LEFT + c.first_width, TOP + c.first_height - 24, 12, 24), plain)
            << "the second character is plain: " << testing::PrintToString(c.bytes);
        EXPECT_NE(cell(r, LEFT, TOP + c.first_height - 24, 12, 24), plain)
            << "the first is not: " << testing::PrintToString(c.bytes);
    }
}

/* Reverse is the glyph's negative; upside down turns the line about its
 * centre. */
TEST(Escpos, ReverseAndUpsideDown)
{
    const receipt plain = print("AB\n").at(0);
    const receipt reverse = print("\x1d"
                                  "B\x01"
                                  "AB\n")
                                .at(0);
    const receipt turned = print("\x1b{\x01"
                                 "AB\n")
                               .at(0);
    for (int y = TOP; y < TOP + 24; y++)
        for (int x = LEFT; x < LEFT + 24; x++) {
            ASSERT_NE(reverse.at(x, y), plain.at(x, y)) << x << "," << y;
            ASSERT_EQ(turned.at(x, y), plain.at(2 * LEFT + 24 - 1 - x, 2 * TOP + 24 - 1 - y))
                << x << "," << y;
        }
    EXPECT_EQ(turned.text, "AB\n");

    /* ESC V: each character turned a quarter clockwise, 24 across, 12 down */
    const receipt rotated = print("\x1bV\x01"
                                  "A\n")
                                .at(0);
    const receipt_glyph *a = glyph(receipt_font_a, receipt_font_a_count, 'A');
    for (int row = 0; row < 12; row++)
        for (int column = 0; column < 24; column++)
            ASSERT_EQ(rotated.at(LEFT + column, TOP + row),
                      (a->rows[23 - column] & (0x8000u >> row)) != 0)
                << column << "," << row;
}

/* A line is fed by at least its tallest character, whatever ESC 3 says. */
TEST(Escpos, LineIsNeverFedLessThanItsTallestCharacter)
{
    const receipt &r = print("\x1b"
                             "3\x05\x1d!\x01"
                             "A\n\x1d!\x00"
                             "B\n"s)
                           .at(0);
    EXPECT_EQ(r.height, TOP + 48 + 24 + TOP);
    EXPECT_EQ(print("\x1b"
                    "3\x40"
                    "A\nB\n")
                  .at(0)
                  .height,
              TOP + 64 + 64 + TOP);
    EXPECT_EQ(print("A\x1bJ\x05"
                    "B\x1b"
                    "d\x02")
                  .at(0)
                  .height,
              TOP + 24 + 60 + TOP);
}

/* Justification, margins, tabs and positions place the text. */
TEST(Escpos, JustificationMarginsAndPositions)
{
    struct {
        std::string bytes;
        int first_column; /* of ink, on the page */
    } cases[] = {
        {"\x1b"
         "a\x01"
         "HH\n",
         LEFT + (576 - 24) / 2},
        {"\x1b"
         "a2HH\n",
         LEFT + 576 - 24},
        {"\x1dL\x30\x00"
         "H\n"s,
         LEFT + 48},
        {"\x1b$\x64\x00"
         "H\n"s,
         LEFT + 100},
        {"\tH\n", LEFT + 96},
        {"\x1b"
         "D\x02\x00\tH\n"s,
         LEFT + 24},
        {"\x1dP\x66\x00\x1b$\x33\x00"
         "H\n"s,
         LEFT + 101},
    };
    const receipt_glyph *h = glyph(receipt_font_a, receipt_font_a_count, 'H');
    int h_ink = 12; /* H's first column of ink in its cell */
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 12; x++)
            if (h->rows[y] & (0x8000u >> x))
                h_ink = std::min(h_ink, x);
    for (const auto &c : cases) {
        const receipt &r = print(c.bytes).at(0);
        int first = r.width;
        for (int y = 0; y < r.height; y++)
            for (int x = 0; x < r.width; x++)
                if (r.at(x, y))
                    first = std::min(first, x);
        EXPECT_EQ(first - h_ink, c.first_column) << testing::PrintToString(c.bytes);
    }
}

/* One receipt per cut, in every form; what follows the last cut and
 * prints nothing makes none. */
TEST(Escpos, OneReceiptPerCut)
{
    std::string bytes = "a\x1dV\x00"
                        "b\x1dV\x01"
                        "c\x1dV0d\x1dV1e\x1dV\x41\x10"
                        "f\x1dV\x42\x00"
                        "g\x1bih\x1bmi\n\n\x1b@\n"s;
    const std::vector<receipt> &all = print(bytes);
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0].text, "a\n");
    EXPECT_EQ(all[4].height, TOP + 30 + 16 + TOP) << "GS V 65 16 feeds 16 dots first";
    EXPECT_EQ(all[8].text, "i\n");
    EXPECT_EQ(print("no cut at all\n\n").size(), 1u);
    EXPECT_EQ(print("\n\n\x1dV\x00\n\x1b@"s).size(), 0u);
}

/* ESC t picks the code page; PC858 has the euro at 0xD5, where PC437 has a
 * box-drawing character. ESC R replaces the twelve national positions. */
TEST(Escpos, CodePagesAndInternationalSets)
{
    const receipt &euro = print("\x1bt\x13\xd5\n").at(0);
    EXPECT_EQ(euro.text, "\xe2\x82\xac\n");
    EXPECT_EQ(cell(euro, LEFT, TOP, 12, 24),
              glyph_dots(*glyph(receipt_font_a, receipt_font_a_count, 0x20ac), 12, 24));
    struct {
        std::string bytes, text;
    } cases[] = {
        {"\xd5\n", "\xe2\x95\x92\n"},                  /* PC437: U+2552 */
        {"\x1bt\x11\x80\x9f\n", "\xd0\x90\xd0\xaf\n"}, /* PC866: А Я */
        {"\x1bt\x12\xa5\n", "\xc4\x85\n"},             /* PC852: ą */
        {"\x1bt\x10\x80\n", "\xe2\x82\xac\n"},         /* WPC1252: € */
        {"\x1bt\x02\x9b\n", "\xc3\xb8\n"},             /* PC850: ø */
        {"\x1bt\x01\x9c\x95\x91\x9d\xb1\n",
         "\xe2\x95\xad\xe2\x94\x80\xe2\x94\xac\xe2\x95\xae\xef\xbd\xb1\n"}, /* Katakana: ╭─┬╮ｱ */
        {"\x1bt\x0b\x86\n", "\xce\x86\n"},                                  /* PC851: Ά */
        {"\x1bt\x0d\x8d\n", "\xc4\xb1\n"},                                  /* PC857: ı */
        {"\x1bt\x0e\x80\n", "\xce\x91\n"},                                  /* PC737: Α */
        {"\x1bt\x0f\xe1\n", "\xce\xb1\n"},                                  /* ISO8859-7: α */
        {"\x1bt\x24\x80\n", "\xd7\x90\n"},                                  /* PC862: א */
        {"\x1bt\x2e\xc1\n", "\xd0\x91\n"},                                  /* WPC1251: Б */
        {"\x1bt\x2c\xf2\n", "\xd2\x90\n"},                                  /* PC1125: Ґ */
        {"\x1bt\x25%\n", "%\n"}, /* PC864: ASCII below 0x80 */
        {"\x1bR\x02[\\]{|}~\n", "\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\n"},
        {"\x1bR\x03#\n", "\xc2\xa3\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(print(c.bytes).at(0).text, c.text) << testing::PrintToString(c.bytes);
}

/* Every table of ESC t draws each of its characters, 0x80 to 0xFF, with
 * font A's glyph of that character, whichever table it came from; one
 * that neither font has, or a byte of no character, is a box, said once. */
TEST(Escpos, EveryTableDrawsEachCharacterAsItsGlyph)
{
    const std::pair<uint8_t, code_page> tables[] = {
        {0, CODE_PAGE_437},     {1, CODE_PAGE_KATAKANA}, {2, CODE_PAGE_850},
        {3, CODE_PAGE_860},     {4, CODE_PAGE_863},      {5, CODE_PAGE_865},
        {11, CODE_PAGE_851},    {13, CODE_PAGE_857},     {14, CODE_PAGE_737},
        {15, CODE_PAGE_8859_7}, {16, CODE_PAGE_1252},    {17, CODE_PAGE_866},
        {18, CODE_PAGE_852},    {19, CODE_PAGE_858},     {32, CODE_PAGE_720},
        {33, CODE_PAGE_775},    {34, CODE_PAGE_855},     {35, CODE_PAGE_861},
        {36, CODE_PAGE_862},    {37, CODE_PAGE_864},     {38, CODE_PAGE_869},
        {39, CODE_PAGE_8859_2}, {40, CODE_PAGE_8859_15}, {44, CODE_PAGE_1125},
        {45, CODE_PAGE_1250},   {46, CODE_PAGE_1251},    {47, CODE_PAGE_1253},
        {48, CODE_PAGE_1254},   {49, CODE_PAGE_1255},    {50, CODE_PAGE_1256},
        {51, CODE_PAGE_1257},   {52, CODE_PAGE_1258},    {53, CODE_PAGE_KZ_1048},
    };
    for (const auto &[n, table] : tables) {
        SCOPED_TRACE("ESC t " + std::to_string(n));
        /* four lines of 32 characters, fed by their cell's height */
        std::string job = "\x1b"
                          "3\x18\x1bt" +
                          std::string(1, static_cast<char>(n));
        for (int byte = 0x80; byte < 0x100; byte++) {
            job += static_cast<char>(byte);
            if (byte % 32 == 31)
                job += '\n';
        }
        const receipt &r = print(job).at(0);
        int boxes = 0;
        for (int byte = 0x80; byte < 0x100; byte++) {
            uint32_t c = code_page_char(table, static_cast<uint8_t>(byte));
            int x = LEFT + (byte % 32) * 12, y = TOP + (byte - 0x80) / 32 * 24;
            const receipt_glyph *g = glyph(receipt_font_a, receipt_font_a_count, c);
            std::vector<bool> dots = cell(r, x, y, 12, 24);
            if (g != nullptr) {
                EXPECT_EQ(dots, glyph_dots(*g, 12, 24)) << "byte " << byte;
            } else {
                boxes++;
                EXPECT_NE(std::count(dots.begin(), dots.end(), true), 0) << "byte " << byte;
            }
        }
        int said = 0;
        for (const std::string &note : escpos_notes())
            said += note.find("drawn as boxes") != std::string::npos;
        EXPECT_EQ(said, boxes > 0 ? 1 : 0);
    }
}

/* receiptline's ruled table (its rules and corners in code table 1's box
 * drawing, lines fed at no spacing) prints as rules: unbroken rows across
 * the table, and its four vertical rules unbroken from its top rule to its
 * bottom one, at the columns of receiptline's own SVG picture (x = 6, 330,
 * 390 and 498, dots from the left of the printable width). */
TEST(Escpos, ReceiptlineTableReadsAsRules)
{
    const receipt &r = print(read_file(fixtures + "/receiptline.bin")).at(0);
    auto inked_run = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; x++)
            if (!r.at(x, y))
                return false;
        return true;
    };
    /* the rules: runs of rows inked across the whole table, each kept by
     * its first row */
    std::vector<int> rules;
    for (int y = 0, previous = -2; y < r.height; y++)
        if (inked_run(y, LEFT + 12, LEFT + 492)) {
            if (y != previous + 1)
                rules.push_back(y);
            previous = y;
        }
    ASSERT_EQ(rules.size(), 5u) << "the table's top, two rules between its rows, its bottom, "
                                   "and the rule below it";
    int top = rules[0], bottom = rules[3];
    std::vector<int> columns;
    for (int x = LEFT; x < LEFT + 504; x++) {
        bool unbroken = true;
        for (int y = top + 8; y < bottom - 8 && unbroken; y++) /* past the round corners */
            unbroken = r.at(x, y);
        if (unbroken && (columns.empty() || x > columns.back() + 3))
            columns.push_back(x);
    }
    const int svg[] = {6, 330, 390, 498};
    ASSERT_EQ(columns.size(), 4u) << testing::PrintToString(columns);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(columns[i] - LEFT, svg[i], 3) << "vertical rule " << i;
    EXPECT_FALSE(has_note("drawn as boxes"));
}

/* The logo of the fixtures, as a plain PBM. */
struct picture {
    int width = 0, height = 0;
    std::vector<bool> ink;
};
picture read_pbm(const std::string &name)
{
    std::istringstream in(read_file(name));
    std::string magic;
    picture p;
    in >> magic >> p.width >> p.height;
    char c;
    while (in >> c)
        p.ink.push_back(c == '1');
    return p;
}

/* How many times the picture appears, dot for dot, on the receipt. */
int occurrences(const receipt &r, const picture &p)
{
    int found = 0;
    for (int y = 0; y + p.height <= r.height; y++)
        for (int x = 0; x + p.width <= r.width; x++) {
            bool same = true;
            for (int row = 0; row < p.height && same; row++)
                for (int column = 0; column < p.width && same; column++)
                    same = r.at(x + column, y + row) ==
                           p.ink[static_cast<size_t>(row) * p.width + column];
            found += same;
        }
    return found;
}

/* Each encoder's image, as columns (ESC *) or raster (GS v 0), is the
 * source bitmap dot for dot. */
TEST(Escpos, FixtureImagesAreTheirBitmapDotForDot)
{
    picture logo = read_pbm(fixtures + "/logo.pbm");
    ASSERT_EQ(logo.width, 96);
    for (const char *name :
         {"receipt-printer-encoder.bin", "esc-pos-encoder.bin", "node-thermal-printer.bin"}) {
        const std::vector<receipt> &all = print(read_file(fixtures + "/" + name));
        ASSERT_FALSE(all.empty()) << name;
        EXPECT_EQ(occurrences(all[0], logo), 1) << name;
        EXPECT_EQ(escpos_unrendered_commands(), 0) << name << ": " << escpos_unrendered_names();
        EXPECT_TRUE(escpos_notes().empty()) << name << ": " << escpos_notes().front();
    }
}

/* GS ( L and GS 8 L store raster graphics and print them; ESC * 33 and
 * GS v 0 from hand-made streams, too. */
TEST(Escpos, GraphicsStoredAndPrinted)
{
    picture logo = read_pbm(fixtures + "/logo.pbm");
    std::string rows;
    for (int y = 0; y < logo.height; y++)
        for (int x = 0; x < logo.width; x += 8) {
            int byte = 0;
            for (int bit = 0; bit < 8; bit++)
                byte |= logo.ink[static_cast<size_t>(y) * logo.width + x + bit] << (7 - bit);
            rows += static_cast<char>(byte);
        }
    std::string header = "0p0\x01\x01\x31"s + static_cast<char>(logo.width) + '\0' +
                         static_cast<char>(logo.height) + '\0';
    size_t size = header.size() + rows.size();
    std::string store = "\x1d(L" + std::string(1, static_cast<char>(size & 0xff)) +
                        static_cast<char>(size >> 8) + header + rows;
    std::string print_it = "\x1d(L\x02\x00"
                           "02"s;
    EXPECT_EQ(occurrences(print(store + print_it).at(0), logo), 1);
    std::string long_store = "\x1d"
                             "8L" +
                             std::string(1, static_cast<char>(size & 0xff)) +
                             static_cast<char>(size >> 8) + "\0\0"s + header + rows;
    EXPECT_EQ(occurrences(print(long_store + print_it).at(0), logo), 1);
    std::string raster = "\x1dv0\x00"s + static_cast<char>(logo.width / 8) + '\0' +
                         static_cast<char>(logo.height) + '\0' + rows;
    EXPECT_EQ(occurrences(print(raster).at(0), logo), 1);
}

/* Input that asks for more than the paper or memory holds: the part that
 * fits, said once, in bounded memory and time. */
TEST(Escpos, OversizedAndCutOffInput)
{
    std::string huge = "\x1dv0\x00\xff\xff\xff\xff"s + std::string(2 * 65535, '\xff');
    const std::vector<receipt> &all = print(huge);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(has_note("GS v 0: an image of 524280 dots is wider than the print area's 576"));
    EXPECT_TRUE(has_note("the job ends inside a command"));
    EXPECT_EQ(all[0].height, TOP + 2 + TOP);
    for (int x = LEFT; x < LEFT + 576; x++)
        EXPECT_TRUE(all[0].at(x, TOP) && all[0].at(x, TOP + 1) && !all[0].at(LEFT - 1, TOP)) << x;
    /* the print area, not the paper, bounds an image */
    const receipt narrow =
        print("\x1dW\x64\x00\x1dv0\x00\x20\x00\x01\x00"s + std::string(32, '\xff')).at(0);
    EXPECT_TRUE(narrow.at(LEFT + 99, TOP) && !narrow.at(LEFT + 100, TOP));

    print("\x1d"
          "8L\xff\xff\xff\xff"
          "0p");
    EXPECT_TRUE(
        has_note("GS 8 L: a block of 4294967295 bytes is more than the print buffer holds"));
    print("\x1b*\x21\xff\xff" + std::string(3000, '\xff'));
    EXPECT_TRUE(has_note("ESC *: an image of 65535 dots is wider"));

    /* A receipt longer than the roll's bound is cut there, and goes on. */
    std::string tall = "\x1b"
                       "3\xff";
    for (int i = 0; i < 100; i++)
        tall += "x\n";
    EXPECT_EQ(print(tall).size(), 2u);
    EXPECT_TRUE(has_note("a receipt runs past"));
}

/* A bar code whose data its symbology refuses prints nothing, and zint's
 * words say why. */
TEST(Escpos, RefusedBarCodeSaysZintsReason)
{
    EXPECT_TRUE(print("\x1dk\x02"
                      "12345ABCDEF12\x00"s)
                    .empty());
    ASSERT_EQ(escpos_notes().size(), 1u);
    EXPECT_NE(escpos_notes()[0].find("EAN-13: '12345ABCDEF12' is refused: "), std::string::npos)
        << escpos_notes()[0];
    EXPECT_GT(escpos_notes()[0].size(), strlen("EAN-13: '12345ABCDEF12' is refused: ") + 5);
    /* The job's data shown escaped and cut, never as it came: a terminal
     * title sequence and a NUL in it, and zint's reason whole after it. */
    const std::string hostile = "\x1b]0;owned\x07\x00\\"s + std::string(60, 'z');
    print("\x1dkC" + std::string(1, static_cast<char>(hostile.size())) + hostile); /* EAN-13 */
    ASSERT_EQ(escpos_notes().size(), 1u);
    const std::string &said = escpos_notes()[0];
    EXPECT_EQ(said.find_first_of(std::string("\x00\x07\x1b", 3)), std::string::npos) << said;
    EXPECT_NE(said.find("'\\x1B]0;owned\\x07\\x00\\x5Czzzz"), std::string::npos) << said;
    EXPECT_NE(said.find("... (72 bytes)' is refused: "), std::string::npos) << said;
    EXPECT_GT(said.size(), said.find("is refused: ") + strlen("is refused: ") + 10)
        << "zint's reason, after the data";
    EXPECT_EQ(print("\x1dk\x49\x03"
                    "{Bxok\n")
                  .at(0)
                  .text,
              "ok\n")
        << "a code set and one character: the data is 3 bytes";
}

/* Commands consumed and not rendered are counted by name and take exactly
 * their parameters; status and device commands are consumed quietly. */
TEST(Escpos, UnrenderedCommandsAreNamedAndConsumeTheirParameters)
{
    std::string bytes = "\x1b%\x01"
                        "A\x1d(N\x02\x00xy\x1d(X\x01\x00zB\n\x1bLC\x1b@"
                        "\x1bp\x00\x19\xfa\x10\x04\x01\x10\x14\x01\x00\x01\x1dr\x01\x1d"
                        "a\x00"
                        "\x1dI\x01\x1b=\x01\x1b"
                        "c5\x00\x1c&\x88\xa0\x1c.D\n"s;
    const receipt &r = print(bytes).at(0);
    EXPECT_EQ(r.text, "AB\n\xe2\x96\xa1"
                      "D\n")
        << "ESC @ empties the line: C goes";
    EXPECT_EQ(escpos_unrendered_names(), "ESC % (1), GS ( N (1), GS ( X (1)")
        << "an unknown counted command is named once, by its own code";
    EXPECT_TRUE(has_note("Kanji"));
}

/* The two-dimensional codes that zbarimg does not read are drawn, each at
 * its module size: PDF417, Data Matrix, Aztec, MaxiCode, micro QR. */
TEST(Escpos, TwoDimensionalCodesAreDrawn)
{
    for (char cn : {'0', '6', '5', '2', '1'}) {
        std::string micro = cn == '1' ? "\x1d(k\x04\x00"
                                        "1A3\x00"s
                                      : ""s;
        std::string bytes = micro + "\x1d(k\x08\x00"s + cn + "P0HELLO\x1d(k\x03\x00"s + cn + "Q0";
        const std::vector<receipt> &all = print(bytes);
        ASSERT_EQ(all.size(), 1u) << cn;
        long ink = std::count(all[0].ink.begin(), all[0].ink.end(), true);
        EXPECT_GT(ink, 200) << cn;
        EXPECT_TRUE(escpos_notes().empty()) << cn << ": " << escpos_notes().front();
    }
    /* micro QR (GS ( k 49 65 51) is smaller than the QR code of the same data */
    size_t micro = print("\x1d(k\x04\x00"
                         "1A3\x00\x1d(k\x08\x00"
                         "1P0HELLO\x1d(k\x03\x00"
                         "1Q0"s)
                       .at(0)
                       .ink.size();
    size_t qr = print("\x1d(k\x08\x00"
                      "1P0HELLO\x1d(k\x03\x00"
                      "1Q0"s)
                    .at(0)
                    .ink.size();
    EXPECT_LT(micro, qr);
    print("\x1d(k\x04\x00"
          "1A1\x00"s);
    EXPECT_TRUE(has_note("QR model 1 is drawn as model 2"));
}

/* A code's settings last until ESC @ or the next job, each of them: a job
 * that sets one leaves the next job the code as at power on. */
TEST(Escpos, TwoDimensionalSettingsEndWithTheJob)
{
    struct setting {
        char cn;
        std::string bytes;
    };
    const setting settings[] = {
        {'0', "\x1d(k\x04\x00"
              "0E04"s}, /* PDF417 error level 4 */
        {'5', "\x1d(k\x03\x00"
              "5D\x08"s}, /* Aztec code, 8 dots a module */
        {'6', "\x1d(k\x03\x00"
              "6C\x08"s}, /* Data Matrix, 8 dots a module */
    };
    for (const setting &s : settings) {
        std::string code = "\x1d(k\x08\x00"s + s.cn + "P0HELLO\x1d(k\x03\x00"s + s.cn + "Q0";
        std::vector<bool> fresh = print(code).at(0).ink;
        std::vector<bool> set = print(s.bytes + code).at(0).ink;
        EXPECT_TRUE(set != fresh) << s.cn << ": the setting draws the code otherwise";
        EXPECT_TRUE(print(code).at(0).ink == fresh) << s.cn << ": the next job";
        EXPECT_TRUE(print(s.bytes + "\x1b@" + code).at(0).ink == fresh) << s.cn << ": after ESC @";
    }
}

/* Page mode: the data goes where GS $ and ESC W place it, lines wrap in
 * the area, and FF prints the page and returns to standard mode below it. */
TEST(Escpos, PageModePlacesAndFfEndsThePage)
{
    std::vector<bool> a = glyph_dots(*glyph(receipt_font_a, receipt_font_a_count, 'A'), 12, 24);
    const receipt &r = print("\x1bL\x1bW\x30\x00\x00\x00\x64\x00\xc8\x00\x1d$\x50\x00"
                             "ABCDEFGHIJ\x0cX\n"s)
                           .at(0);
    EXPECT_EQ(cell(r, LEFT + 48, TOP + 80, 12, 24), a) << "at x 48, y 80 of the area";
    EXPECT_EQ(r.text, "ABCDEFGH\nIJ\nX\n") << "a line of the area's 100 dots holds 8";
    EXPECT_EQ(r.height, TOP + 80 + 30 + 24 + 30 + TOP) << "X goes below the page";
    EXPECT_EQ(escpos_unrendered_commands(), 0);
    print("\x1bL\x1bT\x01"
          "A\x18\x0c"s);
    EXPECT_EQ(escpos_unrendered_names(), "CAN (1), ESC T 1 (1)");
    EXPECT_EQ(print("A\x0c"
                    "B\n"s)
                  .at(0)
                  .text,
              "AB\n")
        << "FF in standard mode: nothing";
}

} // namespace
