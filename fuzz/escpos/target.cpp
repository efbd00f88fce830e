/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The ESC/POS interpreter on fuzzed jobs. The first byte's lowest bit picks
 * the roll (58 mm where set, else 80 mm); the rest is the job, fed byte by
 * byte and ended as at the end of a run. Every receipt it hands over is
 * read back. No input may make the interpreter hold unbounded memory: the
 * fuzzer's memory limit is a fault too.
 */
#include <cstddef>
#include <cstdint>

#include "../../src/languages/escpos/interpreter.h"
#include "../page_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    escpos_choose(data[0] & 1 ? ESCPOS_58MM : ESCPOS_80MM);
    escpos_receipt_done = check_page;
    escpos_reset();
    for (size_t i = 1; i < size; i++)
        escpos_byte(data[i]);
    escpos_end();
    return 0;
}
