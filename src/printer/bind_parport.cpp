/*
 * parport:DEVICE: a PC parallel port through ppdev (/dev/parport0), driven
 * the way the BIOS printer service drives it: wait while the printer is
 * busy, put the byte on the data lines, pulse STROBE, read the status.
 */
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "binding.h"
#include "port_status.h"
#include "wait.h"

/* Control register values. SELECT IN and nINIT stay high while printing:
 * some printers, and QEMU's port, ignore a strobe without them. */
const unsigned char CONTROL_IDLE = PARPORT_CONTROL_SELECT | PARPORT_CONTROL_INIT;
const unsigned char CONTROL_RESET = PARPORT_CONTROL_SELECT; /* nINIT low */
const unsigned char CONTROL_STROBE = CONTROL_IDLE | PARPORT_CONTROL_STROBE;

static const char *device_path;
static int port_fd = -1;

static const char *parport_setup(const char *argument)
{
    if (*argument == '\0')
        return "no device after 'parport:'";
    device_path = argument;
    return nullptr;
}

static bool read_register(unsigned char *raw)
{
    return ioctl(port_fd, PPRSTATUS, raw) == 0;
}

static bool write_control(unsigned char control)
{
    return ioctl(port_fd, PPWCONTROL, &control) == 0;
}

static bool claim_port(void)
{
    int mode = IEEE1284_MODE_COMPAT;
    int forward = 0;

    port_fd = open(device_path, O_RDWR | O_CLOEXEC);
    if (port_fd < 0)
        return false;
    /* Claimed once, for the whole run: the port is ours until the end. */
    if (ioctl(port_fd, PPCLAIM) != 0 || ioctl(port_fd, PPSETMODE, &mode) != 0 ||
        ioctl(port_fd, PPDATADIR, &forward) != 0) {
        close(port_fd);
        port_fd = -1;
        return false;
    }
    return true;
}

/* A device that cannot be opened or claimed is a printer in error: every
 * call says so, and the run goes on. */
static uint8_t parport_init(void)
{
    unsigned char raw;

    if (port_fd < 0 && !claim_port())
        return PRN_IO_ERROR;
    /* nINIT low for well over the 50 us a printer needs to reset. */
    if (!write_control(CONTROL_RESET))
        return PRN_IO_ERROR;
    sleep_us(100);
    if (!write_control(CONTROL_IDLE) || !read_register(&raw))
        return PRN_IO_ERROR;
    return status_from_lpt_register(raw);
}

static uint8_t parport_print(uint8_t character)
{
    unsigned char raw;
    unsigned char data = character;
    int64_t deadline = now_ms() + SERVICE_WAIT_MS;

    if (port_fd < 0)
        return PRN_IO_ERROR;
    /* The register's BUSY bit is the inverted line: set means not busy.
     * A busy printer is polled asleep, more slowly the longer it stays busy,
     * up to the service's wait. */
    for (long pause = 20;; pause = pause < 10000 ? pause * 2 : pause) {
        if (!read_register(&raw))
            return PRN_IO_ERROR;
        if (raw & PARPORT_STATUS_BUSY)
            break;
        if (ms_until(deadline) == 0)
            return status_from_lpt_register(raw) | PRN_TIMEOUT;
        sleep_us(pause);
    }
    /* Data set-up before the strobe and the strobe's width: at least 1 us
     * each, however fast the ioctls come. */
    if (ioctl(port_fd, PPWDATA, &data) != 0)
        return PRN_IO_ERROR;
    hold_us(1);
    if (!write_control(CONTROL_STROBE))
        return PRN_IO_ERROR;
    hold_us(1);
    if (!write_control(CONTROL_IDLE) || !read_register(&raw))
        return PRN_IO_ERROR;
    return status_from_lpt_register(raw);
}

const printer_binding parport_binding = {
    "parport", "parport:DEVICE", parport_setup, parport_init, parport_print, nullptr, nullptr};
