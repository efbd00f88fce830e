/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include "page/code_pages.h"

TEST(CodePages, CharactersThatTellTheTablesApart)
{
    struct {
        code_page table;
        uint8_t byte;
        uint32_t character;
    } cases[] = {
        {CODE_PAGE_437, 0x41, 'A'},
        {CODE_PAGE_437, 0x81, 0x00fc}, /* u umlaut */
        {CODE_PAGE_437, 0xc9, 0x2554},
        {CODE_PAGE_850, 0xd5, 0x0131}, /* dotless i */
        {CODE_PAGE_858, 0xd5, 0x20ac},
        {CODE_PAGE_852, 0xa5, 0x0105}, /* a ogonek */
        {CODE_PAGE_860, 0x84, 0x00e3},
        {CODE_PAGE_863, 0x84, 0x00c2}, /* a tilde; A circumflex */
        {CODE_PAGE_865, 0x9b, 0x00f8},
        {CODE_PAGE_866, 0x80, 0x0410}, /* o slash; Cyrillic A */
        {CODE_PAGE_1252, 0x80, 0x20ac},
        {CODE_PAGE_1252, 0x81, 0}, /* the euro; no character */
        {CODE_PAGE_8859_1, 0xe9, 0x00e9},
        {CODE_PAGE_8859_2, 0xb1, 0x0105},
        {CODE_PAGE_8859_15, 0xa4, 0x20ac},
    };
    for (const auto &c : cases)
        EXPECT_EQ(code_page_char(c.table, c.byte), c.character)
            << "table " << int(c.table) << " byte " << int(c.byte);
}

TEST(CodePages, Utf8OfEachLength)
{
    std::string text;
    for (uint32_t c : {0x41u, 0u, 0xe9u, 0x20acu, 0x1f5a8u})
        append_utf8(text, c);
    EXPECT_EQ(text, "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x96\xa8");
}
