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

#include "../../messages.h"
#include "../binding.h"
#include "../port_status.h"
#include "../wait.h"
#include "socket_connect.h"

/* How long the end of the job waits for a word from a printer that has
 * acknowledged every byte but neither closes the connection nor says
 * anything, as CUPS's socket back end does. Any word, or an acknowledgment,
 * starts it again. */
const int END_SILENCE_MS = 90000;

/* A talking printer is read at the latest after this many bytes sent, and
 * whenever it does not take more: its words never fill the socket. */
const uint64_t READ_EVERY_BYTES = 65536;

/* tcpi_state of a connection that is over (the kernel's TCP_CLOSE, which
 * no header beside linux/tcp.h's tcp_info gives). */
const uint8_t STATE_CLOSED = 7;

/* The port of IPP, the protocol CUPS speaks: no raw printer port. */
const char IPP_PORT[] = "631";

static char host[256];
static char port[6] = "9100";
static bool host_bracketed;
static int printer_socket = -1;
static uint64_t sent_on_connection;  /* bytes the kernel took for it */
static uint64_t sent_at_last_read;   /* sent_on_connection when last read */
static bool printer_said_end;        /* it closed its side: nothing more to read */
static bool printer_speaks_http;     /* its first words were "HTTP/" */
static size_t printer_words;         /* bytes it said on this connection */
static file_offset lost_bytes;       /* of the last fault, for tcp_lost */
static bool job_ended;               /* the write side is shut */
static int64_t last_word_ms;         /* at the end: when the printer last said something */
static uint64_t unacknowledged_then; /* at the end: at that time */

static const char *resolve_trouble;     /* why the last connect found no address */
static int connect_error;               /* why the last connect failed, 0 if it did not */
static char tried_address[sizeof host]; /* the host last tried, with its address */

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
    host_bracketed = host_start != argument;
    return check_host(host_bracketed);
}

/* The host as the user wrote it, and for a name the address it gave: an
 * address in numbers is shown as written (::1:9100, not ::0.1.145.0). */
static void note_tried_address(const addrinfo *address)
{
    char number[INET6_ADDRSTRLEN];
    in6_addr ipv6;
    in_addr ipv4;

    if (inet_pton(AF_INET6, host, &ipv6) == 1 || inet_aton(host, &ipv4) != 0 ||
        getnameinfo(address->ai_addr, address->ai_addrlen, number, sizeof number, nullptr, 0,
                    NI_NUMERICHOST) != 0)
        snprintf(tried_address, sizeof tried_address, "%s", host);
    else
        snprintf(tried_address, sizeof tried_address, "%.200s (%s)", host, number);
}

static void start_connection(int fd)
{
    printer_socket = fd;
    sent_on_connection = 0;
    sent_at_last_read = 0;
    printer_said_end = false;
    printer_speaks_http = false;
    printer_words = 0;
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
        resolve_trouble = resolved == EAI_AGAIN ? "name server not answering" : "name not resolved";
        return false;
    }
    resolve_trouble = nullptr;
    for (addrinfo *address = addresses; address != nullptr; address = address->ai_next) {
        note_tried_address(address);
        int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address->ai_protocol);
        if (fd < 0) {
            connect_error = errno;
            continue;
        }
        int err = socket_connect(fd, address->ai_addr, address->ai_addrlen, ms_until(deadline));
        connect_error = err;
        if (err == 0) {
            start_connection(fd);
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
    if (printer_socket < 0 ||
        getsockopt(printer_socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return 0;
    *closed = info.tcpi_state == STATE_CLOSED;
    /* The count includes the SYN, and once it is acknowledged the FIN: one
     * more than the data acknowledged while the job goes on. */
    uint64_t acknowledged = info.tcpi_bytes_acked > 0 ? info.tcpi_bytes_acked - 1 : 0;
    return sent_on_connection > acknowledged ? sent_on_connection - acknowledged : 0;
}

/* Ends a connection that broke, keeping how much of it the printer never
 * acknowledged for the fault report. */
static void drop_connection(void)
{
    bool closed;
    lost_bytes = unacknowledged(&closed);
    close(printer_socket);
    printer_socket = -1;
}

/* Takes in what the printer has said, without waiting, and drops it: only
 * whether it began as a web server's answer is kept. Returns 0, or the
 * errno of a connection that broke. */
static int read_back_channel(void)
{
    char said[4096];

    sent_at_last_read = sent_on_connection;
    /* Bounded: a printer that talks without end must not keep the run from
     * sending. */
    for (int reads = 0; reads < 16 && !printer_said_end; reads++) {
        ssize_t got = recv(printer_socket, said, sizeof said, MSG_DONTWAIT);
        if (got > 0) {
            if (printer_words == 0)
                printer_speaks_http = got >= 5 && memcmp(said, "HTTP/", 5) == 0;
            printer_words += static_cast<size_t>(got);
            last_word_ms = now_ms();
            continue;
        }
        if (got == 0)
            printer_said_end = true;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
        break;
    }
    return 0;
}

/* A broken connection answers the byte that met it with an I/O error. */
static size_t connection_broke(uint8_t *status)
{
    /* What the printer said before it broke the connection may say why. */
    (void)read_back_channel();
    *status = PRN_IO_ERROR;
    drop_connection();
    return 0;
}

/* After a broken connection the next byte connects again: the byte that met
 * the break is reported, none is sent twice. The kernel takes what fits in
 * the socket's buffer at once; the rest is offered again. The printer is
 * read between sends and whenever it takes nothing, in one poll over both
 * directions, so that a printer blocked on telling us something never
 * stops reading for want of a reader. */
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
    if (sent_on_connection - sent_at_last_read >= READ_EVERY_BYTES && read_back_channel() != 0)
        return connection_broke(status);
    for (;;) {
        ssize_t sent = send(printer_socket, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            sent_on_connection += static_cast<uint64_t>(sent);
            *status = PRN_READY;
            return static_cast<size_t>(sent);
        }
        if (sent < 0 && errno == EINTR)
            continue;
        *status = status_for_send_error(sent < 0 ? errno : EIO);
        if (*status != PRN_TIMEOUT)
            return connection_broke(status);
        int left = service_ms_left(&deadline);
        if (left == 0)
            return 0;
        pollfd printer = {printer_socket,
                          static_cast<short>(POLLOUT | (printer_said_end ? 0 : POLLIN)), 0};
        if (poll(&printer, 1, left) == 1 && (printer.revents & (POLLIN | POLLERR)) &&
            read_back_channel() != 0)
            return connection_broke(status);
    }
}

static uint8_t tcp_print(uint8_t character)
{
    uint8_t status;
    (void)tcp_print_run(&character, 1, &status);
    return status;
}

static file_offset tcp_lost(void)
{
    return lost_bytes;
}

/* Called from a signal handler: getsockopt only. */
static file_offset tcp_unacknowledged(void)
{
    bool closed;
    return unacknowledged(&closed);
}

/* The end of the job as a spooler ends it: the write side is shut, so the
 * printer reads the job's end, and the printer is read until it closes the
 * connection. A close once every byte is acknowledged is success; a reset
 * first is a failure. A printer that does not read (out of paper) holds the
 * end as it would hold a byte, for as long as it takes; one that has every
 * byte but stays silent and open gets END_SILENCE_MS. */
static uint8_t tcp_end_job(const char **trouble)
{
    int64_t deadline = now_ms() + SERVICE_WAIT_MS;
    long pause_us = 1000;
    bool closed;

    if (printer_socket < 0)
        return PRN_READY;
    if (!job_ended) {
        job_ended = true;
        last_word_ms = now_ms();
        unacknowledged_then = unacknowledged(&closed);
        if (shutdown(printer_socket, SHUT_WR) != 0 && errno != ENOTCONN) {
            *trouble = msg_tcp_reset_at_end(sent_on_connection, unacknowledged_then);
            return PRN_IO_ERROR;
        }
    }
    for (;;) {
        int broke = read_back_channel();
        uint64_t left_unacknowledged = unacknowledged(&closed);
        /* The close may have come between the read and the look. */
        if (broke == 0 && closed && !printer_said_end)
            broke = read_back_channel();
        if (broke != 0 || (closed && !(printer_said_end && left_unacknowledged == 0))) {
            *trouble = msg_tcp_reset_at_end(sent_on_connection, left_unacknowledged);
            return PRN_IO_ERROR;
        }
        if (left_unacknowledged < unacknowledged_then) {
            unacknowledged_then = left_unacknowledged;
            last_word_ms = now_ms();
        }
        if (printer_said_end && left_unacknowledged == 0)
            return PRN_READY;
        if (left_unacknowledged == 0 && now_ms() - last_word_ms >= END_SILENCE_MS) {
            *trouble = msg_tcp_silent_at_end(END_SILENCE_MS / 1000, sent_on_connection);
            return PRN_IO_ERROR;
        }
        int left = ms_until(deadline);
        if (left == 0)
            return PRN_TIMEOUT;
        /* An acknowledgment wakes no poll: look again soon while bytes are
         * outstanding; else sleep until the printer says something. */
        if (left_unacknowledged > 0 || printer_said_end) {
            sleep_us(pause_us < left * 1000L ? pause_us : left * 1000L);
            if (pause_us < 50000)
                pause_us *= 2;
        } else {
            pollfd printer = {printer_socket, POLLIN, 0};
            (void)poll(&printer, 1, left);
        }
    }
}

/* The run ends early: say that the job is over, take in what the printer
 * said (unread words would make the close a reset, which drops what the
 * printer has not read yet), and close without waiting. */
static const char *tcp_finish(bool /* job_whole: the same either way */)
{
    if (printer_socket < 0)
        return nullptr;
    if (!job_ended)
        shutdown(printer_socket, SHUT_WR);
    (void)read_back_channel();
    close(printer_socket);
    printer_socket = -1;
    return nullptr;
}

/* tcp:::1:9100 is the address ::1:9100 on port 9100, rightly; but when
 * that cannot be reached, the user may have meant [::1]:9100. Gives that
 * form, or nullptr when the host's last group cannot be a port. */
static const char *bracketed_hint(void)
{
    static char hint[sizeof host + 16];
    char address[sizeof host];
    in6_addr ipv6;

    const char *colon = strrchr(host, ':');
    if (host_bracketed || colon == nullptr || colon == host)
        return nullptr;
    size_t digits = strspn(colon + 1, "0123456789");
    unsigned long number = strtoul(colon + 1, nullptr, 10);
    if (digits == 0 || digits > 5 || colon[1 + digits] != '\0' || number == 0 || number > 65535)
        return nullptr;
    snprintf(address, sizeof address, "%.*s", static_cast<int>(colon - host), host);
    if (inet_pton(AF_INET6, address, &ipv6) != 1)
        return nullptr;
    snprintf(hint, sizeof hint, "tcp:[%s]:%lu", address, number);
    return hint;
}

/* What stops the connect, or that the printer is not reading. */
static const char *tcp_waiting(void)
{
    if (printer_socket >= 0)
        return job_ended && unacknowledged_then == 0 ? msg_tcp_finishing() : "not reading";
    if (resolve_trouble != nullptr)
        return msg_tcp_no_address(host, port, resolve_trouble);
    return msg_tcp_not_connected(tried_address, port, words_for_connect_error(connect_error),
                                 bracketed_hint());
}

/* Once, after the first fault: a connection that an IPP port (a CUPS
 * server) or a web server broke is no raw printer port. */
static const char *tcp_advice(void)
{
    if (strcmp(port, IPP_PORT) == 0 || printer_speaks_http)
        return msg_tcp_speaks_ipp(port);
    return nullptr;
}

static constexpr printer_binding tcp_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "tcp";
    binding.usage = "tcp:HOST[:PORT]";
    binding.setup = tcp_setup;
    binding.init = tcp_init;
    binding.print = tcp_print;
    binding.waiting = tcp_waiting;
    binding.print_run = tcp_print_run;
    binding.lost = tcp_lost;
    binding.unacknowledged = tcp_unacknowledged;
    binding.end_job = tcp_end_job;
    binding.finish = tcp_finish;
    binding.advice = tcp_advice;
    return binding;
}

const printer_binding tcp_binding = tcp_slots();
