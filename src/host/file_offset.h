/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_FILE_OFFSET_H
#define ESCPRINT_FILE_OFFSET_H

#include <cinttypes>
#include <cstdint>

/* A byte's offset in an inserted file, and a count of bytes sent. Files on
 * a POSIX host grow past 4 GiB, so both are 64 bits here; the DOS build
 * takes dos/file_offset.h instead. */
typedef uint64_t file_offset;

/* Their printf conversions, decimal and hexadecimal. */
#define PRI_OFFSET PRIu64
#define PRI_OFFSET_HEX PRIX64

#endif
