/* SPDX-License-Identifier: Apache-2.0 */
/*
 * Jobs in another printer's language, told by the signature their first
 * bytes carry: an ESC/P printer prints them as its own commands and text,
 * which the user should know is not what the job's driver meant.
 */
#include <cstring>
#include <string>

#include "interpreter.h"

/* Whether the bytes hold text (within the first count). */
static bool holds(const uint8_t *bytes, size_t count, const char *text)
{
    return std::string(reinterpret_cast<const char *>(bytes), count).find(text) !=
           std::string::npos;
}

static bool starts(const uint8_t *bytes, size_t count, const char *text)
{
    size_t length = strlen(text);
    return count >= length && memcmp(bytes, text, length) == 0;
}

const char *escp_other_language(const uint8_t *bytes, size_t count)
{
    /* PostScript's first line may follow a Ctrl-D that ends the job before. */
    if (count > 0 && bytes[0] == 0x04) {
        bytes++;
        count--;
    }
    if (starts(bytes, count, "%PDF-"))
        return "PDF";
    if (starts(bytes, count, "%!"))
        return "PostScript";
    /* HP's job language: its UEL, then the language it enters. */
    if (starts(bytes, count, "\x1b%-12345X")) {
        if (holds(bytes, count, "LANGUAGE=POSTSCRIPT") ||
            holds(bytes, count, "LANGUAGE = POSTSCRIPT"))
            return "PostScript";
        if (holds(bytes, count, "PCLXL") || holds(bytes, count, ") HP-PCL XL"))
            return "PCL XL";
        return "PCL";
    }
    /* Epson's job language heads both its page printers' jobs and (as
     * 1284.4 packet mode's exit) ESC/P2 ones: only the language it names
     * tells them apart. */
    if (holds(bytes, count, "@EJL") && holds(bytes, count, "LANGUAGE=ESC/PAGE"))
        return "ESC/Page";
    /* PCL's commands ESC & and ESC * with a letter, ESC ( with a digit,
     * none of which an ESC/P command begins with, after PCL's reset ESC E
     * or not (ESC E alone is ESC/P's bold). */
    size_t at = starts(bytes, count,
                       "\x1b"
                       "E")
                    ? 2
                    : 0;
    if (count >= at + 3 && bytes[at] == 0x1b) {
        uint8_t command = bytes[at + 1], next = bytes[at + 2];
        if (((command == '&' || command == '*') && next >= 'a' && next <= 'z') ||
            (command == '(' && next >= '0' && next <= '9'))
            return "PCL";
    }
    return nullptr;
}
