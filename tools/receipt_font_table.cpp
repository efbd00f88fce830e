/* SPDX-License-Identifier: Apache-2.0 */
// Turns X11's misc-fixed fonts (PCF, ISO 10646 encoded, as xfonts-base ships
// them) into the C++ tables of the receipt printer's two fonts: font A of 12
// by 24 dots and font B of 9 by 17. Reads the fonts with FreeType, writes
// C++ on standard output.
//
//   receipt_font_table 12x24.pcf.gz 10x20.pcf.gz 9x18.pcf.gz
//
// The 12x24 font covers Latin-1 only; the characters of the other code pages
// (the euro, Cyrillic, Greek, Hebrew, Arabic, box drawing) come from 10x20,
// stretched to the 12 by 24 cell: box drawing and blocks to the whole cell,
// whose strokes must meet the next cell's, letters and signs onto the same
// baseline.
#include <cstdio>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <map>
#include <vector>

struct glyph {
    unsigned short rows[24];
};

// The characters the code pages of ESC t can name.
static const unsigned ranges[][2] = {
    {0x0020, 0x007e}, {0x00a0, 0x024f}, {0x02c0, 0x02df}, {0x0300, 0x036f},
    {0x0370, 0x03ff}, {0x0400, 0x04ff}, {0x05b0, 0x05f4}, {0x0600, 0x06ff},
    {0x2000, 0x20cf}, {0x2100, 0x22ff}, {0x2300, 0x23ff}, {0x2500, 0x25ff},
    {0x2600, 0x266f}, {0x3000, 0x303f}, {0xfe70, 0xfefc}, {0xff61, 0xff9f},
};

static FT_Face open_font(FT_Library library, const char *path)
{
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face) != 0) {
        fprintf(stderr, "receipt_font_table: cannot read the font '%s'\n", path);
        return nullptr;
    }
    return face;
}

// The glyph of code as a width by height bitmap whose baseline is at row
// baseline (rows from the top), 1 for ink; empty when the font lacks it.
static std::vector<unsigned char> render(FT_Face face, unsigned code, int width, int height,
                                         int baseline)
{
    std::vector<unsigned char> bits;
    if (FT_Get_Char_Index(face, code) == 0 ||
        FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0)
        return bits;
    const FT_Bitmap &bitmap = face->glyph->bitmap;
    bits.assign(static_cast<size_t>(width) * height, 0);
    int top = baseline - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; row++)
        for (unsigned column = 0; column < bitmap.width; column++) {
            int x = face->glyph->bitmap_left + static_cast<int>(column),
                y = top + static_cast<int>(row);
            if (x < 0 || x >= width || y < 0 || y >= height)
                continue;
            if (bitmap.buffer[row * bitmap.pitch + column / 8] & (0x80 >> (column % 8)))
                bits[static_cast<size_t>(y) * width + x] = 1;
        }
    return bits;
}

static glyph pack(const std::vector<unsigned char> &bits, int width, int height)
{
    glyph g = {};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (bits[static_cast<size_t>(y) * width + x])
                g.rows[y] |= static_cast<unsigned short>(0x8000u >> x);
    return g;
}

static bool is_box_or_block(unsigned code)
{
    return code >= 0x2500 && code <= 0x259f;
}

// Font A: 12x24 where it has the character, else 10x20 stretched to the
// 12 by 24 cell; a letter or sign is then moved down by a row, onto the
// 12x24 font's baseline (below its 21st row).
static bool font_a(FT_Face main, FT_Face wide, unsigned code, glyph *out)
{
    std::vector<unsigned char> bits = render(main, code, 12, 24, 22);
    if (!bits.empty()) {
        *out = pack(bits, 12, 24);
        return true;
    }
    bits = render(wide, code, 10, 20, 16);
    if (bits.empty())
        return false;
    int shift = is_box_or_block(code) ? 0 : 1;
    std::vector<unsigned char> stretched(12 * 24, 0);
    for (int y = shift; y < 24; y++)
        for (int x = 0; x < 12; x++)
            stretched[y * 12 + x] = bits[((y - shift) * 20 / 24) * 10 + x * 10 / 12];
    *out = pack(stretched, 12, 24);
    return true;
}

// Font B: 9x18 without its last row, which holds ink only in box drawing;
// what 9x18 lacks (half-width katakana), 10x20 squeezed to the 9 by 17 cell.
static bool font_b(FT_Face face, FT_Face wide, unsigned code, glyph *out)
{
    std::vector<unsigned char> bits = render(face, code, 9, 18, 14);
    if (!bits.empty()) {
        *out = pack(bits, 9, 17);
        return true;
    }
    bits = render(wide, code, 10, 20, 16);
    if (bits.empty())
        return false;
    std::vector<unsigned char> squeezed(9 * 17, 0);
    for (int y = 0; y < 17; y++)
        for (int x = 0; x < 9; x++)
            squeezed[y * 9 + x] = bits[(y * 20 / 17) * 10 + x * 10 / 9];
    *out = pack(squeezed, 9, 17);
    return true;
}

static void print_table(const char *name, const std::map<unsigned, glyph> &glyphs, int height)
{
    printf("const receipt_glyph %s[] = {\n", name);
    for (const auto &entry : glyphs) {
        printf("    {0x%04x, {", entry.first);
        for (int row = 0; row < height; row++)
            printf("0x%04x%s", entry.second.rows[row], row + 1 < height ? "," : "");
        printf("}},\n");
    }
    printf("};\nconst int %s_count = %zu;\n\n", name, glyphs.size());
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: receipt_font_table 12x24.pcf.gz 10x20.pcf.gz 9x18.pcf.gz\n");
        return 1;
    }
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return 1;
    FT_Face main_face = open_font(library, argv[1]), wide = open_font(library, argv[2]),
            small = open_font(library, argv[3]);
    if (main_face == nullptr || wide == nullptr || small == nullptr)
        return 1;
    std::map<unsigned, glyph> a, b;
    for (const auto &range : ranges)
        for (unsigned code = range[0]; code <= range[1]; code++) {
            glyph g;
            if (font_a(main_face, wide, code, &g))
                a[code] = g;
            if (font_b(small, wide, code, &g))
                b[code] = g;
        }
    if (!a.count(0x20ac) || !b.count(0x20ac) || !a.count(0x2592) || !a.count(0x0416)) {
        fprintf(stderr, "receipt_font_table: the fonts lack the euro, shades or Cyrillic\n");
        return 1;
    }
    printf("// Made at build time by tools/receipt_font_table.cpp from X11's misc-fixed\n"
           "// fonts (public domain).\n#include \"font.h\"\n\n");
    print_table("receipt_font_a", a, 24);
    print_table("receipt_font_b", b, 17);
    return 0;
}
