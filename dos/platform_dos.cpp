/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The platform on MS-DOS: a run always has its standard handles, and the
 * printer port is reached through the BIOS, never through a file. Built
 * only by the DOS build, in place of platform_host.cpp.
 */
#include "platform.h"

#include <cstring>

#include "stream.h"

void guard_standard_streams(void) {}

static char upper_case(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/* Whether name is that of a printer device, PRN or LPT1 to LPT9. DOS finds
 * a device by its name in any folder and with any extension, and takes a
 * colon after it: C:\JOBS\LPT1.TXT and LPT1: are LPT1. */
static bool names_printer(const char *name)
{
    const char *base = name;
    for (const char *scan = name; *scan != '\0'; scan++) {
        if (*scan == '\\' || *scan == '/' || (*scan == ':' && scan[1] != '\0'))
            base = scan + 1;
    }
    char word[5];
    int length = 0;
    for (; base[length] != '\0' && base[length] != '.' && base[length] != ':'; length++) {
        if (length == 4)
            return false;
        word[length] = upper_case(base[length]);
    }
    word[length] = '\0';
    return strcmp(word, "PRN") == 0 ||
           (length == 4 && strncmp(word, "LPT", 3) == 0 && word[3] >= '1' && word[3] <= '9');
}

/* The printer is no file here, but it is a device: read, DOSBox's gives
 * zeros without end, and reading the printer makes no sense on any DOS.
 * Which character device a handle is DOS does not say beyond the console
 * and NUL (a printer and a serial port answer alike), so it is told by the
 * name that opened it. */
bool reads_printer_output(FILE *stream, const char *name)
{
    return stream_is_device(stream) && names_printer(name);
}

bool is_system_help_option(const char *argument)
{
    return strcmp(argument, "/?") == 0;
}
