/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The printer service on a POSIX host: printer port 0 is whatever
 * ESCPRINT_LPT1 names, bound at the first call.
 */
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

static const printer_binding *const bindings[] = {&file_binding, &sim_binding, &parport_binding,
                                                  &lp_binding,   &tcp_binding, &escp_binding};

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

/* Runs at the end of the process, after the last byte. The printer is
 * waited for as for any byte: asleep, for as long as it takes, the status
 * line showing the wait; only a fault ends the wait. */
static void finish_port0(void)
{
    if (port0->drain != nullptr) {
        uint32_t not_taken = 0;
        uint8_t status;
        while ((status = port0->drain(&not_taken)) & PRN_TIMEOUT)
            status_waiting(status);
        status_sent(0); /* the wait is over: its line goes */
        if (status & PRN_FAULT_MASK) {
            msg_port_not_taken(port0_setting, not_taken);
            fflush(stdout);
            _exit(1);
        }
    }
    if (port0->finish == nullptr)
        return;
    const char *trouble = port0->finish();
    if (trouble == nullptr)
        return;
    msg_port_trouble(port0_setting, trouble);
    /* Bytes may not have reached the printer: the run did not succeed,
     * whatever status it was ending with. */
    fflush(stdout);
    _exit(1);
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
        char reason[256];
        int used = snprintf(reason, sizeof reason, "not a printer port; use one of");
        for (const printer_binding *known : bindings)
            used += snprintf(reason + used, sizeof reason - used, " %s", known->usage);
        reject_setting(value, reason);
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
    if (port0->finish != nullptr || port0->drain != nullptr)
        atexit(finish_port0);
}

const char *port0_output(void)
{
    if (port0 == nullptr)
        choose_port0();
    /* These two write into the file that their argument names. */
    return port0 == &file_binding || port0 == &sim_binding ? port0_argument : nullptr;
}

/* The status alone would say only "I/O error", once per byte: the device
 * and the system's reason are said once, when the port answers with one. */
static uint8_t tell_open_failure(uint8_t status)
{
    static bool told;
    const char *device = nullptr;

    if (told || !(status & PRN_IO_ERROR) || port0->open_failure == nullptr)
        return status;
    const char *reason = port0->open_failure(&device);
    if (reason != nullptr) {
        told = true;
        msg_port_open(device, reason);
    }
    return status;
}

uint8_t printer_service(uint8_t function, uint8_t character, uint16_t port)
{
    if (!port0_ready)
        bind_port0();
    if (port != 0)
        return PRN_IO_ERROR; /* no printer there */
    switch (function) {
    case PRN_INIT:
        return tell_open_failure(port0->init());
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

uint32_t printer_service_lost(void)
{
    return port0_ready && port0->lost != nullptr ? port0->lost() : 0;
}
