/* SPDX-License-Identifier: Apache-2.0 */
#include "cups_server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "../binding.h"
#include "../port_status.h"
#include "socket_connect.h"

char cups_server_words[300];
const char *cups_server_trouble = "not tried yet";
static bool (*holds)(http_t *http);

void cups_server_start(bool (*binding_holds)(http_t *http))
{
    holds = binding_holds;
    const char *server = cups.cupsServer();
    if (server[0] == '/')
        snprintf(cups_server_words, sizeof cups_server_words, "%s", server);
    else
        snprintf(cups_server_words, sizeof cups_server_words, "%s port %d", server, cups.ippPort());
}

/* A question that CUPS does not answer in time is given up (the server is
 * asked again at the next call); what the binding holds goes on waiting,
 * with the wait shown. */
static int answer_late(http_t *http, void *)
{
    if (holds == nullptr || !holds(http))
        return 0;
    cups_server_trouble = "not answering";
    service_holding();
    return 1;
}

/* libcups says only "Host is down" of any connect that failed: the
 * server's own answer, from a connect of our own. */
static int why_not_connected(void)
{
    char port[8];

    snprintf(port, sizeof port, "%d", cups.ippPort());
    http_addrlist_t *list = cups.httpAddrGetList(cups.cupsServer(), AF_UNSPEC, port);
    if (list == nullptr)
        return -1;
    int err = EHOSTUNREACH;
    for (http_addrlist_t *at = list; at != nullptr; at = at->next) {
        int fd = socket(at->addr.addr.sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        err =
            socket_connect(fd, &at->addr.addr,
                           static_cast<socklen_t>(cups.httpAddrLength(&at->addr)), CUPS_CONNECT_MS);
        close(fd);
        if (err == 0)
            break;
    }
    cups.httpAddrFreeList(list);
    return err;
}

http_t *cups_server_connect(void)
{
    http_t *http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                     cups.cupsEncryption(), 1, CUPS_CONNECT_MS, nullptr);
    if (http == nullptr) {
        int err = why_not_connected();
        cups_server_trouble = err < 0    ? "name not resolved"
                              : err == 0 ? "not answering"
                                         : words_for_connect_error(err);
        return nullptr;
    }
    cups.httpSetTimeout(http, CUPS_ANSWER_S, answer_late, nullptr);
    return http;
}

void cups_server_drop(http_t **http)
{
    if (*http != nullptr)
        cups.httpClose(*http);
    *http = nullptr;
}

void cups_server_failed(http_t **http)
{
    int err = cups.httpError(*http);
    cups_server_trouble = err == 0 || err == ETIMEDOUT ? "not answering" : strerror(err);
    cups_server_drop(http);
}

ipp_t *cups_server_ask(http_t **http, ipp_t *request)
{
    if (*http == nullptr)
        *http = cups_server_connect();
    if (*http == nullptr) {
        cups.ippDelete(request);
        return nullptr;
    }
    ipp_t *answer = cups.cupsDoRequest(*http, request, "/");
    if (answer == nullptr && cups.cupsLastError() >= IPP_STATUS_ERROR_INTERNAL)
        cups_server_failed(http);
    return answer;
}
