/* SPDX-License-Identifier: Apache-2.0 */
#include "pdf_job.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "page.h"
#include "pdf_ink.h"
#include "thread_object.h"

static thread_local std::string &temporary_path = thread_object<std::string>();
static thread_local FILE *file;
static thread_local cairo_surface_t *surface;
static thread_local int pages;
static thread_local int failure; /* the errno of the job's first failure, or 0 */
static thread_local bool sync_to_disk = true;

/* Keeps the first failure: what comes after it is its consequence. */
static void note_failure(int err)
{
    if (failure == 0)
        failure = err;
}

/* A failed write is the job's failure here and now: cairo does not pass
 * every one on (not one while it writes the fonts at the job's end). */
static cairo_status_t write_out(void *, const unsigned char *data, unsigned int length)
{
    errno = 0;
    if (fwrite(data, 1, length, file) == length)
        return CAIRO_STATUS_SUCCESS;
    note_failure(errno != 0 ? errno : EIO);
    return CAIRO_STATUS_WRITE_ERROR;
}

static void note_cairo_status(void)
{
    cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        return;
    /* A failed write is noted already, by write_out. */
    note_failure(status == CAIRO_STATUS_NO_MEMORY ? ENOMEM : EIO);
}

static void set_page_size(void)
{
    cairo_pdf_surface_set_size(surface, page_width() * 72.0 / page_dpi_across(),
                               page_height() * 72.0 / page_dpi_down());
}

int pdf_job_open(const char *path)
{
    temporary_path = std::string(path) + ".XXXXXX";
    int fd = mkstemp(&temporary_path[0]);
    if (fd < 0)
        return errno;
    /* mkstemp's file is the owner's alone; the job is made as any new file. */
    mode_t mask = umask(0);
    umask(mask);
    file = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        int err = errno;
        close(fd);
        unlink(temporary_path.c_str());
        return err;
    }
    pages = 0;
    failure = 0;
    surface = cairo_pdf_surface_create_for_stream(write_out, nullptr, 612, 792);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "escprint");
    set_page_size();
    note_cairo_status();
    if (failure != 0) {
        cairo_surface_destroy(surface);
        fclose(file);
        unlink(temporary_path.c_str());
        return failure;
    }
    pdf_ink_start_job();
    return 0;
}

/* The text layer's font: every glyph blank and 0.6 em wide. Its glyphs
 * draw nothing, so the layer is unseen and the page looks as its raster;
 * the PDF maps them back to their characters, which a reader finds,
 * searches and copies. Being cairo's own, it needs no font installed. */
static cairo_status_t blank_glyph(cairo_scaled_font_t *, unsigned long, cairo_t *,
                                  cairo_text_extents_t *extents)
{
    extents->x_advance = 0.6;
    return CAIRO_STATUS_SUCCESS;
}

/* The page's text: each run in its box, its size the box's height and
 * stretched to its width, so that each word stands where it is printed;
 * in reading order, top to bottom and left to right. */
static void draw_text_layer(cairo_t *cr)
{
    std::vector<page_text_run> runs = page_text();
    if (runs.empty())
        return;
    std::stable_sort(runs.begin(), runs.end(), [](const page_text_run &a, const page_text_run &b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    static thread_local cairo_font_face_t *face;
    if (face == nullptr) {
        face = cairo_user_font_face_create();
        cairo_user_font_face_set_render_glyph_func(face, blank_glyph);
    }
    cairo_save(cr);
    cairo_set_font_face(cr, face);
    for (const page_text_run &run : runs) {
        if (run.text.empty() || run.width <= 0 || run.height <= 0)
            continue;
        /* One font size for every run, scaled to its box, keeps one
         * font in the file. */
        cairo_save(cr);
        cairo_translate(cr, run.x, run.y + run.height * 0.8);
        cairo_scale(cr, 1, run.height);
        cairo_set_font_size(cr, 1);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, run.text.c_str(), &extents);
        if (extents.x_advance <= 0) {
            cairo_restore(cr);
            continue;
        }
        cairo_scale(cr, run.width / extents.x_advance, 1);
        cairo_move_to(cr, 0, 0);
        cairo_show_text(cr, run.text.c_str());
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

static void draw_page(void)
{
    cairo_t *cr = cairo_create(surface);
    cairo_scale(cr, 72.0 / page_dpi_across(), 72.0 / page_dpi_down());
    pdf_ink_start_page();
    if (page_coloured()) {
        /* The inks blend as on paper, each taking away the light it
         * absorbs (cyan over magenta is blue): multiplied onto white. */
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        draw_text_layer(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        for (int plane = 1; plane < PAGE_INKS; plane++)
            pdf_ink_draw(cr, plane);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    } else {
        draw_text_layer(cr);
    }
    pdf_ink_draw(cr, 0);
    /* A page whose ink could not be drawn is lost, not printed blank. */
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        note_failure(cairo_status(cr) == CAIRO_STATUS_NO_MEMORY ? ENOMEM : EIO);
    cairo_destroy(cr);
}

int pdf_job_add_page(void)
{
    if (failure != 0)
        return failure;
    set_page_size();
    if (page_inked() || !page_text().empty())
        draw_page();
    cairo_surface_show_page(surface);
    pages++;
    note_cairo_status();
    return failure;
}

void pdf_job_sync(bool sync)
{
    sync_to_disk = sync;
}

int pdf_job_close(const char *name)
{
    if (pages == 0)
        set_page_size();
    cairo_surface_finish(surface);
    note_cairo_status();
    cairo_surface_destroy(surface);
    surface = nullptr;
    pdf_ink_end_job();
    errno = 0;
    if (fflush(file) != 0 || (sync_to_disk && fsync(fileno(file)) != 0))
        note_failure(errno != 0 ? errno : EIO);
    errno = 0;
    if (fclose(file) != 0)
        note_failure(errno != 0 ? errno : EIO);
    file = nullptr;
    if (failure == 0 && name != nullptr && rename(temporary_path.c_str(), name) != 0)
        note_failure(errno);
    if (failure != 0 || name == nullptr)
        unlink(temporary_path.c_str());
    return failure;
}
