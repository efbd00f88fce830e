/*
 * The printer service on MS-DOS: interrupt 17h of the PC BIOS. Built only by
 * a DOS compiler (DJGPP, Open Watcom), in place of service_host.cpp.
 */
#include <dos.h>

#include "service.h"

uint8_t printer_service(uint8_t function, uint8_t character, uint16_t port)
{
    union REGS regs;

    regs.h.ah = function;
    regs.h.al = character;
    regs.x.dx = port;
    int86(0x17, &regs, &regs);
    return regs.h.ah;
}

const char *printer_service_waiting(void)
{
    return nullptr;
}

/* The BIOS prints one character per call. */
size_t printer_service_run(const uint8_t *bytes, size_t count, uint16_t port, uint8_t *status)
{
    (void)bytes;
    (void)count;
    (void)port;
    (void)status;
    return PRN_NO_RUNS;
}

/* A parallel port acknowledges each byte before the BIOS answers. */
uint32_t printer_service_lost(void)
{
    return 0;
}
