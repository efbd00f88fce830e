/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_RUN_STATE_H
#define ESCPRINT_RUN_STATE_H

#include <cstdint>

/*
 * The state of a run: each exists once, for the whole process.
 */

/* The script's file name, the one command-line argument; set by script_run. */
extern const char *script_name;

/* The current script line: at most 255 characters, the line feed kept when
 * the read took one, then a zero. Read by script_run; insert_file ends the
 * inserted file's name in place with a zero byte. */
extern char script_line[256];

/* Set by insert_file once it has opened a file, cleared by script_run when
 * an escape line begins; printer_send shows a file position only while set. */
extern bool inserting;

/* Bytes of the current inserted file already answered by printer output,
 * modulo 2^32, written by insert_file: while a byte or a run of bytes is
 * with printer output, the offset of its first byte in its file. */
extern uint32_t insert_count;

#endif
