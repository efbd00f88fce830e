/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PAGE_PDF_INK_H
#define ESCPRINT_PAGE_PDF_INK_H

#include <cairo.h>

/*
 * One ink of the page of page.h drawn on a PDF page of pdf_job: the shapes
 * put on the page again and again (page_placings) as glyphs of a font of
 * shapes, each written once in the file however often used, and every
 * other dot as one 1-bit image mask coded as 1-bit scans are. Together
 * they are the raster's dots, pixel for pixel, at the raster's own
 * resolution. One job at a time on a thread.
 */

/* Starts keeping the job's shapes; pdf_ink_end_job lets them go, after
 * the file is finished (its fonts are written at its end). */
void pdf_ink_start_job(void);
void pdf_ink_end_job(void);

/* Chooses the page's shapes that are drawn as glyphs: once for the page,
 * before its inks are drawn. */
void pdf_ink_start_page(void);

/* Draws the ink of the plane (0 black, 1 cyan, 2 magenta, 3 yellow, as
 * page_row's) in its colour with cr's operator; cr maps a unit to a
 * pixel of the raster. */
void pdf_ink_draw(cairo_t *cr, int plane);

#endif
