/* SPDX-License-Identifier: Apache-2.0 */
#include "socket_connect.h"

#include <cerrno>
#include <poll.h>

int socket_connect(int fd, const sockaddr *address, socklen_t length, int ms)
{
    int err = connect(fd, address, length) == 0 ? 0 : errno;
    if (err != EINPROGRESS)
        return err;
    pollfd connecting = {fd, POLLOUT, 0};
    socklen_t size = sizeof err;
    if (poll(&connecting, 1, ms) != 1)
        return ETIMEDOUT;
    (void)getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size);
    return err;
}
