/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PAGE_FAX_G4_H
#define ESCPRINT_PAGE_FAX_G4_H

#include <vector>

/*
 * A 1-bit image coded as CCITT Group 4 (T.6, K < 0): what PDF's
 * CCITTFaxDecode reads with Columns = width, Rows = height and BlackIs1
 * true, a set bit coded as black. row(y, context) gives row y, most
 * significant bit at the left, (width + 7) / 8 bytes. Returns false, with
 * out emptied, when the coder fails (out of memory).
 */
typedef const unsigned char *(*fax_g4_row)(int y, void *context);
bool fax_g4_encode(int width, int height, fax_g4_row row, void *context,
                   std::vector<unsigned char> &out);

#endif
