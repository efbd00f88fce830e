/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_NETWORK_PRINTER_ADDRESS_H
#define ESCPRINT_NETWORK_PRINTER_ADDRESS_H

#include <string>

/* Splits ADDRESS:PORT: a host name or IPv4 address, or an IPv6 address in
 * brackets (given without them), and a port of 0 to 65535. False for
 * anything else. */
bool split_address(const std::string &address, std::string *host, int *port);

/* host:port again, the IPv6 address in brackets. */
std::string join_address(const std::string &host, int port);

/* A listening TCP socket on host's first address that takes it, with a
 * receive buffer of receive_buffer bytes (0: the system's) set before
 * listen, so that every connection is made with it. Returns the socket,
 * or -1 with *why (a message's text) set. *port becomes the port bound,
 * for a port of 0. */
int listen_on(const std::string &name, const std::string &host, int *port, int receive_buffer,
              std::string *why);

/* The peer of a connection, as host:port. */
std::string peer_of(int fd);

#endif
