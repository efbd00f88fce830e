/* SPDX-License-Identifier: Apache-2.0 */
#include "script_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "close_stream.h"
#include "insert_file.h"
#include "is_command_char.h"
#include "messages.h"
#include "platform.h"
#include "printer/printer.h"
#include "run_state.h"

static const unsigned char ESC = 0x1b;

/* Reads the next line, or as much of it as script_line holds. Returns false
 * at the end of the script; on a read error ends the run. */
static bool read_script_line(FILE *script)
{
    if (fgets(script_line, sizeof script_line, script) != nullptr)
        return true;
    if (feof(script))
        return false;
    msg_script_read(script_name, errno);
    exit(1);
}

/* ESC, then the line's command characters up to the first other one. The
 * line feed is never sent, and nothing of the line is looked at beyond the
 * character that ends the sequence. */
static void send_escape_line(void)
{
    inserting = false;
    printer_send(ESC);
    for (const char *scan = script_line; is_command_char(static_cast<unsigned char>(*scan)); scan++)
        printer_send(static_cast<unsigned char>(*scan));
}

/* Answers --help (or the system's own form of it) and --version and ends
 * the process: status 0, or 1 when standard output could not be written.
 * Returns for any other argument, which names the script: a script called
 * --help is run as ./--help. */
static void answer_option(const char *argument)
{
    if (strcmp(argument, "--help") == 0 || is_system_help_option(argument))
        msg_help();
    else if (strcmp(argument, "--version") == 0)
        msg_version();
    else
        return;
    exit(finish_output());
}

void script_run(int argc, char **argv)
{
    if (argc != 2) {
        msg_usage();
        exit(1);
    }
    answer_option(argv[1]);
    script_name = argv[1];

    /* Read as bytes: a carriage return stays in the line, where it ends an
     * escape sequence like a blank, and the echo shows the line exactly. */
    FILE *script = fopen(script_name, "rb");
    if (script == nullptr) {
        msg_script_open(script_name, errno);
        exit(1);
    }
    /* The first line is read before the port is touched, so that a script
     * that cannot be read (a folder) fails like one that cannot be opened;
     * and a capture that would truncate the script is never opened. */
    bool more = read_script_line(script);
    if (reads_printer_output(script, script_name)) {
        msg_script_is_output(script_name);
        exit(1);
    }
    printer_init();

    for (; more; more = read_script_line(script)) {
        write_echo(script_line);
        /* The first character as a signed char, as the line holds it: bytes
         * of 0x80 and above arrive negative and are no command characters. */
        char first = script_line[0];
        if (!is_command_char(static_cast<signed char>(first)))
            continue;
        if (first == '-')
            insert_file();
        else
            send_escape_line();
    }

    if (close_stream(script) != 0) {
        msg_script_close(script_name, errno);
        exit(1);
    }
    exit(finish_output());
}
