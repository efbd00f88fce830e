/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_FUZZ_PAGE_CHECK_H
#define ESCPRINT_FUZZ_PAGE_CHECK_H

/* For the fuzz targets of the printer languages: reads back the page that
 * the interpreter hands over, as the PNG and PDF writers would, every row
 * of every ink and its text runs, so that a page whose size went wrong is
 * found where it is handed over and not only when a writer meets it. Ends
 * the process with abort() when the page's size or resolution is out of
 * page.h's bounds. Returns true: the page is kept. */
bool check_page(void);

#endif
