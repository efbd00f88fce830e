/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_ESCP_CHAR_TABLES_H
#define ESCPRINT_ESCP_CHAR_TABLES_H

#include <cstdint>

#include "../../page/code_pages.h"

/*
 * The ESC/P printers' own character facts: the international sets that ESC R
 * selects, and the tables that ESC ( t assigns by their registered numbers.
 * The code pages themselves are the shared ones of code_pages.h.
 */

/* The twelve positions of ASCII that an international set replaces. */
extern const uint8_t international_positions[12];

struct international_set {
    uint8_t number;          /* ESC R n */
    unsigned classes;        /* the CLASS_ bits of the printers that have it */
    uint16_t characters[12]; /* Unicode, at international_positions */
};
extern const international_set international_sets[];
extern const int international_set_count;

/* A character table as ESC t finds it in one of its four registers: the
 * italic table (the ASCII characters again, slanted, from 0xA0), the
 * user-defined characters, or a code page. */
enum : uint8_t {
    TABLE_ITALIC = CODE_PAGE_COUNT,
    TABLE_USER_DEFINED,
};

/* The table that ESC ( t's d2 d3 name; -1 for a table this printer lacks. */
int registered_table(uint8_t d2, uint8_t d3);

#endif
