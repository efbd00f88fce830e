/* SPDX-License-Identifier: Apache-2.0 */
/*
 * parport:DEVICE: a PC parallel port through ppdev (/dev/parport0), driven
 * the way the BIOS printer service drives it: wait while the printer is
 * busy, put the byte on the data lines, pulse STROBE, read the status.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include "../binding.h"
#include "../port_status.h"
#include "../wait.h"

/* Control register values. SELECT IN and nINIT stay high while printing:
 * some printers, and QEMU's port, ignore a strobe without them; the
 * kernel's strobe keeps the other lines as they are. */
const unsigned char CONTROL_IDLE = PARPORT_CONTROL_SELECT | PARPORT_CONTROL_INIT;
const unsigned char CONTROL_RESET = PARPORT_CONTROL_SELECT; /* nINIT low */

static const char *device_path;
static int port_fd = -1;
static const char *open_failure; /* why the port could not be opened or claimed */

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

/* Keeps why the port is not ours, in words, and gives it up; step nullptr
 * for the open itself. */
static bool fail_claim(const char *step, int err)
{
    static char reason[512];

    /* ppdev's ioctls are unknown to anything else: ENOTTY. */
    if (err == ENOTTY || err == EINVAL)
        snprintf(reason, sizeof reason, "not a parallel port");
    else if (step == nullptr)
        snprintf(reason, sizeof reason, "%s", reason_for_open_error(device_path, err, true));
    else
        snprintf(reason, sizeof reason, "%s%s", step, strerror(err));
    open_failure = reason;
    if (port_fd >= 0)
        close(port_fd);
    port_fd = -1;
    return false;
}

static bool claim_port(void)
{
    int mode = IEEE1284_MODE_COMPAT;
    int forward = 0;
    timeval wait = {SERVICE_WAIT_MS / 1000, SERVICE_WAIT_MS % 1000 * 1000L};

    port_fd = open(device_path, O_RDWR | O_CLOEXEC);
    if (port_fd < 0)
        return fail_claim(nullptr, errno);
    /* Claimed once, for the whole run: the port is ours until the end. */
    if (ioctl(port_fd, PPCLAIM) != 0)
        return fail_claim("cannot claim the port: ", errno);
    if (ioctl(port_fd, PPSETMODE, &mode) != 0 || ioctl(port_fd, PPDATADIR, &forward) != 0 ||
        ioctl(port_fd, PPSETTIME, &wait) != 0)
        return fail_claim("cannot set the port up: ", errno);
    return true;
}

/* A device that cannot be opened or claimed ends the run before anything is
 * sent (service_host.cpp). */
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

/* ppdev's own compatibility-mode write does what the BIOS does, in the
 * kernel: it waits while the printer is BUSY, up to the service's wait
 * (PPSETTIME), puts the byte on the data lines and pulses STROBE with the
 * kernel's own timing. In the emulated PC it moved bytes five times as fast
 * as clocking each one out with PPWDATA and PPWCONTROL from here. */
static uint8_t parport_print(uint8_t character)
{
    ssize_t written;
    unsigned char raw;

    if (port_fd < 0)
        return PRN_IO_ERROR;
    do
        written = write(port_fd, &character, 1);
    while (written < 0 && errno == EINTR);
    if (written < 0 || !read_register(&raw))
        return PRN_IO_ERROR;
    uint8_t status = status_from_lpt_register(raw);
    /* 0: the printer stayed busy for the whole wait, or is in trouble. */
    return written == 1 ? status : status_after_wait(status);
}

static const char *parport_open_failure(const char **device)
{
    if (port_fd >= 0 || open_failure == nullptr)
        return nullptr;
    *device = device_path;
    return open_failure;
}

static constexpr printer_binding parport_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "parport";
    binding.usage = "parport:DEVICE";
    binding.setup = parport_setup;
    binding.init = parport_init;
    binding.print = parport_print;
    binding.open_failure = parport_open_failure;
    return binding;
}

const printer_binding parport_binding = parport_slots();
