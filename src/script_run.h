/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_SCRIPT_RUN_H
#define ESCPRINT_SCRIPT_RUN_H

/* Runs the printer script named by the one argument: opens it, initialises
 * the printer port, then reads, echoes and carries out each line in turn.
 * Never returns: the process ends with status 0 after the last line, or with
 * status 1 after one message when the command line is wrong, a file cannot
 * be opened, read or closed, or the script is the file the port writes
 * into. A script that cannot be read at all leaves the port untouched.
 * The argument --help (or the system's own form of it, "/?" on DOS) prints
 * the usage and --version the version, on standard output, touching no
 * file and no port, and the process ends with status 0. */
[[noreturn]] void script_run(int argc, char **argv);

#endif
