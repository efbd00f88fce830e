/*
 * file:PATH: printer port 0 is a file, a FIFO or a device, written a byte at
 * a time as it comes, so that nothing is held back if the run stops.
 */
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "binding.h"

static const char *capture_path;
static int capture_fd = -1;
static int open_error; /* why the capture could not be opened; 0 if it was */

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
    open_error = capture_fd >= 0 ? 0 : errno;
    return capture_fd >= 0 ? PRN_READY : PRN_IO_ERROR;
}

static uint8_t file_print(uint8_t character)
{
    ssize_t written;

    if (capture_fd < 0)
        return PRN_IO_ERROR;
    do
        written = write(capture_fd, &character, 1);
    while (written < 0 && errno == EINTR);
    return written == 1 ? PRN_READY : PRN_IO_ERROR;
}

static const char *file_open_failure(const char **device)
{
    if (capture_fd >= 0 || open_error == 0)
        return nullptr;
    *device = capture_path;
    return strerror(open_error);
}

const printer_binding file_binding = {"file",     "file:PATH", file_setup, file_init,
                                      file_print, nullptr,     nullptr,    file_open_failure};
