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

/* Sleeps for the given number of microseconds (EINTR is slept through). */
void sleep_us(long microseconds);

#endif
