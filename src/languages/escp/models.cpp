/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The printers' dots and heads, as data. The source of each fact is beside
 * it. Gutenprint's model data (Debian's printer-driver-gutenprint, its
 * escp2 XML files) are read as facts about the printers: for each
 * resolution the driver states how much ink a full area needs (its
 * density, the share of the cells it fills with large droplets), for each
 * paper the share of that it puts on the paper (the paper's density, its
 * plain paper's here), and the droplets' relative sizes. The large
 * droplet's diameter is taken as sqrt(8 * 0.615 / (density * paper's
 * density * dpi across * dpi down)) inch: 1.57 times the diagonal of the
 * share of the paper each dot stands for at full ink. That factor has no
 * published source; it is fitted: the driver's screen (its dither and tone
 * curves bring a 50 % grey to about a tenth of the cells on plain paper)
 * counts on a droplet that spreads that far, and so sized, the grey boxes
 * of the Stylus Color 400, 880 and 3000 (plain paper of density 0.615)
 * print about as dark as Ghostscript's own rendering of them. A smaller
 * droplet holds the share of its ink that the data give, and spreads as
 * far for its size as the large one: a drop of one ink on one paper
 * settles to a spherical cap of the same contact angle whatever its
 * volume, so its spot's diameter grows with the cube root of the volume
 * (the cap's geometry).
 */
#include "models.h"

#include <cmath>
#include <cstring>

#include "state.h"

namespace escp {

int pin_diameter(unsigned printer_class)
{
    /* the LQ-800 manual's technical data: 24 wires of 0.2 mm. The FX's wires
     * stand 1/72 inch (0.353 mm) apart in one column (FX-80 manual); no
     * figure for the wire was found, and its dot is taken as 0.36 mm, just
     * over that pitch, so that a column of dots joins as the FX's draft
     * characters show (0.34 mm left a white line between every two rows). */
    return printer_class == CLASS_FX ? INCH * 36 / 2540 : INCH * 20 / 2540;
}

/* Gutenprint escp2/model/model_1.xml (Stylus Color 400): one droplet size,
 * no ESC ( e. */
static const escp2_dots stylus_color_400[] = {
    {-1, 360, 360, 298, 100, 100}, /* density 1.3 */
    {-1, 720, 360, 210, 100, 100}, /* density 1.3 */
    {-1, 720, 720, 225, 100, 100}, /* density 0.568 */
};
/* model_32.xml (Stylus Color 880): variable droplets, 2 bits a dot. */
static const escp2_dots stylus_color_880[] = {
    {18, 360, 360, 298, 38, 75},  /* density 1.3, drops 0.375 0.75 1 */
    {18, 720, 360, 298, 38, 75},  /* density 0.65 */
    {17, 720, 720, 210, 38, 50},  /* density 0.65, drops 0.375 0.5 1 */
    {16, 1440, 720, 149, 50, 75}, /* density 0.65, drops 0.5 0.75 1 */
};
/* model_24.xml (Stylus Color 3000) and model_8.xml (Stylus Photo EX): one
 * droplet a resolution, chosen by ESC ( e. */
static const escp2_dots stylus_color_3000[] = {
    {3, 360, 360, 298, 100, 100},  /* density 1.3 */
    {2, 720, 360, 298, 100, 100},  /* density 0.65 */
    {1, 720, 720, 193, 100, 100},  /* density 0.775 */
    {1, 1440, 720, 193, 100, 100}, /* density 0.388 */
};
static const escp2_dots stylus_photo_ex[] = {
    {3, 360, 360, 298, 100, 100},  /* density 1.3 */
    {2, 720, 360, 210, 100, 100},  /* density 1.3 */
    {1, 720, 720, 193, 100, 100},  /* density 0.775 */
    {4, 1440, 720, 162, 100, 100}, /* density 0.55 */
};
/* resolutions/c8x.xml (Stylus C88). */
static const escp2_dots stylus_c88[] = {
    {16, 360, 360, 310, 28, 0},   /* density 1.2, drops 0.28 0 1 */
    {16, 720, 360, 310, 28, 0},   /* density 0.6 */
    {17, 720, 720, 219, 28, 0},   /* density 0.6 */
    {18, 1440, 720, 168, 25, 50}, /* density 0.512, drops 0.25 0.5 1 */
};
/* model_94.xml (Stylus SX100). */
static const escp2_dots stylus_sx100[] = {
    {16, 360, 360, 240, 20, 35},  /* density 2, drops 0.2 0.35 1 */
    {17, 720, 360, 192, 30, 66},  /* density 1.56, drops 0.3 0.66 1 */
    {17, 720, 720, 192, 30, 55},  /* density 0.78, drops 0.3 0.55 1 */
    {18, 1440, 720, 136, 38, 50}, /* density 0.778, drops 0.38 0.5 1 */
};
/* model_95.xml (Stylus CX4800) and model_84.xml (Stylus Photo R220): the
 * same droplets. */
static const escp2_dots stylus_cx4800[] = {
    {16, 360, 360, 240, 15, 30},  /* density 2, drops 0.15 0.3 1 */
    {16, 720, 360, 240, 15, 30},  /* density 1 */
    {17, 720, 720, 206, 15, 50},  /* density 0.679, drops 0.15 0.5 1 */
    {18, 1440, 720, 148, 29, 48}, /* density 0.657, drops 0.29 0.48 1 */
};

template <size_t rows> constexpr int count(const escp2_dots (&)[rows])
{
    return static_cast<int>(rows);
}

/* Head offsets: Gutenprint escp2/inks/c82.xml (C88: magenta 120, yellow
 * 240, in 1/360 inch) and nx100.xml (SX100: 90 and 180); extra length: the
 * models' extraBottom, 24 points. Plain paper's density: the models' media
 * data, escp2/media/standard.xml and standard_gen0.xml (Stylus Color 400,
 * 880, 3000), photo_gen0.xml (Photo EX) and photo_gen3.xml (R220) 0.615,
 * c82.xml (C88) and cx3650.xml (CX4800) 1, wf500.xml (SX100) 0.72. */
static const escp2_model models[] = {
    {"escp2", nullptr, 0, 0, {0, 0, 0, 0}, 1000, {0, 0}},
    {"escp2-400", stylus_color_400, count(stylus_color_400), 0, {0, 0, 0, 0}, 615, {0, 0}},
    {"escp2-880", stylus_color_880, count(stylus_color_880), 0, {0, 0, 0, 0}, 615, {0, 0}},
    {"escp2-3000", stylus_color_3000, count(stylus_color_3000), 0, {0, 0, 0, 0}, 615, {0, 0}},
    /* inks/photo_gen0.xml: light cyan 0.305, light magenta 0.315 */
    {"escp2-ex", stylus_photo_ex, count(stylus_photo_ex), 0, {0, 0, 0, 0}, 615, {305, 315}},
    {"escp2-c88",
     stylus_c88,
     count(stylus_c88),
     INCH / 3,
     {0, 0, INCH * 120 / 360, INCH * 240 / 360},
     1000,
     {0, 0}},
    {"escp2-sx100",
     stylus_sx100,
     count(stylus_sx100),
     INCH / 3,
     {0, 0, INCH * 90 / 360, INCH * 180 / 360},
     720,
     {0, 0}},
    {"escp2-cx4800", stylus_cx4800, count(stylus_cx4800), 0, {0, 0, 0, 0}, 1000, {0, 0}},
    /* inks/photo_gen3.xml: light cyan and light magenta 0.35 */
    {"escp2-r220", stylus_cx4800, count(stylus_cx4800), INCH / 3, {0, 0, 0, 0}, 615, {350, 350}},
};

const escp2_model *find_escp2_model(const char *name)
{
    for (const escp2_model &model : models)
        if (strcmp(model.name, name) == 0)
            return &model;
    return nullptr;
}

const escp2_model *generic_escp2_model(void)
{
    return &models[0];
}

/* A droplet of that share of the large one's ink: its spot's diameter is
 * the large one's times the cube root of the share. */
static int smaller(int diameter, int size, int small_pct, int medium_pct)
{
    int pct = size == 1 ? small_pct : size == 2 ? medium_pct : 100;
    if (pct <= 0) /* a size the driver never sends: the next larger */
        pct = size == 1 && medium_pct > 0 ? medium_pct : 100;
    return static_cast<int>(lround(diameter * std::cbrt(pct / 100.0)));
}

int droplet_diameter(const escp2_model &model, int dot_code, int cell_across, int cell_down,
                     int size)
{
    if (model.dots == nullptr) {
        /* A printer that drivers screen for a dot the size of its cell: the
         * dot covers the cell's corners. Small and medium as Epson's
         * variable droplets commonly are, a quarter and half the ink. */
        int cell = cell_across < cell_down || cell_down <= 0 ? cell_across : cell_down;
        return smaller(static_cast<int>(lround(cell * std::sqrt(2.0))), size, 25, 50);
    }
    int dpi_across = cell_across > 0 ? INCH / cell_across : 0;
    int dpi_down = cell_down > 0 ? INCH / cell_down : 0;
    const escp2_dots *best = &model.dots[0];
    int best_score = -1;
    for (int i = 0; i < model.dot_rows; i++) {
        const escp2_dots &dots = model.dots[i];
        int score = (dots.dot_code == dot_code ? 4 : 0) + (dots.dpi_across == dpi_across ? 2 : 0) +
                    (dots.dpi_down == dpi_down ? 1 : 0);
        if (score > best_score) {
            best = &dots;
            best_score = score;
        }
    }
    /* The rows' diameters are for paper of density 0.615; more ink on the
     * paper, smaller droplets. */
    double paper = std::sqrt(615.0 / model.paper_permille);
    return smaller(static_cast<int>(lround(best->diameter * paper)), size, best->small_pct,
                   best->medium_pct);
}

int light_diameter(const escp2_model &model, int plane, int diameter)
{
    /* No figure is published for a printer without light inks (the
     * generic one, or a job that asks a four-ink model for them):
     * Gutenprint's six-ink models put theirs at 0.2 to 0.5 of the dark ink,
     * most at 0.25 to 0.35; a third is taken. */
    int permille = plane == 1 ? model.light_permille[0] : plane == 2 ? model.light_permille[1] : 0;
    if (permille <= 0)
        permille = 333;
    return static_cast<int>(lround(diameter * std::sqrt(permille / 1000.0)));
}

} // namespace escp
