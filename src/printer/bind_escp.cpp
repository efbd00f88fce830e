/*
 * escp:DIR: a virtual Epson FX-class dot-matrix printer. What it would print
 * is drawn page by page into DIR/page-001.png, page-002.png, ...: a page when
 * a form feed or the page length ends it, the last one at the end of the run.
 * escp:JOB.pdf puts the pages into that one PDF file instead.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "../escp/interpreter.h"
#include "../escp/pdf_job.h"
#include "../escp/png_page.h"
#include "binding.h"

static const char *directory;
static int pages;
static char failure[600]; /* the first page that could not be written */

static bool keep_page(void)
{
    char path[512];
    snprintf(path, sizeof path, "%s/page-%03d.png", directory, ++pages);
    int err = write_page_png(path);
    if (err != 0 && failure[0] == '\0')
        snprintf(failure, sizeof failure, "cannot write '%s': %s", path, strerror(err));
    return err == 0;
}

static const char *pdf_path; /* the job's PDF file, where there is one */
static std::string pdf_failure;

static bool keep_pdf_page(void)
{
    int err = pdf_job_add_page();
    if (err != 0 && pdf_failure.empty())
        pdf_failure = std::string("cannot write '") + pdf_path + "': " + strerror(err);
    return err == 0;
}

static bool ends_in_pdf(const char *path)
{
    size_t length = strlen(path);
    return length > 4 && strcasecmp(path + length - 4, ".pdf") == 0;
}

static const char *pdf_setup(const char *path)
{
    static std::string reason;
    struct stat st;

    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
        reason = std::string("'") + path + "' is a folder";
        return reason.c_str();
    }
    int err = pdf_job_open(path);
    if (err != 0) {
        reason = std::string("cannot create '") + path + "': " + strerror(err);
        return reason.c_str();
    }
    pdf_path = path;
    escp_page_done = keep_pdf_page;
    return nullptr;
}

static const char *escp_setup(const char *argument)
{
    static char reason[600];
    struct stat st;

    if (ends_in_pdf(argument))
        return pdf_setup(argument);
    if (*argument == '\0')
        return "no folder after 'escp:'";
    if (mkdir(argument, 0777) != 0 && errno != EEXIST) {
        snprintf(reason, sizeof reason, "cannot create '%s': %s", argument, strerror(errno));
        return reason;
    }
    if (stat(argument, &st) != 0 || !S_ISDIR(st.st_mode)) {
        snprintf(reason, sizeof reason, "'%s' is not a folder", argument);
        return reason;
    }
    directory = argument;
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
        if (err != 0 && pdf_failure.empty())
            pdf_failure = std::string("cannot write '") + pdf_path + "': " + strerror(err);
        if (!pdf_failure.empty())
            pdf_failure += "; the job is not kept";
        return pdf_failure.empty() ? nullptr : pdf_failure.c_str();
    }
    return failure[0] != '\0' ? failure : nullptr;
}

const printer_binding escp_binding = {"escp",     "escp:DIR",  escp_setup, escp_init,
                                      escp_print, escp_finish, nullptr,    nullptr};
