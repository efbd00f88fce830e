#ifndef ESCPRINT_ESCP_INTERPRETER_H
#define ESCPRINT_ESCP_INTERPRETER_H

#include <cstdint>

/*
 * What an Epson FX-class 9-pin printer does with the bytes it receives, on
 * US letter paper: text in the console font's glyphs struck as round dots,
 * the print modes, spacing and positions, and bit-image graphics, drawn on
 * the page of page.h. Each command takes its parameter bytes as the printer
 * does; an unknown ESC command takes its command byte and nothing more.
 */

/* Called when a page is done, by a form feed, by the page length, or at
 * escp_end; the page is in page.h until this returns. Returns false when
 * the page could not be kept. */
extern bool (*escp_page_done)(void);

/* Power on: the default state and a fresh first page. */
void escp_reset(void);

/* Takes one byte. Returns false when it ended a page that could not be kept. */
bool escp_byte(uint8_t byte);

/* The end of the data: prints what the line holds and, if anything is on
 * it, hands over the last page. Returns false when it could not be kept. */
bool escp_end(void);

/* The commands met since escp_reset, for checking what a script uses:
 * escape commands by their command byte, control codes by their value. */
bool escp_escape_seen(uint8_t command);
bool escp_control_seen(uint8_t code);
int escp_unknown_commands(void);

#endif
