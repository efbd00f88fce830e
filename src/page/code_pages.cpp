/* SPDX-License-Identifier: Apache-2.0 */
#include "code_pages.h"

#include <cstdio>

void append_utf8(std::string &text, uint32_t c)
{
    if (c == 0)
        return;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xc0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xe0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3f));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3f));
        text += static_cast<char>(0x80 | (c & 0x3f));
    }
}

std::string note_bytes(const void *data, size_t count, size_t most)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    std::string text;
    for (size_t i = 0; i < count && i < most; i++) {
        if (bytes[i] >= 0x20 && bytes[i] < 0x7f && bytes[i] != '\\') {
            text += static_cast<char>(bytes[i]);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", bytes[i]);
            text += escaped;
        }
    }
    if (count > most)
        text += "... (" + std::to_string(count) + " bytes)";
    return text;
}
