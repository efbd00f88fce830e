/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_ESCP_INTERPRETER_H
#define ESCPRINT_ESCP_INTERPRETER_H

#include <cstddef>
#include <cstdint>

/*
 * What an Epson dot-matrix or ESC/P2 printer does with the bytes it
 * receives: text in the printer's fonts, the print modes, character tables,
 * downloaded characters and bar codes, spacing and positions, bit images,
 * raster graphics and colour, drawn on the page of
 * page.h. Every command of the printer language takes exactly its parameter
 * bytes, rendered or not; an unknown ESC command takes its command byte and
 * nothing more.
 */

enum escp_printer_class {
    ESCP_FX,    /* 9 pins: 240 by 216 dots an inch */
    ESCP_LQ,    /* 24 pins: 360 by 360 */
    ESCP_ESCP2, /* ESC/P2: as LQ, with raster graphics and colour; 720 where asked */
};
enum escp_paper { ESCP_LETTER, ESCP_A4, ESCP_LEGAL };

/* Chooses the printer and its paper for the next escp_reset; FX and letter
 * until then. */
void escp_choose(escp_printer_class printer_class, escp_paper paper);

/* Chooses, after escp_choose, an ESC/P2 model by its name (escp2-c88, ...;
 * escp2 is the generic printer): its droplets and the nozzle rows of its
 * head. Returns false, changing nothing, for a name it does not know. */
bool escp_choose_model(const char *name);

/* Called when a page is done, by a form feed, by the page length, or at
 * escp_end; the page is in page.h until this returns. Returns false when
 * the page could not be kept. */
extern thread_local bool (*escp_page_done)(void);

/* Power on: the default state and a fresh first page. */
void escp_reset(void);

/* Takes one byte. Returns false when it ended a page that could not be kept. */
bool escp_byte(uint8_t byte);

/* The end of the data: prints what the line holds and, if anything is on
 * it, hands over the last page. Returns false when it could not be kept. */
bool escp_end(void);

/* The commands met since escp_reset, for checking what a script uses:
 * escape commands by their command byte, control codes by their value, and
 * how many commands the printer consumed without rendering them (unknown,
 * or not rendered by this class). */
bool escp_escape_seen(uint8_t command);
bool escp_control_seen(uint8_t code);
int escp_unrendered_commands(void);

/* Why the first command since escp_reset that the printer refused printed
 * nothing (zint's reason for a bar code whose data its symbology refuses),
 * or nullptr: for saying once at the end of a job. */
const char *escp_refusal(void);

/* The printer language other than ESC/P that a job's first bytes show it is
 * in ("PCL", "PCL XL", "ESC/Page", "PostScript", "PDF"), or nullptr: an
 * ESC/P printer prints such a job as its own commands and text. */
const size_t ESCP_SIGNATURE_BYTES = 512; /* what the signatures are looked for in */
const char *escp_other_language(const uint8_t *bytes, size_t count);

#endif
