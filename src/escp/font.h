/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_ESCP_FONT_H
#define ESCPRINT_ESCP_FONT_H

#include <cstdint>

/* The text glyphs, 8 by 16, in code page 437 order: row by row from the
 * top, the most significant bit at the left. Control codes are blank. Made
 * at build time from a console font. */
extern const uint8_t escp_font[256][16];

#endif
