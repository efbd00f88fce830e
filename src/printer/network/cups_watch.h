/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_CUPS_WATCH_H
#define ESCPRINT_PRINTER_CUPS_WATCH_H

/*
 * The watch on a CUPS job that is still taking the run's bytes: a process
 * of its own, forked once the job is created, which cancels the job when
 * the run ends without handing it over, so that no job stays in CUPS
 * waiting for the rest of its document for good. It cancels when told to
 * (SIGINT or SIGTERM), or when the run dies without a word (SIGKILL, a
 * crash) and the pipe between them closes. It writes nothing.
 */

/* Forks the watch. cancel runs in it, at most once, and gives true when
 * CUPS has cancelled the job; it must be bounded in time. A watch that
 * cannot be forked is none: the run goes on without it. */
void cups_watch_start(bool (*cancel)(void));

/* The job needs no watch any more (CUPS has all of it, or it is settled
 * otherwise): the watch ends without cancelling, and is waited for. */
void cups_watch_release(void);

/* Tells the watch to cancel the job now, and waits up to ms milliseconds
 * for its answer: true when CUPS cancelled the job. Safe in a signal
 * handler. False at once when there is no watch. */
bool cups_watch_cancel(int ms);

#endif
