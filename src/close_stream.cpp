/* SPDX-License-Identifier: Apache-2.0 */
#include "close_stream.h"

int close_stream(FILE *stream)
{
    return fclose(stream);
}
