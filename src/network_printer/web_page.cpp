/* SPDX-License-Identifier: Apache-2.0 */
/* A stand-in until the web page comes: the real page, embedded at build
 * time, replaces this file. */
#include "web_page.h"

const char web_page[] = "<!DOCTYPE html>\n"
                        "<html lang=\"en\"><head><meta charset=\"utf-8\">"
                        "<title>escprint-printer</title></head>\n"
                        "<body><h1>escprint-printer</h1>\n"
                        "<p>The web page comes later; the JSON API is at "
                        "<a href=\"/api/printers\">/api/printers</a>.</p>\n"
                        "</body></html>\n";
