/* SPDX-License-Identifier: Apache-2.0 */
#include "job.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "../messages.h"
#include "../page/job_output.h"
#include "../page/png_page.h"
#include "json.h"
#include "settings.h"

/* The job whose pages the printer of this thread hands over. */
static thread_local job *current;

// Padded with zeros, 42 becomes 000042, the form that is_job_name looks for.
std::string job_folder_name(int number)
{
    char name[16];
    snprintf(name, sizeof name, "%06d", number);
    return name;
}

// Gives a complete JSON value: a bare null for a time not set, else a quoted UTC time.
// Milliseconds are cut, not rounded: 45678901 ns gives .045Z.
static std::string iso_time(const timespec &t)
{
    if (t.tv_sec == 0)
        return "null";
    tm parts = {};
    gmtime_r(&t.tv_sec, &parts);
    char text[40];
    size_t length = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    snprintf(text + length, sizeof text - length, ".%03ldZ", t.tv_nsec / 1000000);
    return json_string(text);
}

static std::string page_name(int n)
{
    char name[32];
    snprintf(name, sizeof name, "page-%04d.png", n);
    return name;
}

// The list of files is worked out from the job's fields, not read from the folder. Page names run
// from 1 to pages without a gap, because keep_page counts a page only once it is written.
std::string job_json(const job &j)
{
    std::string out =
        "{\"printer\":" + json_string(j.printer) + ",\"kind\":" + json_string(j.kind) +
        ",\"number\":" + std::to_string(j.number) +
        ",\"folder\":" + json_string(job_folder_name(j.number)) +
        ",\"peer\":" + json_string(j.peer) + ",\"started\":" + iso_time(j.started) +
        ",\"ended\":" + iso_time(j.ended) + ",\"bytes\":" + std::to_string(j.bytes) +
        ",\"pages\":" + std::to_string(j.pages) + ",\"state\":" + json_string(j.state) +
        ",\"reason\":" + json_string(j.reason) + ",\"pdf\":" + json_string(j.pdf) + ",\"notes\":[";
    for (size_t i = 0; i < j.notes.size(); i++)
        out += (i > 0 ? "," : "") + json_string(j.notes[i]);
    out += "],\"files\":[\"job.bin\"";
    for (int n = 1; n <= j.pages; n++)
        out += ",\"" + page_name(n) + "\"";
    if (j.pdf == "made")
        out += ",\"job.pdf\"";
    return out + "]}\n";
}

/* Whole or not at all: a reader of job.json sees the old one or the new. */
static void write_json(int folder, const std::string &text)
{
    int fd = openat(folder, "job.json.new", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // A short write counts as a failure: the temporary file is removed and the job.json already
    // there stays.
    bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (whole)
        renameat(folder, "job.json.new", folder, "job.json");
    else
        unlinkat(folder, "job.json.new", 0);
}

// Any state but "receiving" is kept by job_finish, so the loss recorded here is not covered by the
// state it is given. The false is for keep_page to return.
static bool stop_pages(job &j, const std::string &why)
{
    j.pages_stopped = true;
    j.state = "pages-lost";
    j.reason = why;
    return false;
}

/* The interpreter's page_done: the page into page-NNNN.png. */
static bool keep_page(void)
{
    job &j = *current;
    // Only the page that fails returns false; later ones are dropped and reported as done, so the
    // first reason stays.
    if (j.pages_stopped)
        return true;
    // Tested before the page is written: exactly PAGE_LIMIT pages are kept, and the next one stops
    // the job's pages.
    if (j.pages == PAGE_LIMIT)
        return stop_pages(j, message([] { return msg_escp_too_many_pages(PAGE_LIMIT); }));
    std::string name = page_name(j.pages + 1);
    int err = write_page_png(j.folder, name.c_str());
    if (err != 0) {
        const char *words = png_page_error();
        std::string why = words != nullptr ? words : strerror(err);
        return stop_pages(
            j, message([&] { return msg_escp_cannot_write(name.c_str(), why.c_str(), j.pages); }));
    }
    j.pages++;
    return true;
}

bool make_folder(const std::string &path, std::string *why)
{
    struct stat st;
    const char *folder = path.c_str();
    // The checks run in order and the first to fail gives the error. A path that exists goes on to
    // stat, so a plain file there ends as ENOTDIR, while a link to a folder passes.
    int err = mkdir(folder, 0755) != 0 && errno != EEXIST ? errno
              : stat(folder, &st) != 0                    ? errno
              : !S_ISDIR(st.st_mode)                      ? ENOTDIR
              : access(folder, W_OK | X_OK) != 0          ? errno
                                                          : 0;
    if (err != 0)
        *why = message([&] { return msg_printer_jobs_folder(folder, err); });
    return err == 0;
}

bool job_begin(job *j, const interpreter *printer, std::string *why)
{
    clock_gettime(CLOCK_REALTIME, &j->started);
    // A folder already there is used again, and O_TRUNC below empties any job.bin in it.
    if (mkdir(j->folder_path.c_str(), 0755) != 0 && errno != EEXIST) {
        int err = errno;
        *why = message([&] { return msg_printer_jobs_folder(j->folder_path.c_str(), err); });
        return false;
    }
    j->folder = open(j->folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (j->folder >= 0)
        j->bin = openat(j->folder, "job.bin", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // bin starts at -1 and stays so if the folder did not open, so this one test covers both
    // failures. It relies on a fresh job being passed in.
    if (j->bin < 0) {
        int err = errno;
        *why = message([&] { return msg_printer_jobs_folder(j->folder_path.c_str(), err); });
        if (j->folder >= 0)
            close(j->folder);
        j->folder = -1;
        return false;
    }
    // current belongs to this thread, so the interpreter must be fed and ended on the thread that
    // called job_begin, and the job must live until job_finish.
    current = j;
    printer->on_page(keep_page);
    return true;
}

bool job_write(job *j, const unsigned char *bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(j->bin, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing has no errno of its own, so it is reported as a full disk
        // rather than tried for ever.
        if (n <= 0) {
            int err = n < 0 ? errno : ENOSPC;
            // Added before the message is made, which quotes the total that reached job.bin.
            j->bytes += done;
            j->state = "disk-full";
            j->reason = message([&] { return msg_job_bin_failed(err, j->bytes); });
            return false;
        }
        done += static_cast<size_t>(n);
    }
    j->bytes += count;
    return true;
}

void job_finish(job *j, const interpreter *printer, const char *state, const std::string &reason)
{
    // This comes first because it may hand over a last page, and keep_page still needs current and
    // the open folder.
    printer->end();
    {
        std::lock_guard<std::mutex> hold(message_lock);
        for (int n = 0; const char *text = printer->note(n); n++)
            j->notes.emplace_back(text);
    }
    // A state set on the way, "pages-lost" or "disk-full", wins over the caller's.
    if (j->state == "receiving") {
        j->state = state;
        j->reason = reason;
    }
    // With pages, pdf stays "pending" until make_pdf rewrites job.json.
    if (j->pages == 0)
        j->pdf = "none";
    /* No fsync: what was written survives the program's end in the
     * system's cache, and a sync a job would cost a tenth of the printer's
     * pace, for a crash of the machine only. */
    close(j->bin);
    clock_gettime(CLOCK_REALTIME, &j->ended);
    write_json(j->folder, job_json(*j));
    close(j->folder);
    current = nullptr;
    say(message([&] {
        return msg_printer_job(j->printer.c_str(), j->number, j->peer.c_str(), j->bytes, j->pages,
                               j->state.c_str(), j->reason.c_str());
    }));
}

// Opens the folder by its path, since job_finish has closed the job's own descriptor.
void job_rewrite_json(const job &j)
{
    int folder = open(j.folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return; /* removed meanwhile, as the oldest */
    write_json(folder, job_json(j));
    close(folder);
}

static bool is_job_name(const char *name)
{
    return strlen(name) == 6 && strspn(name, "0123456789") == 6;
}

std::vector<int> job_numbers(const std::string &printer_folder)
{
    std::vector<int> numbers;
    DIR *listing = opendir(printer_folder.c_str());
    if (listing == nullptr)
        return numbers;
    while (const dirent *entry = readdir(listing))
        if (is_job_name(entry->d_name))
            numbers.push_back(atoi(entry->d_name));
    closedir(listing);
    // readdir gives no order, and the callers are promised the oldest first.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

/* The folders that a PDF worker works in, and those of them that were
 * removed meanwhile, as the oldest: they go when the worker is done. */
static std::mutex folders_lock;
// Never destroyed, so that a thread still running while the program exits can use them.
// folders_lock guards both sets.
static std::set<std::string> &in_use = *new std::set<std::string>();
static std::set<std::string> &doomed = *new std::set<std::string>();

// Takes away plain entries only: a subfolder would survive unlinkat, and rmdir would then leave
// the folder. The callers hold folders_lock.
static void remove_folder(const std::string &path)
{
    DIR *listing = opendir(path.c_str());
    if (listing == nullptr)
        return;
    int folder = dirfd(listing);
    while (const dirent *entry = readdir(listing))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            unlinkat(folder, entry->d_name, 0);
    closedir(listing);
    rmdir(path.c_str());
}

void job_remove(const std::string &printer_folder, int number)
{
    std::string path = printer_folder + "/" + job_folder_name(number);
    // Held through the removal too, so that job_hold cannot take the folder between the test and
    // its end.
    std::lock_guard<std::mutex> hold(folders_lock);
    if (in_use.count(path) != 0)
        doomed.insert(path);
    else
        remove_folder(path);
}

// Holds are not counted, so a folder can have one holder at a time. The path must be spelled as
// job_remove builds it, or the two will not match.
bool job_hold(const std::string &folder_path)
{
    std::lock_guard<std::mutex> hold(folders_lock);
    if (access(folder_path.c_str(), F_OK) != 0)
        return false;
    in_use.insert(folder_path);
    return true;
}

void job_release(const std::string &folder_path)
{
    std::lock_guard<std::mutex> hold(folders_lock);
    in_use.erase(folder_path);
    // A job_remove that came during the hold only noted the path; its removal is done here.
    if (doomed.erase(folder_path) != 0)
        remove_folder(folder_path);
}

void job_mark_unfinished(const std::string &printer_folder, int number)
{
    job j;
    struct stat st;
    j.folder_path = printer_folder + "/" + job_folder_name(number);
    std::string json = j.folder_path + "/job.json", bin = j.folder_path + "/job.bin";
    // A job.json means that the job already has its record, and without job.bin there is nothing
    // to record.
    if (access(json.c_str(), F_OK) == 0 || stat(bin.c_str(), &st) != 0)
        return;
    // The printer's name is the last part of the path: jobs/receipt gives receipt, and a path
    // without a slash is taken whole.
    size_t slash = printer_folder.rfind('/');
    j.printer = printer_folder.substr(slash == std::string::npos ? 0 : slash + 1);
    j.number = number;
    j.bytes = static_cast<unsigned long long>(st.st_size);
    // The last write to job.bin stands in for the end; the start is not known and comes out as
    // null.
    j.ended = st.st_mtim;
    j.state = "unfinished";
    j.reason = message([] { return msg_job_unfinished(); });
    j.pdf = "none";
    job_rewrite_json(j);
}
