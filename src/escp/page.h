#ifndef ESCPRINT_ESCP_PAGE_H
#define ESCPRINT_ESCP_PAGE_H

/*
 * One page of paper as a raster of 240 dots per inch across and 216 down,
 * the printer's finest graphics and paper-feed steps: US letter is 2040
 * pixels wide. Only one page exists at a time.
 */

const int PAGE_WIDTH = 2040;          /* 8.5 inches */
const int PAGE_MAX_HEIGHT = 22 * 216; /* the longest form, 22 inches */

/* Starts a blank page of the given height in pixels. */
void page_clear(int height);

int page_height(void);

/* Changes the length of the page being printed, keeping what is on it. */
void page_set_height(int height);

/* True when anything has been printed on the page. */
bool page_inked(void);

/* Strikes one pin at the pixel (x, y): a round dot about 1/72 inch across,
 * its top left at (x, y). What falls off the page is lost. */
void page_dot(int x, int y);

/* Fills the rectangle of w by h pixels at (x, y), for letter quality. */
void page_fill(int x, int y, int w, int h);

/* True when the pixel is inked. */
bool page_pixel(int x, int y);

/* The raster's size and resolution, for what writes the page out: its
 * width in pixels, and its dots per inch across and down. */
int page_width(void);
int page_dpi_across(void);
int page_dpi_down(void);

/* The page's rows, 1 bit a pixel, the most significant bit at the left, a
 * set bit is ink; PAGE_WIDTH / 8 bytes a row. */
const unsigned char *page_row(int y);

#endif
