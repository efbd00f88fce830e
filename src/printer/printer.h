/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_H
#define ESCPRINT_PRINTER_H

#include <cstddef>
#include <cstdint>

/*
 * Printer output: everything bound for the printer passes through here.
 */

/* Initialises printer port 0, once, before anything is sent. Whatever the
 * port answers is ignored, but for a port that cannot be opened at all: the
 * service then says why and ends the run with status 1. */
void printer_init(void);

/* Sends one byte (0..255) to printer port 0. Offers it again, for as long as
 * it takes, while the port answers with a time-out; when the answer shows an
 * I/O error or paper out, prints the fault report (with the position in the
 * inserted file while inserting is set) and does not offer the byte again.
 * Returns in every other case, but for a port that takes nothing more of
 * the run after the fault (printer_service_gone): the run then ends there,
 * with status 1. */
void printer_send(int byte);

/* Sends count bytes of the inserted file, the first at offset insert_count,
 * with the meaning of one printer_send per byte: each byte is answered once,
 * a fault report names the failed byte at its own offset (insert_count plus
 * its place in bytes), and the bytes after it go on. The port gets them in
 * runs where it takes runs. Returns once every byte has been answered;
 * leaves insert_count as it was. */
void printer_send_run(const uint8_t *bytes, size_t count);

/* The end of the run, after the last byte: waits, as for a byte and with
 * the same status line, until the port confirms that the printer has
 * everything it was given, then closes the port. Returns true then, or
 * when the port cannot tell; false when the printer may not have every
 * byte, after the port has said why on standard output. The run's exit
 * status follows from it. */
bool printer_finish(void);

#endif
