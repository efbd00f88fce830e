/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_MESSAGES_H
#define ESCPRINT_MESSAGES_H

#include <cstddef>
#include <cstdint>

#include "file_offset.h"

/*
 * Standard output: the echo of the script and every message of the program.
 * All of it goes through here, so the wording can be read in one place and
 * so that what is pending can be flushed before the run waits at a printer.
 * An argument named reason is an errno value; 0 leaves the reason out.
 */

/* Writes the line as it is, up to its zero byte: data, never a format. */
void write_echo(const char *line);

/* Pushes out what standard output holds, so that a user watching through a
 * pipe or a log sees the line the printer is working on. Cheap when nothing
 * is pending. */
void flush_output(void);

/* Flushes standard output for the last time. Returns the exit status to end
 * with: 0, or 1 after saying on standard error that standard output could
 * not be written (a lost echo must not pass for a clean run). */
int finish_output(void);

/* The messages of the failures after which the caller ends the run with
 * status 1. Each also goes to standard error when standard output cannot
 * take it. */
void msg_usage(void);

/* The answers to --help (and the system's own form of it) and --version, on
 * standard output. They are no failure: the caller ends the run with
 * finish_output()'s status. */
void msg_help(void);
void msg_version(void);

void msg_null_device_open(const char *name, int reason);
void msg_script_open(const char *name, int reason);
void msg_script_read(const char *name, int reason);
void msg_script_close(const char *name, int reason);
void msg_insert_open(const char *name, int reason);
void msg_insert_read(const char *name, int reason);
void msg_insert_close(const char *name, int reason);

/* The script, or an inserted file, is the file the printer port writes
 * into: reading it would read back what the run sends. */
void msg_script_is_output(const char *name);
void msg_insert_is_output(const char *name);

/* The fault report, in this order; msg_fault_position only while a file is
 * being inserted. */
void msg_printer_fault(void);
void msg_fault_position(file_offset offset);
void msg_fault_char(int byte);
void msg_fault_status(int status);

/* A setting in the environment that names no usable printer port: a
 * failure that ends the run, like those above. */
void msg_bad_setting(const char *variable, const char *value, const char *reason);

/* Bytes sent to the printer port may not have reached the printer: a
 * failure that ends the run, like those above. */
void msg_port_trouble(const char *port, const char *reason);
/* A remark of the port on the job, on standard error: no fault. */
void msg_port_remark(const char *port, const char *remark);

/* On standard error, for a log, where no status line shows a wait: the
 * printer has kept a byte waiting for seconds, and why; then that it
 * answers again, and how long the whole wait was, in tenths of a second. */
void msg_printer_waiting(const char *why, long seconds);
void msg_printer_answering(long tenths);

/* Bytes the printer never acknowledged, in the fault report after the
 * status: lost bytes that came just before the failed one; with from, the
 * offset in the inserted file where they begin. */
void msg_fault_lost(file_offset lost);
void msg_fault_lost_from(file_offset lost, file_offset from);

/* The reasons that the printer port hands back for msg_bad_setting and
 * msg_port_trouble. Each text lasts until the next call of any of them. */

/* ESCPRINT_LPT1 names no binding; forms lists those it may name. */
const char *msg_reason_not_a_port(const char *forms);

/* At the end of the run the printer did not take the last count bytes it
 * was given; count 0 when the port cannot tell how many. */
const char *msg_reason_not_taken(file_offset count);

/* Writes the report of a run interrupted (SIGINT, SIGTERM) while the file
 * name was being inserted into text (at most size bytes, no zero added),
 * giving its length: the offset of the first byte not yet taken and, when
 * unacknowledged is not 0, how many bytes before it the printer has not
 * acknowledged. Safe in a signal handler: no stdio, no locale. */
size_t msg_interrupted_text(char *text, size_t size, const char *name, file_offset offset,
                            file_offset unacknowledged);

/* The printer port's device could not be opened when the run began, for
 * reason, in words (with what to do about it): a failure that ends the
 * run, like those above. */
void msg_port_cannot_open(const char *device, const char *reason);

/* The reasons a printer device could not be opened, for
 * msg_port_cannot_open, each after the system's words why: the device's
 * group that the user must be in (nullptr when not known); a printer device
 * or a parallel port that is not there. Each text lasts until the next
 * call of any of them. */
const char *msg_reason_device_group(const char *why, const char *group);
const char *msg_reason_no_printer(const char *why);
const char *msg_reason_no_parport(const char *why);

/* Writes "escprint: PORT: WORDS" and a line feed into text (at most size
 * bytes, no zero added), giving its length. Safe in a signal handler. */
size_t msg_port_said_text(char *text, size_t size, const char *port, const char *words);

/* On standard error, once: the printer port's device could not be opened,
 * for reason, in words; every byte will be reported as an I/O error. */
void msg_port_open(const char *device, const char *reason);

/* On standard error, once: a hint at a better setting for the port. */
void msg_port_advice(const char *port, const char *advice);

/* The network printer's reasons and waits (tcp:), for msg_port_trouble,
 * msg_port_advice and the status line, each text lasting until the next
 * call of any of them. why is the last connect's failure in a few words;
 * hint, when not nullptr, the bracketed form of an IPv6 address with a
 * port. */
const char *msg_tcp_not_connected(const char *address, const char *port, const char *why,
                                  const char *hint);
const char *msg_tcp_no_address(const char *host, const char *port, const char *why);
const char *msg_tcp_finishing(void);
const char *msg_tcp_reset_at_end(file_offset sent, file_offset unacknowledged);
const char *msg_tcp_silent_at_end(int seconds, file_offset sent);
const char *msg_tcp_speaks_ipp(const char *port);

/* The CUPS queue's reasons and waits (cups:), as those of tcp: above. */
const char *msg_cups_not_built(void);
const char *msg_cups_bad_queue(const char *queue);
const char *msg_cups_no_queue(const char *queue, const char *server);
const char *msg_cups_not_accepting(const char *queue, const char *message);
const char *msg_cups_refused(const char *queue, const char *why);
const char *msg_cups_no_default(const char *server);
/* CUPS would not take the job: why, in its words. */
const char *msg_cups_job_refused(const char *queue, const char *why);
/* The job is lost, with the bytes sent in it (every byte the run sent):
 * why ("cancelled", "aborted", "broken off", "held without its
 * document"). */
const char *msg_cups_job_lost(const char *queue, int job, const char *why, file_offset bytes);
/* The run ended before its end: the job prints the bytes it was sent. */
const char *msg_cups_cut_short(const char *queue, int job, file_offset bytes);
/* What became of the job when the run was cut off: cancelled; not
 * cancelled, as CUPS did not answer; left with CUPS, which had every byte
 * (SIGINT or SIGTERM after the document was closed). */
const char *msg_cups_cancelled(const char *queue, int job);
const char *msg_cups_not_cancelled(const char *queue, int job);
const char *msg_cups_handed_over(const char *queue, int job);
/* The server, as "/run/cups/cups.sock" or "HOST port N", and why it is
 * not connected, in a few words. */
const char *msg_cups_not_connected(const char *server, const char *why);
const char *msg_cups_waiting(const char *queue, int job, const char *why, const char *message);

/* The virtual ESC/P printer's reasons, which its binding hands back for
 * msg_bad_setting and msg_port_trouble. Each text lasts until the next call
 * of any of them; a page is named as within the folder. */
const char *msg_escp_no_folder(const char *scheme);
const char *msg_escp_folder_too_long(int limit);
const char *msg_escp_cannot_create(const char *folder, int reason);
const char *msg_escp_not_a_folder(const char *folder);
const char *msg_escp_cannot_open(const char *folder, int reason);
const char *msg_escp_cannot_clear(const char *page, int reason);
/* A page that could not be written, why in words, and the pages kept before
 * it. */
const char *msg_escp_cannot_write(const char *page, const char *why, int kept);
/* A job whose run ended before its data did: for a PDF, why it was cut
 * short, its path and where its pages went. */
const char *msg_escp_run_cut_short(void);
const char *msg_escp_partial_pdf(const char *why, const char *path, const char *partial, int pages);
const char *msg_escp_partial_folder(const char *folder, int pages);
/* As msg_escp_partial_pdf, where the partial job's file was one the run
 * refused to read, and so was not replaced: the pages are not kept. */
const char *msg_escp_partial_was_read(const char *why, const char *path, const char *partial,
                                      int pages);
const char *msg_escp_pdf_is_a_folder(const char *path);
const char *msg_escp_job_not_kept(const char *path, int reason);
const char *msg_escp_too_many_pages(int limit);
const char *msg_escp_bad_printer(const char *value);
const char *msg_escp_bad_paper(const char *value);
/* What escp_refusal gave, said once at the end of a job. */
const char *msg_escp_refused(const char *reason);
/* A job whose first bytes are another printer language's (PCL, PostScript). */
const char *msg_escp_other_language(const char *language);
/* How many commands the job used that the virtual printer consumed without
 * rendering them, said once at the end of a job. */
const char *msg_escp_unrendered(int count);

/* The virtual receipt printer's: a paper setting it does not know, for
 * msg_bad_setting. */
const char *msg_escpos_bad_paper(const char *value);
const char *msg_escpos_not_built(void);

/* The receipt printer's remark at the end of the run: how many commands it
 * consumed without rendering them, with their names and counts. */
const char *msg_escpos_unrendered(int count, const char *names);

/* escprint-printer's: its usage, help and version on standard output, and
 * the reasons it gives on standard error. Each text that is returned lasts
 * until the next call of any of them; the program calls them under one
 * lock of its own, as its printers run on threads of their own. */
void msg_printer_help(const char *jobs, const char *web, const char *printer, int keep, int idle,
                      int limit_mib);
void msg_printer_version(void);
/* "escprint-printer: TEXT" and a hint at --help, on standard error. */
void msg_printer_refused(const char *text);
/* "escprint-printer: TEXT" on standard error: what the running program
 * tells its user. */
void msg_printer_say(const char *text);
const char *msg_printer_bad_option(const char *option);
const char *msg_printer_needs_value(const char *option);
const char *msg_printer_bad_number(const char *option, const char *value);
const char *msg_printer_bad_printer(const char *argument);
const char *msg_printer_bad_name(const char *name);
const char *msg_printer_same_name(const char *name);
const char *msg_printer_bad_kind(const char *name, const char *kind);
const char *msg_printer_bad_address(const char *address);
const char *msg_printer_no_address(const char *address, const char *why);
const char *msg_printer_cannot_listen(const char *name, const char *address, int reason);
const char *msg_printer_jobs_folder(const char *folder, int reason);
const char *msg_printer_web_cannot_listen(const char *address);
const char *msg_printer_listening(const char *name, const char *kind, const char *address);
const char *msg_printer_web_listening(const char *url);
const char *msg_printer_stopping(void);
/* The line of one job: its printer, number, peer, size, pages and state. */
const char *msg_printer_job(const char *printer, int number, const char *peer,
                            unsigned long long bytes, int pages, const char *state,
                            const char *reason);
/* Why a job is not complete, for its job.json. */
const char *msg_job_cut(unsigned long long limit);
const char *msg_job_reset(unsigned long long bytes);
const char *msg_job_idle(int seconds);
const char *msg_job_interrupted(void);
const char *msg_job_bin_failed(int reason, unsigned long long kept);
const char *msg_job_pdf_failed(int reason);
const char *msg_job_unfinished(void);
/* The web API's refusals. */
const char *msg_api_no_printer(const char *name);
const char *msg_api_bad_state(const char *state);
const char *msg_api_no_file(const char *file);

/* Writes the names of the bits set in status into text, most telling first:
 * "out of paper, I/O error, selected" for 0x38, "none" for 0. */
void describe_status(int status, char *text, int size);

#endif
