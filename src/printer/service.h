/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_SERVICE_H
#define ESCPRINT_PRINTER_SERVICE_H

#include <cstddef>
#include <cstdint>

#include "file_offset.h"

/*
 * The printer service of the PC BIOS (interrupt 17h), or what stands in for
 * it on a host without one. It is the only way to the printer.
 */

/* Functions of the service. */
const uint8_t PRN_PRINT = 0; /* print the character on the port */
const uint8_t PRN_INIT = 1;  /* initialise the port */

/* Bits of the port status that every call answers with. */
const uint8_t PRN_TIMEOUT = 0x01;      /* the port did not take the byte in time */
const uint8_t PRN_IO_ERROR = 0x08;     /* the printer reports an error */
const uint8_t PRN_SELECTED = 0x10;     /* the printer is on line */
const uint8_t PRN_OUT_OF_PAPER = 0x20; /* paper end */
const uint8_t PRN_ACKNOWLEDGE = 0x40;  /* the printer acknowledged a byte */
const uint8_t PRN_NOT_BUSY = 0x80;     /* the printer can take a byte */
const uint8_t PRN_FAULT_MASK = PRN_IO_ERROR | PRN_OUT_OF_PAPER;

/* One call of the service on the given printer port: PRN_PRINT sends
 * character, PRN_INIT initialises the port (character is then 0). Gives back
 * the port's status byte. The service itself decides how long a call waits
 * for the printer before it answers with PRN_TIMEOUT; it never retries a byte
 * on its own and never prints. */
uint8_t printer_service(uint8_t function, uint8_t character, uint16_t port);

/* What printer_service_run gives back on a service that takes no runs. */
const size_t PRN_NO_RUNS = SIZE_MAX;

/* Offers bytes[0..count), count >= 1, to the given port as one run, with
 * the meaning of one PRN_PRINT call per byte in order: every byte gets one
 * status, and a byte counts as taken only once the system beyond the
 * program has it. Gives back how many leading bytes were taken, each with a
 * status free of PRN_TIMEOUT and the fault bits. When that is fewer than
 * count, *status belongs to the first byte not taken: PRN_TIMEOUT when it
 * was not taken within the service's wait (it is offered again), a fault
 * status when it failed (it is not offered again), or a ready status when
 * the port took what it could at once and the rest is to be offered again
 * (never with 0 taken). Gives back PRN_NO_RUNS, having offered nothing,
 * when the service takes one byte per call only. */
size_t printer_service_run(const uint8_t *bytes, size_t count, uint16_t port, uint8_t *status);

/* After a call that answered with a fault: how many of the bytes answered
 * as taken just before the failed one the printer is known never to have
 * received (a network printer's connection broke before it acknowledged
 * them), 0 when none or when the service cannot tell. */
file_offset printer_service_lost(void);

/* After a call that answered with a fault, once its report is out: true
 * when the port takes nothing more of this run (a CUPS job lost with all
 * it held), after the service has said why on standard output; the run then
 * ends with status 1. */
bool printer_service_gone(void);

/* When SIGINT or SIGTERM ends the run: settles what the port holds as a run
 * cut off must (a CUPS job that has not all its bytes is cancelled, waiting
 * a few seconds at most for CUPS), and writes into text (at most size
 * bytes, no zero added) a line that says what became of it, giving its
 * length, 0 when there is nothing to say. Safe in a signal handler. */
size_t printer_service_interrupted(char *text, size_t size);

/* How many of the bytes answered as taken the printer has not acknowledged
 * yet, 0 when none or when the service cannot tell. Safe in a signal
 * handler: it asks the system, changes nothing and never prints. */
file_offset printer_service_unacknowledged(void);

/* The end of the job, after the last byte, called for as long as it
 * answers PRN_TIMEOUT, each call waiting up to one service wait: returns
 * PRN_READY once the printer has confirmed that it has every byte it was
 * given (on a port that cannot tell, at once), and closes the port. A
 * fault status when it never will: the service has then said on standard
 * output why, and which bytes may not have reached the printer. */
uint8_t printer_service_end(void);

/* Why the last call answered with a time-out, in a few words ("not
 * connected"), or nullptr when the service cannot tell more than the status
 * says. Reaches no printer: it is for the status line only. */
const char *printer_service_waiting(void);

#endif
