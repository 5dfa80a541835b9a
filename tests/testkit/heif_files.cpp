/*
 * Paints a small RGB picture in memory and has libheif encode it as HEVC with an orientation; a
 * separate function patches the size fields of a finished file. That second function does not go
 * through libheif: it searches the raw bytes for the tag of the size boxes, so it needs a file
 * that is already complete on disk. Both report failure by returning false.
 */
#include "testkit/heif_files.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessaron::testkit {

bool makeOrientedHeif(const std::filesystem::path& path, int orientation) {
    heif_init(nullptr);
    const int width = 32, height = 16;
    heif_image* image = nullptr;
    if (heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code !=
        heif_error_Ok)
        return false;
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    std::uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            std::uint8_t rgb[3] = {0, 255, 0};                // lime, bottom left
            if (!bottom && !right) rgb[0] = 255, rgb[1] = 0;  // red
            if (!bottom && right) rgb[1] = 0, rgb[2] = 255;   // blue
            if (bottom && right) rgb[0] = 255, rgb[2] = 255;  // white
            // The stride may be larger than width * 3, so rows are addressed through it: pixel
            // (16, 8) starts at 8 * stride + 48.
            std::copy_n(rgb, 3, pixels + y * stride + x * 3);
        }
    }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = static_cast<heif_orientation>(orientation);
        // && stops at the first failure, so nothing is written unless the encoding succeeded.
        ok = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok &&
             heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
        heif_encoding_options_free(options);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    heif_image_release(image);
    heif_deinit();
    return ok;
}

bool claimHeifSize(const std::filesystem::path& path, unsigned width, unsigned height) {
    std::vector<char> bytes;
    {
        // The block closes the reader before the same path is opened again for truncation.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Every image spatial extents box (libheif may write more than one): size, "ispe", version and
    // flags, then width and height.
    const std::string tag = "ispe";
    bool found = false;
    // Tag, version and flags, width and height take 16 bytes, so a match with less room behind it
    // is not patched. When nothing more is found the distance is 0, which ends the loop too.
    for (auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()); bytes.end() - at >= 16;
         at = std::search(at + 1, bytes.end(), tag.begin(), tag.end())) {
        const std::size_t fields = static_cast<std::size_t>(at - bytes.begin()) + 8;
        for (int i = 0; i < 2; ++i) {
            const unsigned value = i == 0 ? width : height;
            // Big-endian, highest byte first: 40000 is 0x9C40 and is stored as 00 00 9C 40.
            for (int b = 0; b < 4; ++b)
                bytes[fields + i * 4 + b] = static_cast<char>((value >> (24 - 8 * b)) & 0xff);
        }
        found = true;
    }
    if (!found) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace tessaron::testkit
