/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PLATFORM_H
#define ESCPRINT_PLATFORM_H

#include <cstdio>

/*
 * What the script run needs from the operating system beyond the standard
 * library. platform_host.cpp is the POSIX host's; dos/platform_dos.cpp is
 * MS-DOS's, where a run has its standard handles and the printer port is
 * reached through the BIOS.
 */

/* Occupies each of descriptors 0, 1 and 2 that is closed, so that no file
 * the run opens (the script, a capture, a socket) can take its place and
 * receive the echo or the messages. The stand-in is the null device, opened
 * so that reading a closed standard input or writing a closed standard
 * output fails as it would have. Called before anything is opened; when it
 * cannot be done, prints one message and ends the process with status 1. */
void guard_standard_streams(void);

/* True when stream, opened under name, reads a file that printer port 0
 * writes into, replaces or removes (a capture, a trace, a virtual printer's
 * PDF, its partial job or its pages): the same file, by device and inode,
 * or, while a capture does not exist yet, the same name. Reading it would
 * read back what the run sends, or lose the file to the job. Before the
 * port is initialised it answers for the file that initialising it would
 * create or truncate, and opens nothing; a setting that names no port ends
 * the run there, as it would at initialisation.
 * On a POSIX host character devices are never that file: reading a
 * terminal or the null device reads nothing back. On MS-DOS the printer
 * devices (PRN, LPT1, ...) are: the port is the printer itself. */
bool reads_printer_output(FILE *stream, const char *name);

/* True when argument asks for the usage in the system's own form, beside
 * --help: "/?" on MS-DOS. Never on a POSIX host, where "/?" names a file. */
bool is_system_help_option(const char *argument);

#endif
