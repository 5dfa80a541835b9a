// The video's time base is 1/600000 s, fine enough for any frame rate the stage runs at and for frames
// timed on the host clock; the sound's is one sample. Packets go through the muxer's interleaving, so
// the two streams may run ahead of each other by a few seconds.
#include "platform/media/movie_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>
#include <thread>

#include "platform/media/audio_file.h"
#include "platform/media/media_log.h"

namespace tessaron {

// Named rather than file-local, as MovieEncoder::State holds it.
namespace movie_encoder_detail {

struct Job {
    AVFrame* video = nullptr;  // owned; null for a sound block
    SoundBlock sound;
};

}  // namespace movie_encoder_detail

namespace {

constexpr AVRational kVideoTimeBase{1, 600000};
constexpr int kPictureAlign = 64;  // bytes, as FFmpeg aligns the rows of the pictures it allocates

std::string errorText(int code) { return mediaError(code).message; }

// The colour conversion's threads: one per core, leaving one to the encoder's own, at most eight.
int conversionThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 8);
}

// The priority of the encoder's threads (a nice value): below the drawing's, which keeps the default.
constexpr int kEncoderNice = 10;

// The caller's pixels as a frame the scaler reads in place: the buffer reference frees nothing.
void noRelease(void*, std::uint8_t*) {}

}  // namespace

struct MovieEncoder::State {
    Settings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scale = nullptr;
    // The converted pictures' memory, taken again once the encoder lets go of a picture: a frame's
    // several megabytes are not allocated (and faulted in) anew for every frame.
    AVBufferPool* pictures = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* soundBlockFrame = nullptr;  // see soundFrame()
    bool headerWritten = false;
    std::int64_t lastPts = INT64_MIN;  // of the last frame queued (caller's side)

    // The sound not yet encoded, per channel, and the position on the file's clock of what comes next.
    std::vector<float> pending[2];
    std::int64_t nextSample = 0;  // where the next placed sample goes
    std::int64_t encodedSamples = 0;

    mutable std::mutex lock;  // guards what follows
    std::condition_variable wake;
    std::deque<movie_encoder_detail::Job> jobs;
    int videoWaiting = 0;
    int soundWaiting = 0;
    bool draining = false;  // finish or cancel: the thread ends once the queue is empty
    bool dropAll = false;   // cancel: queued work is thrown away
    bool held = false;
    std::optional<std::string> failure;
    std::thread thread;

    void fail(const std::string& text) {
        std::lock_guard guard(lock);
        if (!failure) failure = text;
    }
    bool failed() const {
        std::lock_guard guard(lock);
        return failure.has_value();
    }

    ~State() {
        for (movie_encoder_detail::Job& job : jobs) av_frame_free(&job.video);
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&soundBlockFrame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_buffer_pool_uninit(&pictures);  // the memory goes once the last picture holding it does
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends one frame (null: the end) to `codec` and writes every packet it gives. False on failure.
    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        int r = avcodec_send_frame(codec, frame);
        if (r < 0) {
            fail(errorText(r));
            return false;
        }
        for (;;) {
            r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) {
                fail(errorText(r));
                return false;
            }
            // A picture lasts one frame of the set rate unless a later one comes sooner; the container
            // takes the last picture's length from it.
            if (packet->duration <= 0 && codec == video)
                packet->duration = av_rescale_q(1, av_inv_q(codec->framerate), codec->time_base);
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(format, packet);
            if (r < 0) {
                fail(errorText(r));
                return false;
            }
        }
    }

    // The one frame sound is encoded from, room for `samples` a channel, writable: the encoder has let go
    // of the last block when it took it (or the frame is given fresh memory). Null when out of memory.
    AVFrame* soundFrame(int samples) {
        if (!soundBlockFrame) {
            soundBlockFrame = av_frame_alloc();
            if (!soundBlockFrame) return nullptr;
            soundBlockFrame->format = audio->sample_fmt;
            soundBlockFrame->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&soundBlockFrame->ch_layout, &audio->ch_layout);
        }
        soundBlockFrame->nb_samples = samples;
        const int made = soundBlockFrame->buf[0] ? av_frame_make_writable(soundBlockFrame)
                                                 : av_frame_get_buffer(soundBlockFrame, 0);
        return made < 0 ? nullptr : soundBlockFrame;
    }

    // Encodes whole sound frames from `pending`; with `all`, also the short rest at the end.
    bool encodeSound(bool all) {
        const int size = audio->frame_size > 0 ? audio->frame_size : 1024;
        while (pending[0].size() >= static_cast<std::size_t>(size) || (all && !pending[0].empty())) {
            const int n = std::min<int>(size, static_cast<int>(pending[0].size()));
            AVFrame* frame = soundFrame(size);
            if (!frame) {
                fail("out of memory");
                return false;
            }
            frame->nb_samples = n;
            for (int c = 0; c < 2; ++c) {
                std::copy_n(pending[c].begin(), n, reinterpret_cast<float*>(frame->data[c]));
                pending[c].erase(pending[c].begin(), pending[c].begin() + n);
            }
            frame->pts = encodedSamples;
            encodedSamples += n;
            if (!encode(audio, audioStream, frame)) return false;
        }
        return true;
    }

    // Lays a block on the file's clock: what lies before the next free position is dropped, a gap
    // before it becomes silence.
    bool placeSound(const SoundBlock& block) {
        std::int64_t from = std::max<std::int64_t>(0, nextSample - block.start);
        const std::int64_t frames = block.frames();
        if (from >= frames) return true;
        const std::int64_t gap = block.start + from - nextSample;
        if (gap > 0) {
            for (auto& channel : pending) channel.insert(channel.end(), static_cast<std::size_t>(gap), 0.0f);
            nextSample += gap;
        }
        for (std::int64_t i = from; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
                pending[c].push_back(static_cast<float>(block.samples[static_cast<std::size_t>(2 * i + c)]) /
                                     32768.0f);
        nextSample += frames - from;
        return encodeSound(false);
    }
};

std::unique_ptr<MovieEncoder> MovieEncoder::open(const Settings& settings, std::string* error) {
    // Opened on a short-lived thread of lower priority, whose threads the encoder's own inherit: x264's
    // and x265's workers, the threaded conversion's and the queue's. Where the GPU is software, drawing
    // and encoding share the cores, and the drawing is what paces an export or a recording: the encoder
    // takes what the drawing leaves, and catches up behind its queue. Linux lets a thread lower its own
    // priority but not raise it again, hence the thread.
    std::unique_ptr<MovieEncoder> encoder;
    std::thread([&] {
        pthread_setname_np(pthread_self(), "tessaron.encode");
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        if (errno == 0 && nice < kEncoderNice)
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kEncoderNice);
        encoder = openHere(settings, error);
    }).join();
    return encoder;
}

std::unique_ptr<MovieEncoder> MovieEncoder::openHere(const Settings& settings, std::string* error) {
    quietMediaLogs();
    auto state = std::make_unique<State>();
    state->settings = settings;
    auto fail = [&](const std::string& text) -> std::unique_ptr<MovieEncoder> {
        if (error) *error = text;
        const bool made = state->format && state->format->pb;
        state.reset();
        if (made) {
            std::error_code ec;
            std::filesystem::remove(settings.file, ec);
        }
        return nullptr;
    };
    const char* muxer = settings.container == Container::mp4   ? "mp4"
                        : settings.container == Container::mov ? "mov"
                                                               : "ipod";
    int r = avformat_alloc_output_context2(&state->format, nullptr, muxer, settings.file.c_str());
    if (r < 0 || !state->format) return fail(errorText(r));
    for (const auto& [key, value] : settings.metadata)
        av_dict_set(&state->format->metadata, key.c_str(), value.c_str(), 0);

    if (settings.video) {
        const char* encoderName = settings.codec == Codec::h264   ? "libx264"
                                  : settings.codec == Codec::hevc ? "libx265"
                                                                  : "prores_ks";
        const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
        if (!codec) return fail(std::string("no ") + encoderName + " encoder");
        AVCodecContext* v = state->video = avcodec_alloc_context3(codec);
        v->width = settings.width;
        v->height = settings.height;
        v->time_base = kVideoTimeBase;
        v->framerate = AVRational{settings.fps, 1};
        v->pix_fmt = settings.codec == Codec::prores ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_YUV420P;
        v->color_primaries = AVCOL_PRI_BT709;
        v->color_trc = AVCOL_TRC_BT709;
        v->colorspace = AVCOL_SPC_BT709;
        v->color_range = AVCOL_RANGE_MPEG;
        v->thread_count = 0;
        if (settings.bitRate) {
            // The rate is an average the encoder aims at, never a floor: a picture that hardly moves comes
            // out smaller, and no filler is written to reach it. A peak bound over a buffer of a second's
            // share keeps a busy look near the average: offline half as much again, live the rate itself
            // (the encoder is told the frames come at the set rate, so each is given one frame's share
            // and a frame before a dropped stretch is not given the stretch's bits).
            const std::int64_t rate = *settings.bitRate;
            v->bit_rate = rate;
            v->rc_max_rate = settings.live ? rate : rate + rate / 2;
            v->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(rate, INT32_MAX));
        }
        // Live frames come at uneven times: a reordered frame's decoding time would be taken from a
        // neighbour seconds away, and the track would end that much before its last picture.
        if (settings.live) v->max_b_frames = 0;
        if (state->format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        switch (settings.codec) {
            case Codec::h264:
                av_opt_set(v->priv_data, "preset", "veryfast", 0);
                av_opt_set(v->priv_data, "profile", "high", 0);
                if (settings.live) av_opt_set(v->priv_data, "x264-params", "force-cfr=1", 0);
                break;
            case Codec::hevc:
                av_opt_set(v->priv_data, "preset", "superfast", 0);
                av_opt_set(v->priv_data, "x265-params", "log-level=error", 0);
                break;
            case Codec::prores:
                av_opt_set(v->priv_data, "profile", "standard", 0);  // ProRes 422
                break;
        }
        r = avcodec_open2(v, codec, nullptr);
        if (r < 0) return fail(errorText(r));
        state->videoStream = avformat_new_stream(state->format, nullptr);
        if (!state->videoStream) return fail("out of memory");
        avcodec_parameters_from_context(state->videoStream->codecpar, v);
        state->videoStream->time_base = v->time_base;
        state->videoStream->avg_frame_rate = v->framerate;
        if (settings.codec == Codec::hevc)
            state->videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }

    if (settings.sound) {
        const AVCodec* aac = avcodec_find_encoder_by_name("aac");
        if (!aac) return fail("no aac encoder");
        AVCodecContext* a = state->audio = avcodec_alloc_context3(aac);
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = SoundBlock::rate;
        av_channel_layout_default(&a->ch_layout, SoundBlock::channels);
        a->bit_rate = 256000;
        a->time_base = AVRational{1, SoundBlock::rate};
        a->thread_count = 0;
        if (state->format->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        r = avcodec_open2(a, aac, nullptr);
        if (r < 0) return fail(errorText(r));
        state->audioStream = avformat_new_stream(state->format, nullptr);
        if (!state->audioStream) return fail("out of memory");
        avcodec_parameters_from_context(state->audioStream->codecpar, a);
        state->audioStream->time_base = a->time_base;
    }

    r = avio_open(&state->format->pb, settings.file.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) return fail(errorText(r));
    r = avformat_write_header(state->format, nullptr);
    if (r < 0) return fail(errorText(r));
    state->headerWritten = true;

    if (settings.video) {
        // The conversion runs in slices over the machine's cores (FFmpeg's threaded scaler).
        SwsContext* scale = state->scale = sws_alloc_context();
        if (!scale) return fail("no pixel conversion");
        av_opt_set_int(scale, "srcw", settings.width, 0);
        av_opt_set_int(scale, "srch", settings.height, 0);
        av_opt_set_int(scale, "src_format", AV_PIX_FMT_BGRA, 0);
        av_opt_set_int(scale, "dstw", settings.width, 0);
        av_opt_set_int(scale, "dsth", settings.height, 0);
        av_opt_set_int(scale, "dst_format", state->video->pix_fmt, 0);
        av_opt_set_int(scale, "sws_flags", SWS_BICUBIC, 0);
        av_opt_set_int(scale, "threads", conversionThreads(), 0);
        if (sws_init_context(scale, nullptr, nullptr) < 0) return fail("no pixel conversion");
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(state->scale, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    state->packet = av_packet_alloc();

    std::unique_ptr<MovieEncoder> encoder(new MovieEncoder(std::move(state)));
    encoder->m_state->thread = std::thread([e = encoder.get()] { e->run(); });
    return encoder;
}

MovieEncoder::MovieEncoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}

MovieEncoder::~MovieEncoder() {
    bool running;
    {
        std::lock_guard guard(m_state->lock);
        running = m_state->thread.joinable() && !m_state->draining;
    }
    if (running) cancel();
    if (m_state->thread.joinable()) m_state->thread.join();
}

const std::filesystem::path& MovieEncoder::file() const { return m_state->settings.file; }

bool MovieEncoder::videoReady() const {
    std::lock_guard guard(m_state->lock);
    return !m_state->draining && m_state->videoWaiting < m_state->settings.queueLimit;
}

bool MovieEncoder::soundReady() const {
    std::lock_guard guard(m_state->lock);
    return !m_state->draining && m_state->soundWaiting < m_state->settings.soundQueueLimit;
}

std::optional<std::string> MovieEncoder::failure() const {
    std::lock_guard guard(m_state->lock);
    return m_state->failure;
}

void MovieEncoder::holdForTesting(bool hold) {
    std::lock_guard guard(m_state->lock);
    m_state->held = hold;
    m_state->wake.notify_all();
}

void MovieEncoder::failForTesting(const std::string& text) { m_state->fail(text); }

void MovieEncoder::addFrame(const std::uint8_t* bgra, int stride, double seconds) {
    State& s = *m_state;
    const std::int64_t pts = std::llround(seconds * kVideoTimeBase.den);
    if (!s.video || pts <= s.lastPts || s.failed()) return;
    AVFrame* frame = av_frame_alloc();
    frame->format = s.video->pix_fmt;
    frame->width = s.settings.width;
    frame->height = s.settings.height;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    const auto pixelFormat = static_cast<AVPixelFormat>(frame->format);
    if (!s.pictures) {
        const int bytes = av_image_get_buffer_size(pixelFormat, frame->width, frame->height, kPictureAlign);
        // With room past the last row, as FFmpeg leaves for vector code reading a little beyond it.
        if (bytes > 0)
            s.pictures =
                av_buffer_pool_init(static_cast<std::size_t>(bytes) + AV_INPUT_BUFFER_PADDING_SIZE, nullptr);
    }
    frame->buf[0] = s.pictures ? av_buffer_pool_get(s.pictures) : nullptr;
    if (!frame->buf[0] || av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, pixelFormat,
                                               frame->width, frame->height, kPictureAlign) < 0) {
        av_frame_free(&frame);
        s.fail("out of memory");
        return;
    }
    AVFrame* source = av_frame_alloc();
    const std::size_t bytes = static_cast<std::size_t>(stride) * s.settings.height;
    source->buf[0] =
        av_buffer_create(const_cast<std::uint8_t*>(bgra), bytes, noRelease, nullptr, AV_BUFFER_FLAG_READONLY);
    source->data[0] = const_cast<std::uint8_t*>(bgra);
    source->linesize[0] = stride;
    source->format = AV_PIX_FMT_BGRA;
    source->width = s.settings.width;
    source->height = s.settings.height;
    const int converted = source->buf[0] ? sws_scale_frame(s.scale, frame, source) : AVERROR(ENOMEM);
    av_frame_free(&source);
    if (converted < 0) {
        av_frame_free(&frame);
        s.fail(errorText(converted));
        return;
    }
    frame->pts = pts;
    s.lastPts = pts;
    std::lock_guard guard(s.lock);
    if (s.draining) {
        av_frame_free(&frame);
        return;
    }
    s.jobs.push_back(movie_encoder_detail::Job{frame, {}});
    ++s.videoWaiting;
    s.wake.notify_all();
}

void MovieEncoder::addSound(SoundBlock block) {
    State& s = *m_state;
    if (!s.audio) return;
    std::lock_guard guard(s.lock);
    if (s.draining) return;
    s.jobs.push_back(movie_encoder_detail::Job{nullptr, std::move(block)});
    ++s.soundWaiting;
    s.wake.notify_all();
}

void MovieEncoder::run() {
    State& s = *m_state;
    for (;;) {
        movie_encoder_detail::Job job;
        {
            std::unique_lock guard(s.lock);
            s.wake.wait(guard, [&] {
                return (!s.held && !s.jobs.empty()) || (s.draining && (s.jobs.empty() || s.dropAll));
            });
            if (s.jobs.empty() || s.dropAll) return;
            job = std::move(s.jobs.front());
            s.jobs.pop_front();
        }
        const bool isVideo = job.video != nullptr;
        if (!s.failed()) {
            if (isVideo)
                s.encode(s.video, s.videoStream, job.video);
            else
                s.placeSound(job.sound);
        }
        av_frame_free(&job.video);
        std::lock_guard guard(s.lock);
        --(isVideo ? s.videoWaiting : s.soundWaiting);
    }
}

std::optional<std::string> MovieEncoder::finish() {
    State& s = *m_state;
    {
        std::lock_guard guard(s.lock);
        s.draining = true;
        s.held = false;
        s.wake.notify_all();
    }
    if (s.thread.joinable()) s.thread.join();
    if (!s.failed() && s.video) s.encode(s.video, s.videoStream, nullptr);
    if (!s.failed() && s.audio) {
        if (s.encodeSound(true)) s.encode(s.audio, s.audioStream, nullptr);
    }
    if (!s.failed()) {
        const int r = av_write_trailer(s.format);
        if (r < 0) s.fail(errorText(r));
    }
    const int r = avio_closep(&s.format->pb);
    if (r < 0) s.fail(errorText(r));
    return failure();
}

void MovieEncoder::cancel() {
    State& s = *m_state;
    {
        std::lock_guard guard(s.lock);
        s.draining = true;
        s.dropAll = true;
        s.held = false;
        s.wake.notify_all();
    }
    if (s.thread.joinable()) s.thread.join();
    if (s.format->pb) avio_closep(&s.format->pb);
    std::error_code ec;
    std::filesystem::remove(s.settings.file, ec);
}

}  // namespace tessaron
