/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The platform on MS-DOS: a run always has its standard handles, and the
 * printer port is reached through the BIOS, never through a file. Built
 * only by the DOS build, in place of platform_host.cpp.
 */
#include "platform.h"

#include <cstring>

void guard_standard_streams(void) {}

bool reads_printer_output(FILE *, const char *)
{
    return false;
}

bool is_system_help_option(const char *argument)
{
    return strcmp(argument, "/?") == 0;
}
