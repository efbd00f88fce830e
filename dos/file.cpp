/* SPDX-License-Identifier: Apache-2.0 */
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dos_call.h"
#include "stream.h"

enum : uint8_t {
    READING = 0x01,
    WRITING = 0x02,
    TEXT = 0x04,            /* a line feed goes out as CR LF */
    FLUSH_EACH_CALL = 0x08, /* standard error: nothing waits in the buffer */
    AT_END = 0x10,          /* the end-of-file indicator */
    FAILED = 0x20,          /* the error indicator */
    DEVICE = 0x40,          /* a character device, as DOS said at the opening */
};

/* A whole number of 512-byte sectors, so that DOS reads straight into it. */
static const uint16_t FILE_BUFFER_SIZE = 1024;

static unsigned char stdout_buffer[BUFSIZ];
static unsigned char stderr_buffer[128];
static unsigned char file_buffers[FOPEN_MAX][FILE_BUFFER_SIZE];

static FILE streams[2 + FOPEN_MAX] = {
    {stdout_buffer, stdout_buffer, stdout_buffer, sizeof stdout_buffer, DOS_STDOUT, WRITING | TEXT,
     0},
    {stderr_buffer, stderr_buffer, stderr_buffer, sizeof stderr_buffer, DOS_STDERR,
     WRITING | TEXT | FLUSH_EACH_CALL, 0},
};

FILE *stdout = &streams[0];
FILE *stderr = &streams[1];

static int refuse(FILE *stream)
{
    errno = EBADF;
    stream->flags |= FAILED;
    return EOF;
}

/* Hands the buffer's bytes to DOS. They are gone from the buffer even when
 * the write fails: the stream's error indicator then says so. */
static int write_out(FILE *stream)
{
    auto count = static_cast<uint16_t>(stream->next - stream->buffer);

    if (count == 0)
        return 0;
    stream->next = stream->buffer;
    int taken = dos_write(stream->handle, stream->buffer, count);
    if (taken == count)
        return 0;
    if (taken >= 0)
        errno = ENOSPC;
    stream->flags |= FAILED;
    return EOF;
}

static int store(FILE *stream, unsigned char c)
{
    if (stream->next == stream->buffer + stream->size && write_out(stream) == EOF)
        return EOF;
    *stream->next++ = c;
    return c;
}

int stream_put(FILE *stream, int c)
{
    auto byte = static_cast<unsigned char>(c);

    if (!(stream->flags & WRITING))
        return refuse(stream);
    /* An echoed script line with DOS line ends brings its own CR. */
    if ((stream->flags & TEXT) && byte == '\n' && stream->last != '\r' &&
        store(stream, '\r') == EOF)
        return EOF;
    stream->last = byte;
    return store(stream, byte);
}

int stream_end_call(FILE *stream, int result)
{
    if ((stream->flags & FLUSH_EACH_CALL) && write_out(stream) == EOF)
        return EOF;
    return result;
}

/* Reads from the stream's handle, as dos_read does. A device's input ends
 * at its first Ctrl-Z, which is not passed on: a device has no end of its
 * own (the keyboard, a serial line), and DOS's COPY reads one so. */
static int read_handle(FILE *stream, unsigned char *to, uint16_t count)
{
    int got = dos_read(stream->handle, to, count);

    if (got > 0 && (stream->flags & DEVICE)) {
        const void *end = memchr(to, 0x1a, static_cast<size_t>(got));
        if (end != nullptr) {
            got = static_cast<int>(static_cast<const unsigned char *>(end) - to);
            stream->flags |= AT_END;
        }
    }
    return got;
}

/* Refills the buffer of a stream that is read. EOF at the end of the file
 * or on a read error, each with its indicator set. */
static int fill(FILE *stream)
{
    int count = read_handle(stream, stream->buffer, stream->size);

    if (count < 0) {
        stream->flags |= FAILED;
        return EOF;
    }
    if (count == 0) {
        stream->flags |= AT_END;
        return EOF;
    }
    stream->next = stream->buffer;
    stream->end = stream->buffer + count;
    return 0;
}

FILE *fopen(const char *name, const char *mode)
{
    if (strcmp(mode, "r") != 0 && strcmp(mode, "rb") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    for (int slot = 0; slot < FOPEN_MAX; slot++) {
        FILE *stream = &streams[2 + slot];
        if (stream->flags != 0)
            continue;
        int handle = dos_open(name);
        if (handle < 0)
            return nullptr;
        unsigned char *buffer = file_buffers[slot];
        *stream = FILE{buffer,  buffer, buffer, FILE_BUFFER_SIZE, static_cast<uint16_t>(handle),
                       READING, 0};
        /* The NUL device reads as an empty file; DOSBox's would give
         * zeros without end. */
        int device = dos_device_info(stream->handle);
        if (device >= 0 && (device & DOS_DEVICE))
            stream->flags |= (device & DOS_NUL_DEVICE) ? DEVICE | AT_END : DEVICE;
        return stream;
    }
    errno = EMFILE;
    return nullptr;
}

int fclose(FILE *stream)
{
    int result = 0;

    if ((stream->flags & WRITING) && write_out(stream) == EOF)
        result = EOF;
    if (dos_close(stream->handle) < 0)
        result = EOF;
    stream->flags = 0;
    stream->next = stream->end = stream->buffer;
    return result;
}

int fflush(FILE *stream)
{
    if (stream != nullptr)
        return (stream->flags & WRITING) ? write_out(stream) : 0;
    int result = 0;
    for (FILE &each : streams) {
        if ((each.flags & WRITING) && write_out(&each) == EOF)
            result = EOF;
    }
    return result;
}

int fgetc(FILE *stream)
{
    if (stream->next < stream->end)
        return *stream->next++;
    if (!(stream->flags & READING))
        return refuse(stream);
    if ((stream->flags & AT_END) || fill(stream) == EOF)
        return EOF;
    return *stream->next++;
}

char *fgets(char *text, int size, FILE *stream)
{
    int used = 0;

    if (size <= 0)
        return nullptr;
    while (used < size - 1) {
        int c = fgetc(stream);
        if (c == EOF) {
            if (!(stream->flags & AT_END))
                return nullptr;
            break;
        }
        text[used++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (used == 0 && size > 1)
        return nullptr;
    text[used] = '\0';
    return text;
}

size_t fread(void *to, size_t size, size_t count, FILE *stream)
{
    auto *into = static_cast<unsigned char *>(to);
    size_t wanted = size * count;
    size_t done = 0;

    if (wanted == 0)
        return 0;
    if (!(stream->flags & READING)) {
        refuse(stream);
        return 0;
    }
    while (done < wanted && !(stream->flags & AT_END)) {
        size_t left = wanted - done;
        if (stream->next < stream->end) {
            auto part = static_cast<size_t>(stream->end - stream->next);
            if (part > left)
                part = left;
            memcpy(into + done, stream->next, part);
            stream->next += part;
            done += part;
        } else if (left >= stream->size) {
            /* A large read goes straight to the caller, past the buffer. */
            auto part = static_cast<uint16_t>(left > 0x8000 ? 0x8000 : left);
            int got = read_handle(stream, into + done, part);
            if (got < 0) {
                stream->flags |= FAILED;
                break;
            }
            if (got == 0)
                stream->flags |= AT_END;
            done += static_cast<size_t>(got);
        } else if (fill(stream) == EOF) {
            break;
        }
    }
    return done / size;
}

size_t fwrite(const void *from, size_t size, size_t count, FILE *stream)
{
    const auto *bytes = static_cast<const unsigned char *>(from);
    size_t wanted = size * count;
    size_t done = 0;

    if (wanted == 0)
        return 0;
    while (done < wanted && stream_put(stream, bytes[done]) != EOF)
        done++;
    if (stream_end_call(stream, 0) == EOF)
        return 0;
    return done / size;
}

int fputc(int c, FILE *stream)
{
    return stream_end_call(stream, stream_put(stream, c));
}

int putc(int c, FILE *stream)
{
    return fputc(c, stream);
}

int putchar(int c)
{
    return fputc(c, stdout);
}

int fputs(const char *text, FILE *stream)
{
    size_t length = strlen(text);

    return fwrite(text, 1, length, stream) == length ? 0 : EOF;
}

int puts(const char *text)
{
    if (fputs(text, stdout) == EOF)
        return EOF;
    return putchar('\n') == EOF ? EOF : 0;
}

int feof(FILE *stream)
{
    return (stream->flags & AT_END) != 0;
}

int ferror(FILE *stream)
{
    return (stream->flags & FAILED) != 0;
}

void clearerr(FILE *stream)
{
    stream->flags &= static_cast<uint8_t>(~(AT_END | FAILED));
}

bool stream_is_device(FILE *stream)
{
    return (stream->flags & DEVICE) != 0;
}
