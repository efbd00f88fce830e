/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Where ink lands: a pin's dot, or a droplet of one of the model's sizes in
 * one of its inks, drawn round and of the size the printer's dot is (the
 * facts are in models.cpp).
 */
#include "../../page/page.h"
#include "models.h"
#include "state.h"

namespace escp {

/* Units to the page's pixels in 1/16, for page_dot: a place to the
 * sixteenth it lies in; a droplet's diameter to the nearest (nearest), as
 * the smallest are about a pixel across, where a sixteenth cut off is a
 * tenth of their ink. */
static int sixteenths(long long units, int dpi, bool nearest = false)
{
    return static_cast<int>((units * dpi * 16 + (nearest ? INCH / 2 : 0)) / INCH);
}

/* The pins' dots, the pin and the page's resolution looked up once. */
void strike_dots(int x, int y, const strike_offset *offsets, size_t count, page_dot_at *dots)
{
    int diameter = pin_diameter(printer.printer_class);
    int across = page_dpi_across(), down = page_dpi_down();
    int size_across = sixteenths(diameter, across), size_down = sixteenths(diameter, down);
    for (size_t i = 0; i < count; i++)
        dots[i] = {sixteenths(x + offsets[i].x + diameter / 2, across),
                   sixteenths(y + offsets[i].y + diameter / 2, down), size_across, size_down};
}

void strike(int x, int y, unsigned inks)
{
    const strike_offset here = {0, 0};
    page_dot_at dot;
    strike_dots(x, y, &here, 1, &dot);
    page_dot(dot.x, dot.y, dot.across, dot.down, inks);
}

/* 16 pixels are 256 sixteenths: units * dpi * 16 / INCH moves by exactly
 * 256 for 16 * INCH / dpi units more, where that is whole (truncation
 * being the floor for coordinates at or above 0). */
static int block(int dpi)
{
    return dpi > 0 && 16 * INCH % dpi == 0 ? 16 * INCH / dpi : 0;
}

int strike_block_across(void)
{
    return block(page_dpi_across());
}

int strike_block_down(void)
{
    return block(page_dpi_down());
}

/* The droplets' diameters on the page, in 1/16 pixel across and down, for
 * each size, ink and light or dark: a job's dots share a few, and working
 * them out for each dot took a third of its time. */
static thread_local struct {
    const escp2_model *model;
    int dot_code, cell_across, cell_down, dpi_across, dpi_down;
    int across[4][PAGE_INKS][2], down[4][PAGE_INKS][2];
} sizes;

static void find_sizes(int cell_across, int cell_down)
{
    if (sizes.model == printer.model && sizes.dot_code == printer.dot_code &&
        sizes.cell_across == cell_across && sizes.cell_down == cell_down &&
        sizes.dpi_across == page_dpi_across() && sizes.dpi_down == page_dpi_down())
        return;
    sizes = {printer.model,     printer.dot_code, cell_across, cell_down,
             page_dpi_across(), page_dpi_down(),  {},          {}};
    for (int size = 1; size <= 3; size++) {
        int diameter =
            droplet_diameter(*printer.model, printer.dot_code, cell_across, cell_down, size);
        for (int plane = 0; plane < PAGE_INKS; plane++)
            for (int light = 0; light < 2; light++) {
                int drawn = light ? light_diameter(*printer.model, plane, diameter) : diameter;
                sizes.across[size][plane][light] = sixteenths(drawn, sizes.dpi_across, true);
                sizes.down[size][plane][light] = sixteenths(drawn, sizes.dpi_down, true);
            }
    }
}

void droplet(int x, int y, int cell_across, int cell_down, int size, unsigned inks, bool light)
{
    const escp2_model &model = *printer.model;
    find_sizes(cell_across, cell_down);
    size = size < 1 ? 1 : size > 3 ? 3 : size;
    int centre_down = (cell_across < cell_down ? cell_across : cell_down) / 2;
    /* The job's rows are the head's top row's: an ink's rows lie the
     * highest ink's offset less their own below it (models.h). */
    int top_row = 0;
    for (int offset : model.head_offset)
        top_row = offset > top_row ? offset : top_row;
    int across = sixteenths(x + cell_across / 2, page_dpi_across());
    for (int plane = 0; plane < PAGE_INKS; plane++) {
        if (!(inks & (1u << plane)))
            continue;
        long long down =
            static_cast<long long>(y) + centre_down + top_row - model.head_offset[plane];
        page_dot(across, sixteenths(down, page_dpi_down()), sizes.across[size][plane][light],
                 sizes.down[size][plane][light], 1u << plane);
    }
}

} // namespace escp
