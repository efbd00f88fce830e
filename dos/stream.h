/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_DOS_STREAM_H
#define ESCPRINT_DOS_STREAM_H

#include <cstdio>

/*
 * What the rest of the runtime needs of the streams beyond <cstdio>:
 * writing byte by byte within one call, the end of that call, and whether
 * a stream reads a device.
 */

/* Writes one byte into the stream's buffer (a CR before a text stream's
 * line feed, see <cstdio>), handing the buffer to DOS when it is full.
 * Gives c as 0..255, or EOF when a write failed. */
int stream_put(FILE *stream, int c);

/* True when stream reads a character device, the NUL device included, as
 * DOS said when it was opened (interrupt 21h, AX=4400h). */
bool stream_is_device(FILE *stream);

/* Ends a call that wrote to stream: standard error goes out now. Gives
 * result, or EOF when that write failed. */
int stream_end_call(FILE *stream, int result);

#endif
