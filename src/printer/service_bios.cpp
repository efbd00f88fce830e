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
