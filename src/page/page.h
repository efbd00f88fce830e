/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PAGE_PAGE_H
#define ESCPRINT_PAGE_PAGE_H

#include <cstddef>
#include <string>
#include <vector>

/*
 * One sheet of paper as a raster of pixels, as fine as the printer's dots:
 * 240 by 216 per inch for a 9-pin printer (its finest graphics and paper
 * feed), 360 by 360 for a 24-pin or ESC/P2 printer, 720 where an ESC/P2 job
 * asks for it. Each pixel holds four inks, a bit each. Only one page exists
 * at a time on a thread. Every variable of the page module is
 * thread_local: each printer of escprint-printer runs on a thread of its own.
 * An object that owns memory is a thread_object (page/thread_object.h),
 * which the atexit handler that closes port 0 early may still draw with.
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

/* A dot as page_dot takes it: centre and diameters in 1/16 pixel. */
struct page_dot_at {
    int x, y, across, down;
};

/* Dots put down together again and again, as a glyph's: their pixels
 * worked out once, as page_dot draws each, and kept as bytes of the rows
 * of the page they were made for (top and left_byte where they begin).
 * A dot's pixels depend on where its centre falls within a block of 16
 * by 16 pixels (the sample points repeat so), so the same dots moved by
 * whole blocks leave the same pixels moved with them. */
struct page_shape {
    int top, left_byte, rows, row_bytes;
    bool dots; /* any at all: a shape without them inks nothing */
    std::vector<unsigned char> bits;
};
void page_shape_make(page_shape &shape, const page_dot_at *dots, size_t count);

/* Puts the shape's pixels in the inks, moved by blocks_across and
 * blocks_down blocks of 16 pixels: the page is then as if each of its
 * dots, so moved, had been drawn by page_dot. */
void page_shape_put(const page_shape &shape, int blocks_across, int blocks_down, unsigned inks);

/* Where shapes were put, for a PDF that draws each distinct shape once
 * and places it again and again. While kept (page_keep_placings(true)),
 * every put of a shape wholly on the page is a placing: the shape's
 * number and the pixel of its top left. The shapes are kept, numbered from
 * 0 in the order first put, shapes of the same bits under one number, from
 * one page_keep_placings call to the next, bounded in memory: a shape past
 * the bound is on the page but in no placing. The page never takes ink
 * away, so a placing's pixels stay inked while it is on the page; other
 * ink may be on the page too. page_clear empties the list of placings,
 * not the shapes. */
struct page_placing {
    int shape, x, y;
    unsigned inks;
};
void page_keep_placings(bool keep);
const std::vector<page_placing> &page_placings(void);
const page_shape &page_placing_shape(int shape);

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
