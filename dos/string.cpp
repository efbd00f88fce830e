/* SPDX-License-Identifier: Apache-2.0 */
#include <cstring>

/* Plain byte loops: the program's strings are short, and the compiler turns
 * its own copies and clears into calls of these. */

size_t strlen(const char *text)
{
    const char *end = text;

    while (*end != '\0')
        end++;
    return static_cast<size_t>(end - text);
}

int strcmp(const char *left, const char *right)
{
    const unsigned char *l = reinterpret_cast<const unsigned char *>(left);
    const unsigned char *r = reinterpret_cast<const unsigned char *>(right);

    while (*l != '\0' && *l == *r) {
        l++;
        r++;
    }
    return *l - *r;
}

int strncmp(const char *left, const char *right, size_t count)
{
    const unsigned char *l = reinterpret_cast<const unsigned char *>(left);
    const unsigned char *r = reinterpret_cast<const unsigned char *>(right);

    for (; count > 0; count--, l++, r++) {
        if (*l != *r || *l == '\0')
            return *l - *r;
    }
    return 0;
}

char *strchr(const char *text, int c)
{
    for (;; text++) {
        if (*text == static_cast<char>(c))
            return const_cast<char *>(text);
        if (*text == '\0')
            return nullptr;
    }
}

void *memcpy(void *to, const void *from, size_t count)
{
    unsigned char *t = static_cast<unsigned char *>(to);
    const unsigned char *f = static_cast<const unsigned char *>(from);

    while (count-- > 0)
        *t++ = *f++;
    return to;
}

void *memmove(void *to, const void *from, size_t count)
{
    unsigned char *t = static_cast<unsigned char *>(to);
    const unsigned char *f = static_cast<const unsigned char *>(from);

    if (t <= f)
        return memcpy(to, from, count);
    while (count-- > 0)
        t[count] = f[count];
    return to;
}

void *memset(void *to, int c, size_t count)
{
    unsigned char *t = static_cast<unsigned char *>(to);

    while (count-- > 0)
        *t++ = static_cast<unsigned char>(c);
    return to;
}

int memcmp(const void *left, const void *right, size_t count)
{
    const unsigned char *l = static_cast<const unsigned char *>(left);
    const unsigned char *r = static_cast<const unsigned char *>(right);

    for (; count > 0; count--, l++, r++) {
        if (*l != *r)
            return *l - *r;
    }
    return 0;
}

void *memchr(const void *from, int c, size_t count)
{
    const unsigned char *f = static_cast<const unsigned char *>(from);

    for (; count > 0; count--, f++) {
        if (*f == static_cast<unsigned char>(c))
            return const_cast<unsigned char *>(f);
    }
    return nullptr;
}
