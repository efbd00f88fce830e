/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_INSERT_FILE_H
#define ESCPRINT_INSERT_FILE_H

/* Sends the file that the insertion line in script_line names, byte for byte,
 * keeping the insertion position up to date. The name is the run of command
 * characters after the '-', ended in place by a zero byte. Returns when the
 * file has been sent and closed; when it cannot be opened, read or closed,
 * or is the file the printer port writes into, prints one message and ends
 * the process with status 1 instead. */
void insert_file(void);

#endif
