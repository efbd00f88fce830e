/* SPDX-License-Identifier: Apache-2.0 */
#include "fake.h"
#include "platform.h"
#include "printer/service.h"

std::vector<service_call> service_calls;
std::deque<uint8_t> service_answers;
bool service_runs;
size_t service_run_limit = SIZE_MAX;
std::vector<size_t> run_offers;
file_offset service_lost;
std::deque<uint8_t> end_answers;

uint8_t printer_service(uint8_t function, uint8_t character, uint16_t port)
{
    service_calls.push_back({function, character, port});
    if (service_answers.empty())
        return 0x90;
    uint8_t status = service_answers.front();
    service_answers.pop_front();
    return status;
}

const char *printer_service_waiting(void)
{
    return nullptr;
}

/* The port is no file here. */
bool reads_printer_output(FILE *, const char *)
{
    return false;
}

/* As on a POSIX host. */
bool is_system_help_option(const char *)
{
    return false;
}

size_t printer_service_run(const uint8_t *bytes, size_t count, uint16_t port, uint8_t *status)
{
    if (!service_runs)
        return PRN_NO_RUNS;
    run_offers.push_back(count);
    size_t taken = 0;
    for (; taken < count && taken < service_run_limit; taken++) {
        *status = printer_service(PRN_PRINT, bytes[taken], port);
        if (*status & (PRN_TIMEOUT | PRN_FAULT_MASK))
            return taken;
    }
    *status = 0x90;
    return taken;
}

file_offset printer_service_lost(void)
{
    return service_lost;
}

file_offset printer_service_unacknowledged(void)
{
    return 0;
}

bool printer_service_gone(void)
{
    return false;
}

size_t printer_service_interrupted(char *, size_t)
{
    return 0;
}

uint8_t printer_service_end(void)
{
    if (end_answers.empty())
        return 0x90;
    uint8_t status = end_answers.front();
    end_answers.pop_front();
    return status;
}
