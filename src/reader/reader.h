/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_READER_READER_H
#define ESCPRINT_READER_READER_H

#include <cstddef>
#include <cstdint>

/*
 * The command reader of the printer languages: it reads a command's bytes
 * by the language's tables, gathers its parameters as the row's shape says
 * and hands them to the row's handler, so that every command takes exactly
 * the bytes it owns, whether it is rendered or not, and nothing of a
 * command prints as text. A language holds its tables, its handlers and
 * one reader (thread_local: each printer of escprint-printer runs on a
 * thread of its own); what only one language needs comes in by its hooks.
 */

namespace reader {

/* How a command's parameters follow its command byte. */
enum shape : uint8_t {
    FIXED,   /* count bytes */
    LIST,    /* bytes up to a NUL, at most count of them; the byte that ends it is taken */
    RISING,  /* a LIST that a byte not above the one before also ends (ESC/P's tab stops) */
    COUNTED, /* in a prefix's counted table: pL pH, then that many bytes */
    DATA,    /* count bytes, or in a counted table pL pH themselves; then the handler
              * takes the data that follows (take_data) */
};

/* Carries out a command: its code, and its parameter bytes as the row's
 * shape gave them (of a block longer than the language keeps, the first
 * ones). Returns false when a page it ended could not be kept. */
using handler = bool (*)(uint8_t code, const uint8_t *parameters, int count);

/* A command: one row of a language's table says all that it does. */
struct row {
    uint8_t code;
    shape form;
    uint8_t count;
    unsigned renders; /* the language's: the printers that render it, or how */
    handler run;
    const char *meaning;
    unsigned effects = 0; /* the language's: what it does beside its handler */
};

struct table {
    const row *rows;
    size_t size;
};
/* table{rows} of an array of rows. */
template <size_t N> constexpr table rows_of(const row (&rows)[N])
{
    return {rows, N};
}

/* A prefix byte (ESC, FS, GS, DLE) and the commands that follow it. */
struct prefix {
    uint8_t byte;
    const char *name;
    table commands;
    table counted;        /* after the prefix and '(': pL pH and a block; none when empty */
    bool (*active)(void); /* whether the byte is a prefix now; nullptr: always */
};

/* A language, for its reader: print is called for every printable byte;
 * every other hook may be nullptr. */
struct language {
    const prefix *prefixes;
    size_t prefix_count;
    table controls;             /* the control codes, by their byte */
    const row *unknown_counted; /* reads a counted command that is not in its table */
    int keep;                   /* the parameter bytes a handler gets, at most PARAMETERS_MAX */
    bool (*print)(uint8_t byte);
    /* A byte read as text, before the reader looks at it: the byte to read. */
    uint8_t (*text)(uint8_t byte);
    /* The byte after a prefix, before it is looked up. */
    void (*command_byte)(const prefix &after, uint8_t byte);
    /* A command byte that no row has; counted: after the prefix's '('. */
    void (*unknown)(const prefix &after, bool counted, uint8_t byte);
    /* Before a row's handler: false to take the command without carrying
     * it out. after is the last prefix read (stale for a control code). */
    bool (*admit)(const prefix *after, const row &command);
};

const int PARAMETERS_MAX = 65535; /* pL pH's longest block */

/* What a reader has read so far; reset gives it its language. All zero
 * until then, so that a thread's reader costs nothing to start (its
 * parameters are 64 KiB). */
struct state {
    const language *lang = nullptr;
    uint8_t step = 0; /* the reader's own */
    const prefix *after = nullptr;
    const row *current = nullptr;
    long read = 0, wanted = 0;
    long long data_left = 0;
    bool (*taker)(uint8_t) = nullptr;
    bool restarted = false, lost = false, again = false;
    uint8_t parameters[PARAMETERS_MAX] = {};
};

/* Reads one byte of the job: text, a command or its parameters, or data a
 * handler takes. Returns false when a page it ended could not be kept. */
bool read(state &r, uint8_t byte);

/* Between commands of the language, ready for text. */
void reset(state &r, const language &lang);
bool idle(const state &r);

/* For a handler: hands the next count bytes (count > 0; UNTIL_DONE: as
 * many as it wants) to take, one at a time, until it returns false; then
 * commands are read again. A taker may call take_data itself to hand what
 * follows to another. */
const long long UNTIL_DONE = -1;
void take_data(state &r, long long count, bool (*take)(uint8_t byte));

/* For a taker: the page it ended could not be kept (read returns false). */
void lost(state &r);
/* For a taker that returns false at a byte that is not its own: the byte
 * is read again as text. */
void read_again(state &r);

/* For a handler: the parameters of command are read next, as if its own
 * command byte had come. */
bool begin(state &r, const row *command);

const row *find(const table &rows, uint8_t code);

/* The handler of a command that is taken and does nothing. */
bool consume(uint8_t code, const uint8_t *parameters, int count);

} // namespace reader

#endif
