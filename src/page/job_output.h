/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PAGE_JOB_OUTPUT_H
#define ESCPRINT_PAGE_JOB_OUTPUT_H

struct stat;

/*
 * Where a virtual printer's job goes, for every printer language: into a
 * folder, one PNG a page (DIR/page-0001.png, page-0002.png, ...), or into
 * one PDF file, when the path ends in .pdf. What this keeps true:
 *
 * - A folder holds one job: the pages of an earlier run go first.
 * - A job is written up to its first page that cannot be kept (a full disk,
 *   the page limit) and not beyond: the pages before it stay, none after it
 *   is written, and the reason is said once, at the end.
 * - JOB.pdf is always a whole job: a job cut short (the run failed, or the
 *   page limit stopped it) goes to JOB.pdf.partial and the earlier JOB.pdf
 *   is left as it was; a job that could not be written is not kept at all.
 */

/* The most pages a job keeps (page-9999.png): no page after it is written.
 * escprint-printer's jobs stop at the same page. */
extern const int PAGE_LIMIT;

/* Checks the binding's argument (the text after scheme's colon) before
 * anything is made: nullptr, or why it names no folder or file. */
const char *job_output_check(const char *scheme, const char *argument);

/* Whether file (as fstat gives it) is one that the job of the checked
 * argument writes, replaces or removes: JOB.pdf, JOB.pdf.partial, or a
 * page in DIR (an earlier run's, which setting up removes, or this run's).
 * Reads DIR's names; creates and changes nothing, but for the job's end:
 * once JOB.pdf.partial has been found so, a job cut short is not put in its
 * place. */
bool job_output_writes_into(const char *argument, const struct stat *file);

/* Sets up the output that the checked argument names. Returns nullptr, or
 * why it cannot be used: then nothing has been created or removed but the
 * folder itself. */
const char *job_output_open(const char *argument);

/* Keeps the current page of page.h as the job's next page. Returns false for
 * the first page that cannot be kept, which ends the job there; a page
 * after it is not written and answered true, as the reason is said once, by
 * job_output_close. */
bool job_output_keep_page(void);

/* Ends the job; job_whole is false when the run ended before the end of its
 * data, so that the pages are only a part of the job. Returns nullptr, or
 * what the user is told: why pages were lost, or where a job cut short
 * went. Each text lasts until the next call of a msg_escp function. */
const char *job_output_close(bool job_whole);

/* For the bindings' own settings: the index of the variable's value among
 * the names, 0 where it is unset or empty, -1 where it is none of them. */
int setting_choice(const char *variable, const char *const *names, int count);

#endif
