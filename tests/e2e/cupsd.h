/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_TESTS_CUPSD_H
#define ESCPRINT_TESTS_CUPSD_H

#include <string>
#include <sys/types.h>

/* A CUPS server of the test's own: its configuration, spool and logs in
 * dir, reached only through the Unix socket dir/cups.sock, with no network
 * listener. Started by start_cupsd, stopped by stop_cupsd; both bounded in
 * time. */
struct private_cupsd {
    pid_t pid = -1;
    std::string dir;
    std::string socket; /* what CUPS_SERVER names */
};

/* Writes the configuration into dir and starts cupsd in the foreground.
 * True once it answers on its socket (within 15 s). */
bool start_cupsd(private_cupsd *server, const std::string &dir);

/* The folder of the server's backends: the system's, and any the test
 * adds. */
std::string backend_folder(const private_cupsd &server);

/* SIGTERM, then SIGKILL after 10 s. */
void stop_cupsd(private_cupsd *server);

/* Runs a CUPS command line (lpadmin, cupsenable, ...) against the server;
 * gives its exit status. */
int cups_command(const private_cupsd &server, const std::string &command);

#endif
