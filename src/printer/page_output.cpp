/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The pages of a virtual printer, whatever its language: PNG files in a
 * folder, or one PDF for the job.
 */
#include "page_output.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../messages.h"
#include "../page/pdf_job.h"
#include "../page/png_page.h"

/* More pages than any real job prints: a stream that runs away (form feeds
 * without end) stops filling the disk here. The names hold it in 4 digits,
 * so that they sort. */
const int PAGE_LIMIT = 9999;

static int folder = -1; /* the open folder: pages are named within it */
static int pages;
static bool over_limit;
static const char *failure;  /* why the first page could not be kept */
static const char *pdf_path; /* the job's PDF file, where there is one */

/* Past the limit a page is dropped: the first one is answered as not kept,
 * so that the fault report says where, the rest as kept. True when the page
 * is dropped, with *kept its answer. */
static bool drop_page(bool *kept)
{
    if (pages < PAGE_LIMIT)
        return false;
    *kept = over_limit;
    if (!over_limit) {
        over_limit = true;
        if (failure == nullptr)
            failure = msg_escp_too_many_pages(PAGE_LIMIT);
    }
    return true;
}

static bool keep_png_page(void)
{
    char name[32];
    bool kept;

    if (drop_page(&kept))
        return kept;
    snprintf(name, sizeof name, "page-%04d.png", ++pages);
    int err = write_page_png(folder, name);
    if (err != 0 && failure == nullptr)
        failure = msg_escp_cannot_write(name, err);
    return err == 0;
}

/* A page the PDF could not take loses the whole job: pdf_job_close says
 * so with the first failure's reason. */
static bool keep_pdf_page(void)
{
    bool kept;

    if (drop_page(&kept))
        return kept;
    pages++;
    return pdf_job_add_page() == 0;
}

bool page_output_keep(void)
{
    return pdf_path != nullptr ? keep_pdf_page() : keep_png_page();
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
    pdf_path = path;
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

const char *page_output_check(const char *scheme, const char *argument)
{
    if (*argument == '\0')
        return msg_escp_no_folder(scheme);
    if (strlen(argument) >= PATH_MAX)
        return msg_escp_folder_too_long(PATH_MAX - 1);
    return nullptr;
}

const char *page_output_setup(const char *argument)
{
    struct stat st;

    if (ends_in_pdf(argument))
        return pdf_setup(argument);
    if (mkdir(argument, 0777) != 0 && errno != EEXIST)
        return msg_escp_cannot_create(argument, errno);
    if (stat(argument, &st) != 0 || !S_ISDIR(st.st_mode))
        return msg_escp_not_a_folder(argument);
    folder = open(argument, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return msg_escp_cannot_open(argument, errno);
    return remove_old_pages();
}

const char *page_output_finish(void)
{
    if (pdf_path != nullptr) {
        int err = pdf_job_close();
        if (err != 0)
            return msg_escp_job_not_kept(pdf_path, err);
    }
    return failure;
}
