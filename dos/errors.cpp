/* SPDX-License-Identifier: Apache-2.0 */
#include <cerrno>
#include <cstdio>
#include <cstring>

int errno;

char *strerror(int code)
{
    /* DOS's own wording, as its programs show these errors. */
    static const struct {
        int code;
        const char *text;
    } messages[] = {
        {ENOENT, "File not found"},      {3, "Path not found"},     {EMFILE, "Too many open files"},
        {EACCES, "Access denied"},       {EBADF, "Invalid handle"}, {ENOMEM, "Insufficient memory"},
        {EINVAL, "Invalid access code"}, {ENODEV, "Invalid drive"}, {EIO, "I/O error"},
        {ENOSPC, "Disk full"},
    };
    static char unknown[24];

    for (const auto &message : messages) {
        if (message.code == code)
            return const_cast<char *>(message.text);
    }
    snprintf(unknown, sizeof unknown, "DOS error %d", code);
    return unknown;
}
