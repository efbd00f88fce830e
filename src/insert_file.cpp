#include "insert_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "close_stream.h"
#include "is_command_char.h"
#include "messages.h"
#include "platform.h"
#include "printer/printer.h"
#include "run_state.h"
#include "status_line.h"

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

    /* The count goes up after printer_send returns, so that a fault report
     * shows the offset of the byte that met the fault. */
    int c;
    while ((c = getc(file)) != EOF) {
        printer_send(c);
        insert_count++;
    }
    if (!feof(file)) {
        msg_insert_read(name, errno);
        exit(1);
    }
    status_insert_end();
    if (close_stream(file) != 0) {
        msg_insert_close(name, errno);
        exit(1);
    }
}
