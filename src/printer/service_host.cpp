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
#include "binding.h"
#include "service.h"

static const printer_binding *const bindings[] = {&file_binding, &sim_binding, &parport_binding,
                                                  &lp_binding,   &tcp_binding, &escp_binding};

/* Where port 0 goes when ESCPRINT_LPT1 is unset or empty: the machine's
 * first parallel port where it has one, else a file. */
static const char default_parport[] = "parport:/dev/parport0";
static const char default_file[] = "file:lpt1.prn";

static const printer_binding *port0;
static const char *port0_setting;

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

/* Runs at the end of the process, after the last byte. */
static void finish_port0(void)
{
    const char *trouble = port0->finish();
    if (trouble == nullptr)
        return;
    msg_port_trouble(port0_setting, trouble);
    /* Bytes may not have reached the printer: the run did not succeed,
     * whatever status it was ending with. */
    fflush(stdout);
    _exit(1);
}

static void bind_port0(void)
{
    const char *value = getenv("ESCPRINT_LPT1");
    const char *argument = nullptr;
    struct stat st;

    if (value == nullptr || *value == '\0')
        value =
            stat(default_parport + strlen("parport:"), &st) == 0 ? default_parport : default_file;

    /* A reader that went away (a pipe, a FIFO, a socket) is the printer's
     * I/O error, answered and reported like any other, not a reason to die. */
    signal(SIGPIPE, SIG_IGN);

    const printer_binding *binding = find_binding(value, &argument);
    if (binding == nullptr) {
        char reason[256];
        int used = snprintf(reason, sizeof reason, "not a printer port; use one of");
        for (const printer_binding *known : bindings)
            used += snprintf(reason + used, sizeof reason - used, " %s", known->usage);
        reject_setting(value, reason);
    }
    const char *reason = binding->setup(argument);
    if (reason != nullptr)
        reject_setting(value, reason);
    port0 = binding;
    port0_setting = value;
    if (binding->finish != nullptr)
        atexit(finish_port0);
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
    if (port0 == nullptr)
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
    return port0 != nullptr && port0->waiting != nullptr ? port0->waiting() : nullptr;
}
