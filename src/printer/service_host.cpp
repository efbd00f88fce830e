/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The printer service on a POSIX host: printer port 0 is whatever
 * ESCPRINT_LPT1 names, bound at the first call.
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "../messages.h"
#include "../status_line.h"
#include "binding.h"
#include "service.h"

static const printer_binding *const bindings[] = {&file_binding, &sim_binding,   &parport_binding,
                                                  &lp_binding,   &tcp_binding,   &cups_binding,
                                                  &escp_binding, &escpos_binding};

/* Where port 0 goes when ESCPRINT_LPT1 is unset or empty: the machine's
 * first parallel port where it has one, else a file. */
static const char default_parport[] = "parport:/dev/parport0";
static const char default_file[] = "file:lpt1.prn";

static const printer_binding *port0; /* chosen from the setting */
static const char *port0_setting;
static const char *port0_argument;
static bool port0_ready; /* set up */

static const printer_binding *find_binding(const char *value, const char **argument)
{
    const char *colon = strchr(value, ':');

    if (colon == nullptr)
        return nullptr;
    for (const printer_binding *binding : bindings) {
        size_t length = strlen(binding->scheme);
        if (static_cast<size_t>(colon - value) == length &&
            strncmp(value, binding->scheme, length) == 0) {
            *argument = colon + 1;
            return binding;
        }
    }
    return nullptr;
}

[[noreturn]] static void reject_setting(const char *value, const char *reason)
{
    msg_bad_setting("ESCPRINT_LPT1", value, reason);
    exit(1);
}

static bool port0_closed; /* its finish has run */

/* Closes the port, once; job_whole as the binding's finish takes it.
 * Returns nullptr, or why bytes may be lost. */
static const char *close_port0(bool job_whole)
{
    if (port0_closed)
        return nullptr;
    port0_closed = true;
    return port0->finish != nullptr ? port0->finish(job_whole) : nullptr;
}

/* After the port is closed and its trouble said (a remark's words may take
 * the place of the trouble's). */
static void tell_remarks(void)
{
    for (int n = 0; port0->remark != nullptr; n++) {
        const char *remark = port0->remark(n);
        if (remark == nullptr)
            break;
        msg_port_remark(port0_setting, remark);
    }
}

/* A run that ends early, with status 1 (a file that cannot be read), still
 * closes the port, so that a capture is whole and a virtual printer keeps
 * its pages. Nothing is waited for there, and the status stays the run's;
 * the run's own end goes through printer_service_end instead. */
static void close_port0_early(void)
{
    if (port0_closed)
        return;
    const char *trouble = close_port0(false);
    if (trouble != nullptr)
        msg_port_trouble(port0_setting, trouble);
    tell_remarks();
}

/* Reads the setting and picks the binding; opens nothing. */
static void choose_port0(void)
{
    const char *value = getenv("ESCPRINT_LPT1");
    struct stat st;

    if (value == nullptr || *value == '\0')
        value =
            stat(default_parport + strlen("parport:"), &st) == 0 ? default_parport : default_file;
    const printer_binding *binding = find_binding(value, &port0_argument);
    if (binding == nullptr) {
        char forms[512] = "";
        size_t used = 0;
        for (const printer_binding *known : bindings)
            used += static_cast<size_t>(snprintf(forms + used, sizeof forms - used, "%s%s",
                                                 used > 0 ? " " : "", known->usage));
        reject_setting(value, msg_reason_not_a_port(forms));
    }
    port0 = binding;
    port0_setting = value;
}

static void bind_port0(void)
{
    if (port0 == nullptr)
        choose_port0();

    /* A reader that went away (a pipe, a FIFO, a socket), or a capture
     * that reached the file size limit, is the printer's I/O error,
     * answered and reported like any other, not a reason to die. */
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);

    const char *reason = port0->setup(port0_argument);
    if (reason != nullptr)
        reject_setting(port0_setting, reason);
    port0_ready = true;
    atexit(close_port0_early);
}

bool port0_writes_into(const struct stat *file, const char *name)
{
    if (port0 == nullptr)
        choose_port0();
    return port0->writes_into != nullptr && port0->writes_into(port0_argument, file, name);
}

bool is_file_at(const char *path, const struct stat *file, const char *name)
{
    struct stat st;

    if (stat(path, &st) != 0)
        return errno == ENOENT && strcmp(name, path) == 0;
    return st.st_dev == file->st_dev && st.st_ino == file->st_ino;
}

/* Once, at the first fault: a setting that would serve better. */
static void advise(void)
{
    static bool advised;

    if (advised || port0->advice == nullptr)
        return;
    advised = true;
    const char *advice = port0->advice();
    if (advice != nullptr)
        msg_port_advice(port0_setting, advice);
}

/* The status alone would say only "I/O error", once per byte: the device
 * and the system's reason are said once, when the port answers with one. */
static uint8_t tell_open_failure(uint8_t status)
{
    static bool told;
    const char *device = nullptr;

    if (!(status & PRN_IO_ERROR))
        return status;
    advise();
    if (told || port0->open_failure == nullptr)
        return status;
    const char *reason = port0->open_failure(&device);
    if (reason != nullptr) {
        told = true;
        msg_port_open(device, reason);
    }
    return status;
}

/* A port that cannot be opened when the run begins is a file that cannot be
 * opened, as a script or an inserted file is: one message, status 1, before
 * anything is sent. Only later, once bytes have gone, is it a printer fault
 * that the run reports and goes on past. */
static uint8_t refuse_unopened(uint8_t status)
{
    const char *device = nullptr;

    if (!(status & PRN_IO_ERROR) || port0->open_failure == nullptr)
        return status;
    const char *reason = port0->open_failure(&device);
    if (reason == nullptr)
        return status;
    msg_port_cannot_open(device, reason);
    exit(1);
}

uint8_t printer_service(uint8_t function, uint8_t character, uint16_t port)
{
    if (!port0_ready)
        bind_port0();
    if (port != 0)
        return PRN_IO_ERROR; /* no printer there */
    switch (function) {
    case PRN_INIT:
        return tell_open_failure(refuse_unopened(port0->init()));
    case PRN_PRINT:
        return tell_open_failure(port0->print(character));
    default:
        return PRN_IO_ERROR;
    }
}

const char *printer_service_waiting(void)
{
    return port0_ready && port0->waiting != nullptr ? port0->waiting() : nullptr;
}

size_t printer_service_run(const uint8_t *bytes, size_t count, uint16_t port, uint8_t *status)
{
    if (!port0_ready)
        bind_port0();
    if (port0->print_run == nullptr)
        return PRN_NO_RUNS;
    if (port != 0) {
        *status = PRN_IO_ERROR;
        return 0;
    }
    size_t taken = port0->print_run(bytes, count, status);
    (void)tell_open_failure(*status);
    return taken;
}

file_offset printer_service_lost(void)
{
    return port0_ready && port0->lost != nullptr ? port0->lost() : 0;
}

file_offset printer_service_unacknowledged(void)
{
    return port0_ready && port0->unacknowledged != nullptr ? port0->unacknowledged() : 0;
}

bool printer_service_gone(void)
{
    const char *why = port0_ready && port0->gone != nullptr ? port0->gone() : nullptr;
    if (why == nullptr)
        return false;
    msg_port_trouble(port0_setting, why);
    return true;
}

size_t printer_service_interrupted(char *text, size_t size)
{
    const char *words =
        port0_ready && port0->interrupted != nullptr ? port0->interrupted() : nullptr;
    return words != nullptr ? msg_port_said_text(text, size, port0_setting, words) : 0;
}

void service_holding(void)
{
    flush_output();
    status_waiting(PRN_TIMEOUT);
}

uint8_t printer_service_end(void)
{
    const char *trouble = nullptr;

    if (!port0_ready || port0_closed)
        return PRN_READY;
    uint8_t status = port0->end_job != nullptr ? port0->end_job(&trouble) : PRN_READY;
    if (status & PRN_TIMEOUT)
        return status;
    const char *close_trouble = close_port0(true);
    if (!(status & PRN_FAULT_MASK) && close_trouble == nullptr) {
        tell_remarks();
        return PRN_READY;
    }
    msg_port_trouble(port0_setting, trouble != nullptr ? trouble : close_trouble);
    advise();
    tell_remarks();
    return status & PRN_FAULT_MASK ? status : PRN_IO_ERROR;
}
