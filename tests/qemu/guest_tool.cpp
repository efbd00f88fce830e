/* SPDX-License-Identifier: Apache-2.0 */
// Helpers that the emulated guest runs beside escprint, built static:
//
//   guest_tool status DEVICE VALUE   set a USB printer gadget's status byte
//   guest_tool copy FILE DEVICE      the benchmark's bare loop: the file's
//                                    bytes to the device, one write(2) each
//                                    (a ppdev port is claimed first)
//   guest_tool time COMMAND...       runs the command, prints its wall time
//                                    in milliseconds
//   guest_tool read DEVICE FILE N [AFTER SECONDS]
//                                    reads N bytes from the device into FILE,
//                                    stopping for SECONDS after AFTER bytes
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <linux/usb/g_printer.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

static int fail(const char *what)
{
    fprintf(stderr, "guest_tool: %s: %s\n", what, strerror(errno));
    return 1;
}

static double now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int set_status(const char *device, const char *value)
{
    int fd = open(device, O_RDWR);
    if (fd < 0)
        return fail(device);
    /* The driver takes the status as the ioctl's argument itself. */
    unsigned long status = strtoul(value, nullptr, 0);
    if (ioctl(fd, GADGET_SET_PRINTER_STATUS, status) < 0)
        return fail("GADGET_SET_PRINTER_STATUS");
    close(fd);
    return 0;
}

static int copy(const char *file, const char *device)
{
    FILE *in = fopen(file, "rb");
    int out = open(device, O_WRONLY);
    struct stat st;
    if (in == nullptr || out < 0)
        return fail("open");
    if (fstat(out, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == 99 &&
        ioctl(out, PPCLAIM) != 0)
        return fail("PPCLAIM");
    for (int c; (c = getc(in)) != EOF;) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (write(out, &byte, 1) != 1)
            return fail("write");
    }
    return close(out) == 0 ? 0 : fail("close");
}

static int timed(char **argv)
{
    double start = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    int status;
    waitpid(pid, &status, 0);
    printf("%.0f\n", now_ms() - start);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

static int read_bytes(const char *device, const char *file, long count, long after, int seconds)
{
    int in = open(device, O_RDONLY);
    FILE *out = fopen(file, "wb");
    if (in < 0 || out == nullptr)
        return fail("open");
    char buffer[512];
    long done = 0;
    while (count > 0) {
        long want = count < 512 ? count : 512;
        if (after > done && after - done < want)
            want = after - done;
        if (done == after && seconds > 0)
            sleep(static_cast<unsigned>(seconds));
        ssize_t got = read(in, buffer, static_cast<size_t>(want));
        if (got <= 0)
            return fail("read");
        fwrite(buffer, 1, static_cast<size_t>(got), out);
        fflush(out);
        count -= got;
        done += got;
    }
    return fclose(out) == 0 ? 0 : fail("fclose");
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "status") == 0)
        return set_status(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "copy") == 0)
        return copy(argv[2], argv[3]);
    if (argc >= 3 && strcmp(argv[1], "time") == 0)
        return timed(argv + 2);
    if ((argc == 5 || argc == 7) && strcmp(argv[1], "read") == 0)
        return read_bytes(argv[2], argv[3], strtol(argv[4], nullptr, 0),
                          argc == 7 ? strtol(argv[5], nullptr, 0) : -1,
                          argc == 7 ? atoi(argv[6]) : 0);
    fprintf(stderr, "usage: guest_tool status|copy|time|read ...\n");
    return 2;
}
