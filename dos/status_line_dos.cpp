/* SPDX-License-Identifier: Apache-2.0 */
#include "status_line.h"

/*
 * No status line on DOS: the one on a terminal needs a clock, terminal
 * control and floating point, and a DOS machine may have no coprocessor.
 * The screen shows what standard output holds, nothing more.
 */

void status_start(void) {}

void status_insert_begin(const char * /* name */, FILE * /* file */) {}

void status_insert_end(void) {}

void status_waiting(uint8_t /* status */) {}

void status_sent(size_t /* bytes */) {}

void status_erase(void) {}
