/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Where ink lands: a pin's dot, or a droplet of one of the model's sizes in
 * one of its inks, drawn round and of the size the printer's dot is (the
 * facts are in models.cpp).
 */
#include "../page/page.h"
#include "models.h"
#include "state.h"

/* Units to the page's pixels in 1/16, for page_dot. */
static int sixteenths_across(long long units)
{
    return static_cast<int>(units * page_dpi_across() * 16 / INCH);
}

static int sixteenths_down(long long units)
{
    return static_cast<int>(units * page_dpi_down() * 16 / INCH);
}

void strike(int x, int y, unsigned inks)
{
    int diameter = pin_diameter(escp.printer_class);
    page_dot(sixteenths_across(x + diameter / 2), sixteenths_down(y + diameter / 2),
             sixteenths_across(diameter), sixteenths_down(diameter), inks);
}

/* strike()'s dots, the pin and the page's resolution looked up once. */
void strike_dots(int x, int y, const strike_offset *offsets, size_t count, page_dot_at *dots)
{
    int diameter = pin_diameter(escp.printer_class);
    long long across = page_dpi_across() * 16LL, down = page_dpi_down() * 16LL;
    int size_across = sixteenths_across(diameter), size_down = sixteenths_down(diameter);
    for (size_t i = 0; i < count; i++) {
        long long left = x + offsets[i].x + diameter / 2, top = y + offsets[i].y + diameter / 2;
        dots[i] = {static_cast<int>(left * across / INCH), static_cast<int>(top * down / INCH),
                   size_across, size_down};
    }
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

void droplet(int x, int y, int cell_across, int cell_down, int size, unsigned inks)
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
        page_dot(sixteenths_across(x + cell_across / 2), sixteenths_down(down),
                 sixteenths_across(diameter), sixteenths_down(diameter), 1u << plane);
    }
}
