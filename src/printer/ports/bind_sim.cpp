/* SPDX-License-Identifier: Apache-2.0 */
/*
 * sim:PATH: a simulated printer for tests and dry runs. It answers with the
 * statuses that ESCPRINT_SIM_STATUS lists, one per call, then PRN_READY, and
 * writes one line per call to PATH: "function character port status".
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "../binding.h"
#include "sim_status.h"

static int trace_fd = -1;
static const char *status_list; /* the entries not yet answered with */
static uint8_t repeated_status;
static uint32_t repeats_left;

static const char *sim_setup(const char *argument)
{
    static char reason[512];

    if (*argument == '\0')
        return "no file name after 'sim:'";
    status_list = getenv("ESCPRINT_SIM_STATUS");
    if (status_list != nullptr && !status_list_valid(status_list)) {
        snprintf(reason, sizeof reason,
                 "ESCPRINT_SIM_STATUS='%s' is not a status list (such as 0x01*3,0x28,144)",
                 status_list);
        return reason;
    }
    trace_fd = open(argument, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (trace_fd < 0) {
        snprintf(reason, sizeof reason, "cannot create '%s': %s", argument, strerror(errno));
        return reason;
    }
    return nullptr;
}

static uint8_t next_status(void)
{
    if (repeats_left == 0 &&
        (status_list == nullptr ||
         next_status_entry(&status_list, &repeated_status, &repeats_left) != STATUS_ONE))
        return PRN_READY;
    repeats_left--;
    return repeated_status;
}

/* The trace is the simulated printer's paper: a line it cannot write is
 * answered as an I/O error, so that nothing goes missing unreported. */
static uint8_t answer(uint8_t function, uint8_t character)
{
    uint8_t status = next_status();
    char line[32];
    int length = snprintf(line, sizeof line, "%d %d 0 %d\n", function, character, status);
    ssize_t written;

    do
        written = write(trace_fd, line, length);
    while (written < 0 && errno == EINTR);
    return written == length ? status : PRN_IO_ERROR;
}

static uint8_t sim_init(void)
{
    return answer(PRN_INIT, 0);
}

static uint8_t sim_print(uint8_t character)
{
    return answer(PRN_PRINT, character);
}

static constexpr printer_binding sim_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "sim";
    binding.usage = "sim:PATH";
    binding.setup = sim_setup;
    binding.writes_into = is_file_at;
    binding.init = sim_init;
    binding.print = sim_print;
    return binding;
}

const printer_binding sim_binding = sim_slots();
