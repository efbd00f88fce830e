/* SPDX-License-Identifier: Apache-2.0 */
/*
 * A build without the receipt printer (ESCPRINT_ESCPOS=OFF, such as the
 * static program of the emulated-hardware proof, for which Debian has no
 * static zint): escpos: is refused when the port is set up, before anything
 * is sent.
 */
#include "../messages.h"
#include "binding.h"

static const char *escpos_setup(const char *)
{
    return msg_escpos_not_built();
}

static uint8_t escpos_answer(void)
{
    return PRN_IO_ERROR;
}

static uint8_t escpos_print(uint8_t)
{
    return PRN_IO_ERROR;
}

static constexpr printer_binding escpos_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "escpos";
    binding.usage = "escpos:DIR escpos:JOB.pdf";
    binding.setup = escpos_setup;
    binding.init = escpos_answer;
    binding.print = escpos_print;
    return binding;
}

const printer_binding escpos_binding = escpos_slots();
