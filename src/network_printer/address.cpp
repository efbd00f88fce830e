/* SPDX-License-Identifier: Apache-2.0 */
#include "address.h"

#include <cerrno>
#include <cstdlib>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../messages.h"
#include "settings.h"

/* Fifty senders at once wait here, each for its turn, as at a printer. */
static const int BACKLOG = 128;

// Digits alone pass, so a sign or a space that atoi would accept is refused. Five of them at most
// keep the value at 99999 or less, so it cannot overflow before the range check.
static bool parse_port(const std::string &text, int *port)
{
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int value = atoi(text.c_str());
    if (value > 65535)
        return false;
    *port = value;
    return true;
}

bool split_address(const std::string &address, std::string *host, int *port)
{
    if (!address.empty() && address[0] == '[') {
        // For [::1]:9100, close is 4, the host is ::1 and the port text starts at close + 2. A
        // close of 1 means empty brackets. With nothing after the bracket, compare sees an empty
        // piece, which differs from ":" and is refused too.
        size_t close = address.find(']');
        if (close == std::string::npos || close == 1 || address.compare(close + 1, 1, ":") != 0)
            return false;
        *host = address.substr(1, close - 1);
        return parse_port(address.substr(close + 2), port);
    }
    // The first and the last colon must be the same one: ::1:9100 without brackets is refused,
    // since where its port begins is ambiguous.
    size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || address.find(':') != colon)
        return false;
    *host = address.substr(0, colon);
    return parse_port(address.substr(colon + 1), port);
}

std::string join_address(const std::string &host, int port)
{
    // A colon in the host marks an IPv6 address: ::1 and 9100 give [::1]:9100, which split_address
    // takes apart again.
    bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// For a port of 0 the kernel chooses one, so the number is read back from the socket and turned to
// host byte order.
static int bound_port(int fd)
{
    sockaddr_storage address = {};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
}

/* One address: -1 and errno where it cannot be used. */
static int listen_at(const addrinfo *at, int receive_buffer)
{
    int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0)
        return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Otherwise a socket on :: could take the IPv4 port as well, and a separate IPv4 bind to that
    // port would fail.
    if (at->ai_family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (receive_buffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (bind(fd, at->ai_addr, at->ai_addrlen) == 0 && listen(fd, BACKLOG) == 0)
        return fd;
    // close may change errno, which listen_on reads for its message.
    int err = errno;
    close(fd);
    errno = err;
    return -1;
}

int listen_on(const std::string &name, const std::string &host, int *port, int receive_buffer,
              std::string *why)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *found = nullptr;
    std::string service = std::to_string(*port);
    std::string address = join_address(host, *port);
    int gai = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (gai != 0) {
        *why = message([&] { return msg_printer_no_address(address.c_str(), gai_strerror(gai)); });
        return -1;
    }
    // The starting error stands if there is no address to try; otherwise the last address's error
    // is the one reported.
    int fd = -1, err = EADDRNOTAVAIL;
    for (const addrinfo *at = found; at != nullptr && fd < 0; at = at->ai_next) {
        fd = listen_at(at, receive_buffer);
        if (fd < 0)
            err = errno;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        *why =
            message([&] { return msg_printer_cannot_listen(name.c_str(), address.c_str(), err); });
        return -1;
    }
    *port = bound_port(fd);
    return fd;
}

std::string peer_of(int fd)
{
    sockaddr_storage address = {};
    socklen_t length = sizeof address;
    char host[NI_MAXHOST], service[NI_MAXSERV];
    // Numeric forms need no name lookup, and they give atoi below a service made of digits.
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        getnameinfo(reinterpret_cast<sockaddr *>(&address), length, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "unknown";
    return join_address(host, atoi(service));
}
