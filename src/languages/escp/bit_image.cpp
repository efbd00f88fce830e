/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Bit images: columns of pins, a byte for each 8 of them, the top pin in
 * the most significant bit. Graphics never wrap: columns past the right
 * margin are dropped.
 */
#include "state.h"

namespace escp {

struct image_mode {
    int mode;     /* ESC * m */
    int dpi;      /* across */
    int bytes;    /* a column's */
    int pins_dpi; /* how close the pins are, on a 24-pin printer */
};

/* The densities of ESC * m; a 9-pin printer's pins are always 1/72 inch
 * apart, a 24-pin printer's 8-dot modes use every third pin. */
static const image_mode modes[] = {
    {0, 60, 1, 60},    {1, 120, 1, 60},   {2, 120, 1, 60},   {3, 240, 1, 60},
    {4, 80, 1, 60},    {5, 72, 1, 60},    {6, 90, 1, 60},    {7, 144, 1, 60},
    {32, 60, 3, 180},  {33, 120, 3, 180}, {38, 90, 3, 180},  {39, 180, 3, 180},
    {40, 360, 3, 180}, {71, 180, 6, 360}, {72, 360, 6, 360}, {73, 360, 6, 360},
};

static thread_local image_mode image;
static thread_local bool drawn;    /* by this class */
static thread_local bool nine_pin; /* ESC ^: a second byte holds the ninth pin */
static thread_local uint8_t column[6];
static thread_local int column_read;

static bool take_column_byte(uint8_t byte)
{
    column[column_read++] = byte;
    if (column_read < image.bytes)
        return true;
    column_read = 0;
    if (drawn && printer.x < printer.right_margin) {
        int pin_pitch = printer.printer_class == CLASS_FX ? INCH / 72 : INCH / image.pins_dpi;
        int pins = nine_pin ? 9 : image.bytes * 8;
        for (int pin = 0; pin < pins; pin++)
            if (column[pin / 8] & (0x80 >> (pin % 8)))
                strike(printer.x, printer.y + pin * pin_pitch, printer.inks);
    }
    if (drawn)
        printer.x += INCH / image.dpi;
    return true;
}

static void start_image(int mode, long columns, bool ninth)
{
    image = {mode, 60, mode >= 64 ? 6 : mode >= 32 ? 3 : 1, 60};
    for (const image_mode &known : modes)
        if (known.mode == mode)
            image = known;
    nine_pin = ninth;
    if (ninth)
        image.bytes = 2;
    /* A 9-pin printer has no 24-pin modes: it takes their data only. */
    drawn = rendering() && !(printer.printer_class == CLASS_FX && image.bytes > 2);
    column_read = 0;
    take_data(columns * image.bytes, take_column_byte);
}

/* The handlers of the bit images, each named in its row: ESC K, L, Y and Z
 * are ESC * of modes 0 to 3. */
bool bit_image_60(uint8_t, const uint8_t *p, int)
{
    start_image(0, word(p), false);
    return true;
}

bool bit_image_120(uint8_t, const uint8_t *p, int)
{
    start_image(1, word(p), false);
    return true;
}

bool bit_image_120_fast(uint8_t, const uint8_t *p, int)
{
    start_image(2, word(p), false);
    return true;
}

bool bit_image_240(uint8_t, const uint8_t *p, int)
{
    start_image(3, word(p), false);
    return true;
}

bool nine_pin_image(uint8_t, const uint8_t *p, int)
{
    start_image(p[0], word(p + 1), true);
    return true;
}

/* ESC * m nL nH */
bool bit_image_mode(uint8_t, const uint8_t *p, int)
{
    start_image(p[0], word(p + 1), false);
    return true;
}

} // namespace escp
