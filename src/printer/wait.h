/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_WAIT_H
#define ESCPRINT_PRINTER_WAIT_H

#include <cstdint>

/* How long one service call waits for the printer before it answers with a
 * time-out: the BIOS's default of 20 timer ticks, about 1.1 s. While a
 * printer is not ready the run repeats calls of this length, asleep. */
const int SERVICE_WAIT_MS = 1100;

/* A point in time on the monotonic clock, in milliseconds. */
int64_t now_ms(void);

/* Milliseconds from now until deadline, 0 once it has passed. */
int ms_until(int64_t deadline);

/* Milliseconds left of one service wait whose end is *deadline, 0 once it
 * has passed. A *deadline of 0 is a wait not yet begun: it begins now, so
 * that a call whose printer is ready never reads the clock (on an emulated
 * PC a clock read can cost as much as the write itself). */
int service_ms_left(int64_t *deadline);

/* Sleeps for the given number of microseconds (EINTR is slept through). */
void sleep_us(long microseconds);

#endif
