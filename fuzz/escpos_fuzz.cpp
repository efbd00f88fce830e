/* SPDX-License-Identifier: Apache-2.0 */
/*
 * A fuzz target for the receipt printer alone: the input is one job's
 * bytes, fed to a freshly reset interpreter, every receipt drawn but none
 * written. Any crash, sanitizer report, or memory past the fuzzer's limit
 * is a fault: no input may make the interpreter hold unbounded memory.
 * libFuzzer's entry, which AFL++ drives too (afl-clang-fast++
 * -fsanitize=fuzzer); fuzz/run_escpos.sh builds and runs it.
 */
#include <cstddef>
#include <cstdint>

#include "../src/escpos/interpreter.h"

static bool drop_receipt(void)
{
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    escpos_receipt_done = drop_receipt;
    escpos_choose(size > 0 && data[0] & 1 ? ESCPOS_58MM : ESCPOS_80MM);
    escpos_reset();
    for (size_t i = 0; i < size; i++)
        escpos_byte(data[i]);
    escpos_end();
    return 0;
}
