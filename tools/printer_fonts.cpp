/* SPDX-License-Identifier: Apache-2.0 */
// Makes the ESC/P printer's fonts (src/languages/escp/fonts.h) from free fonts with
// FreeType: each font drawn on the dot grid of its printer class, for every
// character that a code page, an international set or ASCII can print.
//
//   printer_fonts OUT.cpp DRAFT_9 DRAFT_24 BOX SERIF SANS SERIF_MONO SANS_MONO MONO
//
// DRAFT_9 and DRAFT_24 are bitmap fonts (misc-fixed 6x9 and 9x15) drawn as
// they are, a few 9-pin letters redrawn; BOX is the bitmap font (misc-fixed 9x18) whose box drawing
// and blocks fill the cell in every font; the others are outline fonts rendered at each grid's
// pitch: SERIF and SANS (Liberation Serif and Sans) for proportional Roman and Sans Serif,
// SERIF_MONO and SANS_MONO (Courier Prime and Courier Prime Sans), monospaced designs, for the two
// in a fixed pitch. What those lack (Greek, Cyrillic) comes from SERIF for Roman and from MONO
// (Liberation Mono, a monospaced sans) for Sans Serif. The build fails when
// a font lacks more than a few characters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ft2build.h>
#include <set>
#include <string>
#include <vector>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "../src/languages/escp/char_tables.h"

namespace {

struct font_spec {
    const char *name;
    // indexes into the faces: 0 draft 9, 1 draft 24, 3 serif, 4 sans, 5
    // serif mono, 6 sans mono, 7 mono; the second face gives what the first
    // lacks (-1: none)
    int source, fallback;
    int rows, baseline;
    int dpi_across, dpi_down;
    double em;       // outline fonts: the em in inches
    double bold;     // outline fonts: inches added across to each stem
    int column_step; // bitmap fonts: grid columns a font pixel
    bool alternate;  // a pin does not strike two neighbouring columns
    bool solid;
    // an accented capital keeps its height, its accent pressed into the
    // rows above the capitals (else the whole glyph is squeezed)
    bool accents_above;
};

// The grids are the printers': a 9-pin FX in draft strikes 9 rows of 1/72
// inch at half-dot steps of 1/120; its NLQ makes two passes 1/144 apart on
// 1/240; a 24-pin head has 24 pins 1/180 apart on 1/360 steps; an ESC/P2
// ink jet prints 360 by 360. A face of 10.5 points puts its capitals on 18 of
// the 24 pins and its descenders on the other 6; the FX's NLQ is a little
// smaller, on its 18 rows. Each typeface has two forms, as in the printers'
// ROM: one drawn for the fixed pitches (a monospaced face: at 10 characters
// an inch its letters span some 29 of the cell's 36 columns of 1/360 inch,
// the LQ's letter-quality matrix) and one for proportional spacing. The
// fixed-pitch faces, typewriter faces with thinner stems than the pins
// strike, have them widened on the 9 and 24 pins by half a 24-pin dot step
// (1/360 inch), to the three dots of the LQ's own stems; their horizontal
// strokes, already two rows, are kept. The ink jet's 360 dots an inch give
// the faces' stems four dots as they are.
const double mono_bold = 1.0 / 360;
const font_spec specs[] = {
    {"draft_fx", 0, -1, 9, 7, 120, 72, 0, 0, 2, false, false, false},
    {"roman_fx", 5, 3, 18, 13, 240, 144, 0.135, mono_bold, 1, true, false, true},
    {"sans_fx", 6, 7, 18, 13, 240, 144, 0.135, mono_bold, 1, true, false, true},
    {"roman_proportional_fx", 3, -1, 18, 13, 240, 144, 0.135, 0, 1, true, false, false},
    {"sans_proportional_fx", 4, -1, 18, 13, 240, 144, 0.135, 0, 1, true, false, false},
    {"draft_lq", 1, -1, 15, 12, 90, 108, 0, 0, 1, false, true, false},
    {"roman_lq", 5, 3, 24, 18, 360, 180, 10.5 / 72, mono_bold, 1, true, false, true},
    {"sans_lq", 6, 7, 24, 18, 360, 180, 10.5 / 72, mono_bold, 1, true, false, true},
    {"roman_proportional_lq", 3, -1, 24, 18, 360, 180, 10.5 / 72, 0, 1, true, false, false},
    {"sans_proportional_lq", 4, -1, 24, 18, 360, 180, 10.5 / 72, 0, 1, true, false, false},
    {"roman_escp2", 5, 3, 48, 36, 360, 360, 10.5 / 72, 0, 1, false, false, true},
    {"sans_escp2", 6, 7, 48, 36, 360, 360, 10.5 / 72, 0, 1, false, false, true},
    {"roman_proportional_escp2", 3, -1, 48, 36, 360, 360, 10.5 / 72, 0, 1, false, false, false},
    {"sans_proportional_escp2", 4, -1, 48, 36, 360, 360, 10.5 / 72, 0, 1, false, false, false},
};

const int face_count = 8;
FT_Library library;
FT_Face faces[face_count];

struct glyph {
    unsigned character;
    int columns = 0, advance = 0, left = 0;
    bool fills_cell = false;
    std::vector<std::vector<bool>> rows;
};

// The 9-pin draft font is misc-fixed 6x9, whose glyphs are 9 pixels high
// with descenders, as the head: each pixel a dot, its columns 1/60 inch
// apart. A few letters are redrawn with half-dot steps (1/120 inch), as
// the printers' own draft fonts have them, where 6x9's strokes on the pin
// grid read as other letters: W and w, stems and a dot, read as H and U.
// A row never has dots in neighbouring half-dot columns, which one pin
// cannot strike.
struct redrawn_glyph {
    unsigned character;
    const char *rows[9]; // '#' a dot, a column each 1/120 inch
};
const redrawn_glyph draft_fx_redrawn[] = {
    {'W',
     {".........", "#.......#", "#.......#", "#...#...#", "#...#...#", ".#.#.#.#.", "..#...#..",
      ".........", "........."}},
    {'w',
     {".........", ".........", ".........", "#.......#", "#...#...#", ".#.#.#.#.", "..#...#..",
      ".........", "........."}},
};

// The 9-pin draft glyph redrawn above, if the character is one.
bool load_redrawn(const font_spec &spec, unsigned c, glyph &g)
{
    if (spec.source != 0 || spec.rows != 9)
        return false;
    for (const redrawn_glyph &r : draft_fx_redrawn) {
        if (r.character != c)
            continue;
        g.columns = static_cast<int>(strlen(r.rows[0]));
        g.advance = g.columns + spec.column_step;
        g.left = 0;
        g.rows.assign(spec.rows, std::vector<bool>(g.columns));
        for (int row = 0; row < spec.rows; row++)
            for (int x = 0; x < g.columns; x++)
                g.rows[row][x] = r.rows[row][x] == '#';
        return true;
    }
    return false;
}

bool box_character(unsigned c)
{
    return c >= 0x2500 && c <= 0x259f;
}

// The glyph as FreeType renders it into rows of the grid, its columns from
// its first inked one.
void take_bitmap(const FT_GlyphSlot slot, const font_spec &spec, int step, glyph &g)
{
    const FT_Bitmap &bitmap = slot->bitmap;
    int first = 1 << 30, last = -1;
    std::vector<std::vector<bool>> source(bitmap.rows, std::vector<bool>(bitmap.width));
    for (unsigned y = 0; y < bitmap.rows; y++)
        for (unsigned x = 0; x < bitmap.width; x++)
            source[y][x] =
                bitmap.buffer[static_cast<long>(y) * bitmap.pitch + x / 8] & (0x80 >> (x % 8));
    // A bitmap glyph that rises above the pins (an accented capital) loses
    // rows below its top: first a blank one, else the one under the accent.
    int top = slot->bitmap_top;
    while (top > spec.baseline && source.size() > 1) {
        size_t drop = 1;
        for (size_t y = 1; y + 1 < source.size(); y++)
            if (std::find(source[y].begin(), source[y].end(), true) == source[y].end()) {
                drop = y;
                break;
            }
        source.erase(source.begin() + static_cast<long>(drop));
        top--;
    }
    std::vector<std::vector<bool>> canvas(spec.rows, std::vector<bool>(bitmap.width * step));
    for (size_t y = 0; y < source.size(); y++) {
        int row = spec.baseline - top + static_cast<int>(y);
        if (row < 0 || row >= spec.rows)
            continue;
        for (unsigned x = 0; x < bitmap.width; x++)
            if (source[y][x]) {
                canvas[row][x * step] = true;
                first = std::min(first, static_cast<int>(x * step));
                last = std::max(last, static_cast<int>(x * step));
            }
    }
    g.advance = static_cast<int>(std::lround(slot->advance.x / 64.0)) * step;
    if (last < 0)
        return;
    g.left = slot->bitmap_left * step + first;
    g.columns = last - first + 1;
    g.rows.assign(spec.rows, std::vector<bool>(g.columns));
    for (int row = 0; row < spec.rows; row++)
        for (int x = first; x <= last; x++)
            g.rows[row][x - first] = canvas[row][x];
}

bool load_bitmap(FT_Face face, const font_spec &spec, int step, unsigned c, glyph &g)
{
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return false;
    take_bitmap(face->glyph, spec, step, g);
    if (g.columns > 0) // a bitmap font's own spacing is a pixel, not its cell
        g.advance = g.columns + step;
    return true;
}

// Box drawing and blocks, from the bitmap font scaled to the whole cell at 10
// characters an inch, so that they join their neighbours.
bool load_box(const font_spec &spec, unsigned c, glyph &g)
{
    FT_Face face = faces[2];
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return false;
    const FT_Bitmap &bitmap = face->glyph->bitmap;
    int cell = face->glyph->advance.x / 64, height = face->size->metrics.height / 64;
    int ascent = face->size->metrics.ascender / 64;
    int columns = spec.dpi_across / 10 / spec.column_step;
    std::vector<std::vector<bool>> source(height, std::vector<bool>(cell));
    for (unsigned y = 0; y < bitmap.rows; y++) {
        int row = ascent - face->glyph->bitmap_top + static_cast<int>(y);
        for (unsigned x = 0; x < bitmap.width; x++) {
            int column = face->glyph->bitmap_left + static_cast<int>(x);
            if (row >= 0 && row < height && column >= 0 && column < cell &&
                (bitmap.buffer[y * bitmap.pitch + x / 8] & (0x80 >> (x % 8))))
                source[row][column] = true;
        }
    }
    g.fills_cell = true;
    g.left = 0;
    g.columns = columns * spec.column_step;
    g.advance = g.columns;
    g.rows.assign(spec.rows, std::vector<bool>(g.columns));
    for (int row = 0; row < spec.rows; row++)
        for (int x = 0; x < columns; x++)
            g.rows[row][x * spec.column_step] =
                source[row * height / spec.rows][x * cell / columns];
    return true;
}

// The glyph's outline on the grid, emboldened by the spec and scaled down
// by the matrix's factor.
bool load_scaled(FT_Face face, const font_spec &spec, FT_UInt index, double down)
{
    FT_Matrix matrix = {0x10000, 0, 0, static_cast<FT_Fixed>(down * 0x10000)};
    FT_Set_Transform(face, &matrix, nullptr);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    if (spec.bold > 0)
        FT_Outline_EmboldenXY(&face->glyph->outline,
                              static_cast<FT_Pos>(std::lround(spec.bold * spec.dpi_across * 64)),
                              0);
    return true;
}

// The top of the face's capitals on the grid, in 64ths of a row; 0 where
// it has no H.
FT_Pos capital_top(FT_Face face, const font_spec &spec)
{
    FT_UInt index = FT_Get_Char_Index(face, 'H');
    FT_BBox box{};
    if (index != 0 && load_scaled(face, spec, index, 1))
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return box.yMax;
}

// What rises above the capitals moved into the rows up to the limit: the
// contours wholly above them (accents) lowered towards the capitals, to a
// gap of a fifth of the room, and pressed only as far as they must be; any
// other contour's part above the capitals pressed into the room.
void press_above(FT_Outline &outline, FT_Pos capital, FT_Pos limit)
{
    FT_Pos room = limit - capital, accent_bottom = limit, accent_top = capital;
    std::vector<bool> accent(static_cast<size_t>(outline.n_contours));
    for (int k = 0, first = 0; k < outline.n_contours; first = outline.contours[k++] + 1) {
        FT_Pos bottom = outline.points[first].y, top = bottom;
        for (int i = first; i <= outline.contours[k]; i++) {
            bottom = std::min(bottom, outline.points[i].y);
            top = std::max(top, outline.points[i].y);
        }
        accent[k] = bottom > capital;
        if (accent[k]) {
            accent_bottom = std::min(accent_bottom, bottom);
            accent_top = std::max(accent_top, top);
        }
    }
    FT_Pos height = accent_top - accent_bottom;
    FT_Pos gap = std::min(accent_bottom - capital, std::max(room / 5, room - height));
    FT_Pos top_of_rest = capital;
    for (int k = 0, first = 0; k < outline.n_contours; first = outline.contours[k++] + 1)
        for (int i = first; i <= outline.contours[k]; i++)
            if (!accent[k])
                top_of_rest = std::max(top_of_rest, outline.points[i].y);
    for (int k = 0, first = 0; k < outline.n_contours; first = outline.contours[k++] + 1)
        for (int i = first; i <= outline.contours[k]; i++) {
            FT_Pos &y = outline.points[i].y;
            if (accent[k]) {
                FT_Pos up = y - accent_bottom;
                if (height > room - gap)
                    up = up * (room - gap) / height;
                y = capital + gap + up;
            } else if (y > capital && top_of_rest > limit) {
                y = capital + (y - capital) * room / (top_of_rest - capital);
            }
        }
}

bool load_outline(FT_Face face, const font_spec &spec, unsigned c, glyph &g)
{
    FT_UInt index = FT_Get_Char_Index(face, c);
    FT_Pos capital = spec.accents_above && index != 0 ? capital_top(face, spec) : 0;
    if (index == 0 || !load_scaled(face, spec, index, 1))
        return false;
    // A glyph taller than the pins (accented capitals) is squeezed to them,
    // as the printers' own fonts do; a face with large lowercase keeps its
    // capitals' height (squeezed, an A would read as a small a) and only
    // the accent is pressed, into the rows above the capitals.
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    FT_Pos limit = spec.baseline * 64, bottom = -(spec.rows - spec.baseline) * 64;
    if (capital > 0 && capital + 64 <= limit && box.yMax > limit && box.yMin >= bottom) {
        press_above(face->glyph->outline, capital, limit);
    } else {
        double scale = 1;
        if (box.yMax > limit)
            scale = std::min(scale, static_cast<double>(limit) / static_cast<double>(box.yMax));
        if (box.yMin < bottom)
            scale = std::min(scale, static_cast<double>(bottom) / static_cast<double>(box.yMin));
        if (scale < 1 && !load_scaled(face, spec, index, scale))
            return false;
    }
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
        return false;
    take_bitmap(face->glyph, spec, 1, g);
    if (spec.alternate)
        for (auto &row : g.rows)
            for (size_t x = 1; x < row.size(); x++)
                if (row[x] && row[x - 1])
                    row[x] = false;
    return true;
}

// Every character a byte can stand for in any table or set.
std::set<unsigned> characters(void)
{
    std::set<unsigned> all;
    for (unsigned c = 0x20; c < 0x7f; c++)
        all.insert(c);
    for (int table = 0; table < CODE_PAGES_OF_ESCP; table++)
        for (int byte = 0; byte < 128; byte++)
            if (code_page_upper[table][byte] >= 0xa0) /* not the C1 controls */
                all.insert(code_page_upper[table][byte]);
    for (int set = 0; set < international_set_count; set++)
        for (uint16_t c : international_sets[set].characters)
            all.insert(c);
    all.erase(0xa0); // no-break space: printed as the space
    return all;
}

void set_size(FT_Face face, const font_spec &spec)
{
    if (FT_IS_SCALABLE(face))
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(spec.em * 72 * 64), spec.dpi_across,
                         spec.dpi_down);
    else
        FT_Select_Size(face, 0);
}

bool write_font(FILE *out, const font_spec &spec, const std::set<unsigned> &wanted)
{
    FT_Face face = faces[spec.source];
    set_size(face, spec);
    if (spec.fallback >= 0)
        set_size(faces[spec.fallback], spec);
    std::vector<glyph> glyphs;
    int missing = 0;
    for (unsigned c : wanted) {
        glyph g;
        g.character = c;
        bool found = box_character(c)           ? load_box(spec, c, g)
                     : load_redrawn(spec, c, g) ? true
                     : FT_IS_SCALABLE(face)     ? load_outline(face, spec, c, g)
                                                : load_bitmap(face, spec, spec.column_step, c, g);
        if (!found && spec.fallback >= 0 && !box_character(c))
            found = load_outline(faces[spec.fallback], spec, c, g);
        if (!found && !box_character(c)) // then the box font's own glyph
            found = load_box(spec, c, g);
        if (!found) {
            fprintf(stderr, "printer_fonts: %s has no U+%04X\n", spec.name, c);
            missing++;
            continue;
        }
        if (g.columns > 255 || g.advance > 255 || g.left < -128 || g.left > 127) {
            fprintf(stderr, "printer_fonts: %s: U+%04X is too wide\n", spec.name, c);
            return false;
        }
        glyphs.push_back(g);
    }
    fprintf(out, "static const uint8_t %s_bits[] = {", spec.name);
    long offset = 0;
    std::vector<long> offsets;
    for (const glyph &g : glyphs) {
        offsets.push_back(offset);
        int row_bytes = (g.columns + 7) / 8;
        for (int row = 0; row < (g.columns > 0 ? spec.rows : 0); row++)
            for (int byte = 0; byte < row_bytes; byte++) {
                unsigned bits = 0;
                for (int bit = 0; bit < 8; bit++) {
                    int x = byte * 8 + bit;
                    if (x < g.columns && g.rows[row][x])
                        bits |= 0x80u >> bit;
                }
                fprintf(out, "%s%u,", offset % 24 == 0 ? "\n    " : "", bits);
                offset++;
            }
    }
    fprintf(out, "0};\nstatic const font_glyph %s_glyphs[] = {\n", spec.name);
    for (size_t i = 0; i < glyphs.size(); i++)
        fprintf(out, "    {0x%04x, %ld, %d, %d, %d, %d},\n", glyphs[i].character, offsets[i],
                glyphs[i].columns, glyphs[i].advance, glyphs[i].left, glyphs[i].fills_cell);
    fprintf(out,
            "};\nextern const printer_font font_%s = {%d, %d, %d, %d, %s, %zu, %s_glyphs, "
            "%s_bits};\n\n",
            spec.name, spec.rows, spec.baseline, spec.dpi_across, spec.dpi_down,
            spec.solid ? "true" : "false", glyphs.size(), spec.name, spec.name);
    // A few rare signs may be missing; a font that lacks more is the wrong one.
    return missing <= 8;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 + face_count) {
        fprintf(stderr, "usage: printer_fonts OUT.cpp DRAFT_9 DRAFT_24 BOX SERIF SANS SERIF_MONO "
                        "SANS_MONO MONO\n");
        return 1;
    }
    if (FT_Init_FreeType(&library) != 0)
        return 1;
    for (int i = 0; i < face_count; i++)
        if (FT_New_Face(library, argv[2 + i], 0, &faces[i]) != 0) {
            fprintf(stderr, "printer_fonts: cannot read the font '%s'\n", argv[2 + i]);
            return 1;
        }
    FT_Select_Size(faces[2], 0);
    std::string temporary = std::string(argv[1]) + ".new";
    FILE *out = fopen(temporary.c_str(), "w");
    if (out == nullptr) {
        perror(temporary.c_str());
        return 1;
    }
    fprintf(out, "// Made at build time by tools/printer_fonts.cpp.\n#include \"fonts.h\"\n\n");
    std::set<unsigned> wanted = characters();
    bool good = true;
    for (const font_spec &spec : specs)
        good = write_font(out, spec, wanted) && good;
    if (fclose(out) != 0 || !good || rename(temporary.c_str(), argv[1]) != 0) {
        remove(temporary.c_str());
        return 1;
    }
    return 0;
}
