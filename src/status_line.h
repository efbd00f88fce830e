/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_STATUS_LINE_H
#define ESCPRINT_STATUS_LINE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

/*
 * One line of status on standard error, kept only while standard error is a
 * terminal: how far an inserted file has got, and how long the printer has
 * kept a byte waiting. It is taken off the screen before anything is written
 * to standard output, and when SIGINT or SIGTERM ends the run, so the screen
 * ends up holding exactly what standard output holds. Nothing of it reaches
 * standard output, a pipe or a file: where standard error is no terminal, a
 * long wait gets one line there when it has lasted some seconds and one when
 * it is over, and nothing else is written.
 */

/* The printer port is about to be initialised: a wait for the printer
 * counts from here. Decides whether standard error is a terminal. */
void status_start(void);

/* An inserted file has been opened: its name, and its size when known. */
void status_insert_begin(const char *name, FILE *file);

/* The inserted file has been sent. */
void status_insert_end(void);

/* The port answered the current byte with a time-out. */
void status_waiting(uint8_t status);

/* The port has taken (or failed) the given number of bytes, the current
 * one first. Cheap: one read of a coarse clock, and a redraw at most ten
 * times a second. */
void status_sent(size_t bytes);

/* Takes the line off the screen if it is there. */
void status_erase(void);

#endif
