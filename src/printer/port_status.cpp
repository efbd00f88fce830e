/* SPDX-License-Identifier: Apache-2.0 */
#include "port_status.h"

#include <cerrno>

#include "binding.h"

uint8_t status_from_lpt_register(uint8_t raw)
{
    return static_cast<uint8_t>((raw & 0xf8) ^ 0x48);
}

uint8_t status_from_usblp(int value)
{
    return static_cast<uint8_t>((((value & 0xff) & 0x38) ^ 0x08) | PRN_NOT_BUSY);
}

uint8_t status_after_wait(uint8_t status)
{
    if (status & PRN_OUT_OF_PAPER)
        return static_cast<uint8_t>(status & ~PRN_TIMEOUT);
    if ((status & PRN_IO_ERROR) || !(status & PRN_SELECTED))
        return static_cast<uint8_t>((status | PRN_IO_ERROR) & ~PRN_TIMEOUT);
    return status | PRN_TIMEOUT;
}

uint8_t status_for_write_error(int err)
{
    if (err == EAGAIN || err == EWOULDBLOCK)
        return PRN_TIMEOUT;
    if (err == ENOSPC)
        return PRN_OUT_OF_PAPER;
    return PRN_IO_ERROR;
}

uint8_t status_for_send_error(int err)
{
    if (err == EAGAIN || err == EWOULDBLOCK)
        return PRN_TIMEOUT;
    return PRN_IO_ERROR;
}
