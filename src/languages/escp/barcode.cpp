/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Bar codes: ESC ( B nL nH k m s v1 v2 c data, drawn with zint. The
 * symbologies and parameters are those of the ESC/P2 reference: k the
 * symbology, m the module width in dots of 1/180 inch, s the space
 * adjustment in 1/360 inch added after each bar, v1 v2 the bar length in
 * 1/180 inch, c bit 0 the printer adds the check digit, bit 1 no
 * human-readable line.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <zint.h>

#include "../../page/page.h"
#include "../../page/thread_object.h"
#include "state.h"

namespace escp {

const int BARCODE_DATA_MAX = 6 + 255; /* the parameters and the longest data */

static thread_local uint8_t block[BARCODE_DATA_MAX];
static thread_local int block_length, block_left;
static thread_local std::string &refusal =
    thread_object<std::string>(); /* zint's reason for the first bar code refused */

struct symbology {
    int with_check;    /* zint's symbology where the printer adds the check digit */
    int check_given;   /* where the data carries it */
    bool check_option; /* the check digit is zint's option_2 */
};
/* By k: EAN-13, EAN-8, Interleaved 2 of 5, UPC-A, UPC-E, Code 39, Code 128,
 * POSTNET. */
static const symbology symbologies[] = {
    {BARCODE_EANX, BARCODE_EANX_CHK, false},    {BARCODE_EANX, BARCODE_EANX_CHK, false},
    {BARCODE_C25INTER, BARCODE_C25INTER, true}, {BARCODE_UPCA, BARCODE_UPCA_CHK, false},
    {BARCODE_UPCE, BARCODE_UPCE_CHK, false},    {BARCODE_CODE39, BARCODE_CODE39, true},
    {BARCODE_CODE128, BARCODE_CODE128, false},  {BARCODE_POSTNET, BARCODE_POSTNET, false},
};

static const char *const symbology_names[] = {
    "EAN-13", "EAN-8", "Interleaved 2 of 5", "UPC-A", "UPC-E", "Code 39", "Code 128", "POSTNET",
};

/* The counts of data characters the printer takes, by k, without the check
 * digit's flag and with it (the printer adding the digit): the fixed ones,
 * 0 where there are fewer, or for the others the least, any count up to
 * 255 beyond it. For another count the printer prints nothing. */
static const struct {
    uint8_t given[3], added[3];
    bool fixed;
} data_counts[] = {
    {{13}, {12}, true},       {{8}, {7}, true},  {{2}, {2}, false}, {{12}, {11}, true},
    {{12, 8}, {11, 7}, true}, {{1}, {1}, false}, {{2}, {2}, false}, {{6, 10, 12}, {5, 9, 11}, true},
};

static bool count_taken(int kind, bool printer_check, int count)
{
    const uint8_t *counts = printer_check ? data_counts[kind].added : data_counts[kind].given;
    if (!data_counts[kind].fixed)
        return count >= counts[0] && count <= 255;
    for (int i = 0; i < 3; i++)
        if (counts[i] != 0 && counts[i] == count)
            return true;
    return false;
}

/* What the printer takes, as a refusal says it: "EAN-13 data of 12
 * characters; the printer takes 13, or 12 where it adds the check digit". */
static std::string count_reason(int kind, bool printer_check, int count)
{
    auto said = [&](const uint8_t *counts) {
        std::string text;
        for (int i = 0; i < 3 && counts[i] != 0; i++)
            text += (i == 0 ? "" : " or ") + std::to_string(counts[i]);
        return data_counts[kind].fixed ? text : text + " or more";
    };
    return std::string(symbology_names[kind]) + " data of " + std::to_string(count) +
           " characters" + (printer_check ? " with the printer adding the check digit" : "") +
           "; the printer takes " + said(data_counts[kind].given) + ", or " +
           said(data_counts[kind].added) + " where it adds the check digit";
}

const char *barcode_refusal(void)
{
    return refusal.empty() ? nullptr : refusal.c_str();
}

void barcode_reset(void)
{
    refusal.clear();
}

static void refuse(const std::string &reason)
{
    if (refusal.empty())
        refusal = reason;
}

static void page_fill_units(int left, int top, int right, int bottom)
{
    int x = pixel_across(left), y = pixel_down(top);
    page_fill(x, y, pixel_across(right) - x, pixel_down(bottom) - y, printer.inks);
}

/* The symbol's bars and its human-readable line at the print position;
 * the print position moves past it. */
static void draw_symbol(const zint_symbol *symbol, int module, int length, int space)
{
    const zint_vector *vector = symbol->vector;
    /* zint's vector units are half a module; its bars are 50 modules high
     * (POSTNET's long bars are always 0.125 inch). */
    double tallest = 1;
    for (const zint_vector_rect *r = vector->rectangles; r != nullptr; r = r->next)
        tallest = std::max(tallest, static_cast<double>(r->y + r->height));
    bool postnet = symbol->symbology == BARCODE_POSTNET;
    double across = module / 2.0;
    double down = postnet ? INCH * 0.125 / tallest : length / 100.0;
    double bars_bottom = 0;
    int widened = 0; /* the space adjustment, after each bar so far */
    for (const zint_vector_rect *r = vector->rectangles; r != nullptr; r = r->next) {
        int left = printer.x + widened + static_cast<int>(r->x * across);
        int top = printer.y + static_cast<int>(r->y * down);
        int right = printer.x + widened + static_cast<int>((r->x + r->width) * across);
        widened += space;
        int bottom = printer.y + static_cast<int>((r->y + r->height) * down);
        page_fill_units(left, top, right, bottom);
        if (r->y + r->height > bars_bottom && r->y == 0)
            bars_bottom = r->height;
    }
    int text_top = printer.y + static_cast<int>(bars_bottom * down) + INCH / 90;
    for (const zint_vector_string *s = vector->strings; s != nullptr; s = s->next) {
        int count = s->length > 0
                        ? s->length
                        : static_cast<int>(strlen(reinterpret_cast<const char *>(s->text)));
        if (count == 0)
            continue;
        double width = s->width > 0 ? s->width : count * 9.0 * 2;
        double left = s->halign == 1 ? s->x : s->halign == 2 ? s->x - width : s->x - width / 2;
        int cell = static_cast<int>(width * across / count);
        print_text_now(printer.x + static_cast<int>(left * across), text_top, cell,
                       reinterpret_cast<const char *>(s->text), count);
    }
    printer.x += static_cast<int>(vector->width * across);
}

static void print_barcode(void)
{
    if (block_length < 6 || !rendering())
        return;
    int kind = block[0], module_dots = block[1];
    int space = block[2] < 0x80 ? block[2] : block[2] - 256; /* -3 to 3, 1/360 inch */
    int length = block[3] | block[4] << 8, control = block[5];
    if (kind > 7 || module_dots < 2 || module_dots > 5 || space < -3 || space > 3 ||
        (length < 45 && kind != 7)) {
        refuse("a bar code parameter out of range");
        return;
    }
    bool printer_check = control & 1;
    const uint8_t *data = block + 6;
    int count = block_length - 6;
    if (!count_taken(kind, printer_check, count)) {
        refuse(count_reason(kind, printer_check, count));
        return;
    }
    const symbology &s = symbologies[kind];
    zint_symbol *symbol = ZBarcode_Create();
    if (symbol == nullptr)
        return;
    symbol->symbology = printer_check ? s.with_check : s.check_given;
    if (s.check_option && printer_check)
        symbol->option_2 = 1;
    symbol->show_hrt = control & 2 ? 0 : 1;
    /* Code 128's first byte names its starting code set; zint picks the
     * sets itself. */
    if (kind == 6 && count > 0 && data[0] >= 'A' && data[0] <= 'C') {
        data++;
        count--;
    }
    int error = ZBarcode_Encode(symbol, data, count);
    if (error < ZINT_ERROR)
        error = ZBarcode_Buffer_Vector(symbol, 0);
    if (error >= ZINT_ERROR)
        refuse(symbol->errtxt);
    else
        draw_symbol(symbol, module_dots * (INCH / 180), length * (INCH / 180),
                    space * (INCH / 360));
    ZBarcode_Delete(symbol);
}

static bool take_barcode_byte(uint8_t byte)
{
    if (block_length < BARCODE_DATA_MAX)
        block[block_length++] = byte;
    if (--block_left > 0)
        return true;
    print_barcode();
    return false;
}

bool barcode_command(uint8_t, const uint8_t *p, int)
{
    block_length = 0;
    block_left = word(p);
    if (block_left > 0)
        take_data(block_left, take_barcode_byte);
    return true;
}

} // namespace escp
