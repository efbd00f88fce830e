#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "messages.h"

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
