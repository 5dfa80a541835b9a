// FFmpeg may hand a line over in pieces (a prefix, then the text), so each thread gathers its pieces until
// the newline. The callback runs on whatever thread FFmpeg logs from and takes no lock of FFmpeg's.
#include "platform/media/media_log.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <mutex>

#include "platform/core/log.h"

namespace tessaron {

namespace {

void fromFfmpeg(void* object, int level, const char* format, std::va_list args) {
    if (level > av_log_get_level()) return;
    thread_local std::string pending;
    thread_local int prefix = 1;
    char text[1024];
    av_log_format_line2(object, level, format, args, text, sizeof text, &prefix);
    pending += text;
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        if (end > 0) logLine(LogLevel::debug, "ffmpeg: " + pending.substr(0, end));
        pending.erase(0, end + 1);
    }
}

}  // namespace

void quietMediaLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(logs(LogLevel::debug) ? AV_LOG_WARNING : AV_LOG_QUIET);
        av_log_set_callback(fromFfmpeg);
    });
}

std::string mediaReason(int code) {
    switch (code) {
        case AVERROR_INVALIDDATA:
        case AVERROR(EINVAL):
            return "unreadable data";
        case AVERROR_STREAM_NOT_FOUND:
            return "no sound in it";
        case AVERROR_DECODER_NOT_FOUND:
        case AVERROR_DEMUXER_NOT_FOUND:
            return "an unknown format";
        case AVERROR_EOF:
            return "it ends too soon";
        case AVERROR(ENOENT):
            return "the file is gone";
        case AVERROR(EACCES):
        case AVERROR(EPERM):
            return "no permission to read it";
        default:
            break;
    }
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    std::string reason = text;
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    while (!reason.empty() && reason.back() == '.') reason.pop_back();
    return reason.empty() ? "unreadable" : reason;
}

}  // namespace tessaron
