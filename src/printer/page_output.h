/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_PAGE_OUTPUT_H
#define ESCPRINT_PRINTER_PAGE_OUTPUT_H

/*
 * Where a virtual printer's pages go, for the bindings of every printer
 * language (escp:, escpos:): the argument names a folder, which gets
 * page-0001.png, page-0002.png, ..., or a file ending in .pdf, which gets
 * the whole job. One job a run.
 */

/* Checks the binding's argument before anything is made: nullptr, or why
 * it names no folder or file. */
const char *page_output_check(const char *scheme, const char *argument);

/* Takes the checked argument: makes and clears the folder, or starts the
 * PDF. Returns nullptr, or why it cannot be used. */
const char *page_output_setup(const char *argument);

/* Keeps the current page of page.h as the job's next page. Returns false
 * when it could not be kept: the first failure's reason is kept for
 * page_output_finish. Past PAGE_LIMIT pages, a page is dropped: the first
 * such answers false, the rest true. */
bool page_output_keep(void);

/* Ends the job. Returns nullptr, or the reason of its first failure. */
const char *page_output_finish(void);

/* The index of the setting's value among the names: 0 where it is unset or
 * empty, -1 where it is none of them. */
int setting_choice(const char *variable, const char *const *names, int count);

#endif
