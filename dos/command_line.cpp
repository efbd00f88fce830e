/* SPDX-License-Identifier: Apache-2.0 */
#include <cstdint>

/*
 * The command line as DOS passes it to a program: the tail after the
 * program's name, at offset 80h of the PSP, a length byte and then the text,
 * ended by a CR. COMMAND.COM has already taken out redirections; it neither
 * quotes nor expands wildcards, so blanks and tabs are all that separate the
 * arguments.
 */

/* The program segment prefix, at offset 0 of the program's segment (the
 * linker script puts the symbol there). */
extern "C" unsigned char dos_psp[256];

/* Set up for main by dos_split_command_line; the start-up passes them on. */
extern "C" char *dos_argv[];

/* The tail holds at most 127 characters, so at most 64 arguments. */
char *dos_argv[1 + 64 + 1];
static char tail[128];
static char program_name[128] = "ESCPRINT.COM";

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

/* A byte of another segment: the environment lies outside the program's. */
static char peek_far(uint16_t segment, uint16_t offset)
{
    char c;

    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(c)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)));
    return c;
}

/* From MS-DOS 3.0 on, the program's path follows the environment's strings
 * and their ending zero, after a word that counts the strings behind. */
static void find_program_name(void)
{
    uint16_t version = 0x3000;

    asm volatile("int $0x21" : "+a"(version) : : "bx", "cx");
    uint16_t environment = static_cast<uint16_t>(dos_psp[0x2c] | dos_psp[0x2d] << 8);
    if ((version & 0xff) < 3 || environment == 0)
        return;
    /* The zero that ends the strings: the second of two, or the first byte
     * of an environment without strings. The environment is at most 32 KiB. */
    uint16_t end = 0;
    if (peek_far(environment, 0) != '\0') {
        while (end < 0x7ffe &&
               (peek_far(environment, end) != '\0' || peek_far(environment, end + 1) != '\0'))
            end++;
        if (end >= 0x7ffe)
            return;
        end++;
    }
    if (peek_far(environment, end + 1) == '\0' && peek_far(environment, end + 2) == '\0')
        return;
    uint16_t path = static_cast<uint16_t>(end + 3);
    unsigned length = 0;
    while (length + 1 < sizeof program_name && peek_far(environment, path + length) != '\0') {
        program_name[length] = peek_far(environment, path + length);
        length++;
    }
    if (length > 0)
        program_name[length] = '\0';
}

/* Splits the tail into dos_argv, the program's name first. Gives argc. */
extern "C" int dos_split_command_line(void)
{
    unsigned length = dos_psp[0x80] < sizeof tail ? dos_psp[0x80] : sizeof tail - 1;
    int argc = 0;

    for (unsigned i = 0; i < length && dos_psp[0x81 + i] != '\r'; i++)
        tail[i] = static_cast<char>(dos_psp[0x81 + i]);
    find_program_name();
    dos_argv[argc++] = program_name;
    for (char *scan = tail; *scan != '\0';) {
        if (is_blank(*scan)) {
            *scan++ = '\0';
            continue;
        }
        dos_argv[argc++] = scan;
        while (*scan != '\0' && !is_blank(*scan))
            scan++;
    }
    dos_argv[argc] = nullptr;
    return argc;
}
