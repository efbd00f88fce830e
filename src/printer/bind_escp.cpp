/* SPDX-License-Identifier: Apache-2.0 */
/*
 * escp:DIR: a virtual Epson dot-matrix printer. What it would print is drawn
 * page by page into DIR/page-0001.png, page-0002.png, ...: a page when a form
 * feed or the page length ends it, the last one at the end of the run.
 * escp:JOB.pdf puts the pages into that one PDF file instead.
 */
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

#include "../escp/interpreter.h"
#include "../messages.h"
#include "../page/pdf_job.h"
#include "../page/png_page.h"
#include "binding.h"

/* More pages than any real job prints: a stream that runs away (form feeds
 * without end) stops filling the disk here. The names hold it in 4 digits,
 * so that they sort. */
const int PAGE_LIMIT = 9999;

static int folder = -1; /* the open folder: pages are named within it */
static int pages;
static bool over_limit;
static const char *failure; /* why the first page could not be kept */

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

static bool keep_page(void)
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

static const char *pdf_path; /* the job's PDF file, where there is one */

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
    escp_page_done = keep_pdf_page;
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

/* The index of the setting's value among the names: 0 where it is unset or
 * empty, -1 where it is none of them. */
static int choice(const char *variable, const char *const *names, int count)
{
    const char *value = getenv(variable);
    if (value == nullptr || *value == '\0')
        return 0;
    for (int i = 0; i < count; i++)
        if (strcmp(value, names[i]) == 0)
            return i;
    return -1;
}

/* ESCPRINT_ESCP_PRINTER and ESCPRINT_ESCP_PAPER. */
static const char *choose_printer(void)
{
    static const char *const classes[] = {"fx", "lq", "escp2"};
    static const char *const papers[] = {"letter", "a4", "legal"};
    int chosen_class = choice("ESCPRINT_ESCP_PRINTER", classes, 3);
    const char *model = getenv("ESCPRINT_ESCP_PRINTER");
    bool is_model = chosen_class < 0 && model != nullptr && strncmp(model, "escp2-", 6) == 0;
    if (chosen_class < 0 && !is_model)
        return msg_escp_bad_printer(model);
    int chosen_paper = choice("ESCPRINT_ESCP_PAPER", papers, 3);
    if (chosen_paper < 0)
        return msg_escp_bad_paper(getenv("ESCPRINT_ESCP_PAPER"));
    escp_choose(is_model ? ESCP_ESCP2 : static_cast<escp_printer_class>(chosen_class),
                static_cast<escp_paper>(chosen_paper));
    if (is_model && !escp_choose_model(model))
        return msg_escp_bad_printer(model);
    return nullptr;
}

static const char *escp_setup(const char *argument)
{
    struct stat st;

    if (*argument == '\0')
        return msg_escp_no_folder();
    if (strlen(argument) >= PATH_MAX)
        return msg_escp_folder_too_long(PATH_MAX - 1);
    const char *reason = choose_printer();
    if (reason != nullptr)
        return reason;
    if (ends_in_pdf(argument))
        return pdf_setup(argument);
    if (mkdir(argument, 0777) != 0 && errno != EEXIST)
        return msg_escp_cannot_create(argument, errno);
    if (stat(argument, &st) != 0 || !S_ISDIR(st.st_mode))
        return msg_escp_not_a_folder(argument);
    folder = open(argument, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return msg_escp_cannot_open(argument, errno);
    reason = remove_old_pages();
    if (reason != nullptr)
        return reason;
    escp_page_done = keep_page;
    return nullptr;
}

static uint8_t escp_init(void)
{
    escp_reset();
    return PRN_READY;
}

/* A byte that ends a page that cannot be written is the printer's I/O
 * error: reported where it happens, and again at the end with the reason. */
static uint8_t escp_print(uint8_t character)
{
    return escp_byte(character) ? PRN_READY : PRN_IO_ERROR;
}

static const char *escp_finish(void)
{
    escp_end();
    if (pdf_path != nullptr) {
        int err = pdf_job_close();
        if (err != 0)
            return msg_escp_job_not_kept(pdf_path, err);
    }
    return failure;
}

static constexpr printer_binding escp_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "escp";
    binding.usage = "escp:DIR escp:JOB.pdf";
    binding.setup = escp_setup;
    binding.init = escp_init;
    binding.print = escp_print;
    binding.finish = escp_finish;
    return binding;
}

const printer_binding escp_binding = escp_slots();
