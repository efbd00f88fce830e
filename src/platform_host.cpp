/* SPDX-License-Identifier: Apache-2.0 */
#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "messages.h"
#include "printer/binding.h"

void guard_standard_streams(void)
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        /* open gives the lowest free descriptor: this one, as the lower
         * ones are in use by now. Its mode is the opposite of the stream's,
         * so that the stream still fails as a closed one does. */
        if (open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) < 0) {
            msg_null_device_open("/dev/null", errno);
            exit(1);
        }
    }
}

bool is_system_help_option(const char *)
{
    return false;
}

bool reads_printer_output(FILE *stream, const char *name)
{
    struct stat in;

    if (fstat(fileno(stream), &in) != 0 || S_ISCHR(in.st_mode))
        return false;
    return port0_writes_into(&in, name);
}
