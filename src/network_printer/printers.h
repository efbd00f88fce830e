/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_NETWORK_PRINTER_PRINTERS_H
#define ESCPRINT_NETWORK_PRINTER_PRINTERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "../languages/interpreter.h"

/*
 * The printers of escprint-printer as its web page and API see them. Each
 * printer listens on its own address and takes one job at a time on a
 * thread of its own; these calls may come from any thread.
 */

/* "ready", "paper-near-end", "paper-out", "cover-open". */
const char *condition_name(printer_condition condition);

/* False, setting nothing, for a name that is none of the four. */
bool condition_from_name(const std::string &name, printer_condition *condition);

struct printer_view {
    std::string name;    /* as given on the command line: NAME=KIND@... */
    std::string kind;    /* escpos, escpos-58, fx, lq, escp2, escp2-MODEL */
    std::string address; /* where it listens, as given: host:port, [v6]:port */
    printer_condition condition;
};

/* Every printer, in the order of the command line. */
std::vector<printer_view> printers_list(void);

/* Sets a printer's condition, as its panel would: false for no printer of
 * that name. A printer that was stalled in paper-out or cover-open reads
 * on once it is ready again. */
bool printer_set_condition(const std::string &name, printer_condition condition);

/* The jobs' folder (--jobs DIR): DIR/NAME/NNNNNN/ holds job.bin, job.json,
 * page-0001.png ... and job.pdf. */
const std::string &jobs_folder(void);

/* A count that goes up whenever a job begins or ends, or a condition
 * changes: the web page asks again for what changed. */
uint64_t printers_generation(void);

#endif
