/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PAGE_PDF_JOB_H
#define ESCPRINT_PAGE_PDF_JOB_H

/*
 * A whole job as one PDF file: one PDF page for each page of paper, at the
 * paper's size, its raster's dots drawn at the raster's own resolution
 * (pdf_ink.h: shapes used again and again as glyphs written once, the
 * rest as a 1-bit image), with the page's text (page_text) as an unseen
 * layer that a reader searches and copies where each run stands. The file
 * is written under a temporary name beside the one asked for and renamed
 * to it only once it is whole, so that a file under that name is always a
 * complete job. One job at a time.
 */

/* Starts the job's file for path. Returns 0, or the errno of what failed,
 * and then leaves nothing behind. */
int pdf_job_open(const char *path);

/* Adds the current page of page.h as the job's next page. Returns 0, or the
 * errno of the job's first failure (EIO where none is known): once a page
 * is lost, every later call fails with the same errno. */
int pdf_job_add_page(void);

/* Whether pdf_job_close syncs the file to the disk before it renames it:
 * true until set, on the calling thread. A program that can make the file
 * again (escprint-printer, from job.bin) goes without the sync, which
 * stalls every other file's writes behind the disk's journal; the rename
 * still shows only a whole file, but for after a crash of the machine. */
void pdf_job_sync(bool sync);

/* Ends the file and gives it the name name: the path of pdf_job_open for a
 * whole job, where a job from before is replaced, or another for a job cut
 * short; nullptr removes it. A job without pages gets one blank page, as a
 * PDF has at least one. Returns 0, or the errno of the job's first failure;
 * then the temporary file is removed and nothing under the name has
 * changed. */
int pdf_job_close(const char *name);

#endif
