/* SPDX-License-Identifier: Apache-2.0 */
/*
 * What the receipt printer answers on its back channel: its status bytes
 * and its identity, as the commands that ask for them arrive, and its
 * automatic status back when its condition changes.
 *
 * Every status byte keeps bit 7 at 0, so that it can never be taken for a
 * command or a character of the data; the bytes of DLE EOT and the first
 * of automatic status back also carry fixed 1s (bits 1 and 4, or bit 4)
 * by which a host tells them apart from GS r's and GS I's answers.
 */
#include <cstring>

#include "interpreter.h"
#include "state.h"

/* The identity that GS I gives: escprint's own, not a maker's. */
static const uint8_t MODEL_ID = 0x20; /* GS I 1: the family of 80 mm thermal printers */
static const uint8_t TYPE_ID = 0x02;  /* GS I 2: an autocutter, no multi-byte fonts */
static const uint8_t VERSION_ID = 0x01;
static const char FIRMWARE[] = "1.00 escprint";
static const char MAKER[] = "escprint";

static thread_local void (*answer)(const uint8_t *, size_t);
static thread_local printer_condition condition = CONDITION_READY;
static thread_local uint8_t status_back; /* GS a n: what automatic status back reports */
static thread_local bool narrow_paper;

static void send(const uint8_t *bytes, size_t count)
{
    if (answer != nullptr)
        answer(bytes, count);
}

static bool offline(void)
{
    return condition == CONDITION_PAPER_OUT || condition == CONDITION_COVER_OPEN;
}

/* The paper sensors, as two bits each: near end (the roll is thin), end
 * (no paper). An empty roll reads as near its end as well. */
static uint8_t near_end_bits(void)
{
    return condition == CONDITION_PAPER_NEAR_END || condition == CONDITION_PAPER_OUT ? 0x03 : 0x00;
}

static uint8_t paper_end_bits(void)
{
    return condition == CONDITION_PAPER_OUT ? 0x03 : 0x00;
}

/* DLE EOT n, fixed bits 1 and 4 in each answer. 1: the printer (bit 3
 * off-line, bit 2 the drawer's pin 3, low); 2: why it is off-line (bit 2
 * cover open, bit 5 stopped at the paper's end); 3: its errors (none of
 * them: a cutter, a head, a recoverable error); 4: the roll sensors (bits
 * 2-3 near end, 5-6 end). */
static uint8_t real_time_byte(int n)
{
    uint8_t byte = 0x12;
    if (n == 1 && offline())
        byte |= 0x08;
    if (n == 2 && condition == CONDITION_COVER_OPEN)
        byte |= 0x04;
    if (n == 2 && condition == CONDITION_PAPER_OUT)
        byte |= 0x20;
    if (n == 4)
        byte |= static_cast<uint8_t>(near_end_bits() << 2 | paper_end_bits() << 5);
    return byte;
}

/* The four bytes of automatic status back: 1, bit 4 fixed, bit 3 off-line,
 * bit 5 cover open; 2, the errors (none); 3, the roll sensors (bits 0-1
 * near end, 2-3 end); 4, nothing this printer has. */
static void send_status_back(void)
{
    uint8_t bytes[4] = {0x10, 0x00, 0x00, 0x00};
    if (offline())
        bytes[0] |= 0x08;
    if (condition == CONDITION_COVER_OPEN)
        bytes[0] |= 0x20;
    bytes[2] = static_cast<uint8_t>(near_end_bits() | paper_end_bits() << 2);
    send(bytes, sizeof bytes);
}

/* Which of GS a's groups a condition touches: bit 1 on-line/off-line (the
 * cover is one of its bits), bit 3 the roll sensors. */
static uint8_t groups_of(printer_condition c)
{
    switch (c) {
    case CONDITION_READY:
        return 0;
    case CONDITION_PAPER_NEAR_END:
        return 0x08;
    case CONDITION_PAPER_OUT:
        return 0x0A;
    case CONDITION_COVER_OPEN:
        return 0x02;
    }
    return 0;
}

void escpos_on_answer(void (*answer_to)(const uint8_t *bytes, size_t count))
{
    answer = answer_to;
}

void escpos_status_reset(bool narrow)
{
    condition = CONDITION_READY;
    status_back = 0;
    narrow_paper = narrow;
}

void escpos_set_condition(printer_condition changed)
{
    printer_condition was = condition;
    condition = changed;
    if (changed != was && ((groups_of(changed) | groups_of(was)) & status_back) != 0)
        send_status_back();
}

namespace receipt {

bool real_time_status(uint8_t, const uint8_t *p, int)
{
    if (p[0] >= 1 && p[0] <= 4) {
        uint8_t byte = real_time_byte(p[0]);
        send(&byte, 1);
    }
    return true;
}

/* DLE ENQ 1 and 2 ask the printer to recover from an error; it answers
 * nothing, and this one has no error to recover from. */
bool real_time_request(uint8_t, const uint8_t *, int)
{
    return true;
}

/* GS r 1 (or '1'): the paper sensors, bits 0-1 near end, 2-3 end; GS r 2
 * (or '2'): the drawer's pin 3, low. Bits 4 and 7 are 0. */
bool transmit_status(uint8_t, const uint8_t *p, int)
{
    uint8_t n = p[0];
    if (n == 1 || n == '1') {
        uint8_t byte = static_cast<uint8_t>(near_end_bits() | paper_end_bits() << 2);
        send(&byte, 1);
    } else if (n == 2 || n == '2') {
        uint8_t byte = 0x00;
        send(&byte, 1);
    }
    return true;
}

/* A text answer of GS I: '_', the text, NUL. */
static void send_text(const char *text)
{
    uint8_t bytes[64];
    size_t length = strlen(text);
    bytes[0] = '_';
    memcpy(bytes + 1, text, length);
    bytes[length + 1] = 0x00;
    send(bytes, length + 2);
}

/* GS I n: 1-3 (or '1'-'3') one byte, the model, its type and version; 65
 * firmware version, 66 the maker, 67 the model's name, 68 its serial
 * number, 69 its fonts, each as text. */
bool printer_id(uint8_t, const uint8_t *p, int)
{
    uint8_t n = p[0];
    uint8_t byte;
    switch (n) {
    case 1:
    case '1':
        byte = MODEL_ID;
        break;
    case 2:
    case '2':
        byte = TYPE_ID;
        break;
    case 3:
    case '3':
        byte = VERSION_ID;
        break;
    case 'A':
        send_text(FIRMWARE);
        return true;
    case 'B':
        send_text(MAKER);
        return true;
    case 'C':
        send_text(narrow_paper ? "escpos-58" : "escpos");
        return true;
    case 'D':
        send_text("000000000001");
        return true;
    case 'E':
        send_text("ANK");
        return true;
    default:
        return true;
    }
    send(&byte, 1);
    return true;
}

/* GS a n: the groups whose changes are sent (bit 0 the drawer, 1
 * on-line/off-line, 2 errors, 3 the roll sensors); with any of them on,
 * the four bytes go at once, and then on each change. */
bool automatic_status_back(uint8_t, const uint8_t *p, int)
{
    status_back = p[0] & 0x0F;
    if (status_back != 0)
        send_status_back();
    return true;
}

} // namespace receipt
