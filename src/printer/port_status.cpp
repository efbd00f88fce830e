/* SPDX-License-Identifier: Apache-2.0 */
#include "port_status.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>

#include "../messages.h"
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

uint8_t status_from_cups(int queue_state, bool media_empty, int job_state)
{
    const int QUEUE_STOPPED = 5;
    const int JOB_HELD = 4, JOB_CANCELLED = 7, JOB_ABORTED = 8;

    if (job_state == JOB_ABORTED || job_state == JOB_CANCELLED)
        return PRN_IO_ERROR | PRN_SELECTED | PRN_NOT_BUSY;
    if (queue_state == QUEUE_STOPPED || job_state == JOB_HELD)
        return PRN_TIMEOUT | PRN_SELECTED;
    if (media_empty)
        return PRN_OUT_OF_PAPER | PRN_SELECTED | PRN_NOT_BUSY;
    return PRN_READY;
}

const char *reason_for_open_error(const char *path, int err, bool parallel)
{
    struct stat st;

    if (err == EACCES || err == EPERM) {
        const group *owner = stat(path, &st) == 0 ? getgrgid(st.st_gid) : nullptr;
        return msg_reason_device_group(strerror(err), owner != nullptr ? owner->gr_name : nullptr);
    }
    if (err == ENOENT || err == ENXIO || err == ENODEV)
        return parallel ? msg_reason_no_parport(strerror(err))
                        : msg_reason_no_printer(strerror(err));
    return strerror(err);
}

const char *words_for_connect_error(int err)
{
    switch (err) {
    case 0:
        return "not tried yet";
    case ECONNREFUSED:
        return "refused";
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EADDRNOTAVAIL:
    case ENETDOWN:
        return "unreachable";
    case ETIMEDOUT:
        return "timed out";
    default:
        return strerror(err);
    }
}
