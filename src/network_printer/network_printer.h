/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_NETWORK_PRINTER_NETWORK_PRINTER_H
#define ESCPRINT_NETWORK_PRINTER_NETWORK_PRINTER_H

#include <string>
#include <vector>

#include "printers.h"

/* The printers' side that main and the web server use, beside printers.h. */

/* Adds the printer of NAME=KIND@ADDRESS:PORT, before printers_start: its
 * kind checked, its socket listening, its jobs' folder made. False, adding
 * nothing, with *why set to what the user is told. */
bool printers_add(const std::string &argument, std::string *why);

/* Starts a thread for each printer, which takes its jobs. */
void printers_start(void);

/* Ends every printer's thread: a job in progress ends where it is, marked
 * as interrupted, and is kept. Returns once all have ended. */
void printers_stop(void);

/* Something the web page shows changed: printers_generation goes up. */
void printers_changed(void);

/* The printer's view, false for no printer of that name. */
bool printer_find(const std::string &name, printer_view *view);

/* The numbers of a printer's jobs kept, newest first. */
std::vector<int> printer_jobs(const std::string &name);

/* The job.json that the printer's job number will have, as it now stands,
 * while the job is in progress: false for any other. */
bool printer_receiving(const std::string &name, int number, std::string *json);

#endif
