/* SPDX-License-Identifier: Apache-2.0 */
#include <ft2build.h>
#include <gtest/gtest.h>
#include <string>
#include FT_FREETYPE_H

#include "languages/escp/fonts.h"

/* The 9-pin draft font against the bitmap it is made from (misc-fixed
 * 6x9): every printable ASCII character's source pixels are struck, each
 * by a dot in its place (a pixel is two columns of 1/120 inch) or, where
 * the letter is redrawn with half-dot steps, by one a half-dot step across,
 * on its row or the next. A stroke lost on the way to the pins fails here. */
namespace {

bool dot(const printer_font &font, const font_glyph &g, int row, int column)
{
    if (row < 0 || row >= font.rows || column < 0 || column >= g.columns)
        return false;
    int row_bytes = (g.columns + 7) / 8;
    return font.bits[g.bits + row * row_bytes + column / 8] & (0x80 >> (column % 8));
}

TEST(EscpDraftFont, EveryStrokeOfTheSourceIsStruck)
{
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, ESCPRINT_FONT_DIR_MISC "/6x9.pcf.gz", 0, &face), 0);
    const printer_font &font = font_draft_fx;
    ASSERT_EQ(font.rows, 9) << "a row each pin";
    for (unsigned c = 0x21; c < 0x7f; c++) {
        SCOPED_TRACE(std::string("character ") + static_cast<char>(c));
        const font_glyph *g = find_glyph(font, c);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        const FT_Bitmap &bitmap = face->glyph->bitmap;
        int lost = 0;
        for (unsigned y = 0; y < bitmap.rows; y++)
            for (unsigned x = 0; x < bitmap.width; x++) {
                if (!(bitmap.buffer[y * bitmap.pitch + x / 8] & (0x80 >> (x % 8))))
                    continue;
                int row = font.baseline - face->glyph->bitmap_top + static_cast<int>(y);
                int column = (face->glyph->bitmap_left + static_cast<int>(x)) * 2 - g->left;
                bool struck = dot(font, *g, row, column);
                for (int dy = -1; dy <= 1 && !struck; dy++)
                    for (int dx = -1; dx <= 1 && !struck; dx++)
                        /* not straight above or below: a row lost */
                        struck = (dy == 0 || dx != 0) && dot(font, *g, row + dy, column + dx);
                lost += !struck;
            }
        EXPECT_EQ(lost, 0) << "source pixels with no dot near them";
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace
