/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_SIM_STATUS_H
#define ESCPRINT_PRINTER_SIM_STATUS_H

#include <cstdint>

/*
 * The status list that the simulated printer answers with, one status per
 * service call: "0x01*3,0x28,144". Entries are separated by commas or blanks;
 * each is a status (0..255) in decimal or 0x-hex, optionally followed by *N
 * to answer it N times (N from 1 to 4294967295).
 */

enum status_entry {
    STATUS_END, /* nothing but separators left */
    STATUS_ONE, /* an entry was read */
    STATUS_BAD, /* the text at *list is not an entry */
};

/* Reads the entry at *list into *status and *count and moves *list past it.
 * Leaves *list where it stopped when the answer is not STATUS_ONE. */
status_entry next_status_entry(const char **list, uint8_t *status, uint32_t *count);

/* True when the whole list reads as entries. */
bool status_list_valid(const char *list);

#endif
