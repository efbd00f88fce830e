/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The printer service on MS-DOS: interrupt 17h of the PC BIOS. Built only
 * into ESCPRINT.COM, in place of service_host.cpp and the bindings.
 */
#include "service.h"

#include <cstdlib>

/* Ends the run with status 1 when Ctrl-C or Ctrl-Break has been typed:
 * called while the printer holds the run, which makes no other DOS call
 * then, and DOS looks for the keys only inside its own calls. Cold and out
 * of line, so that the byte loop a printer that keeps up runs through is
 * laid out without it. */
__attribute__((cold, noinline)) static void stop_on_break(void)
{
    /* MS-DOS looks when asked for the keyboard's state (AH=0Bh), shows
     * "^C" and calls int 23h, whose handler ends the run. */
    uint16_t check = 0x0b00;
    asm volatile("int $0x21" : "+a"(check) : : "cc", "memory");

    /* DOSBox's DOS does not look there: the BIOS's next key, then, left
     * where it is unless it is Ctrl-C (03h) or Ctrl-Break (0000h). */
    uint16_t key = 0x0100;
    bool no_key;
    asm volatile("int $0x16" : "+a"(key), "=@ccz"(no_key) : : "cc");
    if (no_key || (key != 0 && (key & 0xff) != 0x03))
        return;
    key = 0x0000;
    asm volatile("int $0x16" : "+a"(key) : : "cc");
    exit(1);
}

uint8_t printer_service(uint8_t function, uint8_t character, uint16_t port)
{
    auto ax = static_cast<uint16_t>(function << 8 | character);

    /* The BIOS answers in AH and leaves every other register as it was. */
    asm volatile("int $0x17" : "+a"(ax) : "d"(port) : "cc");
    auto status = static_cast<uint8_t>(ax >> 8);
    if (status & PRN_TIMEOUT)
        stop_on_break();
    return status;
}

const char *printer_service_waiting(void)
{
    return nullptr;
}

/* The BIOS prints one character per call, and so does this: one call per
 * byte, each answered on its own, the first one not taken ending the run.
 * The loop is here, next to the interrupt, so that nothing of the program
 * stands between two calls: the rest of the byte loop costs as much as the
 * BIOS's own work on a fast port. */
size_t printer_service_run(const uint8_t *bytes, size_t count, uint16_t port, uint8_t *status)
{
    size_t taken = 0;

    while (taken < count) {
        *status = printer_service(PRN_PRINT, bytes[taken], port);
        if (*status & (PRN_TIMEOUT | PRN_FAULT_MASK))
            break;
        taken++;
    }
    return taken;
}

/* A parallel port acknowledges each byte before the BIOS answers. */
file_offset printer_service_lost(void)
{
    return 0;
}

/* A port that answers is there for the whole run. */
bool printer_service_gone(void)
{
    return false;
}

size_t printer_service_interrupted(char *, size_t)
{
    return 0;
}

file_offset printer_service_unacknowledged(void)
{
    return 0;
}

/* ... and so it has the last byte once the BIOS has answered for it. */
uint8_t printer_service_end(void)
{
    return PRN_NOT_BUSY | PRN_SELECTED;
}
