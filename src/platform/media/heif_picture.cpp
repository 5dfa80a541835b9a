#include "platform/media/heif_picture.h"

#include <libheif/heif.h>
#include <unistd.h>

#include "platform/core/guarded_file.h"
#include "platform/media/scaler_room.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaron {
namespace {

double heifPictureSteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// libheif reads through this, so every read of the file, the tiles of a grid included, checks the
// deadline: a slow or endless source fails as the FFmpeg readers do.
struct DeadlineReader {
    int fd = -1;
    std::int64_t at = 0;  // bytes from the start
    std::int64_t size = 0;
    double deadline = 0;

    bool late() const { return heifPictureSteadySeconds() > deadline; }

    static std::int64_t position(void* self) { return static_cast<DeadlineReader*>(self)->at; }
    static int read(void* data, std::size_t size, void* self) {
        auto* reader = static_cast<DeadlineReader*>(self);
        auto* to = static_cast<char*>(data);
        while (size > 0) {
            if (reader->late()) return 1;
            const ssize_t n = ::pread(reader->fd, to, size, reader->at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return 1;
            to += n;
            size -= static_cast<std::size_t>(n);
            reader->at += n;
        }
        return 0;
    }
    static int seek(std::int64_t position, void* self) {
        auto* reader = static_cast<DeadlineReader*>(self);
        if (reader->late() || position < 0) return 1;
        reader->at = position;
        return 0;
    }
    static heif_reader_grow_status waitForSize(std::int64_t target, void* self) {
        return target <= static_cast<DeadlineReader*>(self)->size ? heif_reader_grow_status_size_reached
                                                                  : heif_reader_grow_status_size_beyond_eof;
    }
};

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

void initialiseOnce() {
    static std::once_flag once;
    // Kept for the process's life: libheif counts its users, and picture decoding may come at any time.
    std::call_once(once, [] { heif_init(nullptr); });
}

}  // namespace

bool isHeifFile(const std::filesystem::path& path) {
    GuardedFile file;
    if (!GuardedFile::open(path, GuardedKind::picture, file).ok()) return false;
    std::uint8_t head[32] = {};
    const ssize_t got = ::pread(file.fd(), head, sizeof head, 0);
    if (got < 12) return false;
    const heif_filetype_result type = heif_check_filetype(head, static_cast<int>(got));
    return type == heif_filetype_yes_supported || type == heif_filetype_yes_unsupported;
}

std::optional<RgbaImage> decodeHeifPicture(const std::filesystem::path& path, RowOrder rows,
                                           const PictureLimits& limits) {
    // A FIFO or a device would block where no time limit reaches.
    GuardedFile file;
    if (!GuardedFile::open(path, GuardedKind::picture, file).ok()) return std::nullopt;
    initialiseOnce();

    DeadlineReader source;
    source.fd = file.fd();
    source.size = static_cast<std::int64_t>(file.size());
    source.deadline = heifPictureSteadySeconds() + limits.timeLimit;

    heif_reader reader{};
    reader.reader_api_version = 1;
    reader.get_position = &DeadlineReader::position;
    reader.read = &DeadlineReader::read;
    reader.seek = &DeadlineReader::seek;
    reader.wait_for_file_size = &DeadlineReader::waitForSize;

    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) return std::nullopt;
    // A grid's tiles are decoded on this thread, so the reader (and its deadline) is never used from two.
    heif_context_set_max_decoding_threads(context.get(), 0);
    if (heif_context_read_from_reader(context.get(), &reader, &source, nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        return std::nullopt;
    std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);

    // The size the header claims, checked before any picture memory is taken: as shown (cropped and
    // turned) and as stored (for a grid, the whole canvas its tiles are laid on).
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    const int storedWidth = std::max(heif_image_handle_get_ispe_width(handle.get()), 0);
    const int storedHeight = std::max(heif_image_handle_get_ispe_height(handle.get()), 0);
    if (width < 1 || height < 1) return std::nullopt;
    const std::int64_t claimed = std::max(static_cast<std::int64_t>(width) * height,
                                          static_cast<std::int64_t>(storedWidth) * storedHeight);
    if (limits.maxPixels > 0 && claimed > limits.maxPixels) return std::nullopt;
    // A grid's own description could ask for a larger canvas than its header claims; libheif checks every
    // canvas and coded picture it makes against this side (with room for a coded picture's padding), so
    // none can be much larger than what was claimed.
    heif_context_set_maximum_image_size_limit(context.get(),
                                              std::max({width, height, storedWidth, storedHeight}) + 512);

    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) return std::nullopt;
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          options.get())
                .code != heif_error_Ok ||
        !rawImage)
        return std::nullopt;
    std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    if (source.late()) return std::nullopt;

    int stride = 0;
    const std::uint8_t* pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || decodedWidth < 1 || decodedHeight < 1 || stride < decodedWidth * 4) return std::nullopt;

    // Scaled down to the longest side allowed, as the other pictures are.
    int outWidth = decodedWidth;
    int outHeight = decodedHeight;
    std::vector<std::uint8_t> scaled;
    if (limits.maxSide > 0 && std::max(decodedWidth, decodedHeight) > limits.maxSide) {
        const double scale = static_cast<double>(limits.maxSide) / std::max(decodedWidth, decodedHeight);
        outWidth = std::max(1, static_cast<int>(std::lround(decodedWidth * scale)));
        outHeight = std::max(1, static_cast<int>(std::lround(decodedHeight * scale)));
        SwsContext* sws = sws_getContext(decodedWidth, decodedHeight, AV_PIX_FMT_RGBA, outWidth, outHeight,
                                         AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr);
        if (!sws) return std::nullopt;
        scaled.resize(scalerOutputBytes(outWidth * 4, outHeight));
        const std::uint8_t* from[4] = {pixels, nullptr, nullptr, nullptr};
        const int fromStrides[4] = {stride, 0, 0, 0};
        std::uint8_t* to[4] = {scaled.data(), nullptr, nullptr, nullptr};
        const int toStrides[4] = {outWidth * 4, 0, 0, 0};
        const int done = sws_scale(sws, from, fromStrides, 0, decodedHeight, to, toStrides);
        sws_freeContext(sws);
        if (done != outHeight) return std::nullopt;
        pixels = scaled.data();
        stride = outWidth * 4;
    }

    // libheif has already turned and mirrored the picture; only the row order is left to set.
    RgbaImage out;
    orientRgba(pixels, outWidth, outHeight, stride, PictureOrientation{}, rows, out);
    if (heif_image_handle_has_alpha_channel(handle.get()) &&
        !heif_image_handle_is_premultiplied_alpha(handle.get())) {
        for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
            const unsigned alpha = out.rgba[i + 3];
            if (alpha == 255) continue;
            for (int c = 0; c < 3; ++c)
                out.rgba[i + c] = static_cast<std::uint8_t>((out.rgba[i + c] * alpha + 127) / 255);
        }
    }
    return out;
}

}  // namespace tessaron
