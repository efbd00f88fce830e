/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_NETWORK_PRINTER_JSON_H
#define ESCPRINT_NETWORK_PRINTER_JSON_H

#include <string>

/* text as a JSON string, quoted, with what JSON must escape escaped. */
std::string json_string(const std::string &text);

#endif
