/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Where ink lands: a pin's dot, or a droplet of one of the model's sizes in
 * one of its inks, drawn round and of the size the printer's dot is (the
 * facts are in models.cpp).
 */
#include "../page/page.h"
#include "models.h"
#include "state.h"

/* Units to the page's pixels in 1/16, for page_dot: a place to the
 * sixteenth it lies in; a droplet's diameter to the nearest (nearest), as
 * the smallest are about a pixel across, where a sixteenth cut off is a
 * tenth of their ink. */
static int sixteenths(long long units, int dpi, bool nearest = false)
{
    return static_cast<int>((units * dpi * 16 + (nearest ? INCH / 2 : 0)) / INCH);
}

void strike(int x, int y, unsigned inks)
{
    int diameter = pin_diameter(escp.printer_class);
    int across = page_dpi_across(), down = page_dpi_down();
    page_dot(sixteenths(x + diameter / 2, across), sixteenths(y + diameter / 2, down),
             sixteenths(diameter, across), sixteenths(diameter, down), inks);
}

void droplet(int x, int y, int cell_across, int cell_down, int size, unsigned inks, bool light)
{
    const escp2_model &model = *escp.model;
    int diameter = droplet_diameter(model, escp.dot_code, cell_across, cell_down, size);
    int centre_down = (cell_across < cell_down ? cell_across : cell_down) / 2;
    /* The job's rows are the head's top row's: an ink's rows lie the
     * highest ink's offset less their own below it (models.h). */
    int top_row = 0;
    for (int offset : model.head_offset)
        top_row = offset > top_row ? offset : top_row;
    for (int plane = 0; plane < PAGE_INKS; plane++) {
        if (!(inks & (1u << plane)))
            continue;
        long long down =
            static_cast<long long>(y) + centre_down + top_row - model.head_offset[plane];
        int drawn = light ? light_diameter(model, plane, diameter) : diameter;
        page_dot(sixteenths(x + cell_across / 2, page_dpi_across()),
                 sixteenths(down, page_dpi_down()), sixteenths(drawn, page_dpi_across(), true),
                 sixteenths(drawn, page_dpi_down(), true), 1u << plane);
    }
}
