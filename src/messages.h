#ifndef ESCPRINT_MESSAGES_H
#define ESCPRINT_MESSAGES_H

#include <cstdint>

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

void msg_usage(void);
void msg_script_open(const char *name, int reason);
void msg_script_read(const char *name, int reason);
void msg_script_close(const char *name, int reason);
void msg_insert_open(const char *name, int reason);
void msg_insert_read(const char *name, int reason);
void msg_insert_close(const char *name, int reason);

/* The fault report, in this order; msg_fault_position only while a file is
 * being inserted. */
void msg_printer_fault(void);
void msg_fault_position(uint32_t count, uint32_t count_again);
void msg_fault_char(int byte);
void msg_fault_status(int status);

/* A setting in the environment that names no usable printer port. */
void msg_bad_setting(const char *variable, const char *value, const char *reason);

/* Bytes sent to the printer port may not have reached the printer. */
void msg_port_trouble(const char *port, const char *reason);

/* The virtual ESC/P printer's reasons, which its binding hands back for
 * msg_bad_setting and msg_port_trouble. Each text lasts until the next call
 * of any of them; a page is named as within the folder. */
const char *msg_escp_no_folder(void);
const char *msg_escp_folder_too_long(int limit);
const char *msg_escp_cannot_create(const char *folder, int reason);
const char *msg_escp_not_a_folder(const char *folder);
const char *msg_escp_cannot_open(const char *folder, int reason);
const char *msg_escp_cannot_clear(const char *page, int reason);
const char *msg_escp_cannot_write(const char *page, int reason);
const char *msg_escp_too_many_pages(int limit);
const char *msg_escp_bad_printer(const char *value);
const char *msg_escp_bad_paper(const char *value);

/* Writes the names of the bits set in status into text, most telling first:
 * "out of paper, I/O error, selected" for 0x38, "none" for 0. */
void describe_status(int status, char *text, int size);

#endif
