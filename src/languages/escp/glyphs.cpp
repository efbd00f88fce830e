/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The one place where a glyph becomes dots: each dot of a font's glyph or a
 * downloaded character placed in its cell, scaled by the modes, and struck
 * as strike() strikes a pin, the glyph's dots put down together as a shape
 * (page.h); the modes' extra strikes; the score lines.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "../../page/page.h"
#include "../../page/thread_object.h"
#include "glyphs.h"
#include "state.h"

namespace escp {

/* The print head of each class: how far emphasized strikes each dot again
 * to the right, how far double-strike's second pass is lower, how thick a
 * score line is. An FX moves half a dot (1/120 inch) and 1/216 inch (FX
 * manual, ESC E and ESC G); a 24-pin head 1/180 and 1/360. */
struct head_facts {
    unsigned bit;
    int emphasis, second_pass, score;
};
static const head_facts heads[] = {
    {CLASS_FX, INCH / 120, INCH / 216, INCH / 72},
    {CLASS_LQ, INCH / 180, INCH / 360, INCH / 180},
    {CLASS_ESCP2, INCH / 180, INCH / 360, INCH / 180},
};

static const head_facts &head(void)
{
    for (const head_facts &h : heads)
        if (h.bit == printer.printer_class)
            return h;
    return heads[0];
}

static bool dot_at(const glyph_dots &g, int row, int column)
{
    if (row < 0 || row >= g.rows || column < 0 || column >= g.columns)
        return false;
    return g.bits[row * ((g.columns + 7) / 8) + column / 8] & (0x80 >> (column % 8));
}

/* The outline keeps the dots at the glyph's edges: those without ink on
 * every side (a pin's neighbour may be two columns away). */
static bool inside(const glyph_dots &g, int row, int column)
{
    return dot_at(g, row - 1, column) && dot_at(g, row + 1, column) &&
           (dot_at(g, row, column - 1) || dot_at(g, row, column - 2)) &&
           (dot_at(g, row, column + 1) || dot_at(g, row, column + 2));
}

/* Where a glyph is placed in its cell and how much it is scaled, in
 * thousandths of the grid, across and down. */
struct placement {
    int x, y;          /* its first column's and top row's top left */
    long across, down; /* units from one column, one row, to the next, times 1000 */
    /* Strikes of a dot: more than one where the glyph is scaled up, so
     * that the dots still meet. */
    int copies_across, copies_down;
    int step_across, step_down;
};

/* How far italic moves the row right: it leans a quarter of the height
 * above the baseline. */
static int slant_of(const glyph_dots &g, const placement &p, const print_op &op, int row)
{
    return op.style & STYLE_ITALIC ? static_cast<int>((g.baseline - row) * p.down / 4000) : 0;
}

/* A solid font's runs of dots in a row, filled as strokes. */
static void fill_strokes(const glyph_dots &g, const placement &p, const print_op &op)
{
    const head_facts &h = head();
    for (int row = 0; row < g.rows; row++) {
        int y = p.y + static_cast<int>(row * p.down / 1000);
        int slant = slant_of(g, p, op, row);
        for (int column = 0; column < g.columns; column++) {
            if (!dot_at(g, row, column))
                continue;
            int x = p.x + static_cast<int>(column * p.across / 1000) + slant;
            int end = column;
            while (end + 1 < g.columns && dot_at(g, row, end + 1))
                end++;
            int right = p.x + static_cast<int>((end + 1) * p.across / 1000) + slant;
            int bottom = p.y + static_cast<int>((row + 1) * p.down / 1000);
            int left_pixel = pixel_across(x), top_pixel = pixel_down(y);
            int extra = op.style & STYLE_EMPHASIZED ? h.emphasis : 0;
            page_fill(left_pixel, top_pixel, pixel_across(right + extra) - left_pixel + 1,
                      pixel_down(bottom) - top_pixel, op.inks);
            column = end;
        }
    }
}

/* The one place where a glyph becomes dots: the top left of each strike of
 * its grid's dots, with the print modes' extra strikes, from the
 * placement's top left. */
static void list_strikes(const glyph_dots &g, const placement &p, const print_op &op,
                         std::vector<strike_offset> &strikes)
{
    const head_facts &h = head();
    int column_x[256]; /* each column's offset, worked out once a glyph */
    for (int column = 0; column < g.columns && column < 256; column++)
        column_x[column] = static_cast<int>(column * p.across / 1000);
    strikes.clear();
    for (int row = 0; row < g.rows; row++) {
        int y = static_cast<int>(row * p.down / 1000);
        int slant = slant_of(g, p, op, row);
        const uint8_t *bits = g.bits + static_cast<ptrdiff_t>(row) * ((g.columns + 7) / 8);
        for (int column = 0; column < g.columns; column++) {
            if (bits[column / 8] == 0) { /* a byte without ink: its columns at once */
                column |= 7;
                continue;
            }
            if (!(bits[column / 8] & (0x80 >> (column % 8))))
                continue;
            if ((op.style & STYLE_OUTLINE) && inside(g, row, column))
                continue;
            int x = column_x[column] + slant;
            for (int a = 0; a < p.copies_across; a++)
                for (int d = 0; d < p.copies_down; d++) {
                    int dx = x + a * p.step_across, dy = y + d * p.step_down;
                    strikes.push_back({dx, dy});
                    if (op.style & STYLE_EMPHASIZED) /* again, a little to the right */
                        strikes.push_back({dx + h.emphasis, dy});
                    if (op.style & STYLE_DOUBLE_STRIKE) /* a second pass, a little lower */
                        strikes.push_back({dx, dy + h.second_pass});
                    if (op.style & STYLE_SHADOW)
                        strikes.push_back({dx + h.emphasis, dy + h.emphasis});
                }
        }
    }
}

/* A page of text strikes the same glyphs in the same modes over and over,
 * each of hundreds of overlapping dots, and a glyph's cell falls on the
 * pixel grid in only a few ways (its place within a block of 16 by 16
 * pixels, where the dots' pixels repeat): its pixels are made once for
 * each way and put down as one shape. The key is all the strikes depend
 * on but the cell's place: every style bit, not only those list_strikes
 * reads, so that a mode it comes to read cannot be left out. A shape is
 * reused only where its strikes' units are at or above 0, as where it was
 * made. A downloaded character may be
 * defined again, so it is not kept. */
using shape_key = std::array<long long, 11>;
struct shape_hash {
    size_t operator()(const shape_key &key) const
    {
        uint64_t hash = 1469598103934665603u;
        for (long long value : key)
            hash = (hash ^ static_cast<uint64_t>(value)) * 1099511628211u;
        return static_cast<size_t>(hash ^ hash >> 29);
    }
};
struct kept_shape {
    page_shape shape;
    int x, y;         /* the placement it was made for */
    int low_x, low_y; /* its strikes' least offsets from there */
};
/* Bounds the memory: a job of very many glyphs, sizes and modes starts
 * the table afresh. */
const size_t SHAPE_BYTES_KEPT = 2 << 20;

static int floor_mod(int value, int period)
{
    return (value % period + period) % period;
}

/* Strikes the glyph's dots as placed, or fills a solid font's strokes. */
static void draw_dots(const glyph_dots &g, const placement &p, const print_op &op)
{
    if (g.solid) {
        fill_strokes(g, p, op);
        return;
    }
    static thread_local std::unordered_map<shape_key, kept_shape, shape_hash> &shapes =
        thread_object<std::unordered_map<shape_key, kept_shape, shape_hash>>();
    static thread_local size_t shape_bytes;
    static thread_local std::vector<strike_offset> &strikes =
        thread_object<std::vector<strike_offset>>();
    static thread_local std::vector<page_dot_at> &dots = thread_object<std::vector<page_dot_at>>();
    static thread_local page_shape &scratch = thread_object<page_shape>();
    int block_x = strike_block_across(), block_y = strike_block_down();
    bool keep = !(op.style & STYLE_USER) && block_x > 0 && block_y > 0;
    shape_key key{};
    if (keep) {
        /* The pin's dot, whatever decides its size. */
        strike_offset origin = {0, 0};
        page_dot_at pin = {};
        strike_dots(0, 0, &origin, 1, &pin);
        key = {reinterpret_cast<intptr_t>(g.bits),
               g.rows | static_cast<long long>(g.columns) << 16 |
                   static_cast<long long>(g.baseline) << 32,
               g.across | static_cast<long long>(g.down) << 32,
               p.across,
               p.down,
               p.copies_across | static_cast<long long>(p.copies_down) << 32,
               p.step_across | static_cast<long long>(p.step_down) << 32,
               op.style | static_cast<long long>(printer.printer_class) << 32,
               block_x | static_cast<long long>(block_y) << 32,
               pin.across | static_cast<long long>(pin.down) << 32,
               floor_mod(p.x, block_x) | static_cast<long long>(floor_mod(p.y, block_y)) << 32};
        auto found = shapes.find(key);
        if (found != shapes.end()) {
            const kept_shape &kept = found->second;
            if (p.x + kept.low_x >= 0 && p.y + kept.low_y >= 0) {
                page_shape_put(kept.shape, (p.x - kept.x) / block_x, (p.y - kept.y) / block_y,
                               op.inks);
                return;
            }
            keep = false;
        }
    }
    list_strikes(g, p, op, strikes);
    int low_x = 0, low_y = 0;
    for (const strike_offset &strike : strikes) {
        low_x = std::min(low_x, strike.x);
        low_y = std::min(low_y, strike.y);
    }
    dots.resize(strikes.size());
    strike_dots(p.x, p.y, strikes.data(), strikes.size(), dots.data());
    page_shape *shape = &scratch;
    if (keep && p.x + low_x >= 0 && p.y + low_y >= 0) {
        if (shape_bytes > SHAPE_BYTES_KEPT) {
            shapes.clear();
            shape_bytes = 0;
        }
        kept_shape &kept = shapes[key];
        kept.x = p.x;
        kept.y = p.y;
        kept.low_x = low_x;
        kept.low_y = low_y;
        shape = &kept.shape;
    }
    page_shape_make(*shape, dots.data(), dots.size());
    if (shape != &scratch)
        shape_bytes += shape->bits.size() + sizeof(kept_shape);
    page_shape_put(*shape, 0, 0, op.inks);
}

/* Scales of the modes, in hundredths: the point size, super- and
 * subscript's two thirds, double width and height. */
static void place(const glyph_dots &g, const print_op &op, int natural_width, int left,
                  bool fills_cell, placement &p)
{
    long across = 1000L * g.across * op.size / 100, down = 1000L * g.down * op.size / 100;
    bool small = op.style & (STYLE_SUPERSCRIPT | STYLE_SUBSCRIPT);
    if (small) {
        across = across * 2 / 3;
        down = down * 2 / 3;
    }
    if (op.style & STYLE_WIDE)
        across *= 2;
    if (op.style & STYLE_TALL)
        down *= 2;
    long width = natural_width * across / 1000;
    p.x = op.x;
    if (op.style & (STYLE_PROPORTIONAL | STYLE_USER)) { /* a downloaded one: after its space */
        p.x += static_cast<int>(left * across / 1000);
    } else if (fills_cell && natural_width > 0) {
        across = 1000L * op.width / natural_width;
    } else if (width > op.width * 9 / 10 && natural_width > 0) {
        /* A glyph wider than its cell is narrowed to it, as the pitches
         * above pica narrow the printer's own. */
        across = 1000L * op.width * 9 / 10 / natural_width;
        p.x += op.width / 20;
    } else {
        /* In a fixed pitch the face is a monospaced design, each letter
         * drawn for the cell: centred as it is. */
        p.x += static_cast<int>((op.width - width) / 2);
    }
    p.y = op.y;
    if (op.style & STYLE_SUBSCRIPT)
        p.y += static_cast<int>(g.rows * g.down * op.size / 100 / 3);
    p.across = across;
    p.down = down;
    /* A glyph scaled past its grid is struck again a grid step on, as the
     * head doubles a column by firing it again on its next step. The dots
     * are of the pin's own size at any page resolution, so a glyph at its
     * own size is struck once. Down, rows of a font may meet, so a row
     * scaled k times takes k strikes. Across, a font's dots in a row stand
     * up to two grid steps apart (a pin cannot fire on two neighbouring
     * steps), a gap its dots bridge; scaled k times the gap is 2k steps, so
     * a dot takes 2k - 1 strikes for the stroke to hold as at its own size. */
    p.step_across = g.across;
    p.step_down = g.down;
    p.copies_across = std::max(1, static_cast<int>((2 * across - 1) / (1000L * p.step_across)));
    p.copies_down = static_cast<int>((down + 1000L * p.step_down - 1) / (1000L * p.step_down));
}

static void draw_score(const print_op &op, int height)
{
    if (op.score == 0 || ((op.score & SCORE_BROKEN) && op.character == ' '))
        return;
    int thickness = head().score;
    int left = pixel_across(op.x), right = pixel_across(op.x + op.width);
    auto rule = [&](int y) {
        int top = pixel_down(y);
        page_fill(left, top, right - left, pixel_down(y + thickness) - top, op.inks);
        if (op.score & SCORE_DOUBLE)
            page_fill(left, pixel_down(y + 2 * thickness), right - left,
                      pixel_down(y + 3 * thickness) - pixel_down(y + 2 * thickness), op.inks);
    };
    if (op.score & SCORE_UNDER)
        rule(op.y + height - thickness);
    if (op.score & SCORE_THROUGH)
        rule(op.y + height / 2);
    if (op.score & SCORE_OVER)
        rule(op.y);
}

/* The glyph's height on the paper, in units. */
static int glyph_height(const glyph_dots &g, const print_op &op)
{
    int height = g.rows * g.down * op.size / 100;
    return op.style & STYLE_TALL ? height * 2 : height;
}

static bool glyph_of(const print_op &op, glyph_dots &g, int &natural, int &left, bool &fills)
{
    fills = false;
    if (op.style & STYLE_USER) {
        int right = 0;
        if (!user_character(static_cast<uint8_t>(op.character), op.style & STYLE_USER_LQ, &g, &left,
                            &right))
            return false;
        natural = g.columns;
        left /= g.across;
        return true;
    }
    const printer_font &font = *op.font;
    const font_glyph *glyph = find_glyph(font, op.character);
    if (glyph == nullptr)
        return false;
    g = {font.bits + glyph->bits, font.rows, glyph->columns, font.baseline, INCH / font.dpi_across,
         INCH / font.dpi_down,    font.solid};
    natural = glyph->columns;
    left = glyph->left;
    fills = glyph->fills_cell;
    return true;
}

void draw_character(const print_op &op)
{
    glyph_dots g;
    int natural = 0, left = 0;
    bool fills = false;
    if (!glyph_of(op, g, natural, left, fills))
        return;
    placement p;
    place(g, op, natural, left, fills, p);
    if (g.columns > 0)
        draw_dots(g, p, op);
    int height = glyph_height(g, op);
    if (op.style & STYLE_UNDERLINE) {
        print_op under = op;
        under.score = SCORE_UNDER;
        draw_score(under, height);
    }
    draw_score(op, height);
}

int character_height(const print_op &op)
{
    glyph_dots g;
    int natural, left;
    bool fills;
    if (glyph_of(op, g, natural, left, fills))
        return glyph_height(g, op);
    return op.font->rows * (INCH / op.font->dpi_down);
}

} // namespace escp
