/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PAGE_PNG_PAGE_H
#define ESCPRINT_PAGE_PNG_PAGE_H

/* Writes the current page as a PNG at its resolution into the file name,
 * created or truncated in folder (an open directory): 1-bit grey when only
 * black ink is on it, else in colour (a palette of the 8 colours that the
 * inks blend to on paper). Returns 0, or the errno of what failed: EIO
 * where libpng failed for a reason of its own, which png_page_error then
 * gives. A file that could not be written whole has been removed again.
 * Prints nothing: libpng's errors and warnings go to handlers of its own. */
int write_page_png(int folder, const char *name);

/* libpng's words for the last failure of write_page_png that no errno
 * explains, or nullptr. */
const char *png_page_error(void);

#endif
