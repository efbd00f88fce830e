/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_NETWORK_PRINTER_PDF_WORKER_H
#define ESCPRINT_NETWORK_PRINTER_PDF_WORKER_H

#include "job.h"

/*
 * job.pdf, made after the job's close on threads of its own: the printer
 * has drawn the pages and closed the connection, so that the sender goes
 * on, and a worker draws job.bin again with the same interpreter into the
 * PDF, then writes job.json again with "pdf": "made" (or "failed") and
 * job.pdf among its files.
 */

/* Starts count workers. */
void pdf_workers_start(int count);

/* Hands a job over, a copy; waits while the workers are a bounded number
 * of jobs behind, so that the queue's memory stays flat. */
void pdf_queue(const job &j);

/* Makes every PDF still queued, then ends the workers. */
void pdf_workers_stop(void);

#endif
