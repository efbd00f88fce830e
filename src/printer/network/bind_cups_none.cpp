/* SPDX-License-Identifier: Apache-2.0 */
/*
 * cups:QUEUE in a build without libcups (ESCPRINT_CUPS=OFF, as the static
 * program of the QEMU proof is built): the setting is known, and refused
 * with the reason, before anything is sent.
 */
#include "../../messages.h"
#include "../binding.h"

static const char *cups_setup(const char * /* argument */)
{
    return msg_cups_not_built();
}

static constexpr printer_binding cups_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "cups";
    binding.usage = "cups:[QUEUE]";
    binding.setup = cups_setup;
    return binding;
}

const printer_binding cups_binding = cups_slots();
