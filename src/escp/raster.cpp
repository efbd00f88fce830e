/*
 * ESC/P2 raster graphics and colour: bands of rows, left to right, each
 * dot a cell of the band's resolution, in the colour selected.
 */
#include "page.h"
#include "printer.h"

/* ESC r n and ESC ( r: the inks of each colour number. */
static unsigned colour_inks(uint8_t colour)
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

static struct {
    bool drawn;
    bool compressed;
    int left, top;              /* the band's top left, units */
    int cell_across, cell_down; /* a dot, units */
    long row_bytes, rows;
    long at;     /* bytes of the band so far */
    int run;     /* of the run-length code: bytes left in the run */
    bool repeat; /* the run repeats one byte */
    bool counter_next;
} band;

static void draw_byte(uint8_t byte)
{
    long row = band.at / band.row_bytes, first = band.at % band.row_bytes * 8;
    band.at++;
    if (!band.drawn || byte == 0)
        return;
    int y = band.top + static_cast<int>(row) * band.cell_down;
    int top = pixel_down(y), height = pixel_down(y + band.cell_down) - top;
    for (int bit = 0; bit < 8; bit++) {
        if (!(byte & (0x80 >> bit)))
            continue;
        int x = band.left + static_cast<int>(first + bit) * band.cell_across;
        int left = pixel_across(x);
        int width = pixel_across(x + band.cell_across) - left;
        page_fill(left, top, width > 0 ? width : 1, height > 0 ? height : 1, printer.inks);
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

/* ESC . c v h m nL nH: m rows of nL + 256 nH dots at 3600/v by 3600/h
 * dots an inch. The print position moves past the band's right end. */
static bool raster_band(const uint8_t *p)
{
    long dots = p[4] + 256L * p[5];
    band.compressed = p[0] == 1;
    band.cell_down = p[1] * (INCH / 3600);
    band.cell_across = p[2] * (INCH / 3600);
    band.rows = p[3];
    band.row_bytes = (dots + 7) / 8;
    band.left = printer.x;
    band.top = printer.y;
    band.at = 0;
    band.counter_next = true;
    band.drawn = rendering();
    if (p[0] > 1 || band.row_bytes * band.rows == 0) /* TIFF and delta rows: not read */
        return true;
    if (band.drawn && (p[1] == 5 || p[2] == 5))
        ask_fine_raster();
    print_line();
    take_data(band.compressed ? -1 : band.row_bytes * band.rows, take_raster_byte);
    if (band.drawn)
        printer.x += static_cast<int>(dots) * band.cell_across;
    return true;
}

bool raster_command(uint8_t command, const uint8_t *p, int count)
{
    switch (command) {
    case '.':
        return raster_band(p);
    case 'r': /* ESC r n, or ESC ( r d n (its density d is not rendered) */
        printer.inks = colour_inks(count == 2 ? p[1] : p[0]);
        break;
    case 'G': /* ESC ( G */
        printer.graphics_mode = count >= 1 && p[0] == 1;
        break;
    case 'D': { /* ESC ( D rL rH v h: the raster's resolution, r/v down by r/h across */
        int base = p[0] + 256 * p[1];
        if (count == 4 && ((p[2] > 0 && base / p[2] >= 720) || (p[3] > 0 && base / p[3] >= 720)))
            ask_fine_raster();
        break;
    }
    default:
        break;
    }
    return true;
}
