/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_NETWORK_PRINTER_WEB_H
#define ESCPRINT_NETWORK_PRINTER_WEB_H

#include <string>

/*
 * The web page and its JSON API, over cpp-httplib:
 *
 * GET /                          the page
 * GET /api/printers              {"generation": N, "printers": [{name, kind,
 *                                address, state}, ...]}
 * GET /api/printers/NAME/jobs    [job.json, ...], newest first; ?limit=N
 *                                gives the newest N only
 * PUT /api/printers/NAME/state   body: ready, paper-near-end, paper-out or
 *                                cover-open; answers the printer as above
 * GET /jobs/NAME/NNNNNN/FILE     job.bin, job.json, job.pdf, page-NNNN.png
 *
 * An unknown printer, job or file is 404, an unknown state 400. A file's
 * path is made of the printer's own name and a job number and file name
 * that match their forms, never of the request's text.
 */

/* Listens on address (ADDRESS:PORT; port 0 takes any free one) and serves
 * on threads of its own. False, with *why set, when it cannot listen
 * there; else *url is where it serves. */
bool web_start(const std::string &address, std::string *why, std::string *url);

/* Stops serving and waits for the server's threads. */
void web_stop(void);

#endif
