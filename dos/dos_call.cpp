/* SPDX-License-Identifier: Apache-2.0 */
#include "dos_call.h"

#include <cerrno>

/* Every service leaves the registers it does not answer in as they were,
 * the segment registers included, so only AX and the flags are outputs.
 * The "memory" clobber keeps buffers written before the call and read after
 * it. */

static int answer(bool failed, uint16_t ax)
{
    if (failed) {
        errno = ax;
        return -1;
    }
    return ax;
}

int dos_open(const char *name)
{
    uint16_t ax = 0x3d00;
    bool failed;

    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "d"(name) : "memory");
    return answer(failed, ax);
}

/* Read (3Fh) and write (40h) take the same registers: the handle in BX,
 * the count in CX, the buffer in DS:DX. */
static int transfer(uint16_t ax, uint16_t handle, const void *buffer, uint16_t count)
{
    bool failed;

    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(count), "d"(buffer)
                 : "memory");
    return answer(failed, ax);
}

int dos_read(uint16_t handle, void *to, uint16_t count)
{
    return transfer(0x3f00, handle, to, count);
}

int dos_write(uint16_t handle, const void *from, uint16_t count)
{
    return transfer(0x4000, handle, from, count);
}

int dos_device_info(uint16_t handle)
{
    uint16_t ax = 0x4400;
    uint16_t dx;
    bool failed;

    asm volatile("int $0x21" : "+a"(ax), "=d"(dx), "=@ccc"(failed) : "b"(handle));
    return failed ? answer(true, ax) : dx;
}

int dos_close(uint16_t handle)
{
    uint16_t ax = 0x3e00;
    bool failed;

    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "b"(handle) : "memory");
    return failed ? answer(true, ax) : 0;
}

void dos_exit(uint8_t status)
{
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4c00 | status)));
    __builtin_unreachable();
}
