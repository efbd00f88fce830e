/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Bar codes (GS k) and two-dimensional codes (GS ( k), encoded and drawn by
 * zint, at the module width and height that GS w, GS h and the codes' own
 * functions set, placed by ESC a, with the human-readable line of GS H in
 * the printer's own font. Data a symbology refuses is said with zint's
 * words and prints nothing, as the printers print nothing for it.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <zint.h>

#include "../../page/code_pages.h"
#include "../../page/thread_object.h"
#include "interpreter.h"
#include "state.h"

namespace receipt {

/* GS k m: form A (m 0 to 6, data up to a NUL) and form B (m 65 to 79, n
 * and n bytes), the symbologies in Epson's numbering. */
struct symbology {
    uint8_t a, b;
    int zint;          /* without the check digit */
    int zint_checked;  /* with it: as many digits more than checked_at */
    size_t checked_at; /* the length of the data with the check digit */
    const char *name;
};
static const symbology bar_codes[] = {
    {0, 65, BARCODE_UPCA, BARCODE_UPCA_CHK, 12, "UPC-A"},
    {1, 66, BARCODE_UPCE, BARCODE_UPCE_CHK, 8, "UPC-E"},
    {2, 67, BARCODE_EANX, BARCODE_EANX_CHK, 13, "EAN-13"},
    {3, 68, BARCODE_EANX, BARCODE_EANX_CHK, 8, "EAN-8"},
    {4, 69, BARCODE_CODE39, 0, 0, "CODE39"},
    {5, 70, BARCODE_C25INTER, 0, 0, "ITF"},
    {6, 71, BARCODE_CODABAR, 0, 0, "CODABAR"},
    {0xff, 72, BARCODE_CODE93, 0, 0, "CODE93"},
    {0xff, 73, BARCODE_CODE128, 0, 0, "CODE128"},
    {0xff, 74, BARCODE_GS1_128, 0, 0, "GS1-128"},
    {0xff, 75, BARCODE_DBAR_OMN, 0, 0, "GS1 DataBar Omnidirectional"},
    {0xff, 76, BARCODE_DBAR_OMN, 0, 0, "GS1 DataBar Truncated"},
    {0xff, 77, BARCODE_DBAR_LTD, 0, 0, "GS1 DataBar Limited"},
    {0xff, 78, BARCODE_DBAR_EXP, 0, 0, "GS1 DataBar Expanded"},
    {0xff, 79, BARCODE_CODE128, 0, 0, "CODE128 auto"},
};

/* Draws the symbol zint made at the print position, placed by ESC a; a
 * symbol wider than the area is not drawn. Gives its width, 0 if none. */
static bool draw_symbol(zint_symbol *symbol, const char *name, int *left)
{
    int width = symbol->bitmap_width, height = symbol->bitmap_height;
    if (width > area_width()) {
        note(std::string(name) + ": the symbol is " + std::to_string(width) +
             " dots wide, wider than the print area's " + std::to_string(area_width()) +
             "; not drawn");
        return true;
    }
    std::vector<uint8_t> dots(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < dots.size(); i++)
        dots[i] = symbol->bitmap[3 * i] < 128;
    bool kept = paper_room(height);
    *left = justified(width);
    draw_dots(*left, printer.y, width, height, dots.data(), false);
    printer.y += height;
    return kept;
}

/* Encodes data in the zint symbology and draws it; zint's reason when it
 * refuses the data. */
static bool encode_and_draw(zint_symbol *symbol, const std::string &data, const char *name,
                            int *left, int *width)
{
    *width = 0;
    symbol->show_hrt = 0;
    int error =
        ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char *>(data.data()),
                                   static_cast<int>(data.size()), 0);
    if (error >= ZINT_ERROR) {
        /* the job's data shown safely, and zint's reason whole */
        size_t reason = strnlen(symbol->errtxt, sizeof symbol->errtxt);
        note(std::string(name) + ": '" + note_bytes(data.data(), data.size()) +
             "' is refused: " + note_bytes(symbol->errtxt, reason, reason));
        return true;
    }
    bool kept = draw_symbol(symbol, name, left);
    *width = symbol->bitmap_width;
    return kept;
}

/* ESC/POS's CODE128 data names its code sets: {A {B {C switch, {S shifts,
 * {1 to {4 are the function characters, {{ is a brace; in code set C each
 * byte is a pair of digits, 0 to 99. zint chooses the code sets itself. */
static std::string code128_text(const std::string &data)
{
    std::string text;
    char set = 'B';
    for (size_t i = 0; i < data.size(); i++) {
        if (data[i] == '{' && i + 1 < data.size()) {
            char c = data[++i];
            if (c == 'A' || c == 'B' || c == 'C')
                set = c;
            else if (c == '{')
                text += '{';
            continue;
        }
        if (set == 'C') {
            unsigned value = static_cast<unsigned char>(data[i]);
            if (value < 100) {
                text += static_cast<char>('0' + value / 10);
                text += static_cast<char>('0' + value % 10);
            }
            continue;
        }
        text += data[i];
    }
    return text;
}

static bool print_bar_code(const symbology &s, std::string data)
{
    bool kept = line_empty() || print_line(0);
    zint_symbol *symbol = ZBarcode_Create();
    if (symbol == nullptr)
        return kept;
    symbol->symbology =
        s.zint_checked != 0 && data.size() == s.checked_at ? s.zint_checked : s.zint;
    symbol->input_mode = DATA_MODE;
    if (s.b == 73)
        data = code128_text(data);
    if (s.zint == BARCODE_CODE39 && data.size() >= 2 && data.front() == '*' && data.back() == '*')
        data = data.substr(1, data.size() - 2); /* zint adds the start and stop */
    if (s.zint == BARCODE_GS1_128 || s.zint == BARCODE_DBAR_EXP)
        symbol->input_mode = GS1_MODE | (data.find('(') != std::string::npos ? GS1PARENS_MODE : 0);
    symbol->scale = static_cast<float>(printer.bar_module) / 2;
    symbol->height =
        static_cast<float>(printer.bar_height) / static_cast<float>(printer.bar_module);
    if (s.b == 76) /* truncated: a third of the height */
        symbol->height = 13;
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;

    int label_y = printer.y;
    bool above = printer.hri_position & 1, below = printer.hri_position & 2;
    if (above) { /* room for the line above, drawn once the symbol's width is known */
        kept = paper_room(label_height(printer.hri_font_b) + 2) && kept;
        label_y = printer.y;
        printer.y += label_height(printer.hri_font_b) + 2;
    }
    int left = 0, width = 0;
    kept = encode_and_draw(symbol, data, s.name, &left, &width) && kept;
    std::string text = reinterpret_cast<const char *>(symbol->text);
    if (text.empty())
        text = data;
    ZBarcode_Delete(symbol);
    if (width == 0) {
        if (above)
            printer.y = label_y;
        return kept;
    }
    int text_width = draw_label(text, printer.hri_font_b, 0, 0, false);
    int text_x = left + (width - text_width) / 2;
    if (above)
        draw_label(text, printer.hri_font_b, text_x, label_y, true);
    if (below) {
        kept = paper_room(label_height(printer.hri_font_b) + 2) && kept;
        draw_label(text, printer.hri_font_b, text_x, printer.y + 2, true);
        printer.y += label_height(printer.hri_font_b) + 2;
    }
    return kept;
}

/* The data of the bar code being read. */
static thread_local const symbology *reading;
static thread_local std::string &bar_data = thread_object<std::string>();
static thread_local int bar_left;

static bool take_bar_byte_a(uint8_t byte)
{
    if (byte != 0 && bar_data.size() < 255) {
        bar_data += static_cast<char>(byte);
        return true;
    }
    if (byte != 0)
        note(std::string(reading->name) + ": data of more than 255 bytes without its NUL; the "
                                          "bar code is not drawn and the rest prints as text");
    else if (!print_bar_code(*reading, bar_data))
        receipt_lost();
    return false;
}

static bool take_bar_byte_b(uint8_t byte)
{
    bar_data += static_cast<char>(byte);
    if (--bar_left > 0)
        return true;
    if (!print_bar_code(*reading, bar_data))
        receipt_lost();
    return false;
}

static bool take_bar_length(uint8_t n)
{
    bar_left = n;
    if (n > 0)
        take_data(n, take_bar_byte_b);
    return false;
}

bool bar_code(uint8_t, const uint8_t *p, int)
{
    reading = nullptr;
    for (const symbology &s : bar_codes)
        if (s.a == p[0] || s.b == p[0])
            reading = &s;
    bar_data.clear();
    if (reading == nullptr) { /* its data cannot be told from text: only m is taken */
        unrendered("GS k " + std::to_string(p[0]));
        return true;
    }
    if (p[0] < 65)
        take_data(UNTIL_DONE, take_bar_byte_a);
    else
        take_data(1, take_bar_length);
    return true;
}

bool select_bar_height(uint8_t, const uint8_t *p, int)
{
    if (p[0] > 0)
        printer.bar_height = p[0];
    return true;
}

bool set_bar_width(uint8_t, const uint8_t *p, int)
{
    if (p[0] >= 1 && p[0] <= 6)
        printer.bar_module = p[0];
    return true;
}

bool select_hri_position(uint8_t, const uint8_t *p, int)
{
    if (p[0] <= 3 || (p[0] >= '0' && p[0] <= '3'))
        printer.hri_position = p[0] % 48;
    return true;
}

bool select_hri_font(uint8_t, const uint8_t *p, int)
{
    printer.hri_font_b = p[0] % 48 == 1;
    return true;
}

/* GS ( k pL pH cn fn ...: each code, by cn, keeps its settings and the
 * data stored for it until it is printed. */
struct code_2d {
    const char *name;
    std::string data;
    int module; /* dots a module */
    int level;  /* error correction, as zint numbers it; 0 its default */
    int option; /* columns, layers, size: zint's option_2 */
    int rows;   /* PDF417's rows: option_3 */
    uint8_t cn;
    bool variant; /* micro QR, truncated PDF417 */
};
/* The codes as at power on, which ESC @ and every job start from. */
static const std::array<code_2d, 5> codes_at_power_on = {{
    {"PDF417", "", 3, 0, 0, 0, 48, false},
    {"QR code", "", 3, 2, 0, 0, 49, false},
    {"MaxiCode", "", 2, 0, 0, 0, 50, false},
    {"Aztec code", "", 3, 0, 0, 0, 53, false},
    {"Data Matrix", "", 3, 0, 0, 0, 54, false},
}};
static thread_local std::array<code_2d, 5> &codes =
    thread_object<std::array<code_2d, 5>>(codes_at_power_on);

/* ESC Z's symbol, apart from GS ( k's stored ones: GS Z chooses its kind. */
static thread_local code_2d &esc_z =
    thread_object<code_2d>(code_2d{"ESC Z", "", 3, 0, 0, 0, 49, false});
static thread_local int esc_z_left;

void symbol_defaults(void)
{
    esc_z.cn = 49;
    printer.bar_height = 162;
    printer.bar_module = 3;
    printer.hri_position = 0;
    printer.hri_font_b = false;
    codes = codes_at_power_on;
    for (code_2d &c : codes)
        c.data.shrink_to_fit(); /* the job's data need not outlast it */
}

static bool print_2d(code_2d &c)
{
    if (c.data.empty())
        return true;
    bool kept = line_empty() || print_line(0);
    zint_symbol *symbol = ZBarcode_Create();
    if (symbol == nullptr)
        return kept;
    switch (c.cn) {
    case 48:
        symbol->symbology = c.variant ? BARCODE_PDF417COMP : BARCODE_PDF417;
        symbol->option_1 = c.level > 0 ? c.level - 1 : -1;
        symbol->option_2 = c.option;
        symbol->option_3 = c.rows;
        break;
    case 49:
        symbol->symbology = c.variant ? BARCODE_MICROQR : BARCODE_QRCODE;
        symbol->option_1 = c.level;
        symbol->option_2 = c.option; /* the version; 0: the least that holds the data */
        break;
    case 50:
        symbol->symbology = BARCODE_MAXICODE;
        break;
    case 53:
        symbol->symbology = BARCODE_AZTEC;
        symbol->option_2 = c.option;
        break;
    default:
        symbol->symbology = BARCODE_DATAMATRIX;
        symbol->option_2 = c.option;
        break;
    }
    symbol->input_mode = DATA_MODE;
    symbol->scale = static_cast<float>(c.module) / 2;
    int left, width;
    kept = encode_and_draw(symbol, c.data, c.name, &left, &width) && kept;
    ZBarcode_Delete(symbol);
    return kept;
}

bool two_dimensional(uint8_t, const uint8_t *p, int count)
{
    if (count < 2)
        return true;
    code_2d *c = nullptr;
    for (code_2d &known : codes)
        if (known.cn == p[0])
            c = &known;
    if (c == nullptr) {
        unrendered("GS ( k " + std::to_string(p[0]));
        return true;
    }
    uint8_t fn = p[1], n = count > 2 ? p[2] : 0, n2 = count > 3 ? p[3] : 0;
    switch (c->cn * 256 + fn) {
    case 49 * 256 + 65: /* QR model: n1 49 model 1, 50 model 2, 51 micro */
        if (n == 49)
            note("GS ( k: QR model 1 is drawn as model 2, which every reader reads");
        c->variant = n == 51;
        return true;
    case 49 * 256 + 67:
    case 54 * 256 + 67:
    case 53 * 256 + 68:
        if (n >= 1 && n <= 16)
            c->module = n;
        return true;
    case 48 * 256 + 67: /* PDF417 module width */
        if (n >= 1 && n <= 8)
            c->module = n;
        return true;
    case 49 * 256 + 69: /* QR error level: 48 L, 49 M, 50 Q, 51 H */
        if (n >= 48 && n <= 51)
            c->level = n - 47;
        return true;
    case 48 * 256 + 65: /* PDF417 columns */
        c->option = n <= 30 ? n : 0;
        return true;
    case 48 * 256 + 66: /* PDF417 rows */
        c->rows = n == 0 || (n >= 3 && n <= 90) ? n : 0;
        return true;
    case 48 * 256 + 69: /* PDF417 error level: m 48, n 48 to 56 */
        if (n == 48 && n2 >= 48 && n2 <= 56)
            c->level = n2 - 47;
        return true;
    case 48 * 256 + 70:
        c->variant = n & 1;
        return true;
    }
    switch (fn) {
    case 80: /* store: m, then the data */
        c->data.assign(p + std::min(count, 3), p + count);
        return true;
    case 81:
        return print_2d(*c);
    default: /* sizes, modes and queries that draw nothing */
        return true;
    }
}

/* GS Z n: the kind of symbol ESC Z draws: 0 PDF417, 1 Data Matrix, 2 QR
 * code (as after power on here: the one that jobs sending ESC Z use). */
bool select_esc_z_symbol(uint8_t, const uint8_t *p, int)
{
    static const uint8_t kinds[] = {48, 54, 49};
    if (p[0] < 3)
        esc_z.cn = kinds[p[0]];
    return true;
}

static bool take_esc_z_byte(uint8_t byte)
{
    esc_z.data += static_cast<char>(byte);
    if (--esc_z_left > 0)
        return true;
    if (!print_2d(esc_z))
        receipt_lost();
    return false;
}

/* ESC Z m n k dL dH data: for a QR code m its version (0: the least that
 * holds the data), n its error correction (L, M, Q, H, or 0 to 3), k the
 * dots of a module; for PDF417 m its columns and n its error level. */
bool esc_z_symbol(uint8_t, const uint8_t *p, int)
{
    int m = p[0], n = p[1], k = p[2], length = p[3] | p[4] << 8;
    esc_z.data.clear();
    esc_z.module = k >= 1 && k <= 16 ? k : 3;
    esc_z.option = esc_z.level = 0;
    esc_z.name = esc_z.cn == 48   ? "ESC Z PDF417"
                 : esc_z.cn == 54 ? "ESC Z Data Matrix"
                                  : "ESC Z QR code";
    if (esc_z.cn == 49) {
        static const char levels[] = "LMQH";
        const char *at = n != 0 ? strchr(levels, toupper(n)) : nullptr;
        esc_z.level = at != nullptr ? static_cast<int>(at - levels) + 1 : n <= 3 ? n + 1 : 2;
        esc_z.option = m <= 40 ? m : 0;
    } else if (esc_z.cn == 48) {
        esc_z.option = m <= 30 ? m : 0;
        esc_z.level = n <= 8 ? n + 1 : 0;
    }
    esc_z_left = length;
    if (length > 0)
        take_data(length, take_esc_z_byte);
    return true;
}

} // namespace receipt
