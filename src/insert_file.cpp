/* SPDX-License-Identifier: Apache-2.0 */
#include "insert_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "close_stream.h"
#include "is_command_char.h"
#include "messages.h"
#include "platform.h"
#include "printer/printer.h"
#include "run_state.h"
#include "status_line.h"

/* How much of an inserted file is read and offered to the printer at once.
 * The build sets it: 4 KiB where a program has 64 KiB in all (a DOS .COM),
 * larger than a stream's own buffer, so that a read goes straight into the
 * block and no byte is copied twice; 64 KiB where each call to the system
 * costs; 1 for a program that offers every byte alone. */
#ifndef INSERT_BLOCK_BYTES
#define INSERT_BLOCK_BYTES 4096
#endif

/* Static, not on the stack or the heap: the program allocates nothing, and
 * a small stack has no room for it. */
static uint8_t insert_block[INSERT_BLOCK_BYTES];

void insert_file(void)
{
    /* The name is not copied: it is ended in place. script_line always ends
     * in a zero, so the scan stops inside the line at the latest there. */
    char *name = script_line + 1;
    char *end = name;
    while (is_command_char(static_cast<unsigned char>(*end)))
        end++;
    *end = '\0';

    /* Read as raw bytes: text mode on DOS would end a graphics file at its
     * first 0x1A and turn CR LF into LF. */
    FILE *file = fopen(name, "rb");
    if (file == nullptr) {
        msg_insert_open(name, errno);
        exit(1);
    }
    /* It would grow as fast as it is read, without end. */
    if (reads_printer_output(file, name)) {
        msg_insert_is_output(name);
        exit(1);
    }
    inserting = true;
    insert_count = 0;
    status_insert_begin(name, file);

    /* The count goes up after the printer has answered for a block, so that
     * a fault report shows the offset of the byte that met the fault. A
     * short block is the end of the file or a read error: a stream is not
     * read again after either. */
    size_t got;
    do {
        got = fread(insert_block, 1, sizeof insert_block, file);
        int read_error = errno;
        if (got > 0) {
            printer_send_run(insert_block, got);
            insert_count += static_cast<uint32_t>(got);
        }
        if (ferror(file)) {
            msg_insert_read(name, read_error);
            exit(1);
        }
    } while (got == sizeof insert_block);
    status_insert_end();
    if (close_stream(file) != 0) {
        msg_insert_close(name, errno);
        exit(1);
    }
}
