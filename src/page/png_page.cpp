/* SPDX-License-Identifier: Apache-2.0 */
#include "png_page.h"

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include "page.h"

/* Each ink takes away the light it absorbs: cyan red, magenta green,
 * yellow blue, black all of it. So a pixel is one of 8 colours, an index
 * of 4 bits: 4 for red light, 2 for green, 1 for blue. */
static const png_color colours[8] = {
    {0, 0, 0},   {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
    {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

static png_bytep blend_row(int y)
{
    static thread_local png_byte indices[PAGE_MAX_WIDTH / 2 + 1];
    const unsigned char *black = page_row(y, 0), *cyan = page_row(y, 1);
    const unsigned char *magenta = page_row(y, 2), *yellow = page_row(y, 3);
    /* Held here: a thread_local is reached through the thread's pointer on
     * each use, and this loop runs for every pixel. */
    png_byte *row = indices;
    int width = page_width();
    for (int x = 0; x < width; x++) {
        int bit = 0x80 >> (x % 8), at = x / 8;
        int index = 0;
        if (!(black[at] & bit))
            index =
                (cyan[at] & bit ? 0 : 4) | (magenta[at] & bit ? 0 : 2) | (yellow[at] & bit ? 0 : 1);
        if (x % 2 == 0)
            row[x / 2] = static_cast<png_byte>(index << 4);
        else
            row[x / 2] |= static_cast<png_byte>(index);
    }
    return row;
}

/* What the last failure was, kept by the handlers below: libpng's own
 * default prints every error and warning on standard error, once per page,
 * where the program says the failure once, in its own message. */
static thread_local int png_errno;         /* errno when libpng gave up, 0 if none */
static thread_local char png_message[128]; /* libpng's words, "" if none */

[[noreturn]] static void record_error(png_structp png, png_const_charp message)
{
    png_errno = errno;
    snprintf(png_message, sizeof png_message, "%s", message);
    png_longjmp(png, 1);
}

/* A warning leaves the page as asked: nothing to tell. */
static void ignore_warning(png_structp, png_const_charp) {}

const char *png_page_error(void)
{
    return png_errno == 0 && png_message[0] != '\0' ? png_message : nullptr;
}

/* Returns 0 or the errno of what failed; closes file either way. */
static int write_png(FILE *file)
{
    png_errno = 0;
    png_message[0] = '\0';
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, record_error, ignore_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        int err = png_errno != 0 ? png_errno : info == nullptr ? ENOMEM : EIO;
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return err;
    }
    errno = 0;
    png_init_io(png, file);
    bool colour = page_coloured();
    png_set_IHDR(png, info, page_width(), page_height(), colour ? 4 : 1,
                 colour ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colour)
        png_set_PLTE(png, info, colours, 8);
    /* Dots per inch, in dots per metre. */
    png_set_pHYs(png, info, static_cast<png_uint_32>(lround(page_dpi_across() / 0.0254)),
                 static_cast<png_uint_32>(lround(page_dpi_down() / 0.0254)), PNG_RESOLUTION_METER);
    /* Measured on five pages of text (docs/escp-text.md): zlib's level 3
     * takes half the time of its default 6 on 24-pin and ESC/P2 pages, for
     * files 1.17 times as large; level 1 or Z_RLE save little more time for
     * files 1.3 to 1.5 times as large. Row filters do not help a 1-bit or
     * palette page, and libpng uses none for them. */
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    if (!colour) /* the raster's set bit is ink; in grey, 0 is black */
        png_set_invert_mono(png);
    for (int y = 0; y < page_height(); y++)
        png_write_row(png, colour ? blend_row(y) : const_cast<png_bytep>(page_row(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    /* libpng writes through stdio, which may hold the last bytes' error. */
    int err = fflush(file) != 0 || ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    if (fclose(file) != 0 && err == 0)
        err = errno != 0 ? errno : EIO;
    return err;
}

int write_page_png(int folder, const char *name)
{
    int fd = openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    FILE *file = fdopen(fd, "wb");
    if (file == nullptr) {
        int err = errno;
        close(fd);
        unlinkat(folder, name, 0);
        return err;
    }
    int err = write_png(file);
    if (err != 0)
        unlinkat(folder, name, 0);
    return err;
}
