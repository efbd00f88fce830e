/* SPDX-License-Identifier: Apache-2.0 */
/*
 * lp:DEVICE: a printer character device, /dev/lpN of the lp driver or
 * /dev/usb/lpN of usblp, written in runs without blocking, so that the
 * first byte not taken gets its answer within the service's wait.
 */
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "../../messages.h"
#include "../binding.h"
#include "../port_status.h"
#include "../wait.h"

/* The two drivers answer LPGETSTATUS differently; their major numbers
 * tell them apart whatever the device is called. */
const unsigned LP_MAJOR = 6;
const unsigned USBLP_MAJOR = 180;

enum device_kind { DEVICE_LP, DEVICE_USBLP, DEVICE_OTHER };

static const char *device_path;
static int device_fd = -1;
static int open_error; /* why the device could not be opened; 0 if it was */
static device_kind kind = DEVICE_OTHER;

/* A device that is missing now may be a printer not plugged in, which
 * initialising the port says; a file or a folder can never be a printer. */
static const char *lp_setup(const char *argument)
{
    struct stat st;

    if (*argument == '\0')
        return "no device after 'lp:'";
    if (stat(argument, &st) == 0 && !S_ISCHR(st.st_mode))
        return "not a character device (file:PATH writes to files and FIFOs)";
    device_path = argument;
    return nullptr;
}

/* The printer's status in the BIOS's form, as far as the device tells it. */
static uint8_t device_status(void)
{
    int value = 0;

    if (kind == DEVICE_OTHER || ioctl(device_fd, LPGETSTATUS, &value) != 0)
        return PRN_READY;
    if (kind == DEVICE_USBLP)
        return status_from_usblp(value);
    return status_from_lpt_register(static_cast<uint8_t>(value));
}

static uint8_t lp_init(void)
{
    struct stat st;

    if (device_fd < 0) {
        device_fd = open(device_path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (device_fd < 0) {
            open_error = errno;
            return PRN_IO_ERROR;
        }
        if (fstat(device_fd, &st) == 0 && S_ISCHR(st.st_mode)) {
            if (major(st.st_rdev) == LP_MAJOR)
                kind = DEVICE_LP;
            else if (major(st.st_rdev) == USBLP_MAJOR)
                kind = DEVICE_USBLP;
        }
    }
    if (kind == DEVICE_LP)
        (void)ioctl(device_fd, LPRESET); /* pulses nINIT */
    return device_status();
}

/* Waits, asleep, until the device may take a byte or ms run out. The lp
 * driver has no poll of its own (poll always says ready), so a parallel
 * port is polled with short sleeps instead. */
static void wait_writable(int ms, long *pause_us)
{
    if (kind == DEVICE_LP) {
        sleep_us(*pause_us < ms * 1000L ? *pause_us : ms * 1000L);
        if (*pause_us < 10000)
            *pause_us *= 2;
        return;
    }
    pollfd device = {device_fd, POLLOUT, 0};
    (void)poll(&device, 1, ms);
}

/* usblp takes bytes into an URB and returns before the printer has read
 * them. They are answered only once the device has taken them; bytes not
 * taken within the wait stay queued in the driver, so the call that offers
 * them again after a time-out waits for them instead of writing them twice. */
static size_t queued;   /* written, not yet answered; the next call's first bytes */
static bool fault_told; /* the first of them has been answered with a fault */

static size_t answer(size_t taken, uint8_t status, uint8_t *answered)
{
    *answered = status;
    return taken;
}

/* Waits until the device has taken what was written to it, or the wait is
 * over. */
static bool device_took(int64_t *deadline)
{
    pollfd device = {device_fd, POLLOUT, 0};
    int ready;
    while ((ready = poll(&device, 1, service_ms_left(deadline))) < 0 && errno == EINTR)
        continue;
    return ready > 0;
}

/* Answers the queued bytes once the device has taken them. A fault (paper
 * out) answers the first of them, as it would a byte written alone. The
 * rest cannot be taken back from the driver, which delivers them once the
 * printer takes data again: they are not failed but held, with time-outs. */
static size_t wait_taken(int64_t *deadline, uint8_t *status)
{
    if (device_took(deadline)) {
        size_t taken = queued;
        queued = 0;
        return answer(taken, PRN_READY, status);
    }
    uint8_t after = status_after_wait(device_status());
    if (after & PRN_TIMEOUT)
        return answer(0, after, status);
    if (fault_told)
        return answer(0, after | PRN_TIMEOUT, status);
    fault_told = true;
    queued--;
    return answer(0, after, status);
}

/* Never bounded with a signal: on usblp a write interrupted by one stays
 * queued in the driver, and offering the bytes again would print them
 * twice. */
static size_t lp_print_run(const uint8_t *bytes, size_t count, uint8_t *status)
{
    int64_t deadline = 0;
    long pause_us = 20;

    if (device_fd < 0)
        return answer(0, PRN_IO_ERROR, status);
    if (queued > 0)
        return wait_taken(&deadline, status);
    for (;;) {
        ssize_t written = write(device_fd, bytes, count);
        if (written > 0) {
            if (kind != DEVICE_USBLP)
                return answer(static_cast<size_t>(written), PRN_READY, status);
            queued = static_cast<size_t>(written);
            fault_told = false;
            return wait_taken(&deadline, status);
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return answer(0, status_for_write_error(errno), status);
        int left = service_ms_left(&deadline);
        if (left == 0)
            return answer(0, status_after_wait(device_status()), status);
        wait_writable(left, &pause_us);
    }
}

static uint8_t lp_print(uint8_t character)
{
    uint8_t status;
    (void)lp_print_run(&character, 1, &status);
    return status;
}

/* A close while bytes are still queued in usblp loses them: the end of
 * the run waits for the device as for any byte, unless it reports a fault.
 * The lp driver's write returns only once the port has the bytes. */
static uint8_t lp_end_job(const char **trouble)
{
    int64_t deadline = 0;

    if (device_fd < 0 || kind == DEVICE_LP)
        return PRN_READY;
    if (device_took(&deadline)) {
        queued = 0;
        return PRN_READY;
    }
    uint8_t status = status_after_wait(device_status());
    if (status & PRN_FAULT_MASK)
        *trouble = msg_reason_not_taken(queued);
    return status;
}

static const char *lp_finish(bool /* job_whole: the same either way */)
{
    if (device_fd >= 0)
        close(device_fd);
    device_fd = -1;
    return nullptr;
}

static const char *lp_open_failure(const char **device)
{
    if (device_fd >= 0 || open_error == 0)
        return nullptr;
    *device = device_path;
    return reason_for_open_error(device_path, open_error, false);
}

static constexpr printer_binding lp_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "lp";
    binding.usage = "lp:DEVICE";
    binding.setup = lp_setup;
    binding.init = lp_init;
    binding.print = lp_print;
    binding.open_failure = lp_open_failure;
    binding.print_run = lp_print_run;
    binding.end_job = lp_end_job;
    binding.finish = lp_finish;
    return binding;
}

const printer_binding lp_binding = lp_slots();
