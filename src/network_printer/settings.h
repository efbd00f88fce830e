/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_NETWORK_PRINTER_SETTINGS_H
#define ESCPRINT_NETWORK_PRINTER_SETTINGS_H

#include <mutex>
#include <string>

/* What the command line sets, before the printers start; read only after. */
struct printer_settings {
    std::string jobs = "escprint-jobs"; /* --jobs */
    int keep = 1000;                    /* --keep: jobs kept per printer */
    int idle = 60;                      /* --idle: seconds a silent connection lasts */
    unsigned long long job_limit = 256; /* --job-limit, in MiB until main turns it to bytes */
};
extern printer_settings settings;

/* The one lock under which this program calls the msg_ functions, whose
 * texts live in buffers that every thread shares. */
extern std::mutex message_lock;

/* A msg_ function's text, copied under message_lock. */
template <typename F> std::string message(F make)
{
    std::lock_guard<std::mutex> hold(message_lock);
    return make();
}

/* Says the text on standard error, as msg_printer_say does. */
void say(const std::string &text);

#endif
