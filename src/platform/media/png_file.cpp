// libpng reports errors by longjmp: everything that must be cleaned up is made before the setjmp, and
// nothing with a destructor lives between it and the calls that may jump.
#include "platform/media/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/core/file_io.h"

namespace tessaron {

// Writes an opaque RGB file row by row through one reused row buffer. Every failure after the file
// is opened, whether from libpng or from stdio, ends in the same cleanup, which closes and removes
// the file.
bool writePng(const std::filesystem::path& file, const std::uint8_t* bgra, int width, int height,
              int stride) {
    if (!bgra || width < 1 || height < 1) return false;
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    bool ok = png && info;
    // A libpng error returns here a second time with a non-zero value and so lands in the else
    // branch, as does a failed setup.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        // Level 1 is zlib's fastest, at the price of a larger file.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* source = bgra + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                // Reverses the colour order and drops alpha: BGRA 10, 20, 30, 255 becomes RGB 30,
                // 20, 10.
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
    // stdio buffers its writes, so a full disk may show only at the flush or the close; both
    // results count before success is reported.
    if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
    if (std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    return ok;
}

}  // namespace tessaron

namespace tessaron {

namespace {

// libpng's write callback: the I/O pointer is the vector that writeRows registered, and it grows
// with each chunk of output.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A cursor over borrowed bytes, which must outlive the decoding. `at` never passes the end, so the
// subtraction in takeBytes cannot wrap.
struct Reading {
    std::string_view bytes;
    std::size_t at = 0;
};

void takeBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
    // png_error does not return; it jumps to the setjmp of whichever phase is reading. With 100
    // bytes and `at` at 96, a request for 8 fails and copies nothing.
    if (reading->bytes.size() - reading->at < length) png_error(png, "short");
    std::memcpy(data, reading->bytes.data() + reading->at, length);
    reading->at += length;
}

bool littleEndian() {
    const std::uint16_t one = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// The jumping parts: only plain values live in these frames, and every buffer is made by the caller.
bool writeRows(png_structp png, png_infop info, const StraightPicture* picture, png_bytep row, bool swap,
               std::vector<std::uint8_t>* out) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    const std::size_t stride = picture->bytesPerRow();
    png_set_write_fn(png, out, appendBytes, nullptr);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture->width),
                 static_cast<png_uint_32>(picture->height), picture->bits, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    for (int y = 0; y < picture->height; ++y) {
        // Works on a copy because the swap below would otherwise alter the caller's picture; the
        // 16-bit value 0x1234 lies in memory as 34 12 and is written as 12 34.
        std::memcpy(row, picture->samples.data() + static_cast<std::size_t>(y) * stride, stride);
        if (swap) {
            for (std::size_t i = 0; i + 1 < stride; i += 2) {  // PNG's samples are big-endian
                const png_byte high = row[i];
                row[i] = row[i + 1];
                row[i + 1] = high;
            }
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

struct Header {
    int type = 0;
    int depth = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

// Reads only as far as the header information, so decodePng can judge type and size before it
// allocates pixels. The source registered here stays with `png`, and readRows goes on from where
// `reading` stopped.
bool readHeader(png_structp png, png_infop info, Reading* reading, Header* header) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_read_fn(png, reading, takeBytes);
    png_read_info(png, info);
    header->type = png_get_color_type(png, info);
    header->depth = png_get_bit_depth(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows, bool swap) {
    // A new landing point is needed, because the one set in readHeader became invalid when that
    // function returned.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    // Swapping and interlace handling must both be requested before png_read_update_info, which
    // settles the row layout that png_read_image then fills.
    if (swap) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    // Reads on to the end chunk, so data cut off after the last pixel still counts as a failure.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

// Encodes in memory as RGBA with the picture's own bit depth. An empty result means failure, for a
// picture that doesn't fit its own description as well as for a libpng error.
std::vector<std::uint8_t> encodePng(const StraightPicture& picture) {
    std::vector<std::uint8_t> out;
    if (picture.width < 1 || picture.height < 1 || (picture.bits != 8 && picture.bits != 16)) return out;
    const std::size_t stride = picture.bytesPerRow();
    // writeRows copies a full stride for each row without checking, so the sample buffer must have
    // exactly this size.
    if (picture.samples.size() != stride * static_cast<std::size_t>(picture.height)) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(stride);
    const bool ok =
        png && info && writeRows(png, info, &picture, row.data(), picture.bits == 16 && littleEndian(), &out);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // An error midway leaves the chunks already appended, which are no usable picture.
    if (!ok) out.clear();
    return out;
}

// Works in two phases, header then rows, with the checks and the allocation between them, outside
// the functions that may be jumped out of.
std::optional<StraightPicture> decodePng(std::string_view bytes) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    Reading reading{bytes, 0};
    Header header;
    StraightPicture picture;
    std::vector<png_bytep> rows;
    bool ok = png && info && readHeader(png, info, &reading, &header);
    // Other colour types are refused rather than converted, so libpng's rows fit the buffer laid
    // out below. The side limit bounds the allocation: 16384 × 16384 at 8 bytes a pixel is 2 GiB.
    ok = ok && header.type == PNG_COLOR_TYPE_RGBA && (header.depth == 8 || header.depth == 16) &&
         header.width >= 1 && header.height >= 1 && header.width <= 16384 && header.height <= 16384;
    if (ok) {
        picture.width = static_cast<int>(header.width);
        picture.height = static_cast<int>(header.height);
        picture.bits = header.depth;
        picture.samples.resize(picture.bytesPerRow() * header.height);
        rows.resize(header.height);
        // These pointers lead into `samples`, which must not be resized until readRows is done.
        for (png_uint_32 y = 0; y < header.height; ++y)
            rows[y] = picture.samples.data() + y * picture.bytesPerRow();
        ok = readRows(png, info, rows.data(), header.depth == 16 && littleEndian());
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (!ok) return std::nullopt;
    return picture;
}

// An unreadable file and an undecodable one both give nothing; the caller can't tell them apart.
std::optional<StraightPicture> readPng(const std::filesystem::path& file) {
    std::string bytes;
    if (!readFile(file, bytes).ok()) return std::nullopt;
    return decodePng(bytes);
}

}  // namespace tessaron
