/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_TESTS_LOOPBACK_H
#define ESCPRINT_TESTS_LOOPBACK_H

#include <cstdint>
#include <string>

/* Network printers played by the tests, on 127.0.0.1 only. */

/* A listening socket; port 0 takes any free one. A small receive buffer
 * makes a printer that stops reading hold the sender soon. -1 on failure. */
int listen_loopback(int port = 0, int receive_buffer = 0);

/* The port a socket is bound to. */
int port_of(int fd);

/* Reads up to limit bytes, or until the sender closes. */
std::string receive(int fd, size_t limit = SIZE_MAX);

/* Accepts one connection, reads it as receive() does, and closes it: with
 * data left unread, the kernel then resets the connection. */
std::string accept_and_receive(int listener, size_t limit = SIZE_MAX);

#endif
