/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_SOCKET_CONNECT_H
#define ESCPRINT_PRINTER_SOCKET_CONNECT_H

#include <sys/socket.h>

/* Connects the non-blocking socket fd to address, waiting at most ms
 * milliseconds for the answer: 0 once connected, else the errno why not
 * (ETIMEDOUT when the wait ran out). fd stays open either way. */
int socket_connect(int fd, const sockaddr *address, socklen_t length, int ms);

#endif
