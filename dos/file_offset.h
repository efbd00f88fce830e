/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_FILE_OFFSET_H
#define ESCPRINT_FILE_OFFSET_H

#include <cinttypes>
#include <cstdint>

/* A byte's offset in an inserted file, and a count of bytes sent. A DOS
 * file stays below 4 GiB (FAT's size field is 32 bits), and the DOS printf
 * has no 64-bit conversion: 32 bits. */
typedef uint32_t file_offset;

/* Their printf conversions, decimal and hexadecimal. */
#define PRI_OFFSET PRIu32
#define PRI_OFFSET_HEX PRIX32

#endif
