/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_NETWORK_PRINTER_WEB_PAGE_H
#define ESCPRINT_NETWORK_PRINTER_WEB_PAGE_H

/* The web page that --web serves at /: one HTML file, its script and style
 * within, as a NUL-terminated text (web_page.html, embedded when the
 * program is built). */
extern const char web_page[];

#endif
