/* SPDX-License-Identifier: Apache-2.0 */
#include "pdf_ink.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fax_g4.h"
#include "page.h"
#include "thread_object.h"

/* The page's placings drawn as glyphs (pdf_ink_start_page), and each shape's
 * uses in the job so far. */
static thread_local std::vector<const page_placing *> &glyph_placings =
    thread_object<std::vector<const page_placing *>>();
static thread_local std::vector<int> &uses = thread_object<std::vector<int>>();
static thread_local std::vector<int> &image_cost = thread_object<std::vector<int>>();
/* The font of the job's shapes, its glyphs numbered as the shapes are. A
 * job's own: cairo keeps the glyphs a font has drawn, and the next job
 * numbers other shapes alike. */
static thread_local cairo_font_face_t *face;

/* The placings of the page drawn as glyphs of a font of the shapes. A
 * glyph costs some GLYPH_BYTES in the file, once, and then a few a use,
 * where the same dots in the page's image cost about what they cost coded
 * alone each time: a shape is a glyph from the page that brings its uses
 * in the job to cost more in the image. */
const int GLYPH_BYTES = 300;

static const unsigned char *shape_row(int y, void *context)
{
    const page_shape &s = *static_cast<const page_shape *>(context);
    return &s.bits[static_cast<size_t>(y) * static_cast<size_t>(s.row_bytes)];
}

static int image_bytes(int shape)
{
    const page_shape &s = page_placing_shape(shape);
    static thread_local std::vector<unsigned char> &coded =
        thread_object<std::vector<unsigned char>>();
    if (!fax_g4_encode(8 * s.row_bytes, s.rows, shape_row, const_cast<page_shape *>(&s), coded))
        return GLYPH_BYTES;
    return static_cast<int>(coded.size());
}

void pdf_ink_start_page(void)
{
    for (const page_placing &placing : page_placings()) {
        auto shape = static_cast<size_t>(placing.shape);
        if (shape >= uses.size()) {
            uses.resize(shape + 1, 0);
            image_cost.resize(shape + 1, 0);
        }
        if (image_cost[shape] == 0)
            image_cost[shape] = image_bytes(placing.shape);
        uses[shape]++;
    }
    glyph_placings.clear();
    for (const page_placing &placing : page_placings()) {
        auto shape = static_cast<size_t>(placing.shape);
        /* A page cut shorter since keeps only the ink above its end. */
        bool on_page = placing.y + page_placing_shape(placing.shape).rows <= page_height();
        if (on_page && uses[shape] * image_cost[shape] >= GLYPH_BYTES)
            glyph_placings.push_back(&placing);
    }
}

/* The ink of one plane that no glyph covers: the rest of the page, drawn
 * as an image. */
static thread_local std::vector<unsigned char> &rest = thread_object<std::vector<unsigned char>>();
static thread_local bool rest_inked;

static size_t rest_row_bytes(void)
{
    return (static_cast<size_t>(page_width()) + 7) / 8;
}

static void take_rest(int plane)
{
    size_t row_bytes = rest_row_bytes();
    rest.resize(row_bytes * static_cast<size_t>(page_height()));
    for (int y = 0; y < page_height(); y++)
        memcpy(&rest[static_cast<size_t>(y) * row_bytes], page_row(y, plane), row_bytes);
    for (const page_placing *placing : glyph_placings) {
        if (!(placing->inks & (1u << plane)))
            continue;
        const page_shape &shape = page_placing_shape(placing->shape);
        for (int j = 0; j < shape.rows; j++) {
            unsigned char *out = &rest[static_cast<size_t>(placing->y + j) * row_bytes +
                                       static_cast<size_t>(placing->x / 8)];
            const unsigned char *bits = shape_row(j, const_cast<page_shape *>(&shape));
            for (int b = 0; b < shape.row_bytes; b++)
                out[b] &= static_cast<unsigned char>(~bits[b]);
        }
    }
    rest_inked = std::any_of(rest.begin(), rest.end(), [](unsigned char b) { return b != 0; });
}

static const unsigned char *rest_row(int y, void *)
{
    return &rest[static_cast<size_t>(y) * rest_row_bytes()];
}

/* The mask's dots coded as 1-bit scans are, in CCITT Group 4, which cairo
 * then writes as they are: a tenth of the size of cairo's own deflated
 * mask, and coded in a fraction of the time. Without it (out of memory)
 * cairo deflates the mask as before. */
static void attach_g4(cairo_surface_t *mask, int width, int height, fax_g4_row row, void *context)
{
    auto *coded = new std::vector<unsigned char>;
    if (!fax_g4_encode(width, height, row, context, *coded)) {
        delete coded;
        return;
    }
    char params[96];
    snprintf(params, sizeof params, "Columns=%d Rows=%d K=-1 BlackIs1=true", width, height);
    char *kept = strdup(params);
    if (kept == nullptr) {
        delete coded;
        return;
    }
    /* Data cairo could not attach is not freed by it; the mask is then in
     * error, and the page with it. */
    if (cairo_surface_set_mime_data(mask, CAIRO_MIME_TYPE_CCITT_FAX_PARAMS,
                                    reinterpret_cast<const unsigned char *>(kept), strlen(kept),
                                    free, kept) != CAIRO_STATUS_SUCCESS) {
        free(kept);
        delete coded;
        return;
    }
    if (cairo_surface_set_mime_data(
            mask, CAIRO_MIME_TYPE_CCITT_FAX, coded->data(), coded->size(),
            [](void *data) { delete static_cast<std::vector<unsigned char> *>(data); },
            coded) != CAIRO_STATUS_SUCCESS)
        delete coded;
}

/* Rows of 1-bit pixels (row(y, context), most significant bit at the left)
 * as an A1 mask, which cairo keeps in 32-bit words of the machine's byte
 * order: on a little-endian machine the leftmost pixel is the least
 * significant bit of each byte. */
static cairo_surface_t *a1_mask(int width, int height, fax_g4_row row, void *context)
{
    static const uint32_t one = 1;
    bool little_endian = *reinterpret_cast<const unsigned char *>(&one) == 1;
    cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS)
        return mask;
    cairo_surface_flush(mask);
    unsigned char *data = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    int row_bytes = (width + 7) / 8;
    for (int y = 0; y < height; y++) {
        const unsigned char *in = row(y, context);
        unsigned char *out = data + static_cast<size_t>(y) * stride;
        for (int i = 0; i < row_bytes; i++) {
            unsigned char bits = in[i];
            if (little_endian) {
                bits = static_cast<unsigned char>((bits & 0xf0) >> 4 | (bits & 0x0f) << 4);
                bits = static_cast<unsigned char>((bits & 0xcc) >> 2 | (bits & 0x33) << 2);
                bits = static_cast<unsigned char>((bits & 0xaa) >> 1 | (bits & 0x55) << 1);
            }
            out[i] = bits;
        }
    }
    cairo_surface_mark_dirty(mask);
    return mask;
}

static void mask_with(cairo_t *cr, cairo_surface_t *mask)
{
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(mask);
    /* Each pixel a sharp square, as the raster has it, not smoothed over. */
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
}

/* A shape's glyph: its pixels, the glyph's origin at their top left, one
 * pixel to a unit of the font. */
static cairo_status_t shape_glyph(cairo_scaled_font_t *, unsigned long glyph, cairo_t *cr,
                                  cairo_text_extents_t *extents)
{
    const page_shape &shape = page_placing_shape(static_cast<int>(glyph));
    cairo_surface_t *mask =
        a1_mask(8 * shape.row_bytes, shape.rows, shape_row, const_cast<page_shape *>(&shape));
    /* A glyph that cannot be drawn (out of memory) fails the page. */
    cairo_status_t status = cairo_surface_status(mask);
    if (status == CAIRO_STATUS_SUCCESS)
        mask_with(cr, mask);
    cairo_surface_destroy(mask);
    /* Given, not measured: cairo's measure of the ink falls a row short,
     * and a reader clips the glyph to it. */
    extents->x_bearing = 0;
    extents->y_bearing = 0;
    extents->width = 8 * shape.row_bytes;
    extents->height = shape.rows;
    extents->x_advance = 0;
    return status;
}

/* Each glyph's origin a 64th of a pixel past its pixel's corner. A reader
 * that places a glyph at the pixel its origin falls in then finds the same
 * pixel whatever the rounding of its arithmetic, where at the corner
 * itself some glyphs would fall a pixel short; one that rounds to the
 * nearest pixel finds the corner. */
const double GLYPH_NUDGE = 1.0 / 64;

/* No extents for the font as a whole: cairo would take them for every
 * glyph's, and clip the glyphs drawn to them. Without, it measures each. */
static cairo_status_t shape_font_init(cairo_scaled_font_t *, cairo_t *,
                                      cairo_font_extents_t *extents)
{
    *extents = {};
    return CAIRO_STATUS_SUCCESS;
}

static void draw_shapes(cairo_t *cr, int plane)
{
    if (face == nullptr) {
        face = cairo_user_font_face_create();
        cairo_user_font_face_set_init_func(face, shape_font_init);
        cairo_user_font_face_set_render_glyph_func(face, shape_glyph);
    }
    static thread_local std::vector<cairo_glyph_t> &glyphs =
        thread_object<std::vector<cairo_glyph_t>>();
    glyphs.clear();
    for (const page_placing *placing : glyph_placings)
        if (placing->inks & (1u << plane))
            glyphs.push_back({static_cast<unsigned long>(placing->shape), placing->x + GLYPH_NUDGE,
                              placing->y + GLYPH_NUDGE});
    if (glyphs.empty())
        return;
    cairo_save(cr);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 1);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    /* The glyphs stand for no text: the text layer has the page's. */
    cairo_text_cluster_t cluster = {0, static_cast<int>(glyphs.size())};
    cairo_show_text_glyphs(cr, "", 0, glyphs.data(), static_cast<int>(glyphs.size()), &cluster, 1,
                           static_cast<cairo_text_cluster_flags_t>(0));
    cairo_restore(cr);
}

/* What each ink leaves of white light: black none, cyan no red, magenta no
 * green, yellow no blue; in the order of page_row's planes. */
static const struct {
    double red, green, blue;
} ink_colours[PAGE_INKS] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};

void pdf_ink_draw(cairo_t *cr, int plane)
{
    cairo_set_source_rgb(cr, ink_colours[plane].red, ink_colours[plane].green,
                         ink_colours[plane].blue);
    take_rest(plane);
    if (rest_inked) {
        cairo_surface_t *mask = a1_mask(page_width(), page_height(), rest_row, nullptr);
        if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS)
            attach_g4(mask, page_width(), page_height(), rest_row, nullptr);
        mask_with(cr, mask);
        cairo_surface_destroy(mask);
    }
    draw_shapes(cr, plane);
}

void pdf_ink_start_job(void)
{
    /* The job's shapes, for its font; the page module finds them. */
    page_keep_placings(true);
    uses.clear();
    image_cost.clear();
}

void pdf_ink_end_job(void)
{
    page_keep_placings(false);
    if (face != nullptr)
        cairo_font_face_destroy(face);
    face = nullptr;
}
