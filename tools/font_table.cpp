/* SPDX-License-Identifier: Apache-2.0 */
// Turns a PC console font (PSF 1 with a Unicode table, as console-setup
// ships them) into the C++ table of the ESC/P renderer: 256 glyphs of 8 by 16
// in code page 437 order. Reads the font on standard input, writes C++.
// Glyphs the font lacks are drawn here when they are blocks, else left blank;
// the build fails when more than those are missing.
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

// Code page 437, 0x80..0xFF, as Unicode.
static const unsigned short cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Block elements some console fonts leave out, drawn row by row.
static bool draw_block(unsigned code, unsigned char glyph[16])
{
    for (int row = 0; row < 16; row++) {
        switch (code) {
        case 0x2580:
            glyph[row] = row < 8 ? 0xff : 0x00;
            break; // upper half
        case 0x2584:
            glyph[row] = row >= 8 ? 0xff : 0x00;
            break; // lower half
        case 0x258C:
            glyph[row] = 0xf0;
            break; // left half
        case 0x2590:
            glyph[row] = 0x0f;
            break; // right half
        case 0x2593:
            glyph[row] = row % 2 ? 0xee : 0xbb;
            break; // dark shade
        default:
            return false;
        }
    }
    return true;
}

int main()
{
    std::vector<unsigned char> font;
    unsigned char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, stdin)) > 0)
        font.insert(font.end(), buffer, buffer + got);
    if (font.size() < 4 || font[0] != 0x36 || font[1] != 0x04 || font[3] != 16 || !(font[2] & 2)) {
        fprintf(stderr, "font_table: not a PSF 1 font of 8x16 with a Unicode table\n");
        return 1;
    }
    size_t glyphs = font[2] & 1 ? 512 : 256;
    size_t table = 4 + glyphs * 16;
    std::map<unsigned, size_t> glyph_of;
    for (size_t i = table, glyph = 0; glyph < glyphs && i + 1 < font.size(); i += 2) {
        unsigned code = font[i] | font[i + 1] << 8;
        if (code == 0xffff)
            glyph++;
        else if (code != 0xfffe && !glyph_of.count(code))
            glyph_of[code] = glyph;
    }
    printf("// Made at build time by tools/font_table.cpp from a console font.\n"
           "#include \"font.h\"\n\nconst uint8_t escp_font[256][16] = {\n");
    int missing = 0;
    for (unsigned byte = 0; byte < 256; byte++) {
        unsigned char glyph[16] = {};
        if (byte >= 0x20 && byte != 0x7f) {
            unsigned code = byte < 0x80 ? byte : cp437_high[byte - 0x80];
            auto found = glyph_of.find(code);
            if (found != glyph_of.end())
                memcpy(glyph, &font[4 + found->second * 16], 16);
            else if (!draw_block(code, glyph)) {
                fprintf(stderr, "font_table: no glyph for U+%04X (byte 0x%02X)\n", code, byte);
                missing++;
            }
        }
        printf("    {");
        for (int row = 0; row < 16; row++)
            printf("0x%02x%s", glyph[row], row < 15 ? "," : "");
        printf("},\n");
    }
    printf("};\n");
    return missing == 0 ? 0 : 1;
}
