#include "printer.h"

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

void printer_send(int byte)
{
    uint8_t status;

    /* The call may wait at the printer: what the user has been shown so far
     * must be out of the process before that. */
    flush_output();

    /* No count and no pause of its own: a printer that is not ready holds
     * the run at this byte, and the service's own wait paces the retries. */
    for (;;) {
        status = printer_service(PRN_PRINT, static_cast<uint8_t>(byte), printer_port);
        if (!(status & PRN_TIMEOUT))
            break;
        status_waiting(status);
    }
    status_sent();

    if ((status & PRN_FAULT_MASK) == 0)
        return;
    msg_printer_fault();
    if (inserting)
        msg_fault_position(insert_count, insert_count);
    msg_fault_char(byte);
    msg_fault_status(status);
}
