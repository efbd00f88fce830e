/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_CUPS_SERVER_H
#define ESCPRINT_PRINTER_CUPS_SERVER_H

#include "cups_library.h"

/*
 * The CUPS server that CUPS_SERVER or client.conf names, as lp reaches it,
 * with every wait bounded: a connect within CUPS_CONNECT_MS, any one answer
 * within CUPS_ANSWER_S. A question not answered in time is given up; a wait
 * that must not be given up (a job's bytes already written) goes on, with
 * the run's wait shown (service_holding).
 */

const int CUPS_CONNECT_MS = 1000;
const double CUPS_ANSWER_S = 1.0;

/* The server, in words: "/run/cups/cups.sock" or "HOST port N". */
extern char cups_server_words[300];

/* Why the server was last not reached or did not answer, in the few words
 * of a wait line ("refused", "not answering", ...). */
extern const char *cups_server_trouble;

/* Once libcups is loaded: names the server, and takes holds, which says of
 * a connection whose answer is late whether to go on waiting (true: the
 * binding then has its waiting words ready) rather than give up. */
void cups_server_start(bool (*holds)(http_t *http));

/* A connection, or nullptr with cups_server_trouble set. */
http_t *cups_server_connect(void);

/* Closes *http, if open, and sets it to nullptr. */
void cups_server_drop(http_t **http);

/* After a request on *http failed for want of an answer: keeps why, and
 * drops the connection. */
void cups_server_failed(http_t **http);

/* Asks on *http, connecting when needed. Returns the answer (to be
 * deleted), or nullptr; *http is nullptr after it when the server could not
 * be reached or did not answer. */
ipp_t *cups_server_ask(http_t **http, ipp_t *request);

#endif
