/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_DOS_CALL_H
#define ESCPRINT_DOS_CALL_H

#include <cstdint>

/*
 * The MS-DOS 2.0 services of interrupt 21h that the runtime is built on.
 * Each that can fail returns -1 with errno set to the DOS error code (AX
 * when the service returns with the carry flag set).
 */

const uint16_t DOS_STDOUT = 1;
const uint16_t DOS_STDERR = 2;

/* AH=3Dh, AL=0: opens the file name for reading. Gives the handle. */
int dos_open(const char *name);

/* AH=3Fh: reads up to count bytes (at most 65535). Gives the number read,
 * 0 at the end of the file. */
int dos_read(uint16_t handle, void *to, uint16_t count);

/* AH=40h: writes count bytes (at most 65535). Gives the number DOS took,
 * which is less than count when the disk is full. */
int dos_write(uint16_t handle, const void *from, uint16_t count);

/* AX=4400h (DOS 2.0): the device information word of the handle, from DX.
 * With DOS_DEVICE set the handle is a character device, and then the other
 * bits below say which; clear, a file on a disk. */
int dos_device_info(uint16_t handle);

const uint16_t DOS_CONSOLE_INPUT = 0x01;
const uint16_t DOS_CONSOLE_OUTPUT = 0x02;
const uint16_t DOS_NUL_DEVICE = 0x04;
const uint16_t DOS_DEVICE = 0x80;

/* AH=3Eh: closes the handle. Gives 0. */
int dos_close(uint16_t handle);

/* AH=4Ch: ends the process with the errorlevel status. Never returns. */
[[noreturn]] void dos_exit(uint8_t status);

#endif
