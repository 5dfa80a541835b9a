// Whole exports offscreen through StageExporter, as the app runs them, one case per kind: the starter
// look over a song, drawn by the stage renderer on the export thread and written by the real writer with
// the song's sound, one stage-shaped output whose crop is the whole frame:
//   movie   1920 × 1080 H.264 mp4 at 60 fps
//   frames  1920 × 1080 PNG frames at 30 fps
//   gif     drawn at 1280 × 720, written at 480 × 270, 20 fps
// Beside each export, in the same run, the limits it is held against:
//   stage    the stage renderer drawing the same look at the drawing size, each frame waited for, as
//            stage_fps_bench measures it
//   writer   the writer alone, fed the same drawn frames (kept in memory) as fast as it takes them
//   encoder  what the writer wraps, alone on one thread: `ffmpeg` encoding the same raw BGRA frames with
//            the movie writer's settings, writePng, or the GIF encoder
// and the stages of one frame in milliseconds: drawing, the crop pass into the output's size (timed
// always; used only when the output is not the drawn frame itself), the read-back through a RecordFrame, the
// colour conversion to the encoder's YUV (one thread and threaded), so the per-frame table can be read off
// one run.
//
// and the CPU milliseconds (every thread's) a frame costs the stage, the writer alone and the export,
// with the export's split by thread kind and the cores it kept busy on average: an export whose cores
// are all busy can only be made faster by less work, one that leaves cores idle waits somewhere.
//
// Prints one JSON line per case with the frame rates, the stage times and the ratios the export is held
// to: export / min(stage, writer), writer / encoder, and export / real time.
//   export_bench [--song PATH] [--seconds S] [--cases movie,frames,gif] [--kept N] [--still PICTURE]
//                [--keep FOLDER]
// Defaults: a generated 30 s WAV, 10 s of it per export, every case, 30 drawn frames kept for the writer.
// --still exports a still look instead of the starter look (the picture as the stage's source, no card),
// which shows what a quiet look costs against the size estimate; --keep moves what each export wrote
// into FOLDER, for ffprobe.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "bench_kit.h"
#include "build_line.h"
#include "export/export_estimate.h"
#include "export/export_record.h"
#include "export/export_sink.h"
#include "export/stage_exporter.h"
#include "export/stage_image_writer.h"
#include "export/stage_recorder.h"
#include "export/video_format.h"
#include "platform/core/main_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/record_frame.h"
#include "platform/gl/render_target.h"
#include "platform/media/audio_file.h"
#include "platform/media/gif_encoder.h"
#include "platform/media/png_file.h"
#include "stage/live_engine.h"
#include "stage/pipeline_cache.h"
#include "stage/stage_renderer.h"

namespace {

using namespace tessaron;
using namespace tessaron::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point began) { return std::chrono::duration<double>(Clock::now() - began).count(); }

// CPU seconds this process has used, every thread's.
double processSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

struct Options {
    std::optional<fs::path> song;
    double seconds = 10;
    std::set<std::string> cases{"movie", "frames", "gif"};
    int kept = 30;
    std::optional<fs::path> still;  // the picture of a still look to export in place of the starter look
    std::optional<fs::path> keep;   // where the exported files go, rather than away
};

struct Case {
    const char* name;
    VideoKind kind;
    int fps;
    StageRenderer::PixelSize draw;  // the drawing size; the writer's own size follows its kind
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--song") {
            options.song = value;
        } else if (flag == "--seconds") {
            options.seconds = std::max(std::atof(value.c_str()), 0.1);
        } else if (flag == "--cases") {
            const std::vector<std::string> cases = splitList(value);
            options.cases = {cases.begin(), cases.end()};
        } else if (flag == "--kept") {
            options.kept = std::max(std::atoi(value.c_str()), 1);
        } else if (flag == "--still") {
            options.still = value;
        } else if (flag == "--keep") {
            options.keep = value;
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

// The writer of one stage-shaped output of a 1920 × 1080 stage. Main thread.
std::shared_ptr<ExportSink> makeWriter(const Case& c, const fs::path& folder, bool sound) {
    if (isMovie(c.kind)) {
        StageRecorder::Options o;
        o.folder = folder;
        o.stageWidth = 1920;
        o.stageHeight = 1080;
        o.fps = c.fps;
        o.kind = c.kind;
        o.sound = sound;
        o.title = "Export bench";
        return StageRecorder::make(o);
    }
    StageImageWriter::Options o;
    o.folder = folder;
    o.stageWidth = 1920;
    o.stageHeight = 1080;
    o.fps = c.fps;
    o.kind = c.kind;
    o.sound = sound && carriesSound(c.kind);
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

// Hands the renderer the starter look, made once (a new one each frame would be new cards each frame).
class BenchModel final : public StageRenderer::Model {
public:
    Stack stageStack() override { return m_stack; }
    SourceKind sourceKind() override { return m_stack.source.kind; }

private:
    Stack m_stack = Stack::starter();
};

// The live engine's frames of a steady 120 BPM beat, 1/fps apart.
class BeatFrames {
public:
    explicit BeatFrames(int fps) : m_step(1.0 / fps) {}
    const LiveEngine::Frame& next() {
        LiveAnalyzer::Reading reading;
        const double phase = std::fmod(m_song * 2, 1.0);
        reading.low = std::exp(-6 * phase);
        reading.mid = 0.4 + 0.2 * std::sin(m_song * 3);
        reading.high = 0.3;
        reading.hit = phase < 0.03 ? 0.8 : 0;
        reading.beats = m_song * 2;
        const LiveEngine::Frame& frame = m_engine.step(m_now += m_step, true, nullptr, reading, m_song, 120);
        m_song += m_step;
        return frame;
    }

private:
    LiveEngine m_engine;
    double m_step;
    double m_now = 800000000.0;
    double m_song = 0;
};

// What one case measures besides the export.
struct Stages {
    double stageFps = 0;    // the stage renderer alone at the drawing size, as stage_fps_bench
    double stageCpuMs = 0;  // CPU milliseconds (every thread's) of one of those frames
    double cropMs = 0;      // the crop pass into the output's size
    bool cropUsed = true;   // false when the output reads the drawn frame itself
    double readbackMs = 0;
    double convertMs = 0;          // BGRA to the encoder's YUV on one thread (movies)
    double convertThreadedMs = 0;  // the same in slices over the cores
    std::vector<std::vector<std::uint8_t>>
        kept;  // drawn frames at the output's size, BGRA, rows from the top
};

// Draws the starter look at the case's drawing size: `frames` frames each waited for (the stage's
// rate), then the crop into the output's size and the read-back, keeping `kept` frames' pixels.
Stages measureStages(const Case& c, int outWidth, int outHeight, int frames, int kept) {
    Stages s;
    BenchModel model;
    StageRenderer renderer(model, StageRenderer::Mode::offline());
    renderer.setLiveIntensity({});
    if (!renderer.ensureTargets(c.draw.width, c.draw.height)) return s;
    BeatFrames beat(c.fps);
    auto draw = [&] {
        const auto look = renderer.look();
        const std::optional<int> at =
            look ? renderer.renderStack(beat.next(), c.draw.width, c.draw.height, *look, {}, {}, 1.0 / c.fps)
                 : std::nullopt;
        return at ? renderer.targets()[static_cast<std::size_t>(*at)].get() : nullptr;
    };
    for (int i = 0; i < 10; ++i) draw();
    glFinish();
    auto began = Clock::now();
    const double cpuBefore = processSeconds();
    for (int i = 0; i < frames; ++i) {
        draw();
        glFinish();
    }
    s.stageFps = frames / since(began);
    s.stageCpuMs = 1000 * (processSeconds() - cpuBefore) / frames;

    PipelineCache pipelines(true, PipelineCache::Library::standard());
    const gl::Program* crop = pipelines.pipeline("fx_crop");
    std::unique_ptr<gl::RecordFrame> frame = gl::RecordFrame::make(outWidth, outHeight);
    if (!crop || !frame) return s;
    gl::PassEncoder encoder;
    const bool plain = outWidth == c.draw.width && outHeight == c.draw.height;
    double cropSeconds = 0, readSeconds = 0;
    for (int i = 0; i < kept; ++i) {
        const gl::RenderTarget* drawn = draw();
        glFinish();
        if (!drawn) return s;
        // The crop pass is timed for every case, what a whole-frame output paid before it was read
        // from the drawn picture; only an output of another size still draws it.
        auto t = Clock::now();
        {
            const std::array<float, 4> rect{0, 0, 1, 1};
            const std::array<float, 2> perPixel{1.0f / outWidth, 1.0f / outHeight};
            gl::FullScreenPass pass;
            pass.load = gl::LoadAction::dontCare;
            pass.textures[0] = drawn->texture();
            pass.buffers[0] = gl::PassBytes::of(rect);
            pass.buffers[1] = gl::PassBytes::of(perPixel);
            encoder.draw(frame->target().framebuffer(), *crop, pass);
            glFinish();
        }
        cropSeconds += since(t);
        t = Clock::now();
        if (plain)
            frame->beginReadback(drawn->framebuffer(), 0, 0);
        else
            frame->beginReadback();
        frame->endReadback();
        readSeconds += since(t);
        s.kept.emplace_back(frame->bgra(),
                            frame->bgra() + static_cast<std::size_t>(frame->stride()) * outHeight);
    }
    s.cropMs = 1000 * cropSeconds / kept;
    s.cropUsed = !plain;
    s.readbackMs = 1000 * readSeconds / kept;
    return s;
}

// Milliseconds per frame of converting the kept frames to YUV 4:2:0 as the movie writer does, with
// `threads` scaler threads.
double convertMilliseconds(const std::vector<std::vector<std::uint8_t>>& kept, int width, int height,
                           int threads) {
    SwsContext* scale = sws_alloc_context();
    av_opt_set_int(scale, "srcw", width, 0);
    av_opt_set_int(scale, "srch", height, 0);
    av_opt_set_int(scale, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(scale, "dstw", width, 0);
    av_opt_set_int(scale, "dsth", height, 0);
    av_opt_set_int(scale, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(scale, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(scale, "threads", threads, 0);
    if (sws_init_context(scale, nullptr, nullptr) < 0) {
        sws_freeContext(scale);
        return 0;
    }
    AVFrame* out = av_frame_alloc();
    out->format = AV_PIX_FMT_YUV420P;
    out->width = width;
    out->height = height;
    av_frame_get_buffer(out, 0);
    const int rounds = 3;
    const auto began = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const auto& pixels : kept) {
            // Read in place, as the movie writer does: the buffer reference frees nothing.
            AVFrame* in = av_frame_alloc();
            auto* data = const_cast<std::uint8_t*>(pixels.data());
            in->buf[0] = av_buffer_create(
                data, pixels.size(), [](void*, std::uint8_t*) {}, nullptr, 0);
            in->data[0] = data;
            in->linesize[0] = width * 4;
            in->format = AV_PIX_FMT_BGRA;
            in->width = width;
            in->height = height;
            sws_scale_frame(scale, out, in);
            av_frame_free(&in);
        }
    const double ms = 1000 * since(began) / (rounds * static_cast<double>(kept.size()));
    av_frame_free(&out);
    sws_freeContext(scale);
    return ms;
}

// Frames per second of the writer alone, fed `frames` of the kept frames in turn; `cpuMs` gets the CPU
// milliseconds (every thread's) it took a frame.
double writerAlone(const Case& c, const fs::path& folder, const Stages& s, std::int64_t frames,
                   double& cpuMs) {
    std::shared_ptr<ExportSink> writer = makeWriter(c, folder, false);
    if (!writer || s.kept.empty()) return 0;
    const double cpuBefore = processSeconds();
    const auto began = Clock::now();
    for (std::int64_t i = 0; i < frames; ++i) {
        SinkFrame frame = writer->nextFrame();
        if (!frame) break;
        frame->setPixelsForTesting(s.kept[static_cast<std::size_t>(i) % s.kept.size()]);
        writer->write(frame, static_cast<double>(i) / c.fps);
    }
    writer->finishVideo();
    writer->finishSound();
    finishAndRemove(*writer);
    const double seconds = since(began);
    cpuMs = 1000 * (processSeconds() - cpuBefore) / static_cast<double>(frames);
    return frames / seconds;
}

// Frames per second of what the writer wraps, alone on this thread, over `frames` of the kept frames:
// `ffmpeg` encoding them from raw BGRA with the movie writer's settings, writePng, or the GIF encoder.
double encoderAlone(const Case& c, const fs::path& folder, const Stages& s, int width, int height,
                    std::int64_t frames) {
    if (s.kept.empty()) return 0;
    const auto began = Clock::now();
    if (isMovie(c.kind)) {
        const StageRecorder::Encoding e = StageRecorder::encoding(c.kind, width, height, c.fps);
        const fs::path out = folder / "ffmpeg.mp4";
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -s " +
            std::to_string(width) + "x" + std::to_string(height) + " -r " + std::to_string(c.fps) +
            " -i - -sws_flags bicubic -c:v libx264 -preset veryfast -profile:v high -b:v " +
            std::to_string(e.bitRate.value_or(0)) +
            " -pix_fmt yuv420p -color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range tv '" +
            out.string() + "'";
        FILE* pipe = popen(command.c_str(), "w");
        if (!pipe) return 0;
        for (std::int64_t i = 0; i < frames; ++i) {
            const auto& pixels = s.kept[static_cast<std::size_t>(i) % s.kept.size()];
            if (std::fwrite(pixels.data(), 1, pixels.size(), pipe) != pixels.size()) break;
        }
        pclose(pipe);
        fs::remove(out);
    } else if (c.kind == VideoKind::frames) {
        for (std::int64_t i = 0; i < frames; ++i)
            writePng(folder / "alone.png", s.kept[static_cast<std::size_t>(i) % s.kept.size()].data(), width,
                     height, width * 4);
        fs::remove(folder / "alone.png");
    } else {
        std::unique_ptr<GifEncoder> gif = GifEncoder::open(folder / "alone.gif", width, height);
        if (!gif) return 0;
        for (std::int64_t i = 0; i < frames; ++i)
            gif->addFrame(s.kept[static_cast<std::size_t>(i) % s.kept.size()].data(), width * 4);
        gif->finish();
        fs::remove(folder / "alone.gif");
    }
    return frames / since(began);
}

// CPU seconds of this process while it runs, by thread kind: every 50 ms each thread's user and system
// time is read from /proc/self/task and its growth added to its kind, the thread's name without
// trailing digits ("llvmpipe-3" → "llvmpipe"); threads that carry the main thread's name but are not it
// were started by a library from the main thread (the movie encoder's and the scaler's workers) and count
// as "codec". The whole process's time comes from getrusage, so threads that ended between two looks are
// in "total" though in no kind.
class CpuSampler {
public:
    CpuSampler() : m_began(Clock::now()), m_startTotal(processSeconds()) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        m_mainName = name;
        look();
        m_thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "cpu.sampler");
            std::unique_lock lock(m_lock);
            while (!m_stop) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                look();
                lock.lock();
            }
        });
    }
    ~CpuSampler() { stop(); }

    // Ends the sampling; then `kinds` and `total` hold the CPU seconds and `wall` the seconds it ran.
    void stop() {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard guard(m_lock);
            m_stop = true;
        }
        m_thread.join();
        look();
        total = processSeconds() - m_startTotal;
        wall = since(m_began);
    }

    std::map<std::string, double> kinds;
    double total = 0;
    double wall = 0;

private:
    void look() {
        static const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) return;
        const pid_t self = getpid();
        while (const dirent* entry = readdir(tasks)) {
            const pid_t tid = std::atoi(entry->d_name);
            if (tid <= 0) continue;
            std::ifstream in("/proc/self/task/" + std::string(entry->d_name) + "/stat");
            std::string line;
            if (!std::getline(in, line)) continue;
            const auto open = line.find('('), close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            std::string name = line.substr(open + 1, close - open - 1);
            std::istringstream rest(line.substr(close + 2));
            std::string field;
            double used = 0;
            for (int i = 3; i <= 15 && rest >> field; ++i)
                if (i >= 14) used += std::atof(field.c_str()) * tick;
            if (name == "cpu.sampler") continue;
            if (tid != self && name == m_mainName) name = "codec";
            while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) ||
                                     name.back() == '-' || name.back() == '.'))
                name.pop_back();
            std::lock_guard guard(m_seenLock);
            auto [at, fresh] = m_seen.try_emplace(tid, used);
            if (fresh && m_looked) at->second = 0;  // a thread born since the last look: all its time counts
            kinds[name] += used - at->second;
            at->second = used;
        }
        closedir(tasks);
        std::lock_guard guard(m_seenLock);
        m_looked = true;
    }

    Clock::time_point m_began;
    double m_startTotal;
    std::string m_mainName;
    std::mutex m_lock;
    bool m_stop = false;
    std::mutex m_seenLock;
    std::map<pid_t, double> m_seen;  // CPU seconds of each thread at the last look
    bool m_looked = false;
    std::thread m_thread;
};

// Frames a second of a whole export of `length` seconds of `song`, as the app runs it; `written` gets the
// bytes of what it wrote, `cpu` the CPU time it took.
double exportFps(const Case& c, const fs::path& folder, const fs::path& song, double length,
                 std::int64_t frames, const Options& options, std::uintmax_t& written,
                 std::optional<CpuSampler>& cpu) {
    std::shared_ptr<ExportSink> writer = makeWriter(c, folder, true);
    if (!writer) return 0;
    auto exporter = std::make_shared<StageExporter>();
    exporter->job = std::make_shared<ExportJob>(
        std::vector<ExportJob::Video>{{writer->format(), writer->width(), writer->height()}}, c.fps, length);
    exporter->scene.stack = Stack::starter();
    if (options.still) {
        exporter->scene.stack.layers.clear();
        exporter->scene.stack.source.kind = SourceKind::picture;
        exporter->scene.stack.source.mediaPath = options.still->string();
        exporter->scene.mediaURL = options.still;
    }
    exporter->scene.hasTempo = true;
    exporter->song = song;
    exporter->end = length;
    exporter->sound = true;
    exporter->recorders = {writer};
    exporter->crops = {{0, 0, 1, 1}};
    exporter->spans = {{0, static_cast<int>(frames)}};
    exporter->renderer = StageExporter::offlineRenderer(Theme::dusk(), {});
    exporter->drawSize = c.draw;
    exporter->lookSize = {1920, 1080};

    bool reported = false;
    std::optional<std::vector<FinishedVideo>> videos;
    cpu.emplace();
    const auto began = Clock::now();
    exporter->launch([&](std::optional<std::vector<FinishedVideo>> finished) {
        videos = std::move(finished);
        reported = true;
    });
    while (!reported) {
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double wall = since(began);
    cpu->stop();
    if (!videos) return 0;
    written = 0;
    for (const FinishedVideo& video : *videos) {
        written += ExportRecord::diskSize(video.url).value_or(0);
        if (options.keep) {
            std::error_code ec;
            fs::create_directories(*options.keep, ec);
            fs::copy(video.url, *options.keep / (std::string(c.name) + video.url.extension().string()),
                     fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
        }
        fs::remove_all(video.url);
    }
    return frames / wall;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: export_bench [--song PATH] [--seconds S] [--cases movie,frames,gif] [--kept N] "
                     "[--still PICTURE] [--keep FOLDER]\n");
        return 2;
    }
    printBuildLine();
    MainQueue::adoptMainThread();
    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "export_bench: %s\n", error.message().c_str());
        return 1;
    }
    std::string renderer;
    for (char c : context->renderer()) {
        if (c == '"' || c == '\\') renderer += '\\';
        renderer += c;
    }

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
    const double length = std::min(options.seconds, songSeconds(song));
    const int cores = static_cast<int>(std::thread::hardware_concurrency());

    const Case cases[] = {{"movie", VideoKind::mp4, 60, {1920, 1080}},
                          {"frames", VideoKind::frames, 30, {1920, 1080}},
                          {"gif", VideoKind::gif, gifFps, {1280, 720}}};
    for (const Case& c : cases) {
        if (!options.cases.count(c.name)) continue;
        const std::int64_t frames = StageExporter::frameCount(length, c.fps);
        std::shared_ptr<ExportSink> probe = makeWriter(c, folder, false);
        if (frames < 1 || !probe) {
            std::fprintf(stderr, "export_bench: no %s export\n", c.name);
            return 1;
        }
        const int width = probe->width(), height = probe->height();
        finishAndRemove(*probe);
        probe.reset();

        Stages s = measureStages(c, width, height, 120, options.kept);
        if (isMovie(c.kind)) {
            s.convertMs = convertMilliseconds(s.kept, width, height, 1);
            s.convertThreadedMs = convertMilliseconds(s.kept, width, height, std::clamp(cores - 1, 1, 8));
        }
        std::uintmax_t written = 0;
        std::optional<CpuSampler> cpu;
        const double exported = exportFps(c, folder, song, length, frames, options, written, cpu);
        std::string cpuKinds;
        if (cpu)
            for (const auto& [kind, seconds] : cpu->kinds)
                if (seconds > 0) {
                    char item[96];
                    std::snprintf(item, sizeof item, "%s\"%s\":%.2f", cpuKinds.empty() ? "" : ",",
                                  kind.c_str(), 1000 * seconds / static_cast<double>(frames));
                    cpuKinds += item;
                }
        const double estimate = static_cast<double>(
            outputEstimate(c.kind, {width, height}, c.fps, static_cast<double>(frames) / c.fps));
        double writerCpuMs = 0;
        const double writer = writerAlone(c, folder, s, frames, writerCpuMs);
        const double encoder = encoderAlone(c, folder, s, width, height, frames);
        const double limit = std::min(s.stageFps, writer);
        std::printf(
            "{\"case\":\"%s\",\"kind\":\"%s\",\"drawn\":\"%dx%d\",\"written\":\"%dx%d\",\"fps\":%d,"
            "\"frames\":%lld,\"exportFps\":%.2f,\"realtimeFactor\":%.3f,\"stageFps\":%.2f,"
            "\"writerAloneFps\":%.2f,\"encoderAloneFps\":%.2f,"
            "\"stageMs\":{\"drawing\":%.2f,\"cropPass\":%.2f,\"cropPassUsed\":%s,\"readback\":%.2f,"
            "\"convert\":%.2f,"
            "\"convertThreaded\":%.2f,\"writerPerFrame\":%.2f,\"encoderPerFrame\":%.2f,\"exportPerFrame\":%."
            "2f},"
            "\"exportOverLimit\":%.3f,\"exportOverStage\":%.3f,\"writerOverEncoder\":%.3f,"
            "\"writtenBytes\":%.0f,\"bytesPerPixelFrame\":%.3f,\"estimateOverWritten\":%.3f,"
            "\"cpuMsPerFrame\":{\"stage\":%.2f,\"writerAlone\":%.2f,\"export\":%.2f},"
            "\"exportCpu\":{\"coresBusy\":%.2f,\"byThread\":{%s}},"
            "\"renderer\":\"%s\",\"cores\":%d}\n",
            c.name, std::string(enumName(c.kind)).c_str(), c.draw.width, c.draw.height, width, height, c.fps,
            static_cast<long long>(frames), exported, exported / c.fps, s.stageFps, writer, encoder,
            1000 / std::max(s.stageFps, 1e-9), s.cropMs, s.cropUsed ? "true" : "false", s.readbackMs,
            s.convertMs, s.convertThreadedMs, 1000 / std::max(writer, 1e-9), 1000 / std::max(encoder, 1e-9),
            1000 / std::max(exported, 1e-9), ratio(exported, limit), ratio(exported, s.stageFps),
            ratio(writer, encoder), static_cast<double>(written),
            ratio(static_cast<double>(written),
                  static_cast<double>(width) * height * static_cast<double>(frames)),
            ratio(estimate, static_cast<double>(written)), s.stageCpuMs, writerCpuMs,
            cpu ? 1000 * cpu->total / static_cast<double>(frames) : 0, cpu ? ratio(cpu->total, cpu->wall) : 0,
            cpuKinds.c_str(), renderer.c_str(), cores);
        std::fflush(stdout);
    }
    fs::remove_all(folder);
    return 0;
}
