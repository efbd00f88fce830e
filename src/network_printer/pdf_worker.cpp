/* SPDX-License-Identifier: Apache-2.0 */
#include "pdf_worker.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../messages.h"
#include "../page/job_output.h"
#include "../page/pdf_job.h"
#include "network_printer.h"
#include "settings.h"

/* How many jobs the workers may be behind before a printer waits. */
static const size_t QUEUE_BOUND = 256;

static std::mutex lock;
static std::condition_variable queued, taken;
static std::deque<job> jobs;
static bool ending;
static std::vector<std::thread> workers;

static thread_local int pdf_pages;

static bool add_page(void)
{
    if (pdf_pages == PAGE_LIMIT)
        return true; /* the PNG pages stop there too */
    pdf_pages++;
    return pdf_job_add_page() == 0;
}

/* The job's bytes again, through the same interpreter, into job.pdf. */
static void make_pdf(job &j)
{
    const interpreter *printer =
        interpreter_choose(j.kind.c_str(), j.paper.empty() ? nullptr : j.paper.c_str());
    if (printer == nullptr || !job_hold(j.folder_path))
        return; /* removed meanwhile, as the oldest */
    int bin = open((j.folder_path + "/job.bin").c_str(), O_RDONLY | O_CLOEXEC);
    if (bin < 0) {
        job_release(j.folder_path);
        return;
    }
    std::string path = j.folder_path + "/job.pdf";
    int err = pdf_job_open(path.c_str());
    if (err == 0) {
        pdf_pages = 0;
        printer->on_page(add_page);
        if (printer->on_answer != nullptr)
            printer->on_answer(nullptr);
        printer->reset();
        static thread_local unsigned char buffer[1 << 16];
        ssize_t n;
        while ((n = read(bin, buffer, sizeof buffer)) > 0)
            for (ssize_t i = 0; i < n; i++)
                printer->byte(buffer[i]);
        int read_err = n < 0 ? errno : 0;
        printer->end();
        /* A job.bin that could not be read to its end makes no job.pdf:
         * one of part of the job would pass for the whole. */
        err = pdf_job_close(read_err == 0 ? path.c_str() : nullptr);
        if (err == 0)
            err = read_err;
    }
    close(bin);
    j.pdf = err == 0 ? "made" : "failed";
    if (err != 0)
        j.notes.push_back(message([&] { return msg_job_pdf_failed(err); }));
    job_rewrite_json(j);
    job_release(j.folder_path);
    printers_changed();
}

static void work(void)
{
    pdf_job_sync(false); /* job.bin makes it again, were it lost */
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        queued.wait(hold, [] { return ending || !jobs.empty(); });
        if (jobs.empty())
            return;
        job j = std::move(jobs.front());
        jobs.pop_front();
        taken.notify_one();
        hold.unlock();
        make_pdf(j);
        hold.lock();
    }
}

void pdf_workers_start(int count)
{
    for (int i = 0; i < count; i++)
        workers.emplace_back(work);
}

void pdf_queue(const job &j)
{
    std::unique_lock<std::mutex> hold(lock);
    taken.wait(hold, [] { return jobs.size() < QUEUE_BOUND; });
    jobs.push_back(j);
    queued.notify_one();
}

void pdf_workers_stop(void)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        ending = true;
    }
    queued.notify_all();
    for (std::thread &worker : workers)
        worker.join();
}
