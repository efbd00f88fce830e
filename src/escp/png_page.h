#ifndef ESCPRINT_ESCP_PNG_PAGE_H
#define ESCPRINT_ESCP_PNG_PAGE_H

/* Writes the current page as a 1-bit grey PNG at 240 by 216 dots per inch
 * into the file name, created or truncated in folder (an open directory).
 * Returns 0, or the errno of what failed (EIO where libpng gives none); a
 * file that could not be written whole has been removed again. */
int write_page_png(int folder, const char *name);

#endif
