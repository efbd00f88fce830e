/* SPDX-License-Identifier: Apache-2.0 */
#include "status_line.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "messages.h"
#include "printer/service.h"

/* A wait this long gets a line of its own; a redraw comes at most this often. */
const int64_t WAIT_SHOWN_MS = 1000;
const int64_t REDRAW_MS = 100;

/* Off the terminal a wait this long is noted on standard error: longer than
 * a printer that is working keeps a byte, short enough for a log to tell
 * why a run stands still. */
const int64_t WAIT_NOTED_MS = 5000;

static enum { UNKNOWN, OFF, ON } terminal = UNKNOWN;
static int columns = 80;
static volatile sig_atomic_t shown; /* read by the signal handler */
static int64_t last_draw_ms;

/* Read by the signal handler too. */
static const char *volatile insert_name; /* nullptr between inserted files */
static long long insert_size;            /* -1 when not known */
static int64_t insert_start_ms;
/* Bytes of the file answered so far: the offset of the first byte not yet
 * taken, also within a run of bytes, which insert_count is not. */
static volatile long long insert_sent;

static int64_t waiting_since_ms; /* 0 while the printer takes bytes */
static int64_t last_answer_ms;   /* when the byte before was answered, or the port first called */
static uint8_t waiting_status;
static bool wait_noted; /* the wait has been noted on standard error */

/* The coarse clock: read once per byte, it must cost little beside a write
 * of one byte, and a few milliseconds of error do not show in seconds. */
static int64_t clock_ms(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

/* An interrupted run takes its line off the screen and, in the middle of
 * an inserted file, says where it was, as a fault report would; then it
 * ends as the signal would have ended it. Only write(2) and the port's
 * signal-safe count here: the signal may have come in the middle of
 * anything. What standard output held is out already: the run flushes it
 * before every wait and every read of an inserted file. */
static void report_and_end(int signal_number)
{
    if (shown)
        (void)!write(STDERR_FILENO, "\r\033[K", 4);
    if (insert_name != nullptr) {
        char report[512];
        size_t length = msg_interrupted_text(report, sizeof report, insert_name,
                                             static_cast<file_offset>(insert_sent),
                                             printer_service_unacknowledged());
        (void)!write(STDOUT_FILENO, report, length);
    }
    /* What became of what the port held: a CUPS job is cancelled. */
    char settled[512];
    size_t length = printer_service_interrupted(settled, sizeof settled);
    if (length > 0)
        (void)!write(STDOUT_FILENO, settled, length);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

static void report_on_interrupt(void)
{
    static const int signals[] = {SIGINT, SIGTERM};

    for (int signal_number : signals) {
        struct sigaction action = {};
        struct sigaction before = {};
        /* A run in the background of a shell, or under nohup, keeps
         * ignoring what it was started ignoring. */
        if (sigaction(signal_number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        action.sa_handler = report_and_end;
        sigemptyset(&action.sa_mask);
        (void)sigaction(signal_number, &action, nullptr);
    }
}

/* Decided once: a terminal that understands "erase to the end of line". */
static bool on_terminal(void)
{
    if (terminal == UNKNOWN) {
        const char *term = getenv("TERM");
        terminal = isatty(STDERR_FILENO) && term != nullptr && strcmp(term, "dumb") != 0 ? ON : OFF;
        winsize size;
        if (terminal == ON && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
            columns = size.ws_col;
        report_on_interrupt();
    }
    return terminal == ON;
}

/* Why the printer keeps the byte: what the port can tell, else what the
 * time-out status says. */
static const char *why_waiting(uint8_t status)
{
    const char *reason = printer_service_waiting();
    if (reason != nullptr)
        return reason;
    if (!(status & PRN_SELECTED))
        return "not selected";
    if (!(status & PRN_NOT_BUSY))
        return "busy";
    return "not taking data";
}

static void draw(int64_t now)
{
    char line[512];
    int used = 0;

    if (waiting_since_ms != 0 && now - waiting_since_ms >= WAIT_SHOWN_MS)
        used += snprintf(line + used, sizeof line - used, "waiting for printer (%s) %lld s%s",
                         why_waiting(waiting_status),
                         static_cast<long long>((now - waiting_since_ms) / 1000),
                         insert_name != nullptr ? " - " : "");
    if (insert_name != nullptr) {
        double seconds = static_cast<double>(now - insert_start_ms) / 1000;
        double rate = seconds > 0 ? static_cast<double>(insert_sent) / seconds : 0;
        used += snprintf(line + used, sizeof line - used, "%s: %lld", insert_name, insert_sent);
        if (insert_size >= 0)
            used +=
                snprintf(line + used, sizeof line - used, " of %lld bytes (%d%%)", insert_size,
                         insert_size > 0 ? static_cast<int>(insert_sent * 100 / insert_size) : 100);
        else
            used += snprintf(line + used, sizeof line - used, " bytes");
        used += snprintf(line + used, sizeof line - used, ", %.1f kB/s", rate / 1000);
    }
    if (used <= 0)
        return;
    /* Longer than the terminal is wide, it would wrap, and erasing would
     * take off only its last row. */
    if (used >= columns)
        used = columns - 1;
    char out[520] = "\r";
    memcpy(out + 1, line, static_cast<size_t>(used));
    memcpy(out + 1 + used, "\033[K", 3);
    /* Set first: an interrupt during the write must still erase. */
    shown = true;
    if (write(STDERR_FILENO, out, static_cast<size_t>(used) + 4) <= 0)
        shown = false;
    last_draw_ms = now;
}

static void maybe_draw(int64_t now)
{
    if (now - last_draw_ms >= REDRAW_MS)
        draw(now);
}

void status_start(void)
{
    (void)on_terminal();
    last_answer_ms = clock_ms();
}

void status_insert_begin(const char *name, FILE *file)
{
    struct stat st;

    insert_sent = 0;
    insert_name = name;
    if (!on_terminal())
        return;
    insert_size = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    insert_start_ms = clock_ms();
}

void status_insert_end(void)
{
    insert_name = nullptr;
}

void status_waiting(uint8_t status)
{
    int64_t now = clock_ms();

    /* The wait began when the byte was first offered, a whole service
     * wait before its first time-out came back. */
    if (waiting_since_ms == 0)
        waiting_since_ms = last_answer_ms != 0 ? last_answer_ms : now;
    waiting_status = status;
    if (on_terminal()) {
        maybe_draw(now);
        return;
    }
    if (!wait_noted && now - waiting_since_ms >= WAIT_NOTED_MS) {
        wait_noted = true;
        msg_printer_waiting(why_waiting(status),
                            static_cast<long>((now - waiting_since_ms) / 1000));
    }
}

void status_sent(size_t bytes)
{
    bool was_waiting = waiting_since_ms != 0;
    int64_t now = clock_ms();

    if (wait_noted) {
        wait_noted = false;
        msg_printer_answering(static_cast<long>((now - waiting_since_ms) / 100));
    }
    waiting_since_ms = 0;
    last_answer_ms = now;
    if (insert_name != nullptr)
        insert_sent = insert_sent + static_cast<long long>(bytes);
    if (terminal != ON)
        return;
    if (insert_name == nullptr) {
        if (was_waiting)
            status_erase();
        return;
    }
    if (was_waiting)
        draw(now);
    else
        maybe_draw(now);
}

void status_erase(void)
{
    if (!shown)
        return;
    shown = false;
    (void)!write(STDERR_FILENO, "\r\033[K", 4);
}
