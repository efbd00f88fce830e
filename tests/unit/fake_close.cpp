/* SPDX-License-Identifier: Apache-2.0 */
#include <cerrno>

#include "close_stream.h"
#include "fake.h"

int failing_close;
static int closes;

int close_stream(FILE *stream)
{
    int result = fclose(stream);
    if (++closes == failing_close) {
        errno = EIO;
        return EOF;
    }
    return result;
}
