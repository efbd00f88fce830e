/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_SCRIPT_RUN_H
#define ESCPRINT_SCRIPT_RUN_H

/* Runs the printer script named by the one argument: opens it, initialises
 * the printer port, then reads, echoes and carries out each line in turn.
 * Never returns: the process ends with status 0 after the last line, or with
 * status 1 after one message when the command line is wrong, a file cannot
 * be opened, read or closed, or the script is the file the port writes
 * into. A script that cannot be read at all leaves the port untouched. */
[[noreturn]] void script_run(int argc, char **argv);

#endif
