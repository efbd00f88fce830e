#include "png_page.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include "page.h"

/* Returns 0 or the errno of what failed; closes file either way. */
static int write_png(FILE *file)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        int err = errno != 0 ? errno : EIO;
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return err;
    }
    errno = 0;
    png_init_io(png, file);
    png_set_IHDR(png, info, PAGE_WIDTH, page_height(), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    /* 240 and 216 dots per inch, in dots per metre. */
    png_set_pHYs(png, info, 9449, 8504, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    /* The raster's set bit is ink; in grey, 0 is black. */
    png_set_invert_mono(png);
    for (int y = 0; y < page_height(); y++)
        png_write_row(png, const_cast<png_bytep>(page_row(y)));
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
