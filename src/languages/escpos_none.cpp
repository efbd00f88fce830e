/* SPDX-License-Identifier: Apache-2.0 */
/* A build without the receipt printer (ESCPRINT_ESCPOS=OFF, such as the
 * static program of the emulated-hardware proof, for which Debian has no
 * static zint): the language is there by name only. */
#include "interpreter.h"

const interpreter escpos_interpreter = {"escpos", nullptr, nullptr, nullptr,
                                        nullptr,  nullptr, nullptr};
