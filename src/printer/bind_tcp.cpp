/* SPDX-License-Identifier: Apache-2.0 */
/*
 * tcp:HOST[:PORT]: a network printer's raw socket (AppSocket, JetDirect),
 * port 9100 unless another is given. A printer that does not answer or does
 * not read holds the run with time-outs, as a spooler would wait for it.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/tcp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include "binding.h"
#include "port_status.h"
#include "wait.h"

/* How long the end of the run waits for the printer to close its side,
 * once it has acknowledged every byte. */
const int LINGER_MS = 5000;

/* tcpi_state of a connection that is over (the kernel's TCP_CLOSE, which
 * no header beside linux/tcp.h's tcp_info gives). */
const uint8_t STATE_CLOSED = 7;

static char host[256];
static char port[6] = "9100";
static int printer_socket = -1;
static uint64_t sent_on_connection; /* bytes the kernel took for it */
static uint32_t lost_bytes;         /* of the last fault, for tcp_lost */

static const char *resolve_trouble; /* why the last connect found no address */

/* Names under .invalid never resolve (RFC 6761): known without asking a name
 * server, which may be slow or away. */
static bool is_invalid_name(const char *name)
{
    size_t length = strlen(name);
    const size_t suffix = strlen("invalid");

    if (length > 0 && name[length - 1] == '.')
        length--;
    return length >= suffix && strncasecmp(name + length - suffix, "invalid", suffix) == 0 &&
           (length == suffix || name[length - suffix - 1] == '.');
}

/* No top-level domain is a number: such a name can only be an IPv4 address,
 * and one that is not (999.1.1.1) must not go to a name server either. */
static bool ends_in_number(const char *name)
{
    const char *dot = strrchr(name, '.');
    const char *label = dot != nullptr ? dot + 1 : name;
    return *label != '\0' && strspn(label, "0123456789") == strlen(label);
}

/* An address given as a number must be one, and a name must resolve now:
 * neither comes right by waiting. A name server that does not answer now
 * may answer later: that is left to the connects, which hold the run. */
static const char *check_host(bool bracketed)
{
    static char reason[sizeof host + 64];
    in_addr ipv4;
    in6_addr ipv6;
    addrinfo hints = {};
    addrinfo *addresses = nullptr;

    if (bracketed || strchr(host, ':') != nullptr) {
        char literal[sizeof host];
        snprintf(literal, sizeof literal, "%.*s", static_cast<int>(strcspn(host, "%")), host);
        if (inet_pton(AF_INET6, literal, &ipv6) != 1) {
            snprintf(reason, sizeof reason, "'%s' is not an IPv6 address", host);
            return reason;
        }
        return nullptr;
    }
    if (ends_in_number(host) && inet_aton(host, &ipv4) == 0) {
        snprintf(reason, sizeof reason, "'%s' is not an IPv4 address", host);
        return reason;
    }
    int err = EAI_NONAME;
    if (!is_invalid_name(host)) {
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        err = getaddrinfo(host, port, &hints, &addresses);
        if (err == 0)
            freeaddrinfo(addresses);
    }
    if (err == 0 || err == EAI_AGAIN || err == EAI_MEMORY || err == EAI_SYSTEM)
        return nullptr;
    snprintf(reason, sizeof reason, "cannot resolve '%s': %s", host, gai_strerror(err));
    return reason;
}

/* HOST, HOST:PORT, [IPV6] or [IPV6]:PORT. A bare IPv6 address, with more
 * than one colon and no brackets, is all host. */
static const char *tcp_setup(const char *argument)
{
    const char *host_start = argument;
    const char *host_end = argument + strlen(argument);
    const char *port_text = nullptr;

    if (*argument == '[') {
        host_start = argument + 1;
        host_end = strchr(host_start, ']');
        if (host_end == nullptr || (host_end[1] != '\0' && host_end[1] != ':'))
            return "an IPv6 address goes in brackets: tcp:[::1]:9100";
        if (host_end[1] == ':')
            port_text = host_end + 2;
    } else {
        const char *colon = strchr(argument, ':');
        if (colon != nullptr && strchr(colon + 1, ':') == nullptr) {
            host_end = colon;
            port_text = colon + 1;
        }
    }
    size_t length = static_cast<size_t>(host_end - host_start);
    if (length == 0)
        return "no host after 'tcp:'";
    if (length >= sizeof host)
        return "the host name is too long";
    memcpy(host, host_start, length);
    host[length] = '\0';
    if (port_text != nullptr) {
        unsigned long number = 0;
        size_t digits = strspn(port_text, "0123456789");
        if (digits == 0 || digits > 5 || port_text[digits] != '\0' ||
            (number = strtoul(port_text, nullptr, 10)) == 0 || number > 65535)
            return "the port is not a number from 1 to 65535";
        snprintf(port, sizeof port, "%lu", number);
    }
    return check_host(host_start != argument);
}

/* One try at each of the host's addresses, each bounded by the deadline. */
static bool connect_once(int64_t deadline)
{
    addrinfo hints = {};
    addrinfo *addresses = nullptr;

    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    int resolved = getaddrinfo(host, port, &hints, &addresses);
    if (resolved != 0) {
        resolve_trouble =
            resolved == EAI_AGAIN ? "name server not answering" : "host name does not resolve";
        return false;
    }
    resolve_trouble = nullptr;
    for (addrinfo *address = addresses; address != nullptr; address = address->ai_next) {
        int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address->ai_protocol);
        if (fd < 0)
            continue;
        int err = connect(fd, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
        if (err == EINPROGRESS) {
            pollfd connecting = {fd, POLLOUT, 0};
            socklen_t size = sizeof err;
            if (poll(&connecting, 1, ms_until(deadline)) == 1)
                (void)getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size);
            else
                err = ETIMEDOUT;
        }
        if (err == 0) {
            printer_socket = fd;
            sent_on_connection = 0;
            break;
        }
        close(fd);
    }
    freeaddrinfo(addresses);
    return printer_socket >= 0;
}

/* Tries to connect until the deadline, asleep between tries: a printer
 * that refuses at once must not make the run spin. */
static bool connect_within(int64_t deadline)
{
    for (long pause_ms = 50;; pause_ms = pause_ms < 400 ? pause_ms * 2 : pause_ms) {
        if (connect_once(deadline))
            return true;
        int left = ms_until(deadline);
        if (left == 0)
            return false;
        sleep_us((pause_ms < left ? pause_ms : left) * 1000L);
    }
}

static uint8_t tcp_init(void)
{
    if (printer_socket >= 0)
        return PRN_READY;
    return connect_within(now_ms() + SERVICE_WAIT_MS) ? PRN_READY : PRN_TIMEOUT;
}

/* Bytes that the kernel took for the connection and the printer has not
 * acknowledged, from the kernel's own accounting, which outlives a reset;
 * 0 when it cannot tell. *closed tells whether the connection is over. */
static uint64_t unacknowledged(bool *closed)
{
    tcp_info info = {};
    socklen_t size = sizeof info;

    *closed = false;
    if (getsockopt(printer_socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return 0;
    *closed = info.tcpi_state == STATE_CLOSED;
    /* The acknowledgment of the closing FIN counts one more. */
    return sent_on_connection > info.tcpi_bytes_acked ? sent_on_connection - info.tcpi_bytes_acked
                                                      : 0;
}

/* Ends a connection that broke, keeping how much of it the printer never
 * acknowledged for the fault report. */
static void drop_connection(void)
{
    bool closed;
    uint64_t lost = unacknowledged(&closed);
    lost_bytes = lost < UINT32_MAX ? static_cast<uint32_t>(lost) : UINT32_MAX;
    close(printer_socket);
    printer_socket = -1;
}

/* After a broken connection the next byte connects again: the byte that met
 * the break is reported, none is sent twice. The kernel takes what fits in
 * the socket's buffer at once; the rest is offered again. */
static size_t tcp_print_run(const uint8_t *bytes, size_t count, uint8_t *status)
{
    int64_t deadline = 0;

    lost_bytes = 0;
    if (printer_socket < 0) {
        service_ms_left(&deadline); /* connecting takes the wait from now */
        if (!connect_within(deadline)) {
            *status = PRN_TIMEOUT;
            return 0;
        }
    }
    for (;;) {
        ssize_t sent = send(printer_socket, bytes, count, MSG_NOSIGNAL);
        if (sent > 0) {
            sent_on_connection += static_cast<uint64_t>(sent);
            *status = PRN_READY;
            return static_cast<size_t>(sent);
        }
        if (sent < 0 && errno == EINTR)
            continue;
        *status = status_for_send_error(sent < 0 ? errno : EIO);
        if (*status != PRN_TIMEOUT) {
            drop_connection();
            return 0;
        }
        int left = service_ms_left(&deadline);
        if (left == 0)
            return 0;
        pollfd printer = {printer_socket, POLLOUT, 0};
        (void)poll(&printer, 1, left);
    }
}

static uint8_t tcp_print(uint8_t character)
{
    uint8_t status;
    (void)tcp_print_run(&character, 1, &status);
    return status;
}

static uint32_t tcp_lost(void)
{
    return lost_bytes;
}

/* A printer that stops reading (out of paper) holds the end of the run as
 * it would hold a byte. A connection that breaks first took only part of
 * what the kernel holds for it: that part is reported. */
static uint8_t tcp_drain(uint32_t *not_taken)
{
    int64_t deadline = now_ms() + SERVICE_WAIT_MS;
    long pause_us = 1000;

    if (printer_socket < 0)
        return PRN_READY;
    for (;;) {
        bool closed;
        if (unacknowledged(&closed) == 0)
            return PRN_READY;
        if (closed) {
            drop_connection();
            *not_taken = lost_bytes;
            return PRN_IO_ERROR;
        }
        int left = ms_until(deadline);
        if (left == 0)
            return PRN_TIMEOUT;
        sleep_us(pause_us < left * 1000L ? pause_us : left * 1000L);
        if (pause_us < 50000)
            pause_us *= 2;
    }
}

/* Closing with unread data from the printer would make the kernel reset the
 * connection and drop what the printer has not yet read: say that the job
 * is done, read what the printer sends back until it closes, then close. */
static const char *tcp_finish(void)
{
    char discard[512];
    const char *trouble = nullptr;
    int64_t deadline = now_ms() + LINGER_MS;

    if (printer_socket < 0)
        return nullptr;
    shutdown(printer_socket, SHUT_WR);
    for (;;) {
        pollfd printer = {printer_socket, POLLIN, 0};
        int left = ms_until(deadline);
        if (left == 0 || poll(&printer, 1, left) == 0)
            break;
        ssize_t got = recv(printer_socket, discard, sizeof discard, 0);
        if (got == 0)
            break;
        if (got < 0 && errno != EINTR && errno != EAGAIN) {
            trouble = "the printer reset the connection before it had read every byte";
            break;
        }
    }
    close(printer_socket);
    printer_socket = -1;
    return trouble;
}

static const char *tcp_waiting(void)
{
    if (printer_socket >= 0)
        return "not reading";
    return resolve_trouble != nullptr ? resolve_trouble : "not connected";
}

const printer_binding tcp_binding = {"tcp",         "tcp:HOST[:PORT]", tcp_setup,   tcp_init,
                                     tcp_print,     tcp_finish,        tcp_waiting, nullptr,
                                     tcp_print_run, tcp_lost,          tcp_drain};
