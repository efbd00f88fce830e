/* SPDX-License-Identifier: Apache-2.0 */
#include "reader.h"

namespace reader {

enum step : uint8_t {
    TEXT,
    PREFIX,       /* a prefix: its command byte */
    COUNTED_CODE, /* a prefix and '(': the counted command's byte */
    COUNT_LOW,    /* pL */
    COUNT_HIGH,   /* pH */
    PARAMETERS,   /* fixed or counted */
    LIST_ITEMS,   /* up to a NUL */
    TAKING,       /* take_data */
};

const row *find(const table &rows, uint8_t code)
{
    for (size_t i = 0; i < rows.size; i++)
        if (rows.rows[i].code == code)
            return &rows.rows[i];
    return nullptr;
}

bool consume(uint8_t, const uint8_t *, int)
{
    return true;
}

void reset(state &r, const language &lang)
{
    r.lang = &lang;
    r.step = TEXT;
}

bool idle(const state &r)
{
    return r.step == TEXT;
}

void take_data(state &r, long long count, bool (*take)(uint8_t))
{
    r.data_left = count;
    r.taker = take;
    r.restarted = true;
    r.step = count > 0 || count == UNTIL_DONE ? TAKING : TEXT;
}

void lost(state &r)
{
    r.lost = true;
}

void read_again(state &r)
{
    r.again = true;
}

static bool carry_out(state &r)
{
    r.step = TEXT;
    const row &command = *r.current;
    if (r.lang->admit != nullptr && !r.lang->admit(r.after, command))
        return true;
    return command.run(command.code, r.parameters, static_cast<int>(r.read));
}

bool begin(state &r, const row *command)
{
    r.current = command;
    r.read = 0;
    r.wanted = command->count;
    switch (command->form) {
    case LIST:
    case RISING:
        r.step = LIST_ITEMS;
        return true;
    case COUNTED:
        r.step = COUNT_LOW;
        return true;
    default:
        if (r.wanted == 0)
            return carry_out(r);
        r.step = PARAMETERS;
        return true;
    }
}

static bool text_byte(state &r, uint8_t byte)
{
    const language &lang = *r.lang;
    if (lang.text != nullptr)
        byte = lang.text(byte);
    for (size_t i = 0; i < lang.prefix_count; i++) {
        const prefix &p = lang.prefixes[i];
        if (byte == p.byte && (p.active == nullptr || p.active())) {
            r.after = &p;
            r.step = PREFIX;
            return true;
        }
    }
    if (byte >= 0x20 && byte != 0x7f)
        return lang.print(byte);
    const row *found = find(lang.controls, byte);
    if (found == nullptr) /* NUL, BEL, DEL and the rest: nothing to print */
        return true;
    r.current = found;
    r.read = 0;
    return carry_out(r);
}

static bool prefix_byte(state &r, uint8_t byte)
{
    const prefix &p = *r.after;
    if (r.lang->command_byte != nullptr)
        r.lang->command_byte(p, byte);
    if (byte == '(' && p.counted.rows != nullptr) {
        r.step = COUNTED_CODE;
        return true;
    }
    const row *found = find(p.commands, byte);
    if (found == nullptr) { /* unknown: it takes its command byte only */
        if (r.lang->unknown != nullptr)
            r.lang->unknown(p, false, byte);
        r.step = TEXT;
        return true;
    }
    return begin(r, found);
}

static void counted_code(state &r, uint8_t byte)
{
    const row *found = find(r.after->counted, byte);
    if (found == nullptr) {
        if (r.lang->unknown != nullptr)
            r.lang->unknown(*r.after, true, byte);
        found = r.lang->unknown_counted;
    }
    r.current = found;
    r.read = 0;
    r.step = COUNT_LOW;
}

static bool count_high(state &r, uint8_t byte)
{
    r.wanted += 256L * byte;
    if (r.current->form == DATA) { /* the handler takes the block itself */
        r.parameters[0] = static_cast<uint8_t>(r.wanted);
        r.parameters[1] = byte;
        r.read = 2;
        return carry_out(r);
    }
    if (r.wanted == 0)
        return carry_out(r);
    r.step = PARAMETERS;
    return true;
}

static bool parameter(state &r, uint8_t byte)
{
    long keep = r.lang->keep;
    if (r.read < keep)
        r.parameters[r.read] = byte;
    if (++r.read < r.wanted)
        return true;
    if (r.read > keep)
        r.read = keep;
    return carry_out(r);
}

static bool list_item(state &r, uint8_t byte)
{
    /* A NUL, one more than the list holds or, rising, a value not above
     * the one before ends it, and is taken with it. */
    bool rising = r.current->form == RISING;
    if (byte != 0 && r.read < r.wanted &&
        (!rising || r.read == 0 || byte > r.parameters[r.read - 1])) {
        r.parameters[r.read++] = byte;
        return true;
    }
    return carry_out(r);
}

static bool taken(state &r, uint8_t byte)
{
    r.restarted = false;
    r.lost = false;
    bool more = r.taker(byte);
    bool kept = !r.lost;
    if (!r.restarted && (!more || (r.data_left > 0 && --r.data_left == 0))) {
        r.step = TEXT;
        if (r.again) {
            r.again = false;
            return read(r, byte) && kept;
        }
    }
    return kept;
}

bool read(state &r, uint8_t byte)
{
    switch (r.step) {
    case TEXT:
        return text_byte(r, byte);
    case PREFIX:
        return prefix_byte(r, byte);
    case COUNTED_CODE:
        counted_code(r, byte);
        return true;
    case COUNT_LOW:
        r.wanted = byte;
        r.step = COUNT_HIGH;
        return true;
    case COUNT_HIGH:
        return count_high(r, byte);
    case PARAMETERS:
        return parameter(r, byte);
    case LIST_ITEMS:
        return list_item(r, byte);
    default:
        return taken(r, byte);
    }
}

} // namespace reader
