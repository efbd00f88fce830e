/* SPDX-License-Identifier: Apache-2.0 */
/*
 * ESC/P2 raster graphics and colour: bands of rows, left to right, each
 * dot a cell of the band's resolution, in the colour selected.
 */
#include "../../page/page.h"
#include "state.h"

namespace escp {

/* ESC r n and ESC ( r: the inks of each colour number. */
unsigned colour_inks(uint8_t colour)
{
    static const unsigned inks[7] = {
        INK_BLACK,
        INK_MAGENTA,
        INK_CYAN,
        INK_CYAN | INK_MAGENTA,
        INK_YELLOW,
        INK_MAGENTA | INK_YELLOW,
        INK_CYAN | INK_YELLOW,
    };
    return colour < 7 ? inks[colour] : INK_BLACK;
}

static thread_local struct {
    bool drawn;
    bool compressed;
    int left, top;              /* the band's top left, units */
    int cell_across, cell_down; /* a dot, units */
    int bits;                   /* a dot's: 1, or 2 for the droplet's size */
    unsigned inks;
    bool light; /* the colour's light ink */
    long row_bytes, rows;
    long at;     /* bytes of the band so far */
    int run;     /* of the run-length code: bytes left in the run */
    bool repeat; /* the run repeats one byte */
    bool counter_next;
} band;

/* A position of the band, held to the page: a hostile job's rows and dots
 * reach far beyond it (65535 rows of 65535 bytes, a cell of 1/2 inch), and
 * nothing beyond it is drawn. */
static int clamp_to(long long units, int length)
{
    return units < 0 ? 0 : units > length ? length : static_cast<int>(units);
}

static void draw_byte(uint8_t byte)
{
    long row = band.at / band.row_bytes;
    long first = band.at % band.row_bytes * (8 / band.bits);
    band.at++;
    if (!band.drawn || byte == 0)
        return;
    /* A row may lie above the sheet (a head's nozzles there while its
     * lower ones print) or below it; a stacked head prints a colour's rows
     * higher than the job sends them (droplet), so up to an inch beyond
     * the sheet is kept for it to draw from. */
    long long row_at = band.top + static_cast<long long>(row) * band.cell_down;
    if (row_at < -INCH || row_at >= printer.page_length + static_cast<long long>(INCH))
        return;
    int y = static_cast<int>(row_at);
    int mask = (1 << band.bits) - 1;
    for (int dot = 0; dot < 8 / band.bits; dot++) {
        int size = (byte >> (8 - band.bits * (dot + 1))) & mask;
        if (size == 0)
            continue;
        int x = clamp_to(band.left + static_cast<long long>(first + dot) * band.cell_across,
                         printer.paper_width);
        if (x >= printer.paper_width)
            return;
        if (band.bits == 1) /* 1-bit data is the large droplet */
            size = 3;
        droplet(x, y, band.cell_across, band.cell_down, size, band.inks, band.light);
    }
}

static bool band_done(void)
{
    return band.at >= band.row_bytes * band.rows;
}

static bool take_raster_byte(uint8_t byte)
{
    if (!band.compressed) {
        draw_byte(byte);
        return !band_done();
    }
    if (band.counter_next) {
        /* 0 to 127: that many bytes and one follow as they are; 128 to
         * 255: the next byte, 257 less the counter times. */
        band.repeat = byte >= 128;
        band.run = band.repeat ? 257 - byte : byte + 1;
        band.counter_next = false;
        return true;
    }
    if (band.repeat) {
        for (; band.run > 0 && !band_done(); band.run--)
            draw_byte(byte);
        band.run = 0;
    } else {
        draw_byte(byte);
        band.run--;
    }
    if (band.run == 0)
        band.counter_next = true;
    return !band_done();
}

/* Takes a band of rows at the print position, rows of row_bytes, run-length
 * coded or not; the print position moves past the band's right end. */
static void start_band(int compression, long row_bytes, long rows, int bits)
{
    band.compressed = compression == 1;
    band.bits = bits;
    band.row_bytes = row_bytes;
    band.rows = rows;
    band.left = printer.x;
    band.top = printer.y;
    band.at = 0;
    band.counter_next = true;
    band.drawn = rendering();
    if (compression == 2 || compression == 3) {
        print_line();
        take_raster_commands(compression == 3, band.left, band.top, band.cell_across,
                             band.cell_down, band.drawn);
        return;
    }
    if (compression > 3 || row_bytes * rows == 0) /* no other coding is known */
        return;
    print_line();
    take_data(band.compressed ? UNTIL_DONE : row_bytes * rows, take_raster_byte);
    if (band.drawn)
        printer.x =
            clamp_to(printer.x + static_cast<long long>(row_bytes) * (8 / bits) * band.cell_across,
                     printer.paper_width);
}

/* ESC . c v h m nL nH: m rows of nL + 256 nH dots at 3600/v by 3600/h
 * dots an inch. */
static bool raster_band(const uint8_t *p)
{
    band.cell_down = p[1] * (INCH / 3600);
    band.cell_across = p[2] * (INCH / 3600);
    band.inks = printer.inks;
    band.light = printer.light;
    if (rendering() && (p[1] == 5 || p[2] == 5))
        ask_fine_raster();
    start_band(p[0], (p[4] + 256L * p[5] + 7) / 8, p[3], 1);
    return true;
}

static thread_local uint8_t transfer[7];
static thread_local int transfer_read;

/* ESC i r c b nL nH mL mH: m rows of n bytes in colour r, b bits a dot. */
static bool take_transfer_header(uint8_t byte)
{
    transfer[transfer_read++] = byte;
    if (transfer_read < 7)
        return true;
    const uint8_t *p = transfer;
    band.cell_down = printer.raster_down;
    band.cell_across = printer.raster_across;
    band.inks = colour_inks(p[0] & 0x0f);
    band.light = (p[0] & 0x10) != 0; /* light cyan 0x12, light magenta 0x11 */
    start_band(p[1], word(p + 3), word(p + 5), p[2] == 2 ? 2 : 1);
    return false;
}

/* ESC i: an ESC/P2 printer's raster transfer; an ESC/P one's immediate
 * print mode, ESC i n. */
static bool raster_transfer(const uint8_t *p)
{
    if (printer.printer_class != CLASS_ESCP2)
        return true;
    transfer[0] = p[0];
    transfer_read = 1;
    take_data(6, take_transfer_header);
    return true;
}

/* The handlers of raster graphics and colour, each named in its row. */
bool raster_graphics(uint8_t, const uint8_t *p, int)
{
    return raster_band(p);
}

bool raster_transfer_command(uint8_t, const uint8_t *p, int)
{
    return raster_transfer(p);
}

/* ESC r n, or ESC ( r d n: d 1 the light ink of cyan or magenta */
bool select_colour(uint8_t, const uint8_t *p, int count)
{
    printer.inks = colour_inks(count == 2 ? p[1] : p[0]);
    printer.light = count == 2 && p[0] == 1 && (p[1] == 1 || p[1] == 2);
    return true;
}

/* ESC ( e 02 00 00 d: the droplets' size, or the set of variable ones */
bool dot_size(uint8_t, const uint8_t *p, int count)
{
    if (count == 2)
        printer.dot_code = p[1];
    return true;
}

/* ESC ( G */
bool graphics_mode(uint8_t, const uint8_t *p, int count)
{
    printer.graphics_mode = count >= 1 && p[0] == 1;
    return true;
}

/* ESC ( D rL rH v h: the raster's resolution, r/v down by r/h across */
bool raster_resolution(uint8_t, const uint8_t *p, int count)
{
    int base = word(p);
    if (count != 4 || base == 0 || p[2] == 0 || p[3] == 0)
        return true;
    printer.raster_down = static_cast<int>(static_cast<long>(INCH) * p[2] / base);
    printer.raster_across = static_cast<int>(static_cast<long>(INCH) * p[3] / base);
    if (base / p[3] >= 720)
        ask_fine_raster();
    return true;
}

} // namespace escp
