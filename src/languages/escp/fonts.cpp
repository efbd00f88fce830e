/* SPDX-License-Identifier: Apache-2.0 */
#include "fonts.h"

// A binary search, so a glyph out of rising order could be missed.
const font_glyph *find_glyph(const printer_font &font, uint32_t character)
{
    // Both ends are inclusive; with no glyphs, high starts at -1 and the loop is skipped.
    int low = 0, high = font.glyph_count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        uint32_t found = font.glyphs[middle].character;
        if (found == character)
            return &font.glyphs[middle];
        if (found < character)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}
