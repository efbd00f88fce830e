/* SPDX-License-Identifier: Apache-2.0 */
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "stream.h"

/* Where formatted text goes: a stream, or a buffer of size bytes. */
struct sink {
    FILE *stream; /* nullptr: into text */
    char *text;
    size_t size;
    size_t count; /* characters produced so far, stored or not */
    bool failed;
};

/* One conversion's flags, width and precision. */
struct field {
    bool left;
    bool zero;
    int width;
    int precision; /* -1 when not given */
};

static void emit(sink &out, char c)
{
    if (out.stream != nullptr) {
        if (stream_put(out.stream, c) == EOF)
            out.failed = true;
    } else if (out.count + 1 < out.size) {
        out.text[out.count] = c;
    }
    out.count++;
}

static void emit_repeated(sink &out, char c, int count)
{
    for (; count > 0; count--)
        emit(out, c);
}

static void emit_text(sink &out, const field &form, const char *text, int length)
{
    int pad = form.width > length ? form.width - length : 0;

    if (!form.left)
        emit_repeated(out, ' ', pad);
    for (int i = 0; i < length; i++)
        emit(out, text[i]);
    if (form.left)
        emit_repeated(out, ' ', pad);
}

static void emit_number(sink &out, const field &form, uint32_t value, bool negative, unsigned base,
                        bool upper)
{
    const char *digit_set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[12];
    int count = 0;

    /* A precision of 0 shows the value 0 as no digits at all. */
    while (value != 0 || (count == 0 && form.precision != 0)) {
        digits[count++] = digit_set[value % base];
        value /= base;
    }
    int zeros = form.precision > count ? form.precision - count : 0;
    int length = count + zeros + (negative ? 1 : 0);
    int pad = form.width > length ? form.width - length : 0;
    if (form.zero && !form.left && form.precision < 0) {
        zeros += pad;
        pad = 0;
    }
    if (!form.left)
        emit_repeated(out, ' ', pad);
    if (negative)
        emit(out, '-');
    emit_repeated(out, '0', zeros);
    while (count > 0)
        emit(out, digits[--count]);
    if (form.left)
        emit_repeated(out, ' ', pad);
}

static int read_count(const char *&format)
{
    int count = 0;

    while (*format >= '0' && *format <= '9')
        count = count * 10 + (*format++ - '0');
    return count;
}

static void format_text(sink &out, const char *format, va_list args)
{
    for (; *format != '\0'; format++) {
        if (*format != '%') {
            emit(out, *format);
            continue;
        }
        format++;
        field form = {false, false, 0, -1};
        for (;; format++) {
            if (*format == '-')
                form.left = true;
            else if (*format == '0')
                form.zero = true;
            else
                break;
        }
        if (*format == '*') {
            format++;
            form.width = va_arg(args, int);
            if (form.width < 0) {
                form.left = true;
                form.width = -form.width;
            }
        } else {
            form.width = read_count(format);
        }
        if (*format == '.') {
            format++;
            if (*format == '*') {
                format++;
                form.precision = va_arg(args, int);
                if (form.precision < 0)
                    form.precision = -1;
            } else {
                form.precision = read_count(format);
            }
        }
        /* int, long and size_t are all 32 bits wide: only h and hh narrow. */
        int narrow = 0;
        for (; *format == 'h' || *format == 'l' || *format == 'z'; format++) {
            if (*format == 'h')
                narrow++;
        }

        char c = *format;
        if (c == 'd' || c == 'i') {
            int value = va_arg(args, int);
            if (narrow == 1)
                value = static_cast<short>(value);
            else if (narrow > 1)
                value = static_cast<signed char>(value);
            uint32_t magnitude = static_cast<uint32_t>(value);
            emit_number(out, form, value < 0 ? 0U - magnitude : magnitude, value < 0, 10, false);
        } else if (c == 'u' || c == 'x' || c == 'X') {
            unsigned value = va_arg(args, unsigned);
            if (narrow == 1)
                value = static_cast<unsigned short>(value);
            else if (narrow > 1)
                value = static_cast<unsigned char>(value);
            emit_number(out, form, value, false, c == 'u' ? 10 : 16, c == 'X');
        } else if (c == 'c') {
            char one = static_cast<char>(va_arg(args, int));
            emit_text(out, form, &one, 1);
        } else if (c == 's') {
            const char *text = va_arg(args, const char *);
            if (text == nullptr)
                text = "(null)";
            int length = 0;
            while ((form.precision < 0 || length < form.precision) && text[length] != '\0')
                length++;
            emit_text(out, form, text, length);
        } else if (c == '\0') {
            break;
        } else {
            /* %% and anything unknown show as themselves. */
            emit(out, c);
        }
    }
}

int vfprintf(FILE *stream, const char *format, va_list args)
{
    sink out = {stream, nullptr, 0, 0, false};

    format_text(out, format, args);
    if (stream_end_call(stream, 0) == EOF || out.failed)
        return -1;
    return static_cast<int>(out.count);
}

int vprintf(const char *format, va_list args)
{
    return vfprintf(stdout, format, args);
}

int vsnprintf(char *text, size_t size, const char *format, va_list args)
{
    sink out = {nullptr, text, size, 0, false};

    format_text(out, format, args);
    if (size > 0)
        text[out.count < size ? out.count : size - 1] = '\0';
    return static_cast<int>(out.count);
}

int printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int written = vfprintf(stdout, format, args);
    va_end(args);
    return written;
}

int fprintf(FILE *stream, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int written = vfprintf(stream, format, args);
    va_end(args);
    return written;
}

int snprintf(char *text, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int written = vsnprintf(text, size, format, args);
    va_end(args);
    return written;
}
