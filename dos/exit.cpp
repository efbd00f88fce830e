/* SPDX-License-Identifier: Apache-2.0 */
#include <cstdio>
#include <cstdlib>

#include "dos_call.h"

void exit(int status)
{
    (void)fflush(nullptr);
    dos_exit(static_cast<uint8_t>(status));
}

char *getenv(const char * /* name */)
{
    return nullptr;
}
