/* SPDX-License-Identifier: Apache-2.0 */
#include "job_output.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../messages.h"
#include "pdf_job.h"
#include "png_page.h"

/* More pages than any real job prints: a stream that runs away (form feeds
 * without end) stops filling the disk here. The names hold it in 4 digits,
 * so that they sort. */
const int PAGE_LIMIT = 9999;

static thread_local const char *output_path; /* the folder or the PDF's path, as set */
static thread_local int folder = -1;         /* the open folder: pages are named within it */
static thread_local bool to_pdf;
static thread_local int pages; /* kept so far */
static thread_local bool stopped;
/* Why the job stopped, "" for a PDF that could not take a page (its own
 * errno is said by pdf_job_close). A copy: the msg_escp texts do not last. */
static thread_local char stop_reason[PATH_MAX + 256];

/* Says false: the page was not kept, and no later page will be. */
static bool stop_job(const char *reason)
{
    stopped = true;
    snprintf(stop_reason, sizeof stop_reason, "%s", reason);
    return false;
}

static bool ends_in_pdf(const char *path)
{
    size_t length = strlen(path);
    return length > 4 && strcasecmp(path + length - 4, ".pdf") == 0;
}

static const char *pdf_setup(const char *path)
{
    struct stat st;

    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return msg_escp_pdf_is_a_folder(path);
    int err = pdf_job_open(path);
    if (err != 0)
        return msg_escp_cannot_create(path, err);
    to_pdf = true;
    return nullptr;
}

/* page-NNN.png (as earlier versions named them) or page-NNNN.png. */
static bool is_page_name(const char *name)
{
    if (strncmp(name, "page-", 5) != 0)
        return false;
    size_t digits = strspn(name + 5, "0123456789");
    return (digits == 3 || digits == 4) && strcmp(name + 5 + digits, ".png") == 0;
}

/* Pages left by an earlier run would read as part of this one: they go,
 * and nothing else in the folder is touched. */
static const char *remove_old_pages(void)
{
    int copy = dup(folder);
    DIR *listing = copy >= 0 ? fdopendir(copy) : nullptr;
    if (listing == nullptr) {
        if (copy >= 0)
            close(copy);
        return msg_escp_cannot_clear(".", errno);
    }
    const char *reason = nullptr;
    while (const dirent *entry = readdir(listing)) {
        if (is_page_name(entry->d_name) && unlinkat(folder, entry->d_name, 0) != 0) {
            reason = msg_escp_cannot_clear(entry->d_name, errno);
            break;
        }
    }
    closedir(listing);
    return reason;
}

/* JOB.pdf.partial was the script or an inserted file, refused: the job,
 * cut short by that, does not take its place. */
static thread_local bool partial_was_read;

static bool is_same_file(const struct stat *a, const struct stat *b)
{
    return a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

bool job_output_writes_into(const char *argument, const struct stat *file)
{
    struct stat st;

    if (ends_in_pdf(argument)) {
        std::string partial = std::string(argument) + ".partial";
        if (stat(partial.c_str(), &st) == 0 && is_same_file(&st, file))
            partial_was_read = true;
        return partial_was_read || (stat(argument, &st) == 0 && is_same_file(&st, file));
    }
    DIR *listing = opendir(argument);
    if (listing == nullptr)
        return false;
    bool found = false;
    while (const dirent *entry = readdir(listing))
        if (is_page_name(entry->d_name) && fstatat(dirfd(listing), entry->d_name, &st, 0) == 0 &&
            is_same_file(&st, file)) {
            found = true;
            break;
        }
    closedir(listing);
    return found;
}

static const char *folder_setup(const char *path)
{
    struct stat st;

    if (mkdir(path, 0777) != 0 && errno != EEXIST)
        return msg_escp_cannot_create(path, errno);
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
        return msg_escp_not_a_folder(path);
    folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return msg_escp_cannot_open(path, errno);
    return remove_old_pages();
}

const char *job_output_check(const char *scheme, const char *argument)
{
    if (*argument == '\0')
        return msg_escp_no_folder(scheme);
    if (strlen(argument) >= PATH_MAX)
        return msg_escp_folder_too_long(PATH_MAX - 1);
    return nullptr;
}

const char *job_output_open(const char *argument)
{
    output_path = argument;
    return ends_in_pdf(argument) ? pdf_setup(argument) : folder_setup(argument);
}

/* False when the page could not be written; the job then stops. */
static bool write_page(void)
{
    char name[32];

    snprintf(name, sizeof name, "page-%04d.png", pages + 1);
    int err = write_page_png(folder, name);
    if (err == 0)
        return true;
    const char *words = png_page_error();
    return stop_job(msg_escp_cannot_write(name, words != nullptr ? words : strerror(err), pages));
}

bool job_output_keep_page(void)
{
    if (stopped)
        return true;
    if (pages == PAGE_LIMIT)
        return stop_job(msg_escp_too_many_pages(PAGE_LIMIT));
    if (to_pdf && pdf_job_add_page() != 0)
        return stop_job(""); /* pdf_job_close gives the reason */
    if (!to_pdf && !write_page())
        return false;
    pages++;
    return true;
}

/* A PDF job that was cut short goes under a name of its own, beside the
 * name that only a whole job gets. */
static const char *close_pdf(bool job_whole)
{
    std::string partial = std::string(output_path) + ".partial";
    if (job_whole && !stopped) {
        int err = pdf_job_close(output_path);
        if (err != 0)
            return msg_escp_job_not_kept(output_path, err);
        unlink(partial.c_str()); /* an earlier attempt's, now replaced */
        return nullptr;
    }
    const char *why = stopped ? stop_reason : msg_escp_run_cut_short();
    int err = pdf_job_close(pages > 0 && !partial_was_read ? partial.c_str() : nullptr);
    if (err != 0)
        return msg_escp_job_not_kept(output_path, err);
    if (partial_was_read)
        return msg_escp_partial_was_read(why, output_path, partial.c_str(), pages);
    return msg_escp_partial_pdf(why, output_path, partial.c_str(), pages);
}

const char *job_output_close(bool job_whole)
{
    if (to_pdf)
        return close_pdf(job_whole);
    if (stopped)
        return stop_reason;
    return job_whole ? nullptr : msg_escp_partial_folder(output_path, pages);
}

int setting_choice(const char *variable, const char *const *names, int count)
{
    const char *value = getenv(variable);
    if (value == nullptr || *value == '\0')
        return 0;
    for (int i = 0; i < count; i++)
        if (strcmp(value, names[i]) == 0)
            return i;
    return -1;
}
