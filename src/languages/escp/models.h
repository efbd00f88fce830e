/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_ESCP_MODELS_H
#define ESCPRINT_ESCP_MODELS_H

namespace escp {

/*
 * Facts about the printers the virtual printer stands in for: the size of
 * the dots their pins and droplets leave and where each colour's nozzles
 * sit in the head. Lengths in 1/43200 inch, as the state's. Not for use
 * outside src/languages/escp/.
 */

/* A pin's dot on paper, through the ribbon: its diameter. */
int pin_diameter(unsigned printer_class);

/* An ESC/P2 model, or the generic printer of the class. */
struct escp2_model {
    const char *name;              /* as ESCPRINT_ESCP_PRINTER names it: escp2-MODEL */
    const struct escp2_dots *dots; /* the droplets; nullptr: the generic ones */
    int dot_rows;
    /* How much longer than the sheet the driver states the paper in ESC ( S
     * and ESC ( C, so that its lowest nozzles reach the sheet's end. */
    int extra_length;
    /* How far above the black nozzle rows each ink's rows lie in the head
     * (black, cyan, magenta, yellow): the driver sends a colour's rows that
     * much further down the page, and the colour lands that much higher.
     * The vertical position the job moves to is the head's top row's (the
     * ink of the largest offset): the black rows print that much lower. */
    int head_offset[4];
    /* Plain paper's density in the model's data, in thousandths: the share
     * of the resolution's ink the driver puts on it. */
    int paper_permille;
    /* The dye of the light cyan and light magenta inks, in thousandths of
     * the dark ones'; 0 where the printer has none. */
    int light_permille[2];
};

/* The droplets of one dot size (ESC ( e's value) at one resolution. */
struct escp2_dots {
    int dot_code;              /* ESC ( e 02 00 00 d: d; -1 where the model sends none */
    int dpi_across, dpi_down;  /* the print resolution */
    int diameter;              /* of the largest droplet, or the only one */
    int small_pct, medium_pct; /* the smaller droplets' ink, in percent of the large one's */
};

/* The model of that name, or nullptr; "escp2" is the generic one. */
const escp2_model *find_escp2_model(const char *name);
const escp2_model *generic_escp2_model(void);

/* The diameter of a droplet of size 1 (small), 2 (medium) or 3 (large,
 * and every dot of 1-bit data) for the dot code ESC ( e chose (-1 none),
 * on a raster whose cell is cell_across by cell_down units. */
int droplet_diameter(const escp2_model &model, int dot_code, int cell_across, int cell_down,
                     int size);

/* The diameter of the disc drawn for a droplet of that diameter in the
 * light ink of plane (1 cyan, 2 magenta): its area the share of the
 * droplet's that the light ink's dye is of the dark one's, as the page
 * keeps a bit an ink and an area's share of inked pixels is its shade. A
 * model without light inks, or another plane, takes the common figure. */
int light_diameter(const escp2_model &model, int plane, int diameter);

} // namespace escp

#endif
