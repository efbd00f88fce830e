/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PAGE_PNG_PAGE_H
#define ESCPRINT_PAGE_PNG_PAGE_H

/* Writes the current page as a PNG at its resolution into the file name,
 * created or truncated in folder (an open directory): 1-bit grey when only
 * black ink is on it, else in colour (a palette of the 8 colours that the
 * inks blend to on paper). Returns 0, or the errno of what failed (EIO where libpng gives none); a
 * file that could not be written whole has been removed again. */
int write_page_png(int folder, const char *name);

#endif
