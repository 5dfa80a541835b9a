// The room left past a converted picture: libswscale, converting whole blocks of pixels, writes a little
// past the last pixel of some sizes; the buffers our decoders hand it must hold that.
#include "platform/media/scaler_room.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace tessaron {
namespace {

struct ScaleCase {
    AVPixelFormat from;
    int width, height, outWidth, outHeight;
};

TEST(ScalerRoom, LibswscaleWritesNothingPastTheRoomLeft) {
    // Video frames and pictures at sizes the library, the previews and the stage's pictures decode: a reel of
    // 360 or 1080 pixels wide, a square, odd sizes, scaled down by area and converted at their own size.
    const ScaleCase cases[] = {
        {AV_PIX_FMT_YUV420P, 360, 640, 360, 640},   {AV_PIX_FMT_YUV420P, 1080, 1920, 1080, 1920},
        {AV_PIX_FMT_YUV420P, 200, 200, 200, 200},   {AV_PIX_FMT_YUV420P, 1920, 1080, 1920, 1080},
        {AV_PIX_FMT_YUV420P, 101, 77, 101, 77},     {AV_PIX_FMT_YUV420P, 1920, 1080, 360, 203},
        {AV_PIX_FMT_RGBA, 1200, 1600, 360, 480},    {AV_PIX_FMT_YUVJ444P, 360, 360, 360, 360},
        {AV_PIX_FMT_RGB24, 1080, 1350, 1080, 1350}, {AV_PIX_FMT_YUV420P10LE, 360, 640, 360, 640},
    };
    constexpr std::size_t kGuard = 4096;
    constexpr std::uint8_t kUntouched = 0xAB;
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(c.from) << " " << c.width << "×" << c.height
                                        << " → " << c.outWidth << "×" << c.outHeight);
        AVFrame* source = av_frame_alloc();
        source->format = c.from;
        source->width = c.width;
        source->height = c.height;
        ASSERT_EQ(av_frame_get_buffer(source, 0), 0);
        for (int plane = 0; plane < 4 && source->buf[plane]; ++plane)
            std::memset(source->buf[plane]->data, 90 + 40 * plane, source->buf[plane]->size);
        SwsContext* sws =
            sws_getContext(c.width, c.height, c.from, c.outWidth, c.outHeight, AV_PIX_FMT_RGBA,
                           c.outWidth < c.width ? SWS_AREA : SWS_BICUBIC, nullptr, nullptr, nullptr);
        ASSERT_NE(sws, nullptr);

        const int stride = c.outWidth * 4;
        const std::size_t picture = static_cast<std::size_t>(stride) * static_cast<std::size_t>(c.outHeight);
        std::vector<std::uint8_t> out(scalerOutputBytes(stride, c.outHeight) + kGuard, kUntouched);
        std::uint8_t* planes[4] = {out.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {stride, 0, 0, 0};
        EXPECT_EQ(sws_scale(sws, source->data, source->linesize, 0, c.height, planes, strides), c.outHeight);
        sws_freeContext(sws);
        av_frame_free(&source);

        std::size_t past = 0;  // how far past the picture the scaler wrote
        for (std::size_t i = out.size(); i > picture; --i) {
            if (out[i - 1] != kUntouched) {
                past = i - picture;
                break;
            }
        }
        EXPECT_LE(past, kScalerTailRoom);
        // The picture's own last byte is written.
        EXPECT_NE(out[picture - 1], kUntouched);
    }
}

}  // namespace
}  // namespace tessaron
