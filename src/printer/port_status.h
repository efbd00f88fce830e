/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_PORT_STATUS_H
#define ESCPRINT_PRINTER_PORT_STATUS_H

#include <cstdint>

/*
 * How the bindings' conditions map onto the BIOS status bits (PRN_*): pure
 * functions, so each mapping can be read and tested as a table.
 */

/* The status register of a PC parallel port (ppdev's PPRSTATUS, the lp
 * driver's LPGETSTATUS) in the BIOS's form: nERROR and nACK are inverted;
 * bit 0, an EPP time-out flag on some ports, is no BIOS time-out and is
 * dropped. */
uint8_t status_from_lpt_register(uint8_t raw);

/* usblp's LPGETSTATUS, the printer's port-status byte, in the BIOS's form.
 * Only 0x08 (not error), 0x10 (selected) and 0x20 (paper empty) mean
 * anything there; the int comes sign-extended. The device tells nothing of
 * busy or acknowledge, so the answer says not busy. */
uint8_t status_from_usblp(int value);

/* The status for a byte that the port did not take within the service's
 * wait, given the port's status then: a printer out of paper, off line or in
 * error answers with that fault, any other with a time-out. */
uint8_t status_after_wait(uint8_t status);

/* The status for a write(2) of a byte to a printer device that failed with
 * errno err: EAGAIN is a printer not ready (time-out), ENOSPC paper out,
 * anything else (EIO, ENODEV, ...) an I/O error. */
uint8_t status_for_write_error(int err);

/* The status for a send(2) to a network printer that failed with errno err:
 * EAGAIN is a printer not reading (time-out); anything else, EPIPE and
 * ECONNRESET among them, is an I/O error and ends the connection. */
uint8_t status_for_send_error(int err);

/* What CUPS says of a queue and its job, in the BIOS's form. queue_state
 * is IPP's printer-state (3 idle, 4 processing, 5 stopped), job_state its
 * job-state (3 pending, 4 held, 5 processing, 6 stopped, 7 cancelled,
 * 8 aborted, 9 completed; 0 when not known). A job that is aborted or
 * cancelled is an I/O error; a stopped queue or a held job a time-out (the
 * run is held until they go on); media-empty among the printer's reasons
 * is paper out; anything else is ready. */
uint8_t status_from_cups(int queue_state, bool media_empty, int job_state);

/* Why a connect to a network printer or a CUPS server failed with errno
 * err, in the few words of a wait line: "refused", "unreachable", "timed
 * out", else the system's words; "not tried yet" for 0. */
const char *words_for_connect_error(int err);

/* Why a printer device (lp:, parport:) could not be opened, in words, for
 * the binding's open_failure: the system's reason for errno err and what to
 * do about it. EACCES names the device's group, which the user must be in;
 * a device that is missing or has no printer behind it (ENOENT, ENXIO,
 * ENODEV) is a printer switched off or unplugged, or for a parallel port
 * (parallel true) a driver not loaded. The text lasts until the next call. */
const char *reason_for_open_error(const char *path, int err, bool parallel);

#endif
