/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PAGE_PAGE_H
#define ESCPRINT_PAGE_PAGE_H

#include <string>
#include <vector>

/*
 * One sheet of paper as a raster of pixels, as fine as the printer's dots:
 * 240 by 216 per inch for a 9-pin printer (its finest graphics and paper
 * feed), 360 by 360 for a 24-pin or ESC/P2 printer, 720 where an ESC/P2 job
 * asks for it. Each pixel holds four inks, a bit each. Only one page exists
 * at a time.
 */

enum page_ink : unsigned {
    INK_BLACK = 1,
    INK_CYAN = 2,
    INK_MAGENTA = 4,
    INK_YELLOW = 8,
};
const int PAGE_INKS = 4;              /* the planes, in the order of the bits above */
const int PAGE_MAX_WIDTH = 9 * 720;   /* 9 inches at the finest raster: wider is cut */
const int PAGE_MAX_HEIGHT = 22 * 720; /* the longest form, 22 inches */

/* Starts a blank page of width by height pixels at the resolution given in
 * pixels per inch (at most 720); sizes beyond the maximum are cut to it. */
void page_clear(int width, int height, int dpi_across, int dpi_down);

int page_width(void);
int page_height(void);
int page_dpi_across(void);
int page_dpi_down(void);

/* Changes the length of the page being printed, keeping what is on it. */
void page_set_height(int height);

/* True when anything has been printed on the page; page_coloured when any
 * ink other than black has. */
bool page_inked(void);
bool page_coloured(void);

/* Puts the inks (page_ink bits) on the rectangle of w by h pixels at (x,
 * y). What falls off the page is lost. */
void page_fill(int x, int y, int w, int h, unsigned inks);

/* A round dot of ink, as a printer's pin or droplet leaves it: its centre
 * at (x, y) and its diameters across and down, all in 1/16 pixel (at most
 * PAGE_DOT_MAX pixels across). The page keeps a bit an ink a pixel, so a
 * dot is drawn with its coverage: a pixel takes the ink where one point of
 * it lies within the dot, that point moving over a 16 by 16 grid from
 * pixel to pixel; over every 16 by 16 block of pixels the inked ones are
 * the area the dots cover, to a 256th, overlaps counted once, however small
 * the dot. */
const int PAGE_DOT_MAX = 60;
void page_dot(int x, int y, int across, int down, unsigned inks);

/* True when the pixel holds any ink. */
bool page_pixel(int x, int y);

/* The page's rows for one ink (0 black, 1 cyan, 2 magenta, 3 yellow), 1
 * bit a pixel, the most significant bit at the left, a set bit is ink;
 * (page_width() + 7) / 8 bytes a row. */
const unsigned char *page_row(int y, int plane = 0);

/* The page's text, for a PDF's text layer: each run is characters in UTF-8
 * that the page shows in the box of width by height pixels whose top left is
 * at (x, y), the box the run's cells cover. page_clear empties the list. */
struct page_text_run {
    int x, y, width, height;
    std::string text;
};
void page_add_text(int x, int y, int width, int height, const std::string &text);
const std::vector<page_text_run> &page_text(void);

#endif
