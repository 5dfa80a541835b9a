// libpng reports errors by longjmp: everything that must be cleaned up is made before the setjmp, and
// nothing with a destructor lives between it and the calls that may jump.
#include "platform/media/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <system_error>
#include <vector>

namespace tessaron {

bool writePng(const std::filesystem::path& file, const std::uint8_t* bgra, int width, int height,
              int stride) {
    if (!bgra || width < 1 || height < 1) return false;
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* source = bgra + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                row[static_cast<std::size_t>(x) * 3] = source[x * 4 + 2];
                row[static_cast<std::size_t>(x) * 3 + 1] = source[x * 4 + 1];
                row[static_cast<std::size_t>(x) * 3 + 2] = source[x * 4];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
    if (std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    return ok;
}

}  // namespace tessaron
