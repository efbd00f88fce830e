/* SPDX-License-Identifier: Apache-2.0 */
#include "pdf_job.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fax_g4.h"
#include "page.h"
#include "thread_object.h"

static thread_local std::string &temporary_path = thread_object<std::string>();
static thread_local FILE *file;
static thread_local cairo_surface_t *surface;
static thread_local int pages;
static thread_local int failure;     /* the errno of the job's first failure, or 0 */
static thread_local int write_errno; /* of the write that cairo was told failed */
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
    write_errno = errno != 0 ? errno : EIO;
    note_failure(write_errno);
    return CAIRO_STATUS_WRITE_ERROR;
}

static void note_cairo_status(void)
{
    cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        return;
    note_failure(status == CAIRO_STATUS_WRITE_ERROR ? write_errno
                 : status == CAIRO_STATUS_NO_MEMORY ? ENOMEM
                                                    : EIO);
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
    return 0;
}

static const unsigned char *plane_row(int y, void *plane)
{
    return page_row(y, *static_cast<int *>(plane));
}

/* The mask's dots coded as 1-bit scans are, in CCITT Group 4, which cairo
 * then writes as they are: a tenth of the size of cairo's own deflated
 * mask, and coded in a fraction of the time. Without it (out of memory)
 * cairo deflates the mask as before. */
static void attach_g4(cairo_surface_t *mask, int plane)
{
    auto *coded = new std::vector<unsigned char>;
    if (!fax_g4_encode(page_width(), page_height(), plane_row, &plane, *coded)) {
        delete coded;
        return;
    }
    char params[96];
    snprintf(params, sizeof params, "Columns=%d Rows=%d K=-1 BlackIs1=true", page_width(),
             page_height());
    char *kept = strdup(params);
    if (kept == nullptr) {
        delete coded;
        return;
    }
    cairo_surface_set_mime_data(mask, CAIRO_MIME_TYPE_CCITT_FAX_PARAMS,
                                reinterpret_cast<const unsigned char *>(kept), strlen(kept), free,
                                kept);
    cairo_surface_set_mime_data(
        mask, CAIRO_MIME_TYPE_CCITT_FAX, coded->data(), coded->size(),
        [](void *data) { delete static_cast<std::vector<unsigned char> *>(data); }, coded);
}

/* One ink of the page (a plane of page_row) as an A1 mask, which cairo
 * keeps in 32-bit words of the machine's byte order: on a little-endian
 * machine the leftmost pixel is the least significant bit of each byte,
 * where the raster has it in the most significant. */
static cairo_surface_t *page_mask(int plane)
{
    static const uint32_t one = 1;
    bool little_endian = *reinterpret_cast<const unsigned char *>(&one) == 1;
    cairo_surface_t *mask =
        cairo_image_surface_create(CAIRO_FORMAT_A1, page_width(), page_height());
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS)
        return mask;
    cairo_surface_flush(mask);
    unsigned char *data = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    int row_bytes = (page_width() + 7) / 8;
    for (int y = 0; y < page_height(); y++) {
        const unsigned char *row = page_row(y, plane);
        unsigned char *out = data + static_cast<size_t>(y) * stride;
        for (int i = 0; i < row_bytes; i++) {
            unsigned char bits = row[i];
            if (little_endian) {
                bits = static_cast<unsigned char>((bits & 0xf0) >> 4 | (bits & 0x0f) << 4);
                bits = static_cast<unsigned char>((bits & 0xcc) >> 2 | (bits & 0x33) << 2);
                bits = static_cast<unsigned char>((bits & 0xaa) >> 1 | (bits & 0x55) << 1);
            }
            out[i] = bits;
        }
    }
    cairo_surface_mark_dirty(mask);
    attach_g4(mask, plane);
    return mask;
}

/* What each ink leaves of white light: black none, cyan no red, magenta no
 * green, yellow no blue; in the order of page_row's planes. */
static const struct {
    double red, green, blue;
} ink_colours[PAGE_INKS] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};

static void draw_ink(cairo_t *cr, int plane)
{
    cairo_surface_t *mask = page_mask(plane);
    cairo_set_source_rgb(cr, ink_colours[plane].red, ink_colours[plane].green,
                         ink_colours[plane].blue);
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(mask);
    /* Each pixel a sharp square, as the raster has it, not smoothed over. */
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(mask);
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
    if (page_coloured()) {
        /* The inks blend as on paper, each taking away the light it
         * absorbs (cyan over magenta is blue): multiplied onto white. */
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        draw_text_layer(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        for (int plane = 1; plane < PAGE_INKS; plane++)
            draw_ink(cr, plane);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    } else {
        draw_text_layer(cr);
    }
    draw_ink(cr, 0);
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
