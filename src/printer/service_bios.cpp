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
    return static_cast<uint8_t>(ax >> 8);
}

const char *printer_service_waiting(void)
{
    return nullptr;
}
