#ifndef ESCPRINT_ESCP_PNG_PAGE_H
#define ESCPRINT_ESCP_PNG_PAGE_H

/* Writes the current page as a 1-bit grey PNG at 240 by 216 dots per inch.
 * Returns 0, or the errno of what failed (EIO where libpng gives none). */
int write_page_png(const char *path);

#endif
