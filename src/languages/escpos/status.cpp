/* SPDX-License-Identifier: Apache-2.0 */
/*
 * What the receipt printer answers on its back channel: its status bytes
 * and its identity, as the commands that ask for them arrive, and its
 * automatic status back when its condition changes.
 */
#include "interpreter.h"
#include "state.h"

namespace receipt {

bool real_time_status(uint8_t, const uint8_t *, int)
{
    return true;
}

bool real_time_request(uint8_t, const uint8_t *, int)
{
    return true;
}

bool transmit_status(uint8_t, const uint8_t *, int)
{
    return true;
}

bool printer_id(uint8_t, const uint8_t *, int)
{
    return true;
}

bool automatic_status_back(uint8_t, const uint8_t *, int)
{
    return true;
}

} // namespace receipt
