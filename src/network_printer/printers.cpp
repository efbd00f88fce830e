/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The printers, a thread each: it accepts one connection at a time, as a
 * raw-socket printer does, and the connection is the job. Other senders
 * wait in the listen queue meanwhile.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "../messages.h"
#include "../page/job_output.h"
#include "address.h"
#include "job.h"
#include "network_printer.h"
#include "pdf_worker.h"
#include "settings.h"

/* A printer's receive buffer: what it takes while it is off-line (paper
 * out, cover open) before the sender stalls. Set as the socket's receive
 * buffer too, before listen, so that the kernel holds no more than a
 * printer would. */
static const int RECEIVE_BUFFER = 4096;

/* Job numbers have six digits; after the last, they begin again at 1. */
static const int LAST_NUMBER = 999999;

struct printer_slot {
    std::string name, kind, address, paper;
    std::string folder; /* DIR/NAME */
    int listener = -1;
    int wake[2] = {-1, -1}; /* a byte in it: the condition changed, or stop */
    std::atomic<int> condition{CONDITION_READY};
    std::mutex jobs_lock;
    std::deque<int> jobs; /* the numbers kept, oldest first */
    /* The job in progress as it now stands, number 0 for none: its
     * job.json comes at its end, and the API's is made of this copy. */
    job receiving;
    int next_number = 1;
    std::thread thread;
};

static std::vector<std::unique_ptr<printer_slot>> printers;
static std::atomic<uint64_t> generation{0};
static std::atomic<bool> stopping{false};

static void wake(printer_slot &p)
{
    char byte = 1;
    (void)!write(p.wake[1], &byte, 1);
}

static void drain(int fd)
{
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
}

static bool offline(int condition)
{
    return condition == CONDITION_PAPER_OUT || condition == CONDITION_COVER_OPEN;
}

static long long now_ms(void)
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

/* The connection that this thread's printer answers on. An answer that
 * does not fit into the socket at once is dropped, as a printer's transmit
 * buffer overflows: a sender that never reads cannot stop the printer. */
static thread_local int answer_fd = -1;

static void send_answer(const uint8_t *bytes, size_t count)
{
    if (answer_fd >= 0)
        (void)!send(answer_fd, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
}

/* The next job's number, and room for it among the jobs kept. */
static int take_number(printer_slot &p)
{
    std::lock_guard<std::mutex> hold(p.jobs_lock);
    int number = p.next_number;
    p.next_number = number == LAST_NUMBER ? 1 : number + 1;
    auto again = std::find(p.jobs.begin(), p.jobs.end(), number);
    if (again != p.jobs.end()) {
        p.jobs.erase(again);
        job_remove(p.folder, number);
    }
    p.jobs.push_back(number);
    while (p.jobs.size() > static_cast<size_t>(settings.keep)) {
        job_remove(p.folder, p.jobs.front());
        p.jobs.pop_front();
    }
    return number;
}

/* The job in progress as the API shows it, nullptr when it is done. A
 * copy on every read: its JSON is made only when the API asks, and the
 * copy's strings keep their buffers from one read to the next. */
static void show_receiving(printer_slot &p, const job *j)
{
    std::lock_guard<std::mutex> hold(p.jobs_lock);
    if (j != nullptr)
        p.receiving = *j;
    else
        p.receiving.number = 0;
}

/* The job's first byte came: its folder, and the printer powered on. */
static bool begin_job(printer_slot &p, const interpreter *printer, job *j, const std::string &peer,
                      int condition)
{
    j->printer = p.name;
    j->kind = p.kind;
    j->paper = p.paper;
    j->peer = peer;
    j->number = take_number(p);
    j->folder_path = p.folder + "/" + job_folder_name(j->number);
    std::string why;
    if (!job_begin(j, printer, &why)) {
        say(why);
        return false;
    }
    printer->reset();
    if (printer->set_condition != nullptr)
        printer->set_condition(static_cast<printer_condition>(condition));
    /* Shown before the count goes up: a page that asks in between would
     * see the count without the job, and not ask again until the job's end. */
    show_receiving(p, j);
    generation++;
    return true;
}

/* One connection: the job from its first byte to the sender's close, the
 * idle bound, the size bound, or the program's end. */
static void serve(printer_slot &p, const interpreter *printer, int fd)
{
    static thread_local unsigned char buffer[1 << 16];
    job j;
    bool begun = false;
    std::string peer = peer_of(fd);
    int known = p.condition;
    size_t held = 0;          /* taken while off-line */
    bool sender_done = false; /* the sender closed while the printer was off-line */
    const char *state = "complete";
    std::string reason;
    unsigned long long limit = settings.job_limit;
    long long last = now_ms();
    answer_fd = fd;
    for (;;) {
        int now = p.condition;
        if (now != known) {
            known = now;
            last = now_ms(); /* a stall is the printer's, not the sender's silence */
            if (begun && printer->set_condition != nullptr)
                printer->set_condition(static_cast<printer_condition>(now));
            if (!offline(now))
                held = 0;
        }
        if (sender_done && !offline(known))
            break;
        bool stalled =
            sender_done || (offline(known) && held >= static_cast<size_t>(RECEIVE_BUFFER));
        pollfd fds[2] = {{fd, static_cast<short>(stalled ? 0 : POLLIN), 0}, {p.wake[0], POLLIN, 0}};
        long long left = settings.idle * 1000LL - (now_ms() - last);
        int ready = poll(fds, 2, stalled ? -1 : static_cast<int>(std::max(0LL, left)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (fds[1].revents & POLLIN)
            drain(p.wake[0]);
        if (stopping || ready < 0) {
            if (!sender_done) { /* else the job came whole, and is drawn */
                state = "interrupted";
                reason = message([] { return msg_job_interrupted(); });
            }
            break;
        }
        if (ready == 0 && !stalled) {
            state = "idle";
            reason = message([] { return msg_job_idle(settings.idle); });
            break;
        }
        /* Stalled, the socket is not read, but a reset still shows. */
        if (stalled && (fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            if (!sender_done) {
                state = "reset";
                reason = message([&] { return msg_job_reset(j.bytes); });
            }
            break;
        }
        if (stalled || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        size_t want = sizeof buffer;
        if (offline(known))
            want = std::min(want, RECEIVE_BUFFER - held);
        if (begun)
            want = static_cast<size_t>(std::min<unsigned long long>(want, limit - j.bytes));
        ssize_t n = read(fd, buffer, want);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            state = "reset";
            reason = message([&] { return msg_job_reset(j.bytes); });
            break;
        }
        /* An off-line printer holds a whole job until it is ready: it
         * cannot print it, so the sender waits for the close. */
        if (n == 0 && begun && offline(known)) {
            sender_done = true;
            continue;
        }
        if (n == 0)
            break;
        last = now_ms();
        if (offline(known))
            held += static_cast<size_t>(n);
        if (!begun && !(begun = begin_job(p, printer, &j, peer, known)))
            break;
        /* job.bin first: what came is kept even if drawing it fails. */
        if (!job_write(&j, buffer, static_cast<size_t>(n)))
            break;
        show_receiving(p, &j);
        for (ssize_t i = 0; i < n; i++)
            printer->byte(buffer[i]);
        if (j.bytes >= limit) {
            state = "cut";
            reason = message([&] { return msg_job_cut(limit); });
            break;
        }
    }
    answer_fd = -1;
    if (begun) {
        job_finish(&j, printer, state, reason);
        show_receiving(p, nullptr);
        generation++;
        if (j.pages > 0)
            pdf_queue(j);
    }
}

static void run_printer(printer_slot *p)
{
    const interpreter *printer =
        interpreter_choose(p->kind.c_str(), p->paper.empty() ? nullptr : p->paper.c_str());
    if (printer->on_answer != nullptr)
        printer->on_answer(send_answer);
    while (!stopping) {
        pollfd fds[2] = {{p->listener, POLLIN, 0}, {p->wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN)
            drain(p->wake[0]);
        if (stopping || (fds[0].revents & POLLIN) == 0)
            continue;
        int fd = accept4(p->listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                poll(nullptr, 0, 100); /* out of descriptors: not a busy loop */
            continue;
        }
        serve(*p, printer, fd);
        close(fd);
    }
}

static bool valid_name(const std::string &name)
{
    return !name.empty() && name.size() <= 32 &&
           name.find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
               std::string::npos;
}

/* The kind's interpreter, with the paper of ESCPRINT_ESCP_PAPER for an
 * ESC/P printer, as escprint's escp: takes it. */
static bool choose_kind(printer_slot &p)
{
    static const char *const papers[] = {"letter", "a4", "legal"};
    const interpreter *printer = interpreter_choose(p.kind.c_str(), nullptr);
    if (printer == nullptr)
        return false;
    if (strcmp(printer->language, "escp") == 0) {
        int paper = setting_choice("ESCPRINT_ESCP_PAPER", papers, 3);
        if (paper < 0)
            return false;
        p.paper = papers[paper];
    }
    return true;
}

/* The jobs an earlier run kept: numbered on after them. */
static bool open_folder(printer_slot &p, std::string *why)
{
    p.folder = settings.jobs + "/" + p.name;
    if (!make_folder(p.folder, why))
        return false;
    std::vector<int> numbers = job_numbers(p.folder);
    p.jobs.assign(numbers.begin(), numbers.end());
    if (!numbers.empty()) {
        job_mark_unfinished(p.folder, numbers.back());
        p.next_number = numbers.back() == LAST_NUMBER ? 1 : numbers.back() + 1;
    }
    return true;
}

bool printers_add(const std::string &argument, std::string *why)
{
    size_t equals = argument.find('='), at = argument.find('@');
    if (equals == std::string::npos || at == std::string::npos || at < equals) {
        *why = message([&] { return msg_printer_bad_printer(argument.c_str()); });
        return false;
    }
    auto p = std::make_unique<printer_slot>();
    p->name = argument.substr(0, equals);
    p->kind = argument.substr(equals + 1, at - equals - 1);
    std::string address = argument.substr(at + 1), host;
    int port = 0;
    if (!valid_name(p->name)) {
        *why = message([&] { return msg_printer_bad_name(p->name.c_str()); });
        return false;
    }
    for (const auto &other : printers)
        if (other->name == p->name) {
            *why = message([&] { return msg_printer_same_name(p->name.c_str()); });
            return false;
        }
    if (!choose_kind(*p)) {
        *why = message([&] { return msg_printer_bad_kind(p->name.c_str(), p->kind.c_str()); });
        return false;
    }
    if (!split_address(address, &host, &port)) {
        *why = message([&] { return msg_printer_bad_address(address.c_str()); });
        return false;
    }
    if (!open_folder(*p, why))
        return false;
    p->listener = listen_on(p->name, host, &port, RECEIVE_BUFFER, why);
    if (p->listener < 0)
        return false;
    p->address = join_address(host, port);
    if (pipe2(p->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        int err = errno;
        *why = message(
            [&] { return msg_printer_cannot_listen(p->name.c_str(), address.c_str(), err); });
        return false;
    }
    say(message([&] {
        return msg_printer_listening(p->name.c_str(), p->kind.c_str(), p->address.c_str());
    }));
    printers.push_back(std::move(p));
    return true;
}

void printers_start(void)
{
    for (auto &p : printers)
        p->thread = std::thread(run_printer, p.get());
}

void printers_stop(void)
{
    stopping = true;
    for (auto &p : printers)
        wake(*p);
    for (auto &p : printers)
        if (p->thread.joinable())
            p->thread.join();
}

const char *condition_name(printer_condition condition)
{
    switch (condition) {
    case CONDITION_READY:
        return "ready";
    case CONDITION_PAPER_NEAR_END:
        return "paper-near-end";
    case CONDITION_PAPER_OUT:
        return "paper-out";
    case CONDITION_COVER_OPEN:
        return "cover-open";
    }
    return "ready";
}

bool condition_from_name(const std::string &name, printer_condition *condition)
{
    static const printer_condition all[] = {CONDITION_READY, CONDITION_PAPER_NEAR_END,
                                            CONDITION_PAPER_OUT, CONDITION_COVER_OPEN};
    for (printer_condition c : all)
        if (name == condition_name(c)) {
            *condition = c;
            return true;
        }
    return false;
}

static printer_view view_of(const printer_slot &p)
{
    return {p.name, p.kind, p.address, static_cast<printer_condition>(p.condition.load())};
}

std::vector<printer_view> printers_list(void)
{
    std::vector<printer_view> views;
    views.reserve(printers.size());
    for (const auto &p : printers)
        views.push_back(view_of(*p));
    return views;
}

static printer_slot *find(const std::string &name)
{
    for (auto &p : printers)
        if (p->name == name)
            return p.get();
    return nullptr;
}

bool printer_find(const std::string &name, printer_view *view)
{
    const printer_slot *p = find(name);
    if (p != nullptr)
        *view = view_of(*p);
    return p != nullptr;
}

bool printer_set_condition(const std::string &name, printer_condition condition)
{
    printer_slot *p = find(name);
    if (p == nullptr)
        return false;
    if (p->condition.exchange(condition) != condition) {
        generation++;
        wake(*p);
    }
    return true;
}

std::vector<int> printer_jobs(const std::string &name)
{
    printer_slot *p = find(name);
    if (p == nullptr)
        return {};
    std::lock_guard<std::mutex> hold(p->jobs_lock);
    return std::vector<int>(p->jobs.rbegin(), p->jobs.rend());
}

bool printer_receiving(const std::string &name, int number, std::string *json)
{
    printer_slot *p = find(name);
    if (p == nullptr)
        return false;
    job now;
    {
        std::lock_guard<std::mutex> hold(p->jobs_lock);
        if (p->receiving.number == 0 || p->receiving.number != number)
            return false;
        now = p->receiving;
    }
    *json = job_json(now);
    return true;
}

const std::string &jobs_folder(void)
{
    return settings.jobs;
}

void printers_changed(void)
{
    generation++;
}

uint64_t printers_generation(void)
{
    return generation;
}
