/* SPDX-License-Identifier: Apache-2.0 */
#include "fax_g4.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <tiffio.h>

/* libtiff codes Group 4 only into a TIFF file: the file is made in memory
 * and its one strip, the bare coded image, is read back out of it. */
namespace {
struct memory_file {
    std::vector<unsigned char> bytes;
    toff_t at = 0;
};
} // namespace

static tsize_t memory_read(thandle_t handle, tdata_t data, tsize_t size)
{
    auto *file = static_cast<memory_file *>(handle);
    if (size < 0 || file->at >= file->bytes.size())
        return 0;
    size_t n = std::min(static_cast<size_t>(size), file->bytes.size() - file->at);
    memcpy(data, file->bytes.data() + file->at, n);
    file->at += n;
    return static_cast<tsize_t>(n);
}

static tsize_t memory_write(thandle_t handle, tdata_t data, tsize_t size)
{
    auto *file = static_cast<memory_file *>(handle);
    if (size < 0)
        return -1;
    if (file->at + size > file->bytes.size())
        file->bytes.resize(file->at + size);
    memcpy(file->bytes.data() + file->at, data, static_cast<size_t>(size));
    file->at += size;
    return size;
}

static toff_t memory_seek(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<memory_file *>(handle);
    toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes.size() : 0;
    file->at = base + offset;
    return file->at;
}

static int memory_close(thandle_t)
{
    return 0;
}

static toff_t memory_size(thandle_t handle)
{
    return static_cast<memory_file *>(handle)->bytes.size();
}

static int no_map(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}
static void no_unmap(thandle_t, tdata_t, toff_t) {}

/* libtiff's warnings and errors would go to stderr, through handlers that
 * all threads share: this TIFF's own are quiet, and a failure is told by
 * the return values instead. */
static int quiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

static TIFF *open_memory(memory_file &file, const char *mode)
{
    file.at = 0;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF *tiff = TIFFClientOpenExt("page", mode, &file, memory_read, memory_write, memory_seek,
                                   memory_close, memory_size, no_map, no_unmap, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

static bool write_tiff(memory_file &file, int width, int height, fax_g4_row row, void *context)
{
    TIFF *tiff = open_memory(file, "w");
    if (tiff == nullptr)
        return false;
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
              TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    std::vector<unsigned char> line(static_cast<size_t>(width + 7) / 8);
    for (int y = 0; ok && y < height; y++) {
        /* TIFFWriteScanline may code in place: it gets a copy. */
        memcpy(line.data(), row(y, context), line.size());
        ok = TIFFWriteScanline(tiff, line.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
    return ok;
}

bool fax_g4_encode(int width, int height, fax_g4_row row, void *context,
                   std::vector<unsigned char> &out)
{
    out.clear();
    if (width <= 0 || height <= 0)
        return false;
    memory_file file;
    bool ok = write_tiff(file, width, height, row, context);
    TIFF *tiff = ok ? open_memory(file, "r") : nullptr;
    if (tiff != nullptr) {
        uint64_t *counts = nullptr;
        ok = TIFFNumberOfStrips(tiff) == 1 &&
             TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts != nullptr;
        if (ok) {
            out.resize(counts[0]);
            ok = TIFFReadRawStrip(tiff, 0, out.data(), static_cast<tmsize_t>(out.size())) ==
                 static_cast<tmsize_t>(out.size());
        }
        TIFFClose(tiff);
    } else {
        ok = false;
    }
    if (!ok)
        out.clear();
    return ok;
}
