/*
 * file:PATH: printer port 0 is a file, a FIFO or a device, written as the
 * bytes come, with nothing held back, so that nothing is lost if the run
 * stops.
 */
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "binding.h"

static const char *capture_path;
static int capture_fd = -1;

static const char *file_setup(const char *argument)
{
    if (*argument == '\0')
        return "no file name after 'file:'";
    capture_path = argument;
    return nullptr;
}

/* Created or truncated here, not earlier, so that a run that ends before it
 * reaches the printer leaves no file behind. A path that cannot be opened is
 * a printer in error: every call says so, and the run goes on. */
static uint8_t file_init(void)
{
    if (capture_fd >= 0)
        close(capture_fd);
    capture_fd = open(capture_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return capture_fd >= 0 ? PRN_READY : PRN_IO_ERROR;
}

/* A write(2) takes as much as it can: a short one is followed by another
 * for the rest, so that the byte that meets the failure is the one
 * answered with it. */
static size_t file_print_run(const uint8_t *bytes, size_t count, uint8_t *status)
{
    size_t taken = 0;

    *status = PRN_IO_ERROR;
    if (capture_fd < 0)
        return 0;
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

const printer_binding file_binding = {"file",     "file:PATH", file_setup, file_init,
                                      file_print, nullptr,     nullptr,    file_print_run};
