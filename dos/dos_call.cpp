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

int dos_read(uint16_t handle, void *to, uint16_t count)
{
    uint16_t ax = 0x3f00;
    bool failed;

    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(count), "d"(to)
                 : "memory");
    return answer(failed, ax);
}

int dos_write(uint16_t handle, const void *from, uint16_t count)
{
    uint16_t ax = 0x4000;
    bool failed;

    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(count), "d"(from)
                 : "memory");
    return answer(failed, ax);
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
