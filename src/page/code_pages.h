/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PAGE_CODE_PAGES_H
#define ESCPRINT_PAGE_CODE_PAGES_H

#include <cstdint>
#include <string>

/*
 * The character tables that printers of both languages select by number:
 * which character each byte stands for. Below 0x80 every table is ASCII;
 * a language maps its own table numbers (ESC t n) onto these.
 */
enum code_page : uint8_t {
    CODE_PAGE_437,  /* the PC's own, with its box drawing */
    CODE_PAGE_850,  /* multilingual Latin 1 */
    CODE_PAGE_852,  /* Latin 2 */
    CODE_PAGE_858,  /* 850 with the euro at 0xD5 */
    CODE_PAGE_860,  /* Portuguese */
    CODE_PAGE_863,  /* Canadian French */
    CODE_PAGE_865,  /* Nordic */
    CODE_PAGE_866,  /* Cyrillic */
    CODE_PAGE_1252, /* Windows Latin 1 */
    CODE_PAGE_8859_1,
    CODE_PAGE_8859_2,
    CODE_PAGE_8859_15,
    /* the receipt printers' own */
    CODE_PAGE_KATAKANA, /* half-width katakana, blocks and box drawing */
    CODE_PAGE_851,      /* Greek */
    CODE_PAGE_857,      /* Turkish */
    CODE_PAGE_737,      /* Greek */
    CODE_PAGE_8859_7,   /* Greek */
    CODE_PAGE_720,      /* Arabic */
    CODE_PAGE_775,      /* Baltic Rim */
    CODE_PAGE_855,      /* Cyrillic */
    CODE_PAGE_861,      /* Icelandic */
    CODE_PAGE_862,      /* Hebrew */
    CODE_PAGE_864,      /* Arabic, in its shapes */
    CODE_PAGE_869,      /* Greek */
    CODE_PAGE_1125,     /* Ukrainian */
    CODE_PAGE_1250,     /* Windows Latin 2 */
    CODE_PAGE_1251,     /* Windows Cyrillic */
    CODE_PAGE_1253,     /* Windows Greek */
    CODE_PAGE_1254,     /* Windows Turkish */
    CODE_PAGE_1255,     /* Windows Hebrew */
    CODE_PAGE_1256,     /* Windows Arabic */
    CODE_PAGE_1257,     /* Windows Baltic */
    CODE_PAGE_1258,     /* Windows Vietnamese */
    CODE_PAGE_KZ_1048,  /* Kazakh */
    CODE_PAGE_COUNT,
};
/* The tables that ESC/P printers have, those before the receipt printers'
 * own: the ones the ESC/P fonts are made for. */
const int CODE_PAGES_OF_ESCP = CODE_PAGE_8859_15 + 1;

/* The upper halves, 0x80 to 0xFF, as Unicode; 0 where a table has no
 * character. In code_page_tables.cpp, made from Python's codecs and the C
 * library's iconv by tools/make_code_pages.py. */
extern const uint16_t code_page_upper[CODE_PAGE_COUNT][128];

/* The Unicode character the byte stands for in the table; 0 where the table
 * has none. */
inline uint32_t code_page_char(code_page table, uint8_t byte)
{
    return byte < 0x80 ? byte : code_page_upper[table][byte - 0x80];
}

/* Appends the character to text in UTF-8; nothing for 0. */
void append_utf8(std::string &text, uint32_t character);

/* A job's bytes as a note on a terminal may show them: printable ASCII as
 * it is, a backslash and every other byte as \xNN (so that no control
 * sequence of the job reaches the terminal, and a NUL cuts nothing off),
 * the first most bytes and then "... (N bytes)". */
const size_t NOTE_BYTES_MAX = 40;
std::string note_bytes(const void *data, size_t count, size_t most = NOTE_BYTES_MAX);

#endif
