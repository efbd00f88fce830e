/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The ESC/P interpreter on fuzzed jobs. The first byte picks the printer
 * class (its value modulo 3: fx, lq, escp2) and the paper (divided by 3,
 * modulo 3: letter, A4, legal); the rest is the job, fed byte by byte and
 * ended as at the end of a run. Every page it hands over is read back.
 */
#include <cstddef>
#include <cstdint>

#include "../../src/languages/escp/interpreter.h"
#include "../page_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    escp_choose(static_cast<escp_printer_class>(data[0] % 3),
                static_cast<escp_paper>(data[0] / 3 % 3));
    escp_page_done = check_page;
    escp_reset();
    for (size_t i = 1; i < size; i++)
        escp_byte(data[i]);
    escp_end();
    return 0;
}
