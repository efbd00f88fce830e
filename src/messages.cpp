/* SPDX-License-Identifier: Apache-2.0 */
#include "messages.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "status_line.h"

/* The build gives it, from the project's version. */
#ifndef ESCPRINT_VERSION
#error "ESCPRINT_VERSION is not defined"
#endif

static bool output_pending; /* written to stdout since the last flush */
static bool at_line_start = true;
static int output_error; /* errno of the first failed write, 0 if none */

static void note_output_error(void)
{
    if (output_error == 0)
        output_error = errno != 0 ? errno : EIO;
}

/* A message begins a line of its own, also after the echo of a last line
 * that had no line feed. */
static void begin_message(void)
{
    status_erase();
    if (!at_line_start && putchar('\n') == EOF)
        note_output_error();
    at_line_start = true;
    output_pending = true;
}

__attribute__((format(printf, 1, 2))) static void say(const char *format, ...)
{
    begin_message();
    va_list args;
    va_start(args, format);
    int written = vprintf(format, args);
    va_end(args);
    if (written < 0)
        note_output_error();
}

void write_echo(const char *line)
{
    size_t length = strlen(line);

    if (length == 0)
        return;
    status_erase();
    if (fwrite(line, 1, length, stdout) != length)
        note_output_error();
    at_line_start = line[length - 1] == '\n';
    output_pending = true;
}

void flush_output(void)
{
    if (!output_pending)
        return;
    output_pending = false;
    if (fflush(stdout) == EOF)
        note_output_error();
}

int finish_output(void)
{
    status_erase();
    output_pending = true;
    flush_output();
    if (output_error == 0 && !ferror(stdout))
        return 0;
    fprintf(stderr, "escprint: cannot write standard output: %s\n",
            strerror(output_error != 0 ? output_error : EIO));
    return 1;
}

/* The message of a failure that ends the run: the one line that explains
 * status 1. When standard output cannot take it, it goes to standard error
 * as well, or nobody would learn why the run failed. */
__attribute__((format(printf, 1, 2))) static void say_fatal(const char *format, ...)
{
    va_list args;

    begin_message();
    va_start(args, format);
    int written = vprintf(format, args);
    va_end(args);
    if (written < 0)
        note_output_error();
    output_pending = false;
    if (fflush(stdout) == EOF)
        note_output_error();
    if (output_error == 0 && !ferror(stdout))
        return;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

static void say_file(const char *what, const char *name, int reason)
{
    if (reason != 0)
        say_fatal("escprint: cannot %s '%s': %s\n", what, name, strerror(reason));
    else
        say_fatal("escprint: cannot %s '%s'\n", what, name);
}

void msg_usage(void)
{
    say_fatal("usage: escprint script\n");
}

void msg_help(void)
{
    say("usage: escprint script\n"
        "       escprint --help | --version\n"
        "Reads the printer script line by line, echoes each line and carries it out.\n"
        "A line that begins with '-' sends the file it names to printer port 0,\n"
        "byte for byte; any other line that begins with one of '!' to '~' sends\n"
        "ESC and the line's characters up to its first blank; every other line is\n"
        "a comment. Port 0 is LPT1 on DOS; on Linux ESCPRINT_LPT1 binds it to a\n"
        "printer (see escprint(1)).\n");
}

void msg_version(void)
{
    say("escprint %s\n", ESCPRINT_VERSION);
}

void msg_null_device_open(const char *name, int reason)
{
    say_file("open", name, reason);
}

void msg_script_open(const char *name, int reason)
{
    say_file("open script", name, reason);
}

void msg_script_read(const char *name, int reason)
{
    say_file("read script", name, reason);
}

void msg_script_close(const char *name, int reason)
{
    say_file("close script", name, reason);
}

void msg_script_is_output(const char *name)
{
    say_fatal("escprint: cannot read script '%s': input file is output file\n", name);
}

void msg_insert_open(const char *name, int reason)
{
    say_file("open", name, reason);
}

void msg_insert_read(const char *name, int reason)
{
    say_file("read", name, reason);
}

void msg_insert_close(const char *name, int reason)
{
    say_file("close", name, reason);
}

void msg_insert_is_output(const char *name)
{
    say_fatal("escprint: cannot read '%s': input file is output file\n", name);
}

void msg_printer_fault(void)
{
    say("escprint: printer fault\n");
}

void msg_fault_position(file_offset offset)
{
    say("  at offset %" PRI_OFFSET " (0x%08" PRI_OFFSET_HEX ") of the inserted file\n", offset,
        offset);
}

void msg_fault_char(int byte)
{
    say("  byte 0x%02X (%d)\n", byte, byte);
}

void msg_fault_status(int status)
{
    char bits[128];

    describe_status(status, bits, sizeof bits);
    say("  status 0x%02X (%s)\n", status, bits);
}

void msg_bad_setting(const char *variable, const char *value, const char *reason)
{
    say_fatal("escprint: %s='%s': %s\n", variable, value, reason);
}

void msg_port_remark(const char *port, const char *remark)
{
    /* After what standard output holds, and not through the status line. */
    flush_output();
    status_erase();
    fprintf(stderr, "escprint: %s: %s\n", port, remark);
}

void msg_port_trouble(const char *port, const char *reason)
{
    say_fatal("escprint: %s: %s\n", port, reason);
}

void msg_printer_waiting(const char *why, long seconds)
{
    fprintf(stderr, "escprint: waiting for printer (%s) %ld s\n", why, seconds);
}

void msg_printer_answering(long tenths)
{
    fprintf(stderr, "escprint: printer answering again after %ld.%ld s\n", tenths / 10,
            tenths % 10);
}

void msg_fault_lost(file_offset lost)
{
    say("  the printer never acknowledged the %" PRI_OFFSET " bytes sent before it\n", lost);
}

void msg_fault_lost_from(file_offset lost, file_offset from)
{
    say("  the printer never acknowledged the %" PRI_OFFSET
        " bytes before it, from offset %" PRI_OFFSET " (0x%08" PRI_OFFSET_HEX ") on\n",
        lost, from, from);
}

/* Holds a reason of the printer port with a host name or a list in it. */
static char port_reason[512];

const char *msg_reason_not_a_port(const char *forms)
{
    snprintf(port_reason, sizeof port_reason, "not a printer port; use one of %s", forms);
    return port_reason;
}

const char *msg_reason_not_taken(file_offset count)
{
    if (count == 0)
        return "the printer did not take the last bytes";
    snprintf(port_reason, sizeof port_reason,
             "the printer did not take the last %" PRI_OFFSET " bytes", count);
    return port_reason;
}

void msg_port_advice(const char *port, const char *advice)
{
    flush_output();
    status_erase();
    fprintf(stderr, "escprint: %s: %s\n", port, advice);
}

const char *msg_tcp_not_connected(const char *address, const char *port, const char *why,
                                  const char *hint)
{
    int used = snprintf(port_reason, sizeof port_reason, "not connected: %s port %s: %s", address,
                        port, why);
    if (hint != nullptr && used > 0 && static_cast<size_t>(used) < sizeof port_reason)
        snprintf(port_reason + used, sizeof port_reason - used, "; for a port write %s", hint);
    return port_reason;
}

const char *msg_tcp_no_address(const char *host, const char *port, const char *why)
{
    snprintf(port_reason, sizeof port_reason, "not connected: %s port %s: %s", host, port, why);
    return port_reason;
}

const char *msg_tcp_finishing(void)
{
    return "end of job: the printer has not closed the connection";
}

const char *msg_tcp_reset_at_end(file_offset sent, file_offset unacknowledged)
{
    if (unacknowledged > 0)
        snprintf(port_reason, sizeof port_reason,
                 "the printer broke the connection before it closed it: it never acknowledged "
                 "the last %" PRI_OFFSET " bytes, and may not have taken any of the %" PRI_OFFSET
                 " sent on the connection",
                 unacknowledged, sent);
    else
        snprintf(port_reason, sizeof port_reason,
                 "the printer broke the connection before it closed it: it may not have taken "
                 "the %" PRI_OFFSET " bytes sent on the connection, though its system had "
                 "acknowledged every one",
                 sent);
    return port_reason;
}

const char *msg_tcp_silent_at_end(int seconds, file_offset sent)
{
    snprintf(port_reason, sizeof port_reason,
             "the printer acknowledged every byte but neither closed the connection nor said "
             "anything for %d s: the end of the job is not confirmed (%" PRI_OFFSET
             " bytes sent on the connection)",
             seconds, sent);
    return port_reason;
}

const char *msg_tcp_speaks_ipp(const char *port)
{
    snprintf(port_reason, sizeof port_reason,
             "port %s answers as a web or IPP server, not a raw printer port: for a CUPS queue "
             "use cups:QUEUE; a raw printer port is usually 9100",
             port);
    return port_reason;
}

const char *msg_cups_not_built(void)
{
    return "this escprint was built without CUPS (ESCPRINT_CUPS=OFF)";
}

const char *msg_cups_bad_queue(const char *queue)
{
    snprintf(port_reason, sizeof port_reason, "'%.200s' is no CUPS queue name", queue);
    return port_reason;
}

const char *msg_cups_no_queue(const char *queue, const char *server)
{
    snprintf(port_reason, sizeof port_reason, "no CUPS queue '%s' on the server %s", queue, server);
    return port_reason;
}

const char *msg_cups_not_accepting(const char *queue, const char *message)
{
    snprintf(port_reason, sizeof port_reason, "the CUPS queue '%s' does not accept jobs%s%s", queue,
             *message != '\0' ? ": " : "", message);
    return port_reason;
}

const char *msg_cups_refused(const char *queue, const char *why)
{
    snprintf(port_reason, sizeof port_reason, "CUPS will not tell of the queue '%s': %s", queue,
             why);
    return port_reason;
}

const char *msg_cups_no_default(const char *server)
{
    snprintf(port_reason, sizeof port_reason,
             "no default CUPS destination on the server %s (name a queue, cups:QUEUE, or set one "
             "with lpoptions -d QUEUE)",
             server);
    return port_reason;
}

const char *msg_cups_job_refused(const char *queue, const char *why)
{
    snprintf(port_reason, sizeof port_reason,
             "CUPS refused the job for the queue '%s': %s (ESCPRINT_CUPS_OPTIONS, lpoptions?)",
             queue, why);
    return port_reason;
}

const char *msg_cups_job_lost(const char *queue, int job, const char *why, file_offset bytes)
{
    snprintf(port_reason, sizeof port_reason,
             "CUPS job %s-%d %s: the %" PRI_OFFSET
             " bytes sent in it, every byte of the run from its first, are lost; nothing more "
             "is sent",
             queue, job, why, bytes);
    return port_reason;
}

const char *msg_cups_cut_short(const char *queue, int job, file_offset bytes)
{
    snprintf(port_reason, sizeof port_reason,
             "the run ended before its end: CUPS job %s-%d prints the %" PRI_OFFSET
             " bytes sent in it",
             queue, job, bytes);
    return port_reason;
}

const char *msg_cups_cancelled(const char *queue, int job)
{
    snprintf(port_reason, sizeof port_reason, "CUPS job %s-%d cancelled: nothing of the run prints",
             queue, job);
    return port_reason;
}

const char *msg_cups_not_cancelled(const char *queue, int job)
{
    snprintf(port_reason, sizeof port_reason,
             "CUPS job %s-%d not cancelled: CUPS did not answer (cancel %s-%d does it)", queue, job,
             queue, job);
    return port_reason;
}

const char *msg_cups_handed_over(const char *queue, int job)
{
    snprintf(port_reason, sizeof port_reason,
             "CUPS job %s-%d stays with CUPS, which has every byte of the run: it prints", queue,
             job);
    return port_reason;
}

const char *msg_cups_not_connected(const char *server, const char *why)
{
    snprintf(port_reason, sizeof port_reason, "not connected: CUPS server %s: %s", server, why);
    return port_reason;
}

const char *msg_cups_waiting(const char *queue, int job, const char *why, const char *message)
{
    int used = job > 0 ? snprintf(port_reason, sizeof port_reason, "job %s-%d %s", queue, job, why)
                       : snprintf(port_reason, sizeof port_reason, "queue %s %s", queue, why);
    if (*message != '\0' && used > 0 && static_cast<size_t>(used) < sizeof port_reason)
        snprintf(port_reason + used, sizeof port_reason - used, ": %s", message);
    return port_reason;
}

/* Appends text to out, as far as it fits; gives the new length. */
static size_t append_text(char *out, size_t used, size_t size, const char *text)
{
    while (*text != '\0' && used < size)
        out[used++] = *text++;
    return used;
}

static size_t append_number(char *out, size_t used, size_t size, file_offset number)
{
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0 && used < size)
        out[used++] = digits[--count];
    return used;
}

size_t msg_interrupted_text(char *text, size_t size, const char *name, file_offset offset,
                            file_offset unacknowledged)
{
    size_t used = append_text(text, 0, size, "escprint: interrupted at offset ");
    used = append_number(text, used, size, offset);
    used = append_text(text, used, size, " of '");
    used = append_text(text, used, size, name);
    used = append_text(text, used, size, "': the bytes before it were taken\n");
    if (unacknowledged == 0)
        return used;
    if (unacknowledged > offset) {
        used = append_text(text, used, size, "  the printer had not acknowledged the last ");
        used = append_number(text, used, size, unacknowledged);
        return append_text(text, used, size, " bytes sent\n");
    }
    used = append_text(text, used, size, "  the printer had not acknowledged the ");
    used = append_number(text, used, size, unacknowledged);
    used = append_text(text, used, size, " bytes before it, from offset ");
    used = append_number(text, used, size, offset - unacknowledged);
    return append_text(text, used, size, " on\n");
}

size_t msg_port_said_text(char *text, size_t size, const char *port, const char *words)
{
    size_t used = append_text(text, 0, size, "escprint: ");
    used = append_text(text, used, size, port);
    used = append_text(text, used, size, ": ");
    used = append_text(text, used, size, words);
    return append_text(text, used, size, "\n");
}

void msg_port_cannot_open(const char *device, const char *reason)
{
    say_fatal("escprint: cannot open '%s': %s\n", device, reason);
}

/* Holds a reason with a device's group in it. */
static char open_reason[256];

const char *msg_reason_device_group(const char *why, const char *group)
{
    if (group == nullptr)
        snprintf(open_reason, sizeof open_reason,
                 "%s: the user must be in the device's group (ls -l shows it)", why);
    else
        snprintf(open_reason, sizeof open_reason,
                 "%s: the device belongs to the group %s, and the user must be in it (adduser "
                 "USER %s, then log in again)",
                 why, group, group);
    return open_reason;
}

const char *msg_reason_no_printer(const char *why)
{
    snprintf(open_reason, sizeof open_reason,
             "%s: the printer may be switched off or unplugged (its device comes when it is on)",
             why);
    return open_reason;
}

const char *msg_reason_no_parport(const char *why)
{
    snprintf(open_reason, sizeof open_reason,
             "%s: no parallel port there (is the ppdev module loaded? modprobe ppdev)", why);
    return open_reason;
}

void msg_port_open(const char *device, const char *reason)
{
    /* After what standard output holds, and not through the status line. */
    flush_output();
    status_erase();
    fprintf(stderr,
            "escprint: cannot open '%s': %s; each byte sent to the printer will be reported "
            "as an I/O error\n",
            device, reason);
}

/* Holds the words around a reason and up to two paths short enough to be
 * used (a PDF's and its partial job's). */
static char escp_reason[3 * PATH_MAX + 256];

const char *msg_escp_no_folder(const char *scheme)
{
    snprintf(escp_reason, sizeof escp_reason, "no folder after '%s:'", scheme);
    return escp_reason;
}

const char *msg_escp_folder_too_long(int limit)
{
    snprintf(escp_reason, sizeof escp_reason, "the folder's path is longer than %d bytes", limit);
    return escp_reason;
}

const char *msg_escp_cannot_create(const char *folder, int reason)
{
    snprintf(escp_reason, sizeof escp_reason, "cannot create '%s': %s", folder, strerror(reason));
    return escp_reason;
}

const char *msg_escp_not_a_folder(const char *folder)
{
    snprintf(escp_reason, sizeof escp_reason, "'%s' is not a folder", folder);
    return escp_reason;
}

const char *msg_escp_cannot_open(const char *folder, int reason)
{
    snprintf(escp_reason, sizeof escp_reason, "cannot open '%s': %s", folder, strerror(reason));
    return escp_reason;
}

const char *msg_escp_cannot_clear(const char *page, int reason)
{
    snprintf(escp_reason, sizeof escp_reason, "cannot remove the earlier '%s': %s", page,
             strerror(reason));
    return escp_reason;
}

const char *msg_escp_cannot_write(const char *page, const char *why, int kept)
{
    if (kept == 0)
        snprintf(escp_reason, sizeof escp_reason,
                 "cannot write '%s': %s; the job stops there, with no page kept", page, why);
    else if (kept == 1)
        snprintf(escp_reason, sizeof escp_reason,
                 "cannot write '%s': %s; the job stops there, page 1 is kept", page, why);
    else
        snprintf(escp_reason, sizeof escp_reason,
                 "cannot write '%s': %s; the job stops there, pages 1 to %d are kept", page, why,
                 kept);
    return escp_reason;
}

const char *msg_escp_run_cut_short(void)
{
    return "the run failed before the job's end";
}

const char *msg_escp_partial_pdf(const char *why, const char *path, const char *partial, int pages)
{
    if (pages == 0)
        snprintf(escp_reason, sizeof escp_reason, "%s; '%s' is left as it was, no page was printed",
                 why, path);
    else
        snprintf(escp_reason, sizeof escp_reason,
                 "%s; '%s' is left as it was, the %d page%s printed %s in '%s'", why, path, pages,
                 pages == 1 ? "" : "s", pages == 1 ? "is" : "are", partial);
    return escp_reason;
}

const char *msg_escp_partial_was_read(const char *why, const char *path, const char *partial,
                                      int pages)
{
    snprintf(escp_reason, sizeof escp_reason,
             "%s; '%s' is left as it was, and so is '%s', which the run was given to read: the "
             "%d page%s printed %s not kept",
             why, path, partial, pages, pages == 1 ? "" : "s", pages == 1 ? "is" : "are");
    return escp_reason;
}

const char *msg_escp_partial_folder(const char *folder, int pages)
{
    if (pages == 0)
        snprintf(escp_reason, sizeof escp_reason, "%s; no page was printed",
                 msg_escp_run_cut_short());
    else
        snprintf(escp_reason, sizeof escp_reason, "%s; '%s' holds its first %d page%s",
                 msg_escp_run_cut_short(), folder, pages, pages == 1 ? "" : "s");
    return escp_reason;
}

const char *msg_escp_pdf_is_a_folder(const char *path)
{
    snprintf(escp_reason, sizeof escp_reason, "'%s' is a folder", path);
    return escp_reason;
}

const char *msg_escp_job_not_kept(const char *path, int reason)
{
    snprintf(escp_reason, sizeof escp_reason, "cannot write '%s': %s; the job is not kept", path,
             strerror(reason));
    return escp_reason;
}

const char *msg_escp_too_many_pages(int limit)
{
    snprintf(escp_reason, sizeof escp_reason,
             "the job runs past %d pages; the pages after page %d were not written", limit, limit);
    return escp_reason;
}

const char *msg_escp_bad_printer(const char *value)
{
    snprintf(escp_reason, sizeof escp_reason,
             "ESCPRINT_ESCP_PRINTER='%.64s' is no printer class; use fx, lq or escp2, or "
             "an ESC/P2 model: escp2-400, -880, -3000, -ex, -c88, -sx100, -cx4800, -r220",
             value);
    return escp_reason;
}

const char *msg_escp_bad_paper(const char *value)
{
    snprintf(escp_reason, sizeof escp_reason,
             "ESCPRINT_ESCP_PAPER='%.64s' is no paper size; use letter, a4 or legal", value);
    return escp_reason;
}

const char *msg_escp_refused(const char *reason)
{
    snprintf(escp_reason, sizeof escp_reason, "a bar code printed nothing: %.200s", reason);
    return escp_reason;
}

const char *msg_escp_other_language(const char *language)
{
    snprintf(escp_reason, sizeof escp_reason,
             "the job is in %.16s, another printer's language, not ESC/P: the pages show "
             "what an ESC/P printer makes of it",
             language);
    return escp_reason;
}

const char *msg_escpos_bad_paper(const char *value)
{
    snprintf(escp_reason, sizeof escp_reason,
             "ESCPRINT_ESCPOS_PAPER='%.64s' is no paper width; use 80 or 58", value);
    return escp_reason;
}

const char *msg_escpos_not_built(void)
{
    return "this escprint is built without the receipt printer";
}

const char *msg_escpos_unrendered(int count, const char *names)
{
    snprintf(escp_reason, sizeof escp_reason, "%d command%s not rendered: %.400s", count,
             count == 1 ? "" : "s", names);
    return escp_reason;
}

const char *msg_escp_unrendered(int count)
{
    snprintf(escp_reason, sizeof escp_reason,
             "the job used %d command%s that the virtual printer consumes without rendering "
             "(docs/virtual-printer.md lists them)",
             count, count == 1 ? "" : "s");
    return escp_reason;
}

void describe_status(int status, char *text, int size)
{
    /* Faults first: they are why the status is being shown. */
    static const struct {
        int mask;
        const char *name;
    } bits[] = {
        {0x20, "out of paper"}, {0x08, "I/O error"}, {0x01, "time-out"}, {0x10, "selected"},
        {0x40, "acknowledge"},  {0x80, "not busy"},  {0x02, "bit 1"},    {0x04, "bit 2"},
    };
    int used = 0;

    text[0] = '\0';
    for (const auto &bit : bits) {
        if ((status & bit.mask) == 0)
            continue;
        int n = snprintf(text + used, size - used, "%s%s", used > 0 ? ", " : "", bit.name);
        if (n < 0 || n >= size - used)
            return;
        used += n;
    }
    if (used == 0)
        snprintf(text, size, "none");
}

static char printer_text[PATH_MAX + 512];

void msg_printer_help(const char *jobs, const char *web, const char *printer, int keep, int idle,
                      int limit_mib)
{
    say("usage: escprint-printer [--jobs DIR] [--web ADDRESS:PORT|off] [--keep N] [--idle "
        "SECONDS]\n"
        "                        [--job-limit MIB] [NAME=KIND@ADDRESS:PORT ...]\n"
        "       escprint-printer --help | --version\n"
        "Virtual printers on the network: each NAME=KIND@ADDRESS:PORT listens on\n"
        "that TCP address as a raw-socket printer (port 9100's kind), takes one job\n"
        "per connection, answers an ESC/POS printer's status queries, and renders\n"
        "every job into DIR/NAME/NNNNNN/: job.bin, page-0001.png ..., job.pdf and\n"
        "job.json. KIND is escpos (80 mm), escpos-58, or an Epson fx, lq, escp2 or\n"
        "escp2-MODEL (on ESCPRINT_ESCP_PAPER). ADDRESS is a host name, an IPv4\n"
        "address or a bracketed IPv6 address; port 0 takes any free one.\n"
        "  --jobs DIR          where the jobs go (default %s)\n"
        "  --web ADDRESS:PORT  the web page and its JSON API (default %s)\n"
        "  --keep N            jobs kept per printer, the oldest removed (default %d)\n"
        "  --idle SECONDS      a connection silent that long ends (default %d)\n"
        "  --job-limit MIB     a job is cut at that size, kept and marked (default %d)\n"
        "Without a printer: %s. SIGTERM ends the jobs in progress, marked, and\n"
        "exits 0. See escprint-printer(1).\n",
        jobs, web, keep, idle, limit_mib, printer);
}

void msg_printer_version(void)
{
    say("escprint-printer %s\n", ESCPRINT_VERSION);
}

void msg_printer_refused(const char *text)
{
    fprintf(stderr, "escprint-printer: %s\n(escprint-printer --help tells the options)\n", text);
}

void msg_printer_say(const char *text)
{
    fprintf(stderr, "escprint-printer: %s\n", text);
}

__attribute__((format(printf, 1, 2))) static const char *printer_say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(printer_text, sizeof printer_text, format, args);
    va_end(args);
    return printer_text;
}

const char *msg_printer_bad_option(const char *option)
{
    return printer_say("unknown option '%.200s'", option);
}

const char *msg_printer_needs_value(const char *option)
{
    return printer_say("%.200s needs a value", option);
}

const char *msg_printer_bad_number(const char *option, const char *value)
{
    return printer_say("%.200s '%.200s': not a number in its range", option, value);
}

const char *msg_printer_bad_printer(const char *argument)
{
    return printer_say("'%.300s' is not a printer: NAME=KIND@ADDRESS:PORT, "
                       "for instance receipt=escpos@127.0.0.1:9100",
                       argument);
}

const char *msg_printer_bad_name(const char *name)
{
    return printer_say("printer name '%.200s': 1 to 32 letters, digits, '-' or '_', "
                       "as it names a folder and a part of the web page's addresses",
                       name);
}

const char *msg_printer_same_name(const char *name)
{
    return printer_say("two printers are named '%.200s'", name);
}

const char *msg_printer_bad_kind(const char *name, const char *kind)
{
    return printer_say("printer '%.200s': kind '%.200s' is none of escpos, escpos-58, fx, lq, "
                       "escp2, escp2-MODEL (or ESCPRINT_ESCP_PAPER names no paper)",
                       name, kind);
}

const char *msg_printer_bad_address(const char *address)
{
    return printer_say("'%.300s' is not ADDRESS:PORT (a port of 0 to 65535; an IPv6 address "
                       "in brackets: [::1]:9100)",
                       address);
}

const char *msg_printer_no_address(const char *address, const char *why)
{
    return printer_say("cannot find the address of '%.300s': %.200s", address, why);
}

const char *msg_printer_cannot_listen(const char *name, const char *address, int reason)
{
    return printer_say("%.200s: cannot listen on %.300s: %s", name, address, strerror(reason));
}

const char *msg_printer_jobs_folder(const char *folder, int reason)
{
    return printer_say("jobs folder '%.*s': %s", PATH_MAX, folder, strerror(reason));
}

const char *msg_printer_web_cannot_listen(const char *address)
{
    return printer_say("--web %.300s: cannot listen there (the port is taken, or the address "
                       "is not this machine's)",
                       address);
}

const char *msg_printer_listening(const char *name, const char *kind, const char *address)
{
    return printer_say("%.200s (%.100s) listening on %.300s", name, kind, address);
}

const char *msg_printer_web_listening(const char *url)
{
    return printer_say("web page on %.300s", url);
}

const char *msg_printer_stopping(void)
{
    return printer_say("stopping: the jobs in progress end here");
}

const char *msg_printer_job(const char *printer, int number, const char *peer,
                            unsigned long long bytes, int pages, const char *state,
                            const char *reason)
{
    return printer_say("%.200s job %06d from %.200s: %llu byte%s, %d page%s, %s%s%.600s", printer,
                       number, peer, bytes, bytes == 1 ? "" : "s", pages, pages == 1 ? "" : "s",
                       state, *reason != '\0' ? ": " : "", reason);
}

const char *msg_job_cut(unsigned long long limit)
{
    return printer_say("the job was cut at its bound of %llu bytes; what came before is kept",
                       limit);
}

const char *msg_job_reset(unsigned long long bytes)
{
    return printer_say("the sender reset the connection after %llu bytes", bytes);
}

const char *msg_job_idle(int seconds)
{
    return printer_say("the sender sent nothing for %d s and the printer ended the job", seconds);
}

const char *msg_job_interrupted(void)
{
    return printer_say("the printer was stopped during the job; what came before is kept");
}

const char *msg_job_bin_failed(int reason, unsigned long long kept)
{
    return printer_say("cannot write 'job.bin': %s; it holds the first %llu bytes, and the job "
                       "stops there",
                       strerror(reason), kept);
}

const char *msg_job_pdf_failed(int reason)
{
    return printer_say("cannot write 'job.pdf': %s", strerror(reason));
}

const char *msg_job_unfinished(void)
{
    return printer_say("the printer ended before the job did; job.bin holds what came");
}

const char *msg_api_no_printer(const char *name)
{
    return printer_say("no printer is named '%.200s'", name);
}

const char *msg_api_bad_state(const char *state)
{
    return printer_say("'%.200s' is no state: ready, paper-near-end, paper-out or cover-open",
                       state);
}

const char *msg_api_no_file(const char *file)
{
    return printer_say("no such job file: '%.200s'", file);
}
