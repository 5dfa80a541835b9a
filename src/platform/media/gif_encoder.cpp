// The frame times are counted in hundredths of a second, the GIF's own unit. The encoder's frame
// differencing is switched off: with a new palette for every frame, a pixel that kept its colour does not
// keep its palette index.
#include "platform/media/gif_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <memory>
#include <string>

#include "platform/media/audio_file.h"
#include "platform/media/media_log.h"

namespace tessaron {

namespace {
// Both paths advance their clock by this step, so frames fall at 0, 5, 10 and so on, which is 20
// frames a second.
constexpr int kDelay = 5;  // hundredths of a second a frame

// The filters that give a frame its own palette and map it onto it. A negative FFmpeg code on failure.
int makeGraph(int width, int height, AVFilterGraph*& graph, AVFilterContext*& source,
              AVFilterContext*& sink) {
    // The graph goes straight into the caller's pointer, so after a failure further down the
    // caller's owner (Filters or State) still frees it.
    graph = avfilter_graph_alloc();
    if (!graph) return AVERROR(ENOMEM);
    // None of these filters works in slices: a pool of worker threads (one per core, made and ended with
    // every frame's graph) would only cost their start.
    graph->nb_threads = 1;
    // The time base matches the hundredths in which bgraFrame's pts is counted.
    const std::string args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                             ":pix_fmt=" + std::to_string(AV_PIX_FMT_BGRA) +
                             ":time_base=1/100:pixel_aspect=1/1";
    int r = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr,
                                         graph);
    if (r < 0) return r;
    r = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     graph);
    if (r < 0) return r;
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    // The names are seen from the filter string: the source's open output feeds the string's input
    // \"in\", and the string's \"out\" feeds the sink. That is why `outputs` holds the source and
    // `inputs` the sink.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    // One copy of the frame yields the palette and the other is mapped onto it. stats_mode=single
    // makes a palette from each frame alone, and new=1 makes paletteuse take the new one every
    // time. With no entry reserved for transparency, all 256 can hold colours.
    r = avfilter_graph_parse_ptr(
        graph, "split[a][b];[b]palettegen=stats_mode=single:reserve_transparent=0[p];[a][p]paletteuse=new=1",
        &inputs, &outputs, nullptr);
    // Parsing updates both lists to whatever stayed unlinked, so they are freed here whether it
    // succeeded or not.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (r < 0) return r;
    return avfilter_graph_config(graph, nullptr);
}

// A BGRA frame of `width` × `height` at `pts` holding a copy of the caller's pixels; null when out of memory.
AVFrame* bgraFrame(int width, int height, const std::uint8_t* bgra, int stride, std::int64_t pts) {
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    // Rows are copied singly because the two strides may differ: a width of 10 copies 40 bytes a
    // row, whatever padding either side has.
    for (int y = 0; y < height; ++y)
        std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0],
                    bgra + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(width) * 4);
    frame->pts = pts;
    return frame;
}

}  // namespace

struct GifEncoder::Quantised {
    AVFrame* frame = nullptr;  // palettised, with its palette
    ~Quantised() { av_frame_free(&frame); }
};

struct GifEncoder::Quantiser::Filters {
    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    std::int64_t next = 0;  // the next frame's time in the filters, hundredths of a second
    // Freeing the graph also frees its filter contexts, so source and sink are not freed on their
    // own.
    ~Filters() { avfilter_graph_free(&graph); }
};

GifEncoder::Quantiser::Quantiser(int width, int height) : m_width(width), m_height(height) {}
GifEncoder::Quantiser::~Quantiser() = default;

// Builds the filter graph on first use and keeps it for later frames. The result holds its own
// frame, independent of the caller's pixels. Null means that the graph could not be built or the
// frame did not get through.
std::shared_ptr<GifEncoder::Quantised> GifEncoder::Quantiser::quantise(const std::uint8_t* bgra, int stride) {
    if (!m_filters) {
        quietMediaLogs();
        auto made = std::make_unique<Filters>();
        if (makeGraph(m_width, m_height, made->graph, made->source, made->sink) < 0) return nullptr;
        m_filters = std::move(made);
    }
    Filters& f = *m_filters;
    auto made = std::make_shared<Quantised>();
    // Each frame comes out as soon as it goes in: its palette depends on it alone.
    AVFrame* frame = bgraFrame(m_width, m_height, bgra, stride, f.next);
    f.next += kDelay;
    // On success the source takes over the frame's buffer and leaves an empty shell; on failure
    // the frame is still whole. The av_frame_free below covers both cases.
    if (frame && av_buffersrc_add_frame(f.source, frame) >= 0) {
        made->frame = av_frame_alloc();
        // Freeing also nulls the pointer, which is how the check below learns of the failure.
        if (made->frame && av_buffersink_get_frame(f.sink, made->frame) < 0) av_frame_free(&made->frame);
    }
    av_frame_free(&frame);
    if (!made->frame) {
        // A graph that failed is not reused: the next call builds a new one, with its clock back
        // at 0.
        m_filters.reset();
        return nullptr;
    }
    return made;
}

// Everything one output file needs. addFrame() goes through the filters and then encode(), while
// addQuantised() enters at encode(); both take their times from `next`, so the two kinds of frame
// share one timeline.
struct GifEncoder::State {
    int width = 0;
    int height = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* filtered = nullptr;
    std::int64_t next = 0;  // the next frame's time, hundredths of a second

    ~State() {
        av_frame_free(&filtered);
        av_packet_free(&packet);
        avfilter_graph_free(&graph);
        avcodec_free_context(&codec);
        if (format) {
            // avformat_free_context does not close the file, so that comes first. After finish()
            // pb is already null and this is skipped.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends one frame and writes every packet the encoder then has. A null frame starts the flush,
    // which ends with AVERROR_EOF; EAGAIN only means that the encoder wants more input.
    bool encode(AVFrame* frame) {
        if (avcodec_send_frame(codec, frame) < 0) return false;
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // Set while the packet is still in the encoder's time base, because the next call
            // rescales the duration along with the timestamps.
            packet->duration = kDelay;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }

    // Encodes every frame the filters have ready.
    bool drain() {
        for (;;) {
            const int r = av_buffersink_get_frame(sink, filtered);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            const bool ok = encode(filtered);
            // Released before the result is looked at, so the reused frame is empty on either way
            // out.
            av_frame_unref(filtered);
            if (!ok) return false;
        }
    }
};

std::unique_ptr<GifEncoder> GifEncoder::open(const std::filesystem::path& file, int width, int height,
                                             std::string* error) {
    quietMediaLogs();
    auto s = std::make_unique<State>();
    s->width = width;
    s->height = height;
    auto fail = [&](int code, const char* what) -> std::unique_ptr<GifEncoder> {
        if (error) *error = code < 0 ? mediaError(code).message : std::string(what);
        // Read before the reset destroys `s`. Only a file that avio_open has opened is removed,
        // and State's destructor has closed it by then.
        const bool made = s->format && s->format->pb;
        s.reset();
        if (made) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
        return nullptr;
    };
    int r = avformat_alloc_output_context2(&s->format, nullptr, "gif", file.c_str());
    if (r < 0 || !s->format) return fail(r, "no GIF muxer");
    const AVCodec* gif = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!gif) return fail(0, "no GIF encoder");
    s->codec = avcodec_alloc_context3(gif);
    s->codec->width = width;
    s->codec->height = height;
    // The format paletteuse puts out, so frames from either path reach the encoder without
    // conversion.
    s->codec->pix_fmt = AV_PIX_FMT_PAL8;
    s->codec->time_base = AVRational{1, 100};
    s->codec->framerate = AVRational{100, kDelay};
    av_opt_set_int(s->codec->priv_data, "gifflags", 0, 0);
    r = avcodec_open2(s->codec, gif, nullptr);
    if (r < 0) return fail(r, "");
    s->stream = avformat_new_stream(s->format, nullptr);
    if (!s->stream) return fail(0, "out of memory");
    avcodec_parameters_from_context(s->stream->codecpar, s->codec);
    // Only a request: writing the header may set another time base, which is why encode() rescales
    // each packet.
    s->stream->time_base = s->codec->time_base;

    r = makeGraph(width, height, s->graph, s->source, s->sink);
    if (r < 0) return fail(r, "");

    // Opening for writing empties an existing file, so it waits until encoder and filters are
    // ready; an earlier failure leaves the path untouched.
    r = avio_open(&s->format->pb, file.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) return fail(r, "");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "loop", "0", 0);  // for ever
    r = avformat_write_header(s->format, &options);
    av_dict_free(&options);
    if (r < 0) return fail(r, "");
    s->packet = av_packet_alloc();
    s->filtered = av_frame_alloc();
    return std::unique_ptr<GifEncoder>(new GifEncoder(std::move(s)));
}

GifEncoder::GifEncoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// Destroying the encoder without finish() closes the file but writes no trailer.
GifEncoder::~GifEncoder() = default;

// The pixels are copied, so the caller may reuse its buffer on return. False means that the copy,
// the filters, the encoder or the writing failed.
bool GifEncoder::addFrame(const std::uint8_t* bgra, int stride) {
    State& s = *m_state;
    AVFrame* frame = bgraFrame(s.width, s.height, bgra, stride, s.next);
    if (!frame) return false;
    s.next += kDelay;
    const int r = av_buffersrc_add_frame(s.source, frame);
    av_frame_free(&frame);
    return r >= 0 && s.drain();
}

bool GifEncoder::addQuantised(const Quantised& quantised) {
    State& s = *m_state;
    // The clone shares the pixel data but has its own pts, so the caller's frame stays unchanged
    // and can be added again at another time.
    AVFrame* frame = av_frame_clone(quantised.frame);
    if (!frame) return false;
    frame->pts = s.next;
    s.next += kDelay;
    const bool ok = s.encode(frame);
    av_frame_free(&frame);
    return ok;
}

// Ends the stream in the order the data flows: the null frame closes the filters' input, drain()
// encodes what they still hold, encode(nullptr) empties the encoder, and then the trailer is
// written. No frame can be added afterwards.
bool GifEncoder::finish() {
    State& s = *m_state;
    bool ok = av_buffersrc_add_frame(s.source, nullptr) >= 0 && s.drain() && s.encode(nullptr);
    if (ok) ok = av_write_trailer(s.format) >= 0;
    // The file is closed even when a step above failed, and an error reported at closing also
    // makes the result false. The file itself is left in place.
    if (avio_closep(&s.format->pb) < 0) ok = false;
    return ok;
}

}  // namespace tessaron
