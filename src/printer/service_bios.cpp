/*
 * The printer service on MS-DOS: interrupt 17h of the PC BIOS. Built only
 * into ESCPRINT.COM, in place of service_host.cpp and the bindings.
 */
#include "service.h"

uint8_t printer_service(uint8_t function, uint8_t character, uint16_t port)
{
    auto ax = static_cast<uint16_t>(function << 8 | character);

    /* The BIOS answers in AH and leaves every other register as it was. */
    asm volatile("int $0x17" : "+a"(ax) : "d"(port) : "cc");
    auto status = static_cast<uint8_t>(ax >> 8);

    /* A printer that keeps timing out holds the run, and DOS looks for
     * Ctrl-C and Ctrl-Break only inside its own calls: one that asks for
     * the keyboard's state (AH=0Bh) lets the user stop the wait. */
    if (status & PRN_TIMEOUT) {
        uint16_t check = 0x0b00;
        asm volatile("int $0x21" : "+a"(check) : : "cc", "memory");
    }
    return status;
}

const char *printer_service_waiting(void)
{
    return nullptr;
}
