/* SPDX-License-Identifier: Apache-2.0 */
/*
 * escprint-printer: escprint's virtual printers as network printers, each
 * listening on an address of its own, and a web page that shows their jobs.
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "../messages.h"
#include "../platform.h"
#include "job.h"
#include "network_printer.h"
#include "pdf_worker.h"
#include "settings.h"
#include "web.h"

printer_settings settings;
std::mutex message_lock;

static const char DEFAULT_WEB[] = "127.0.0.1:9180";
static const char DEFAULT_PRINTER[] = "receipt=escpos@127.0.0.1:9100";

void say(const std::string &text)
{
    std::lock_guard<std::mutex> hold(message_lock);
    msg_printer_say(text.c_str());
}

static int refuse(const std::string &text)
{
    std::lock_guard<std::mutex> hold(message_lock);
    msg_printer_refused(text.c_str());
    return 1;
}

/* A whole number from low to high, or false. */
static bool number(const char *text, long low, long high, long *value)
{
    char *end = nullptr;
    errno = 0;
    long n = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n < low || n > high)
        return false;
    *value = n;
    return true;
}

int main(int argc, char **argv)
{
    guard_standard_streams();
    /* Every job allocates and frees the same blocks (a PNG's and a PDF's
     * compressors, a receipt's images): kept in the heap for the next job
     * rather than mapped and unmapped each time, which with several threads
     * costs every processor a TLB flush. What is kept is bounded by the
     * largest job's working set. */
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    std::string web = DEFAULT_WEB;
    std::vector<std::string> printers;
    long keep = settings.keep, idle = settings.idle, limit = static_cast<long>(settings.job_limit);
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i], value;
        if (arg == "--help") {
            msg_printer_help(settings.jobs.c_str(), DEFAULT_WEB, DEFAULT_PRINTER, settings.keep,
                             settings.idle, static_cast<int>(settings.job_limit));
            return finish_output();
        }
        if (arg == "--version") {
            msg_printer_version();
            return finish_output();
        }
        if (arg.compare(0, 2, "--") != 0) {
            printers.push_back(arg);
            continue;
        }
        size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        } else if (i + 1 < argc) {
            value = argv[++i];
        }
        if (value.empty()) /* --jobs= and --jobs "" give none, as a --jobs at the end */
            return refuse(message([&] { return msg_printer_needs_value(arg.c_str()); }));
        bool good = true;
        if (arg == "--jobs")
            settings.jobs = value;
        else if (arg == "--web")
            web = value;
        else if (arg == "--keep")
            good = number(value.c_str(), 1, 1000000, &keep);
        else if (arg == "--idle")
            good = number(value.c_str(), 1, 86400, &idle);
        else if (arg == "--job-limit")
            good = number(value.c_str(), 1, 1 << 20, &limit);
        else
            return refuse(message([&] { return msg_printer_bad_option(arg.c_str()); }));
        if (!good)
            return refuse(
                message([&] { return msg_printer_bad_number(arg.c_str(), value.c_str()); }));
    }
    settings.keep = static_cast<int>(keep);
    settings.idle = static_cast<int>(idle);
    settings.job_limit = static_cast<unsigned long long>(limit) << 20;
    if (printers.empty())
        printers.push_back(DEFAULT_PRINTER);

    /* SIGTERM and SIGINT are taken by sigwait below, on no other thread:
     * every thread started from here on inherits the mask. */
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string why;
    if (!make_folder(settings.jobs, &why))
        return refuse(why);
    for (const std::string &printer : printers)
        if (!printers_add(printer, &why))
            return refuse(why);
    std::string url;
    if (web != "off") {
        if (!web_start(web, &why, &url))
            return refuse(why);
        say(message([&] { return msg_printer_web_listening(url.c_str()); }));
    }
    /* Two: the PDF of a job takes longer than its pages, and a printer
     * draws its next job meanwhile. */
    pdf_workers_start(2);
    printers_start();
    int signal_number = 0;
    sigwait(&ending, &signal_number);
    say(message([] { return msg_printer_stopping(); }));
    if (web != "off")
        web_stop();
    printers_stop();
    pdf_workers_stop();
    return 0;
}
