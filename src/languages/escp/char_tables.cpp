/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The character facts of the ESC/P printers, as the Epson references give
 * them: "ESC/P Reference Manual" (Epson, 1997), ESC R's table of
 * international character sets and ESC ( t's table of registered character
 * tables; the ESC/P2 additions (ISO 8859-15, -1 and PC858) as Epson's LQ
 * and ESC/P2 quick references list them.
 */
#include "char_tables.h"

#include "state.h"

using namespace escp;

const uint8_t international_positions[12] = {0x23, 0x24, 0x40, 0x5b, 0x5c, 0x5d,
                                             0x5e, 0x60, 0x7b, 0x7c, 0x7d, 0x7e};

/* An FX knows the sets 0 to 8; a 24-pin printer adds 9 to 13, and ESC/P2
 * the legal set, 64. */
const international_set international_sets[] = {
    {0, CLASS_ALL, {'#', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'}}, /* USA */
    {1,
     CLASS_ALL,
     {'#', '$', 0xe0, 0xb0, 0xe7, 0xa7, '^', '`', 0xe9, 0xf9, 0xe8, 0xa8}}, /* France */
    {2,
     CLASS_ALL,
     {'#', '$', 0xa7, 0xc4, 0xd6, 0xdc, '^', '`', 0xe4, 0xf6, 0xfc, 0xdf}},         /* Germany */
    {3, CLASS_ALL, {0xa3, '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'}}, /* UK */
    {4,
     CLASS_ALL,
     {'#', '$', '@', 0xc6, 0xd8, 0xc5, '^', '`', 0xe6, 0xf8, 0xe5, '~'}}, /* Denmark I */
    {5,
     CLASS_ALL,
     {'#', 0xa4, 0xc9, 0xc4, 0xd6, 0xc5, 0xdc, 0xe9, 0xe4, 0xf6, 0xe5, 0xfc}}, /* Sweden */
    {6,
     CLASS_ALL,
     {'#', '$', '@', 0xb0, '\\', 0xe9, '^', 0xf9, 0xe0, 0xf2, 0xe8, 0xec}}, /* Italy */
    {7,
     CLASS_ALL,
     {0x20a7, '$', '@', 0xa1, 0xd1, 0xbf, '^', '`', 0xa8, 0xf1, '}', '~'}},        /* Spain I */
    {8, CLASS_ALL, {'#', '$', '@', '[', 0xa5, ']', '^', '`', '{', '|', '}', '~'}}, /* Japan */
    {9,
     CLASS_24,
     {'#', 0xa4, 0xc9, 0xc6, 0xd8, 0xc5, 0xdc, 0xe9, 0xe6, 0xf8, 0xe5, 0xfc}}, /* Norway */
    {10,
     CLASS_24,
     {'#', '$', 0xc9, 0xc6, 0xd8, 0xc5, 0xdc, 0xe9, 0xe6, 0xf8, 0xe5, 0xfc}}, /* Denmark II */
    {11,
     CLASS_24,
     {'#', '$', 0xe1, 0xa1, 0xd1, 0xbf, 0xe9, '`', 0xed, 0xf1, 0xf3, 0xfa}}, /* Spain II */
    {12,
     CLASS_24,
     {'#', '$', 0xe1, 0xa1, 0xd1, 0xbf, 0xe9, 0xfc, 0xed, 0xf1, 0xf3, 0xfa}}, /* Latin America */
    {13, CLASS_24, {'#', '$', '@', '[', 0x20a9, ']', '^', '`', '{', '|', '}', '~'}}, /* Korea */
    {64,
     CLASS_ESCP2,
     {'#', '$', 0xa7, 0xb0, 0x2019, 0x201d, 0xb6, '`', 0xa9, 0xae, 0x2020, 0x2122}}, /* Legal */
};
const int international_set_count = sizeof international_sets / sizeof international_sets[0];

int registered_table(uint8_t d2, uint8_t d3)
{
    static const struct {
        uint8_t d2, d3;
        int table;
    } registered[] = {
        {0, 0, TABLE_ITALIC},       {1, 0, CODE_PAGE_437},  {3, 0, CODE_PAGE_850},
        {7, 0, CODE_PAGE_860},      {8, 0, CODE_PAGE_863},  {9, 0, CODE_PAGE_865},
        {10, 0, CODE_PAGE_852},     {14, 0, CODE_PAGE_866}, {29, 15, CODE_PAGE_8859_15},
        {29, 16, CODE_PAGE_8859_1}, {44, 0, CODE_PAGE_858}, {127, 1, CODE_PAGE_8859_1},
        {127, 2, CODE_PAGE_8859_2},
    };
    for (const auto &r : registered)
        if (r.d2 == d2 && r.d3 == d3)
            return r.table;
    return -1;
}
