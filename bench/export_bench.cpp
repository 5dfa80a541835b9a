// A whole export offscreen through StageExporter, as the app runs one: the starter look over a song,
// drawn by the stage renderer on the export thread, written by the real writer with the song's sound,
// one stage-shaped output whose crop is the whole frame. Then, as a baseline, the same writer fed as many
// frames without rendering (each frame only cleared and read back), which is what the encoder alone costs.
//
// Prints one JSON line: the frames, the wall seconds, frames per second, the real-time factor (song
// seconds per wall second), the GL renderer, and the encoder-only seconds and frames per second.
//   export_bench [--song PATH] [--kind mp4|hevc|proRes|gif|still|frames] [--quality hd|uhd] [--fps N]
//                [--seconds S]
// Defaults: a generated 30 s WAV, a 1920 × 1080 H.264 mp4 at 60 fps over the whole song.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <unistd.h>

#include "export/export_sink.h"
#include "export/stage_exporter.h"
#include "export/stage_image_writer.h"
#include "export/stage_recorder.h"
#include "export/video_format.h"
#include "platform/core/main_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/media/audio_file.h"

namespace {

using namespace tessaron;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    std::optional<fs::path> song;
    VideoKind kind = VideoKind::mp4;
    VideoQuality quality = VideoQuality::hd;
    int fps = 60;
    std::optional<double> seconds;  // the whole song when not given
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--song") {
            options.song = value;
        } else if (flag == "--kind") {
            const auto kind = enumFromName<VideoKind>(value);
            if (!kind) return false;
            options.kind = *kind;
        } else if (flag == "--quality") {
            const auto quality = enumFromName<VideoQuality>(value);
            if (!quality) return false;
            options.quality = *quality;
        } else if (flag == "--fps") {
            options.fps = std::max(std::atoi(value.c_str()), 1);
        } else if (flag == "--seconds") {
            options.seconds = std::atof(value.c_str());
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

// A 30 s 48 kHz stereo WAV: a 110 Hz bass pulsing at 120 BPM under a quiet 660 Hz tone.
bool writeSong(const fs::path& path) {
    constexpr int rate = 48000, seconds = 30;
    const std::uint32_t frames = rate * seconds, bytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double beat = std::fmod(t * 2, 1.0);
        const double v =
            0.6 * std::exp(-8 * beat) * std::sin(2 * M_PI * 110 * t) + 0.1 * std::sin(2 * M_PI * 660 * t);
        const auto sample = static_cast<std::int16_t>(std::lround(v * 30000));
        u16(static_cast<std::uint16_t>(sample));
        u16(static_cast<std::uint16_t>(sample));
    }
    return static_cast<bool>(out);
}

double songSeconds(const fs::path& song) {
    auto opened = AudioFile::open(song, AudioFile::Channels::monoOrStereo);
    auto* file = std::get_if<std::unique_ptr<AudioFile>>(&opened);
    if (!file || (*file)->sampleRate() <= 0) return 0;
    return static_cast<double>((*file)->length()) / (*file)->sampleRate();
}

// The writer of one stage-shaped output for a 1920 × 1080 stage. Main thread.
std::shared_ptr<ExportSink> makeWriter(const Options& options, const fs::path& folder) {
    if (isMovie(options.kind)) {
        StageRecorder::Options o;
        o.folder = folder;
        o.stageWidth = 1920;
        o.stageHeight = 1080;
        o.quality = options.quality;
        o.fps = options.fps;
        o.kind = options.kind;
        o.sound = true;
        o.title = "Export bench";
        return StageRecorder::make(o);
    }
    StageImageWriter::Options o;
    o.folder = folder;
    o.stageWidth = 1920;
    o.stageHeight = 1080;
    o.quality = options.quality;
    o.fps = options.fps;
    o.kind = options.kind;
    o.sound = carriesSound(options.kind);
    o.title = "Export bench";
    return StageImageWriter::make(o);
}

// Waits on the main queue for a sink's finish and removes what it wrote.
void finishAndRemove(ExportSink& sink) {
    bool done = false;
    sink.finish([&](std::optional<fs::path> url) {
        if (url) fs::remove_all(*url);
        done = true;
    });
    while (!done) {
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: export_bench [--song PATH] [--kind mp4|hevc|proRes|gif|still|frames] "
                     "[--quality hd|uhd] [--fps N] [--seconds S]\n");
        return 2;
    }
    MainQueue::adoptMainThread();
    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "export_bench: %s\n", error.message().c_str());
        return 1;
    }
    const std::string gpu = context->renderer();

    const fs::path folder =
        fs::temp_directory_path() / ("tessaron-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::path song;
    if (options.song) {
        song = *options.song;
    } else {
        song = folder / "song.wav";
        if (!writeSong(song)) {
            std::fprintf(stderr, "export_bench: cannot write %s\n", song.c_str());
            return 1;
        }
    }
    const double length = options.seconds.value_or(songSeconds(song));
    const auto frames = StageExporter::frameCount(length, options.fps);
    if (frames < 1) {
        std::fprintf(stderr, "export_bench: no frames to export from %s\n", song.c_str());
        return 1;
    }

    // The export.
    std::shared_ptr<ExportSink> writer = makeWriter(options, folder);
    if (!writer) {
        std::fprintf(stderr, "export_bench: the writer could not be made\n");
        return 1;
    }
    auto exporter = std::make_shared<StageExporter>();
    exporter->job = std::make_shared<ExportJob>(
        std::vector<ExportJob::Video>{{writer->format(), writer->width(), writer->height()}}, options.fps,
        length);
    exporter->scene.stack = Stack::starter();
    exporter->scene.hasTempo = true;
    exporter->song = song;
    exporter->end = length;
    exporter->sound = true;
    exporter->recorders = {writer};
    exporter->crops = {{0, 0, 1, 1}};
    exporter->spans = {{0, static_cast<int>(frames)}};
    exporter->renderer = StageExporter::offlineRenderer(Theme::dusk(), {});
    exporter->drawSize = {writer->width(), writer->height()};
    exporter->lookSize = {1920, 1080};

    bool reported = false;
    std::optional<std::vector<FinishedVideo>> videos;
    const auto began = Clock::now();
    exporter->launch([&](std::optional<std::vector<FinishedVideo>> finished) {
        videos = std::move(finished);
        reported = true;
    });
    while (!reported) {
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - began).count();
    if (!videos) {
        std::fprintf(stderr, "export_bench: the export stopped\n");
        return 1;
    }
    for (const FinishedVideo& video : *videos) fs::remove_all(video.url);

    // The baseline: the writer alone, fed cleared frames.
    std::shared_ptr<ExportSink> alone = makeWriter(options, folder);
    const auto encodeBegan = Clock::now();
    for (std::int64_t i = 0; i < frames && alone; ++i) {
        SinkFrame frame = alone->nextFrame();
        if (!frame) break;
        frame->target().framebuffer().bind();
        glClearColor(static_cast<float>(i % 60) / 60.0f, 0.3f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        frame->beginReadback();
        frame->endReadback();
        alone->write(frame, static_cast<double>(i) / options.fps);
    }
    if (alone) {
        alone->finishVideo();
        alone->finishSound();
        finishAndRemove(*alone);
    }
    const double encoderOnly = std::chrono::duration<double>(Clock::now() - encodeBegan).count();
    fs::remove_all(folder);

    std::string renderer;
    for (char c : gpu) {
        if (c == '"' || c == '\\') renderer += '\\';
        renderer += c;
    }
    std::printf(
        "{\"kind\":\"%s\",\"size\":\"%dx%d\",\"fps\":%d,\"frames\":%lld,\"wallSeconds\":%.3f,"
        "\"framesPerSecond\":%.2f,\"realtimeFactor\":%.3f,\"renderer\":\"%s\",\"encoderOnlySeconds\":%.3f,"
        "\"encoderOnlyFramesPerSecond\":%.2f}\n",
        std::string(enumName(options.kind)).c_str(), writer->width(), writer->height(), options.fps,
        static_cast<long long>(frames), wall, frames / wall, length / wall, renderer.c_str(), encoderOnly,
        frames / encoderOnly);
    return 0;
}
