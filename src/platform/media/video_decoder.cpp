/*
 * Demuxes one video stream, decodes it a frame at a time and turns the current frame into oriented
 * RGBA. open() builds the demuxer, the codec and the frame buffers, and hands out a decoder only
 * when all of them exist. advance() then feeds packets to the codec until a frame comes out, and
 * convert() scales, optionally premultiplies and turns that frame without using it up. seek()
 * drops the current frame, so advance() has to succeed again before convert() can. Opening,
 * advancing and seeking each restart one shared deadline, which FFmpeg checks through the
 * interrupt callback.
 */
#include "platform/media/video_decoder.h"

#include "platform/core/guarded_file.h"
#include "platform/media/media_log.h"
#include "platform/media/scaler_room.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <vector>

namespace tessaron {
namespace {

// The steady clock keeps a change of the system time from shortening or stretching a deadline.
double videoDecoderSteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// FFmpeg polls this during blocking input, and a nonzero result aborts the operation. Relaxed
// loads are enough because the flags and the deadline stand alone and publish no other data.
int VideoDecoder::interruptCallback(void* opaque) {
    auto* decoder = static_cast<VideoDecoder*>(opaque);
    const std::atomic<bool>* cancel = decoder->m_options.cancel;
    return decoder->m_interrupted.load(std::memory_order_relaxed) ||
           (cancel && cancel->load(std::memory_order_relaxed)) ||
           videoDecoderSteadySeconds() > decoder->m_deadline.load(std::memory_order_relaxed);
}

// The limit covers a whole call, not each packet: an advance() begun at 100 s with a limit of 10
// has until 110 s for all its reads.
void VideoDecoder::armDeadline() {
    m_deadline.store(videoDecoderSteadySeconds() + m_options.timeLimit, std::memory_order_relaxed);
}

std::unique_ptr<VideoDecoder> VideoDecoder::open(const std::filesystem::path& path, const Options& options) {
    quietMediaLogs();
    // A FIFO or a device would block in open() or read(), where no time limit can reach.
    if (!checkGuarded(path, GuardedKind::video).ok()) return nullptr;
    // From here on each early return destroys the decoder, whose destructor releases whatever has
    // been made so far.
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder);
    decoder->m_options = options;
    decoder->armDeadline();

    // The interrupt callback must be in place before the file is opened, so the context is made first.
    decoder->m_format = avformat_alloc_context();
    if (!decoder->m_format) return nullptr;
    // FFmpeg keeps this raw pointer. The decoder lives on the heap, so its address stays the same
    // when the unique_ptr is handed to the caller.
    decoder->m_format->interrupt_callback = {&VideoDecoder::interruptCallback, decoder.get()};
    // On failure FFmpeg frees the context and sets m_format to null, so the destructor does not
    // close it a second time.
    if (avformat_open_input(&decoder->m_format, path.c_str(), nullptr, nullptr) < 0) return nullptr;

    // Stream information is read for containers only: for a picture it would decode the whole
    // picture before its size could be checked against the budget.
    const std::string_view demuxer = decoder->m_format->iformat->name;
    const bool imageDemuxer = demuxer == "image2" || demuxer.ends_with("_pipe");
    if (!imageDemuxer) {
        // Probing decodes a little of each stream: it keeps to the same pixel budget.
        const unsigned streams = decoder->m_format->nb_streams;
        // FFmpeg expects one dictionary for each stream known before the call. The count is taken
        // first because probing may add streams, and the dictionaries are freed before the result
        // is looked at.
        std::vector<AVDictionary*> probeOptions(streams, nullptr);
        if (options.maxPixels > 0) {
            for (auto& dictionary : probeOptions)
                av_dict_set_int(&dictionary, "max_pixels", options.maxPixels, 0);
        }
        const int found =
            avformat_find_stream_info(decoder->m_format, streams ? probeOptions.data() : nullptr);
        for (auto& dictionary : probeOptions) av_dict_free(&dictionary);
        if (found < 0) return nullptr;
    }

    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(decoder->m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return nullptr;
    AVStream* stream = decoder->m_format->streams[index];
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC && !imageDemuxer) return nullptr;  // cover art only
    decoder->m_stream = index;
    // Discarding lets the demuxer drop the other streams' packets early; advance() still checks
    // the index of what it gets.
    for (unsigned i = 0; i < decoder->m_format->nb_streams; ++i) {
        if (static_cast<int>(i) != index) decoder->m_format->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVCodecParameters* parameters = stream->codecpar;
    // The product is taken in 64 bits, since 65536 × 65536 would overflow an int. A picture that
    // was not probed may still have no size here and pass; the codec's max_pixels then applies the
    // budget.
    if (options.maxPixels > 0 &&
        static_cast<std::int64_t>(parameters->width) * parameters->height > options.maxPixels)
        return nullptr;

    decoder->m_codec = avcodec_alloc_context3(codec);
    if (!decoder->m_codec) return nullptr;
    if (avcodec_parameters_to_context(decoder->m_codec, parameters) < 0) return nullptr;
    // The decoder refuses a frame whose header asks for more pixels than this, before allocating it.
    if (options.maxPixels > 0) decoder->m_codec->max_pixels = options.maxPixels;
    // Zero lets FFmpeg choose the number of threads. Threaded decoding can hold frames back for
    // several packets, which the loop in advance() allows for.
    decoder->m_codec->thread_count = 0;
    decoder->m_codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder->m_codec, codec, nullptr) < 0) return nullptr;
    decoder->m_packet = av_packet_alloc();
    decoder->m_frame = av_frame_alloc();
    decoder->m_incoming = av_frame_alloc();
    if (!decoder->m_packet || !decoder->m_frame || !decoder->m_incoming) return nullptr;

    // Ticks become seconds through these two: with a time base of 1/90000 and a start of 90000,
    // tick 180000 is 1.0 s.
    decoder->m_timeBase = av_q2d(stream->time_base);
    decoder->m_startTicks = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    double duration = 0;
    // The stream's own length is counted in its ticks, the container's in units of AV_TIME_BASE,
    // so 5000000 there means 5 s.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        duration = static_cast<double>(stream->duration) * decoder->m_timeBase;
    else if (decoder->m_format->duration != AV_NOPTS_VALUE && decoder->m_format->duration > 0)
        duration = static_cast<double>(decoder->m_format->duration) / AV_TIME_BASE;
    decoder->m_duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    // The average rate is preferred and the inverse kept as seconds per frame: 25/1 gives 0.04.
    // advance() uses it for frames that carry no duration.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) decoder->m_nominalFrame = av_q2d(av_inv_q(rate));
    decoder->m_streamOrientation = orientationFromDisplayMatrix(reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)));
    return decoder;
}

// These calls accept null members, so a decoder abandoned halfway through open() is released the
// same way. The interrupt callback can still read the members while the input closes, as they
// outlive this body.
VideoDecoder::~VideoDecoder() {
    sws_freeContext(m_sws);
    av_frame_free(&m_frame);
    av_frame_free(&m_incoming);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

int VideoDecoder::storedWidth() const { return m_codec ? m_codec->width : 0; }
int VideoDecoder::storedHeight() const { return m_codec ? m_codec->height : 0; }

// Asks the codec for a frame first and feeds it a packet only when it answers EAGAIN, because one
// packet may yield no frame or several.
bool VideoDecoder::advance() {
    m_failed = false;
    armDeadline();
    for (;;) {
        const int received = avcodec_receive_frame(m_codec, m_incoming);
        if (received == 0) {
            av_frame_unref(m_frame);
            // The move overwrites its destination without releasing it, hence the unref before.
            // Receiving into m_incoming leaves the current frame intact when decoding ends or
            // fails.
            av_frame_move_ref(m_frame, m_incoming);
            const std::int64_t ticks = m_frame->best_effort_timestamp != AV_NOPTS_VALUE
                                           ? m_frame->best_effort_timestamp
                                           : m_frame->pts;
            m_frameTime =
                ticks != AV_NOPTS_VALUE ? static_cast<double>(ticks - m_startTicks) * m_timeBase : 0;
            m_frameDuration = m_frame->pkt_duration > 0
                                  ? static_cast<double>(m_frame->pkt_duration) * m_timeBase
                                  : m_nominalFrame;
            m_haveFrame = true;
            return true;
        }
        if (received == AVERROR_EOF) return false;
        if (received != AVERROR(EAGAIN)) {
            m_failed = true;
            return false;
        }
        // FFmpeg polls the callback only around input, so the flag is also checked here on each
        // round that yields no frame.
        if (m_interrupted.load(std::memory_order_relaxed)) {
            m_failed = true;
            return false;
        }
        if (m_demuxDone) {
            // Decoder drained but asks for input: nothing more will come.
            return false;
        }
        const int read = av_read_frame(m_format, m_packet);
        // The null packet puts the codec into draining: it gives out the frames it held back, then
        // reports AVERROR_EOF. Other read errors, an abort by the callback among them, count as
        // failures.
        if (read == AVERROR_EOF) {
            m_demuxDone = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        if (read < 0) {
            m_failed = true;
            return false;
        }
        if (m_packet->stream_index == m_stream) {
            const int sent = avcodec_send_packet(m_codec, m_packet);
            // A damaged packet is skipped, as players do; a refused frame size is a failure.
            if (sent == AVERROR(EINVAL) || sent == AVERROR(ENOMEM)) {
                av_packet_unref(m_packet);
                m_failed = true;
                return false;
            }
        }
        // Releases packets of other streams as well as sent ones; the codec holds its own
        // reference to the data it needs.
        av_packet_unref(m_packet);
    }
}

bool VideoDecoder::convert(RgbaImage& out) {
    if (!m_haveFrame || m_frame->width < 1 || m_frame->height < 1) return false;
    const int width = m_frame->width;
    const int height = m_frame->height;
    int outWidth = width;
    int outHeight = height;
    // 1920 × 1080 with maxSide 960 becomes 960 × 540. The lower bound of 1 matters for thin
    // pictures: 4000 × 1 with maxSide 1000 would otherwise round to no rows.
    if (m_options.maxSide > 0 && std::max(width, height) > m_options.maxSide) {
        const double scale = static_cast<double>(m_options.maxSide) / std::max(width, height);
        outWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
        outHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    }
    const auto format = static_cast<AVPixelFormat>(m_frame->format);
    // The context is reused while sizes, formats and filter stay the same, and replaced when a
    // frame differs. Area averaging is chosen for shrinking, bicubic for the rest.
    m_sws = sws_getCachedContext(m_sws, width, height, format, outWidth, outHeight, AV_PIX_FMT_RGBA,
                                 outWidth < width ? SWS_AREA : SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_sws) return false;
    const int stride = outWidth * 4;
    // Counts the pixels without the scaler's tail room, so the premultiplying loop stops at the
    // last real pixel.
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(outHeight);
    m_scratch.resize(scalerOutputBytes(stride, outHeight));
    std::uint8_t* planes[4] = {m_scratch.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    if (sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, height, planes, strides) != outHeight)
        return false;

    if (m_options.premultiply) {
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
        // Paletted formats are included because their palette entries can carry alpha.
        if (descriptor && (descriptor->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL))) {
            for (std::size_t i = 0; i < bytes; i += 4) {
                const unsigned alpha = m_scratch[i + 3];
                if (alpha == 255) continue;
                // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives 25727 /
                // 255, which is 100.
                for (int c = 0; c < 3; ++c)
                    m_scratch[i + c] = static_cast<std::uint8_t>((m_scratch[i + c] * alpha + 127) / 255);
            }
        }
    }

    // A picture's own orientation (a JPEG's EXIF tag) comes with the frame; a video's with its track.
    const AVFrameSideData* side = av_frame_get_side_data(m_frame, AV_FRAME_DATA_DISPLAYMATRIX);
    // A display matrix is nine 32-bit integers; shorter side data is ignored in favour of the
    // stream's orientation.
    const PictureOrientation orientation =
        side && side->size >= 9 * sizeof(std::int32_t)
            ? orientationFromDisplayMatrix(reinterpret_cast<const std::int32_t*>(side->data))
            : m_streamOrientation;
    orientRgba(m_scratch.data(), outWidth, outHeight, stride, orientation, m_options.rows, out);
    return true;
}

// Lands on a key frame that may lie well before `seconds`, so the caller advances until it reaches
// the frame it wants. With a time base of 0.001 and a start of 100 ticks, 2.5 s becomes tick 2600.
bool VideoDecoder::seek(double seconds) {
    armDeadline();
    m_haveFrame = false;
    av_frame_unref(m_frame);
    m_demuxDone = false;
    const auto ticks =
        static_cast<std::int64_t>(std::floor(std::max(seconds, 0.0) / m_timeBase)) + m_startTicks;
    const int result = av_seek_frame(m_format, m_stream, ticks, AVSEEK_FLAG_BACKWARD);
    // Drops frames buffered from the old position and ends draining, without which the codec would
    // take no packets after the end had been reached.
    avcodec_flush_buffers(m_codec);
    return result >= 0;
}

}  // namespace tessaron
