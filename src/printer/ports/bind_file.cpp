/* SPDX-License-Identifier: Apache-2.0 */
/*
 * file:PATH: printer port 0 is a file, a FIFO or a device, written as the
 * bytes come, with nothing held back, so that nothing is lost if the run
 * stops.
 */
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../binding.h"
#include "../wait.h"

static const char *capture_path;
static int capture_fd = -1;
static int open_error; /* why the capture could not be opened, for good; 0 if not */

static const char *file_setup(const char *argument)
{
    if (*argument == '\0')
        return "no file name after 'file:'";
    capture_path = argument;
    return nullptr;
}

/* Never blocks: a FIFO that nobody reads yet would hold open(2) until a
 * reader comes, before the run could say anything. Such a FIFO is a printer
 * not connected, opened again at the next try; any other failure is final.
 * Returns the descriptor, or -1. */
static int open_capture(void)
{
    struct stat st;

    int fd = open(capture_path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        /* Blocking from here on: a byte is written whole or fails. */
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
            return fd;
        open_error = errno;
        close(fd);
        return -1;
    }
    if (errno != ENXIO || stat(capture_path, &st) != 0 || !S_ISFIFO(st.st_mode))
        open_error = errno;
    return -1;
}

/* Nothing tells a writer that a FIFO has gained a reader: look a few times
 * a second, asleep in between, for the service's wait. */
static uint8_t wait_for_reader(void)
{
    int64_t deadline = 0;

    for (long pause_ms = 10;; pause_ms = pause_ms < 200 ? pause_ms * 2 : pause_ms) {
        capture_fd = open_capture();
        if (capture_fd >= 0)
            return PRN_READY;
        if (open_error != 0)
            return PRN_IO_ERROR;
        int left = service_ms_left(&deadline);
        if (left == 0)
            return PRN_TIMEOUT;
        sleep_us((pause_ms < left ? pause_ms : left) * 1000L);
    }
}

/* Created or truncated here, not earlier, so that a run that ends before it
 * reaches the printer leaves no file behind. A path that cannot be opened
 * ends the run before anything is sent (service_host.cpp). */
static uint8_t file_init(void)
{
    if (capture_fd >= 0)
        close(capture_fd);
    open_error = 0;
    capture_fd = open_capture();
    if (capture_fd >= 0)
        return PRN_READY;
    return open_error != 0 ? PRN_IO_ERROR : PRN_TIMEOUT;
}

/* A write(2) takes as much as it can: a short one is followed by another
 * for the rest, so that the byte that meets the failure is the one
 * answered with it. */
static size_t file_print_run(const uint8_t *bytes, size_t count, uint8_t *status)
{
    size_t taken = 0;

    if (capture_fd < 0) {
        *status = open_error != 0 ? PRN_IO_ERROR : wait_for_reader();
        if (*status != PRN_READY)
            return 0;
    }
    *status = PRN_IO_ERROR;
    while (taken < count) {
        ssize_t written = write(capture_fd, bytes + taken, count - taken);
        if (written > 0)
            taken += static_cast<size_t>(written);
        else if (written == 0 || errno != EINTR)
            return taken;
    }
    *status = PRN_READY;
    return taken;
}

static uint8_t file_print(uint8_t character)
{
    uint8_t status;
    (void)file_print_run(&character, 1, &status);
    return status;
}

/* Only a FIFO without a reader keeps a byte waiting. */
static const char *file_waiting(void)
{
    return capture_fd < 0 && open_error == 0 ? "not connected" : nullptr;
}

static const char *file_open_failure(const char **device)
{
    if (capture_fd >= 0 || open_error == 0)
        return nullptr;
    *device = capture_path;
    return strerror(open_error);
}

static constexpr printer_binding file_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "file";
    binding.usage = "file:PATH";
    binding.setup = file_setup;
    binding.writes_into = is_file_at;
    binding.init = file_init;
    binding.print = file_print;
    binding.waiting = file_waiting;
    binding.open_failure = file_open_failure;
    binding.print_run = file_print_run;
    return binding;
}

const printer_binding file_binding = file_slots();
