/* SPDX-License-Identifier: Apache-2.0 */
#include "web.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <httplib.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "../messages.h"
#include "address.h"
#include "job.h"
#include "json.h"
#include "network_printer.h"
#include "settings.h"
#include "web_page.h"

// One server object answers the page, the JSON API and the jobs' files, and it is shared by
// web_start, web_stop and the handlers. The handlers keep no state of their own: each asks the
// printers' functions for names, conditions and job numbers, and reads the job folders from disk.
// web_start registers the routes and binds the port before the serving thread begins to listen,
// and web_stop ends that thread.
static httplib::Server server;
static std::thread serving;

/* The host part of a Host header or of ADDRESS: "[::1]:9180" gives "::1". */
static std::string host_of(const std::string &authority)
{
    // An opening bracket without its closing one gives an empty host, which is_loopback refuses.
    // Without brackets the text is cut at the first colon, so "localhost:9180" gives "localhost",
    // and a name without a port stays whole.
    if (!authority.empty() && authority[0] == '[') {
        size_t end = authority.find(']');
        return end == std::string::npos ? "" : authority.substr(1, end - 1);
    }
    return authority.substr(0, authority.find(':'));
}

static bool is_loopback(const std::string &host)
{
    in_addr v4;
    in6_addr v6;
    size_t length = host.size();
    // Longer than 10, the length of ".localhost" itself, so that "a.localhost" passes and the bare
    // suffix does not.
    if (host == "localhost" || (length > 10 && host.compare(length - 10, 10, ".localhost") == 0))
        return true;
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

/* A page on another site can have a browser ask this machine's loopback
 * under a name of its own that it points at 127.0.0.1 (DNS rebinding), and
 * then read the jobs and set the printers' states. A server that listens on
 * loopback answers only requests addressed to loopback, by name or
 * address; one that listens elsewhere was put there to be reached by other
 * names. */
static httplib::Server::HandlerResponse check_host(const httplib::Request &request,
                                                   httplib::Response &response)
{
    // Runs before routing, so it covers the page, the API and the files alike. A request without a
    // Host header gives an empty host and gets the 403.
    if (is_loopback(host_of(request.get_header_value("Host"))))
        return httplib::Server::HandlerResponse::Unhandled;
    response.status = 403;
    response.set_content("{\"error\":\"this server answers only requests addressed to "
                         "loopback (localhost, 127.0.0.1, [::1])\"}\n",
                         "application/json");
    return httplib::Server::HandlerResponse::Handled;
}

static std::string printer_json(const printer_view &view)
{
    return "{\"name\":" + json_string(view.name) + ",\"kind\":" + json_string(view.kind) +
           ",\"address\":" + json_string(view.address) +
           ",\"state\":" + json_string(condition_name(view.condition)) + "}";
}

static void answer_json(httplib::Response &response, const std::string &body)
{
    response.set_header("Cache-Control", "no-store");
    response.set_content(body, "application/json");
}

static void refuse(httplib::Response &response, int status, const std::string &why)
{
    response.status = status;
    answer_json(response, "{\"error\":" + json_string(why) + "}\n");
}

static void no_printer(httplib::Response &response, const std::string &name)
{
    refuse(response, 404, message([&] { return msg_api_no_printer(name.c_str()); }));
}

static void list_printers(const httplib::Request &, httplib::Response &response)
{
    // The count is read before the list. A change in between then shows under the older count, and
    // the page asks once more; the other way round, an old list would carry the new count and the
    // change would go unnoticed.
    std::string body =
        "{\"generation\":" + std::to_string(printers_generation()) + ",\"printers\":[";
    std::vector<printer_view> views = printers_list();
    for (size_t i = 0; i < views.size(); i++)
        body += (i > 0 ? "," : "") + printer_json(views[i]);
    answer_json(response, body + "]}\n");
}

static bool read_whole(const std::string &path, std::string *text)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char buffer[8192];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text->append(buffer, static_cast<size_t>(n));
    close(fd);
    // True only if reading came to the end of the file; after a failed read, text may hold the
    // part that came before.
    return n == 0;
}

static void list_jobs(const httplib::Request &request, httplib::Response &response)
{
    std::string name = request.matches[1];
    printer_view view;
    if (!printer_find(name, &view))
        return no_printer(response, name);
    // Without the parameter there is no bound. A limit of 0, or text that is no number, which
    // strtoul turns into 0, gives an empty list.
    size_t limit = SIZE_MAX;
    if (request.has_param("limit"))
        limit = strtoul(request.get_param_value("limit").c_str(), nullptr, 10);
    std::string body = "[";
    size_t listed = 0;
    // The numbers are a copy, newest first, and no lock is held while the files are read, so a job
    // may be removed before its turn comes.
    for (int number : printer_jobs(view.name)) {
        if (listed == limit)
            break;
        std::string text;
        std::string json =
            jobs_folder() + "/" + view.name + "/" + job_folder_name(number) + "/job.json";
        // A finished job is read from its folder; the one in progress has no job.json yet, so its
        // JSON is made from the printer's copy, which replaces whatever text held.
        if (!read_whole(json, &text) && !printer_receiving(view.name, number, &text))
            continue; /* removed, or not yet begun */
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Only jobs really added are counted, so a skipped one neither uses up the limit nor
        // leaves a stray comma.
        body += (listed++ > 0 ? "," : "") + text;
    }
    answer_json(response, body + "]\n");
}

static void set_state(const httplib::Request &request, httplib::Response &response)
{
    std::string name = request.matches[1];
    std::string body = request.body;
    while (!body.empty() && isspace(static_cast<unsigned char>(body.back())))
        body.pop_back();
    printer_condition condition;
    printer_view view;
    if (!printer_find(name, &view))
        return no_printer(response, name);
    if (!condition_from_name(body, &condition))
        return refuse(response, 400, message([&] { return msg_api_bad_state(body.c_str()); }));
    printer_set_condition(name, condition);
    // Looked up again, since view still holds the condition from before the change.
    printer_find(name, &view);
    answer_json(response, printer_json(view) + "\n");
}

/* The files a job has, and what they are. */
static const char *content_type(const std::string &file)
{
    if (file == "job.bin")
        return "application/octet-stream";
    if (file == "job.json")
        return "application/json";
    if (file == "job.pdf")
        return "application/pdf";
    // "page-0001.png" has 13 characters, and the first non-digit from position 5 on must be the
    // dot at 9: exactly four digits. "page-00a1.png" stops at 7 and is refused.
    if (file.size() == 13 && file.compare(0, 5, "page-") == 0 &&
        file.find_first_not_of("0123456789", 5) == 9 && file.compare(9, 4, ".png") == 0)
        return "image/png";
    return nullptr;
}

/* Sent as it is read, so that a job.bin of 256 MiB costs no more memory
 * than a page. */
static void job_file(const httplib::Request &request, httplib::Response &response)
{
    std::string name = request.matches[1], number = request.matches[2], file = request.matches[3];
    printer_view view;
    const char *type = content_type(file);
    if (!printer_find(name, &view))
        return no_printer(response, name);
    std::string path =
        jobs_folder() + "/" + view.name + "/" + job_folder_name(atoi(number.c_str())) + "/" + file;
    // A file name of no known form has no type and is never opened; it ends in the same 404 as a
    // missing file.
    int fd = type != nullptr ? open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    struct stat st;
    // A directory can be opened for reading too, so only regular files go on.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd < 0)
        return refuse(response, 404, message([&] { return msg_api_no_file(file.c_str()); }));
    // The content is sent after this handler returns, so the descriptor must outlive it: both
    // lambdas share it, and the second closes it when the sending ends, whether whole or broken
    // off.
    auto shared = std::make_shared<int>(fd);
    // job.json is written again once the PDF is made, and job numbers come round again, so one
    // path may later hold other content: a browser must ask again before it uses a stored copy.
    response.set_header("Cache-Control", file == "job.json" ? "no-store" : "no-cache");
    response.set_content_provider(
        static_cast<size_t>(st.st_size), type,
        [shared](size_t offset, size_t length, httplib::DataSink &sink) {
            char buffer[65536];
            // Called again with a new offset until the whole size is sent: 150000 bytes go as
            // 65536, 65536 and 18928. A failed read, or a file that has become shorter, returns
            // false and ends the sending.
            ssize_t n =
                pread(*shared, buffer, std::min(length, sizeof buffer), static_cast<off_t>(offset));
            return n > 0 && sink.write(buffer, static_cast<size_t>(n));
        },
        [shared](bool) { close(*shared); });
}

bool web_start(const std::string &address, std::string *why, std::string *url)
{
    std::string host;
    int port = 0;
    if (!split_address(address, &host, &port)) {
        *why = message([&] { return msg_printer_bad_address(address.c_str()); });
        return false;
    }
    server.Get("/", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(web_page, "text/html; charset=utf-8");
    });
    server.Get("/api/printers", list_printers);
    server.Get(R"(/api/printers/([^/]+)/jobs)", list_jobs);
    server.Put(R"(/api/printers/([^/]+)/state)", set_state);
    server.Get(R"(/jobs/([^/]+)/([0-9]{6})/([^/]+))", job_file);
    server.set_payload_max_length(4096); /* a state's name is the only body */
    if (is_loopback(host))
        server.set_pre_routing_handler(check_host);
    // Bound here, not on the serving thread, so that a failure reaches the caller and the URL
    // carries the port really taken. Both ways of failing end in a port that is not positive.
    if (port == 0)
        port = server.bind_to_any_port(host);
    else if (!server.bind_to_port(host, port))
        port = -1;
    if (port <= 0) {
        *why = message([&] { return msg_printer_web_cannot_listen(address.c_str()); });
        return false;
    }
    *url = "http://" + join_address(host, port) + "/";
    serving = std::thread([] { server.listen_after_bind(); });
    return true;
}

void web_stop(void)
{
    server.stop();
    // Not joinable if web_start failed or never ran; joining then would throw.
    if (serving.joinable())
        serving.join();
}
