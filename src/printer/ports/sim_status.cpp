/* SPDX-License-Identifier: Apache-2.0 */
#include "sim_status.h"

// Reads the status list one entry at a time without copying it. next_status_entry moves the
// caller's pointer past each entry, and status_list_valid runs that same reader to the end, so
// both accept exactly the same text.
static bool is_separator(char c)
{
    return c == ',' || c == ' ' || c == '\t';
}

static int digit_value(char c, int base)
{
    int value = -1;

    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // A digit too large for the base ends the number: 'a' is 10, refused in decimal, taken in hex.
    return value < base ? value : -1;
}

/* A number in decimal or 0x-hex, no larger than limit: moves *text past it
 * and returns true, or returns false. */
static bool read_number(const char **text, uint32_t limit, uint32_t *number)
{
    const char *p = *text;
    int base = 10;
    uint64_t value = 0;

    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (digit_value(*p, base) < 0)
        return false;
    for (int digit; (digit = digit_value(*p, base)) >= 0; p++) {
        value = value * base + digit;
        // Checked at each digit, so value never exceeds 32 bits before the next multiplication and
        // cannot overflow.
        if (value > limit)
            return false;
    }
    *number = static_cast<uint32_t>(value);
    *text = p;
    return true;
}

status_entry next_status_entry(const char **list, uint8_t *status, uint32_t *count)
{
    const char *p = *list;
    uint32_t value;
    uint32_t times = 1;

    while (is_separator(*p))
        p++;
    *list = p;
    if (*p == '\0')
        return STATUS_END;
    if (!read_number(&p, 0xff, &value))
        return STATUS_BAD;
    if (*p == '*') {
        p++;
        // A zero count would make next_status wrap repeats_left below zero.
        if (!read_number(&p, UINT32_MAX, &times) || times == 0)
            return STATUS_BAD;
    }
    // Refuses trailing text such as "12x" or "1*2*3".
    if (*p != '\0' && !is_separator(*p))
        return STATUS_BAD;
    *status = static_cast<uint8_t>(value);
    *count = times;
    *list = p;
    return STATUS_ONE;
}

bool status_list_valid(const char *list)
{
    uint8_t status;
    uint32_t count;
    status_entry entry;

    // Only the local copy of list advances; the caller's pointer stays at the start.
    while ((entry = next_status_entry(&list, &status, &count)) == STATUS_ONE)
        continue;
    return entry == STATUS_END;
}
