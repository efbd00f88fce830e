/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_IS_COMMAND_CHAR_H
#define ESCPRINT_IS_COMMAND_CHAR_H

/* True for the printable characters '!' to '~' (33..126), the only ones an
 * escape sequence or an inserted file's name is made of. False for every
 * other value: blanks, control characters, DEL, the zero byte, and 0x80..0xFF
 * whether they come as -128..-1 (a signed char) or as 128..255. */
inline bool is_command_char(int c)
{
    return c >= 0x21 && c <= 0x7e;
}

#endif
