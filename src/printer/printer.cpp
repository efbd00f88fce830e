/* SPDX-License-Identifier: Apache-2.0 */
#include "printer.h"

#include <cstdlib>

#include "../messages.h"
#include "../run_state.h"
#include "../status_line.h"
#include "service.h"

/* The first printer port in the BIOS's numbering. */
static const uint16_t printer_port = 0;

void printer_init(void)
{
    /* A printer that is not there already holds the initialisation. */
    status_start();
    (void)printer_service(PRN_INIT, 0, printer_port);
}

static bool is_taken(uint8_t status)
{
    return (status & (PRN_TIMEOUT | PRN_FAULT_MASK)) == 0;
}

/* The one place where bytes go to the service: as a run where it takes
 * runs, else the first byte alone. Answers as printer_service_run does. */
static size_t offer(const uint8_t *bytes, size_t count, uint8_t *status)
{
    if (count > 1) {
        size_t taken = printer_service_run(bytes, count, printer_port, status);
        if (taken != PRN_NO_RUNS)
            return taken;
    }
    *status = printer_service(PRN_PRINT, bytes[0], printer_port);
    return is_taken(*status) ? 1 : 0;
}

static void report_fault(uint8_t byte, uint8_t status, file_offset offset)
{
    msg_printer_fault();
    if (inserting)
        msg_fault_position(offset);
    msg_fault_char(byte);
    msg_fault_status(status);
    file_offset lost = printer_service_lost();
    if (lost == 0)
        return;
    if (inserting && lost <= offset)
        msg_fault_lost_from(lost, offset - lost);
    else
        msg_fault_lost(lost);
}

/* offset is that of bytes[0] in the inserted file, shown only while
 * inserting is set. */
static void send_bytes(const uint8_t *bytes, size_t count, file_offset offset)
{
    /* No count and no pause of its own: a printer that is not ready holds
     * the run at its first byte not taken, and the service's own wait paces
     * the retries. */
    while (count > 0) {
        /* The call may wait at the printer: what the user has been shown so
         * far, a fault report included, must be out of the process before
         * that. */
        flush_output();
        uint8_t status;
        size_t taken = offer(bytes, count, &status);
        if (taken > 0)
            status_sent(taken);
        bytes += taken;
        count -= taken;
        offset += taken;
        if (count == 0 || is_taken(status))
            continue;
        if (status & PRN_TIMEOUT) {
            status_waiting(status);
            continue;
        }
        status_sent(1);
        report_fault(bytes[0], status, offset);
        if (printer_service_gone())
            exit(1);
        bytes++;
        count--;
        offset++;
    }
}

void printer_send(int byte)
{
    const uint8_t one = static_cast<uint8_t>(byte);
    send_bytes(&one, 1, insert_count);
}

void printer_send_run(const uint8_t *bytes, size_t count)
{
    send_bytes(bytes, count, insert_count);
}

bool printer_finish(void)
{
    uint8_t status;

    flush_output();
    while ((status = printer_service_end()) & PRN_TIMEOUT)
        status_waiting(status);
    status_sent(0); /* the wait is over: its line goes */
    return !(status & PRN_FAULT_MASK);
}
