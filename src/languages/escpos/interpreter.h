/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_ESCPOS_INTERPRETER_H
#define ESCPRINT_ESCPOS_INTERPRETER_H

#include <cstdint>
#include <string>
#include <vector>

/*
 * What an ESC/POS receipt printer does with the bytes it receives: text in
 * its two fonts, the print modes, positions and margins, bit images and
 * raster graphics, bar codes and two-dimensional codes, drawn on the page of
 * page.h, one page per receipt: a receipt ends at a cut and at the end of
 * the data. Every command takes exactly its parameter bytes, rendered or
 * not; an unknown command takes its command byte and nothing more. No input
 * makes it hold more than a bounded amount of memory.
 */

enum escpos_paper {
    ESCPOS_80MM, /* 576 dots at 203 dpi: 48 columns of font A */
    ESCPOS_58MM, /* 384 dots: 32 columns */
};

/* The longest receipt, in dots (PAGE_MAX_HEIGHT, about 1.98 m at 203 dpi):
 * a receipt that runs past it is cut there, and the rest goes on the next. */
extern const int ESCPOS_MAX_LENGTH;

/* Chooses the paper for the next escpos_reset; 80 mm until then. */
void escpos_choose(escpos_paper paper);

/* Called when a receipt is done, at a cut, at the bound or at escpos_end,
 * and only for a receipt with something printed on it; the receipt is the
 * page of page.h until this returns. Returns false when it could not be
 * kept. */
extern thread_local bool (*escpos_receipt_done)(void);

/* Power on: the default state and a fresh receipt. */
void escpos_reset(void);

/* Takes one byte. Returns false when it ended a receipt that could not be
 * kept. */
bool escpos_byte(uint8_t byte);

/* The end of the data: prints what the line holds, ends a command the data
 * cut off, and hands over the last receipt if anything is on it. Returns
 * false when it could not be kept. */
bool escpos_end(void);

/* How many commands since escpos_reset were consumed without being
 * rendered, and their names with their counts: "ESC L (2), GS P (1)", ""
 * when none. */
int escpos_unrendered_commands(void);
std::string escpos_unrendered_names(void);

/* What was drawn otherwise than the job asked, each said once since
 * escpos_reset, in order: "GS v 0: an image of 65535 by 65535 dots is
 * wider than the paper's 576; the part that fits is drawn". */
const std::vector<std::string> &escpos_notes(void);

/* The command tables as the command reader reads them (commands.cpp), for
 * the test that holds docs/receipts.md's table to them; a row's renders is
 * one of escpos_effect. */
enum escpos_effect : unsigned {
    ESCPOS_DRAWN,        /* drawn, or a setting that draws */
    ESCPOS_QUIET,        /* answers or works a device: draws nothing on any printer */
    ESCPOS_NOT_RENDERED, /* consumed, and counted by name */
};
namespace reader {
struct language;
}
const reader::language &escpos_commands(void);

#endif
