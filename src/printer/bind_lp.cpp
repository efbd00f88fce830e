/*
 * lp:DEVICE: a printer character device, /dev/lpN of the lp driver or
 * /dev/usb/lpN of usblp, written a byte at a time without blocking, so that
 * each byte gets an answer within the service's wait.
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

#include "binding.h"
#include "port_status.h"
#include "wait.h"

/* The two drivers answer LPGETSTATUS differently; their major numbers
 * tell them apart whatever the device is called. */
const unsigned LP_MAJOR = 6;
const unsigned USBLP_MAJOR = 180;

/* How long the end of the run waits for the device to take what it holds. */
const int DRAIN_MS = 10000;

enum device_kind { DEVICE_LP, DEVICE_USBLP, DEVICE_OTHER };

static const char *device_path;
static int device_fd = -1;
static int open_error; /* why the device could not be opened; 0 if it was */
static device_kind kind = DEVICE_OTHER;

/* A device that is missing now may be a printer not plugged in, which the
 * run reports byte by byte; a file or a folder can never be a printer. */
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

/* usblp takes a byte into an URB and returns before the printer has read
 * it. The byte is answered only once the device has taken it; one not taken
 * within the wait stays queued in the driver, so the call that offers it
 * again after a time-out waits for it instead of writing it twice. */
static bool byte_queued;       /* written, not yet taken by the device */
static bool answered_time_out; /* so the next call offers the same byte */

static uint8_t answer(uint8_t status)
{
    answered_time_out = status & PRN_TIMEOUT;
    return status;
}

/* Waits until the device has taken the queued byte or the wait is over. */
static uint8_t wait_taken(int64_t *deadline)
{
    pollfd device = {device_fd, POLLOUT, 0};
    int ready;
    while ((ready = poll(&device, 1, service_ms_left(deadline))) < 0 && errno == EINTR)
        continue;
    if (ready > 0) {
        byte_queued = false;
        return answer(PRN_READY);
    }
    return answer(status_after_wait(device_status()));
}

/* Never bounded with a signal: on usblp a write interrupted by one stays
 * queued in the driver, and offering the byte again would print it twice. */
static uint8_t lp_print(uint8_t character)
{
    int64_t deadline = 0;
    long pause_us = 20;

    if (device_fd < 0)
        return PRN_IO_ERROR;
    if (byte_queued && answered_time_out)
        return wait_taken(&deadline);
    for (;;) {
        ssize_t written = write(device_fd, &character, 1);
        if (written == 1) {
            if (kind != DEVICE_USBLP)
                return answer(PRN_READY);
            byte_queued = true;
            return wait_taken(&deadline);
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return answer(status_for_write_error(errno));
        int left = service_ms_left(&deadline);
        if (left == 0)
            return answer(status_after_wait(device_status()));
        wait_writable(left, &pause_us);
    }
}

/* A close while a byte is still queued in usblp loses that byte: wait
 * until the device has drained. */
static const char *lp_finish(void)
{
    if (device_fd < 0)
        return nullptr;
    int64_t deadline = now_ms() + DRAIN_MS;
    pollfd device = {device_fd, POLLOUT, 0};
    int ready;
    while ((ready = poll(&device, 1, ms_until(deadline))) < 0 && errno == EINTR)
        continue;
    close(device_fd);
    device_fd = -1;
    return ready > 0 ? nullptr : "the printer did not take the last bytes in time";
}

static const char *lp_open_failure(const char **device)
{
    if (device_fd >= 0 || open_error == 0)
        return nullptr;
    *device = device_path;
    return strerror(open_error);
}

const printer_binding lp_binding = {"lp",     "lp:DEVICE", lp_setup, lp_init,
                                    lp_print, lp_finish,   nullptr,  lp_open_failure};
