/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_NETWORK_PRINTER_WEB_PAGE_H
#define ESCPRINT_NETWORK_PRINTER_WEB_PAGE_H

/* The web page served at /: web_page.html, embedded when the program is
 * built, ending in a null byte. */
extern const char web_page[];

#endif
