/* SPDX-License-Identifier: Apache-2.0 */
/*
 * ESC ( B in a build without zint (the static program of the emulated-PC
 * test): the bar code's block is taken and nothing is drawn in its place.
 */
#include "state.h"

namespace escp {

static thread_local bool refused;

const char *barcode_refusal(void)
{
    return refused ? "this escprint is built without bar codes" : nullptr;
}

void barcode_reset(void)
{
    refused = false;
}

static bool skip(uint8_t)
{
    return true;
}

bool barcode_command(uint8_t, const uint8_t *p, int)
{
    refused = true;
    if (word(p) > 0)
        take_data(word(p), skip);
    return true;
}

} // namespace escp
