#include "platform/media/audio_file.h"

#include "platform/core/guarded_file.h"
#include "platform/media/media_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace tessaron {
namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MediaError mediaError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return {code, text};
}

int AudioFile::pastDeadline(void* opaque) {
    return steadySeconds() > static_cast<const AudioFile*>(opaque)->m_deadline ? 1 : 0;
}

void AudioFile::armDeadline() { m_deadline = steadySeconds() + timeLimit; }

std::variant<std::unique_ptr<AudioFile>, MediaError> AudioFile::open(const std::filesystem::path& path,
                                                                     Channels channels, int sampleRate) {
    quietMediaLogs();
    // A named pipe would block in open() or read(), where no time limit can reach; a device such as
    // /dev/zero would read for ever.
    if (const FileResult guarded = checkGuarded(path, GuardedKind::song); !guarded.ok())
        return mediaError(AVERROR(guarded.error));
    std::unique_ptr<AudioFile> file(new AudioFile);
    file->m_mix = channels;
    // The time limit must be in place before the file is opened, so the context is made first.
    file->m_format = avformat_alloc_context();
    if (!file->m_format) return mediaError(AVERROR(ENOMEM));
    file->m_format->interrupt_callback = {&AudioFile::pastDeadline, file.get()};
    file->armDeadline();
    int r = avformat_open_input(&file->m_format, path.c_str(), nullptr, nullptr);
    if (r < 0) return mediaError(r);
    file->armDeadline();
    r = avformat_find_stream_info(file->m_format, nullptr);
    if (r < 0) return mediaError(r);
    const AVCodec* decoder = nullptr;
    r = av_find_best_stream(file->m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (r < 0) return mediaError(r);
    file->m_stream = r;
    AVStream* stream = file->m_format->streams[r];
    // Only this stream is demuxed and decoded.
    for (unsigned i = 0; i < file->m_format->nb_streams; ++i) {
        if (static_cast<int>(i) != r) file->m_format->streams[i]->discard = AVDISCARD_ALL;
    }

    file->m_codec = avcodec_alloc_context3(decoder);
    if (!file->m_codec) return mediaError(AVERROR(ENOMEM));
    r = avcodec_parameters_to_context(file->m_codec, stream->codecpar);
    if (r < 0) return mediaError(r);
    // With the stream's time base the decoder moves the first frame's time past the encoder delay it
    // drops (an MP3's, an AAC's), so a frame decoded after a seek to the start is placed where it is.
    file->m_codec->pkt_timebase = stream->time_base;
    r = avcodec_open2(file->m_codec, decoder, nullptr);
    if (r < 0) return mediaError(r);
    file->m_packet = av_packet_alloc();
    file->m_frame = av_frame_alloc();
    if (!file->m_packet || !file->m_frame) return mediaError(AVERROR(ENOMEM));

    file->m_fileChannels = std::max(file->m_codec->ch_layout.nb_channels, 0);
    file->m_fileRate = std::max(file->m_codec->sample_rate, 0);
    file->m_outRate = sampleRate > 0 ? sampleRate : file->m_codec->sample_rate;
    file->m_channels = channels == Channels::mono || file->m_fileChannels < 2 ? 1 : 2;
    if (file->m_fileChannels == 0 || file->m_fileRate <= 0) return file;  // nothing to read; callers check

    // The container's length is taken where it is exact. FFmpeg guesses it from the bit rate for MP3
    // without a Xing or VBRI header and for ADTS AAC, and counts an MP3's encoder delay and padding,
    // which decoding drops: those files are scanned packet by packet instead. An Ogg Opus length
    // includes the pre-skip, which decoding drops too.
    std::int64_t frames = 0;
    const AVRational fileRate{1, file->m_codec->sample_rate};
    const AVCodecID codec = stream->codecpar->codec_id;
    const bool mpegAudio = codec == AV_CODEC_ID_MP3 || codec == AV_CODEC_ID_MP2 || codec == AV_CODEC_ID_MP1;
    if (!mpegAudio && stream->duration != AV_NOPTS_VALUE && stream->duration > 0 &&
        file->m_format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        frames = av_rescale_q(stream->duration, stream->time_base, fileRate);
        if (codec == AV_CODEC_ID_OPUS)
            frames = std::max<std::int64_t>(frames - stream->codecpar->initial_padding, 0);
        // Past this length an MPEG-4 AAC decoder hands out the encoder's padding; it is no part of the song.
        file->m_endsAtLength = true;
    } else {
        frames = file->scanLength();
        if (frames < 0) return file->m_error;
    }
    file->m_length = file->m_outRate == file->m_codec->sample_rate
                         ? frames
                         : av_rescale(frames, file->m_outRate, file->m_codec->sample_rate);
    return file;
}

AudioFile::~AudioFile() {
    swr_free(&m_swr);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

std::int64_t AudioFile::scanLength() {
    AVStream* stream = m_format->streams[m_stream];
    const AVRational fileRate{1, m_codec->sample_rate};
    std::int64_t total = 0;
    int r = 0;
    // The scan may read a long file: the limit is for each packet, not for the whole.
    while ((armDeadline(), r = av_read_frame(m_format, m_packet)) >= 0) {
        if (m_packet->stream_index == m_stream && m_packet->duration > 0) {
            std::int64_t frames = av_rescale_q(m_packet->duration, stream->time_base, fileRate);
            std::size_t size = 0;
            // Side data of ten bytes: frames to skip at the start, frames to drop at the end (le32 each).
            const std::uint8_t* skip = av_packet_get_side_data(m_packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip && size >= 8) {
                const std::int64_t front = AV_RL32(skip), back = AV_RL32(skip + 4);
                frames = std::max<std::int64_t>(frames - front - back, 0);
            }
            total += frames;
        }
        av_packet_unref(m_packet);
    }
    if (r == AVERROR_EXIT) {
        m_error = mediaError(r);
        return -1;
    }
    // Back to the start for reading.
    armDeadline();
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    r = avformat_seek_file(m_format, m_stream, INT64_MIN, start, start, 0);
    if (r < 0) r = av_seek_frame(m_format, m_stream, start, AVSEEK_FLAG_BACKWARD);
    if (r < 0) {
        m_error = mediaError(r);
        return -1;
    }
    return total;
}

bool AudioFile::configureResampler(const AVFrame* frame) {
    AVChannelLayout in{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&in, frame->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
        return false;
    }
    char describe[256] = {};
    av_channel_layout_describe(&in, describe, sizeof describe);
    if (m_swr && frame->format == m_swrFormat && frame->sample_rate == m_swrRate && m_swrLayout == describe) {
        av_channel_layout_uninit(&in);
        return true;
    }
    swr_free(&m_swr);
    AVChannelLayout out{};
    av_channel_layout_default(&out, m_channels);
    int r = swr_alloc_set_opts2(&m_swr, &out, AV_SAMPLE_FMT_FLT, m_outRate, &in,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    const int inChannels = in.nb_channels;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (r < 0) {
        m_error = mediaError(r);
        return false;
    }
    if (m_mix == Channels::mono && inChannels > 0) {
        // An even mix of every channel, rather than swresample's own downmix weights.
        std::vector<double> matrix(static_cast<std::size_t>(inChannels), 1.0 / inChannels);
        r = swr_set_matrix(m_swr, matrix.data(), inChannels);
    } else if (inChannels > m_channels) {
        // swresample's downmix adds the centre and surround channels to each side at full weight, and
        // for float output it leaves the sum unscaled: a 5.1 song at -2.5 dBFS reached past full scale
        // and clipped. The weights are scaled so that no side can pass what its channels hold.
        r = av_opt_set_double(m_swr, "rematrix_maxval", 1.0, 0);
    }
    if (r >= 0) r = swr_init(m_swr);
    if (r < 0) {
        swr_free(&m_swr);
        m_error = mediaError(r);
        return false;
    }
    m_swrFormat = frame->format;
    m_swrRate = frame->sample_rate;
    m_swrLayout = describe;
    return true;
}

bool AudioFile::convert(const AVFrame* frame) {
    if (!configureResampler(frame)) return false;
    const int capacity = swr_get_out_samples(m_swr, frame->nb_samples);
    if (capacity <= 0) return true;
    m_pending.resize(static_cast<std::size_t>(capacity) * m_channels);
    auto* out = reinterpret_cast<std::uint8_t*>(m_pending.data());
    int got = swr_convert(m_swr, &out, capacity, const_cast<const std::uint8_t**>(frame->extended_data),
                          frame->nb_samples);
    if (got < 0) {
        m_error = mediaError(got);
        m_pending.clear();
        return false;
    }
    m_pending.resize(static_cast<std::size_t>(got) * m_channels);

    if (m_seekTarget >= 0) {
        // The first frame after a seek usually starts a little before the sought frame: drop the
        // difference so that reading resumes exactly there.
        const AVStream* stream = m_format->streams[m_stream];
        std::int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = frame->pts;
        if (pts != AV_NOPTS_VALUE) {
            const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            const std::int64_t at = av_rescale_q(pts - start, stream->time_base, AVRational{1, m_outRate});
            m_skip = std::max<std::int64_t>(m_seekTarget - at, 0);
        }
        m_seekTarget = -1;
    }
    if (m_skip > 0) {
        const std::int64_t drop = std::min<std::int64_t>(m_skip, got);
        m_pending.erase(m_pending.begin(), m_pending.begin() + drop * m_channels);
        m_skip -= drop;
    }
    return true;
}

int AudioFile::decodeMore() {
    int r = avcodec_receive_frame(m_codec, m_frame);
    if (r == 0) {
        const bool ok = convert(m_frame);
        av_frame_unref(m_frame);
        return ok ? 1 : -1;
    }
    if (r == AVERROR_EOF) {
        // Whatever the resampler still holds comes last.
        if (m_swr) {
            const int capacity = std::max(swr_get_out_samples(m_swr, 0), 0);
            m_pending.resize(static_cast<std::size_t>(capacity) * m_channels);
            auto* out = reinterpret_cast<std::uint8_t*>(m_pending.data());
            int got = capacity > 0 ? swr_convert(m_swr, &out, capacity, nullptr, 0) : 0;
            m_pending.resize(static_cast<std::size_t>(std::max(got, 0)) * m_channels);
        }
        m_decoderDone = true;
        return 1;
    }
    if (r != AVERROR(EAGAIN)) {
        m_error = mediaError(r);
        return -1;
    }
    if (m_demuxDone) {
        m_decoderDone = true;
        return 1;
    }
    armDeadline();
    r = av_read_frame(m_format, m_packet);
    if (r == AVERROR_EOF || (r < 0 && m_format->pb && avio_feof(m_format->pb))) {
        m_demuxDone = true;
        avcodec_send_packet(m_codec, nullptr);
        return 1;
    }
    if (r < 0) {
        m_error = mediaError(r);
        return -1;
    }
    if (m_packet->stream_index == m_stream) {
        // A damaged packet is skipped; the decoder goes on with the next one.
        avcodec_send_packet(m_codec, m_packet);
    }
    av_packet_unref(m_packet);
    return 1;
}

int AudioFile::read(float* out, int frames) {
    if (!m_codec || m_channels < 1 || m_outRate <= 0) return 0;
    int written = 0;
    if (m_endsAtLength) frames = static_cast<int>(std::clamp<std::int64_t>(m_length - m_position, 0, frames));
    while (written < frames) {
        const std::size_t available = (m_pending.size() - m_pendingAt) / m_channels;
        if (available > 0) {
            const int n = static_cast<int>(std::min<std::size_t>(available, frames - written));
            std::memcpy(out + static_cast<std::size_t>(written) * m_channels, m_pending.data() + m_pendingAt,
                        sizeof(float) * n * m_channels);
            m_pendingAt += static_cast<std::size_t>(n) * m_channels;
            written += n;
            m_position += n;
            continue;
        }
        m_pending.clear();
        m_pendingAt = 0;
        if (m_decoderDone) break;
        if (decodeMore() < 0) {
            m_decoderDone = true;
            m_failed = true;
            break;
        }
    }
    if (written == 0 && m_failed) return -1;
    return written;
}

bool AudioFile::seek(std::int64_t frame) {
    if (!m_codec || m_outRate <= 0) return false;
    frame = std::max<std::int64_t>(frame, 0);
    const AVStream* stream = m_format->streams[m_stream];
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const std::int64_t ts = start + av_rescale_q(frame, AVRational{1, m_outRate}, stream->time_base);
    armDeadline();
    int r = avformat_seek_file(m_format, m_stream, INT64_MIN, ts, ts, 0);
    if (r < 0) r = av_seek_frame(m_format, m_stream, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0) {
        m_error = mediaError(r);
        return false;
    }
    avcodec_flush_buffers(m_codec);
    swr_free(&m_swr);  // drops what the resampler held from before the seek
    m_swrFormat = -1;
    m_pending.clear();
    m_pendingAt = 0;
    m_demuxDone = m_decoderDone = m_failed = false;
    m_position = frame;
    m_seekTarget = frame;
    m_skip = 0;
    return true;
}

}  // namespace tessaron
