/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_CLOSE_STREAM_H
#define ESCPRINT_CLOSE_STREAM_H

#include <cstdio>

/* fclose(3): 0 on success, EOF with errno set on failure. In a file of its own
 * so that the tests can link one that fails. */
int close_stream(FILE *stream);

#endif
