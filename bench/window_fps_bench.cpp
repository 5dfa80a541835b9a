// Frames per second of Tessaron's real window, run under the X server in DISPLAY (Xvfb from
// scripts/test_services.sh, with its PulseAudio for the sound) playing a generated song, next to the
// stage renderer drawing the starter look offscreen at the stage's own size, as stage_fps_bench draws it.
//
// Each window case starts the program in its bench mode (TESSARON_BENCH_REPORT; see src/main.cpp) with a
// fresh temporary home, the song on its command line and the view of the case: "panel" (the default
// window with the side panel), "hidden" (the panel hidden), "expanded" (the stage expanded), "recording"
// (the default window recording the stage; a second line gives the frames a second its file holds),
// "recording-size" (the default window drawing its stage at the recording's size, recording nothing),
// "exporting" (the default window while the song exports as a 1080 x 1920 H.264 reel; its line gives the
// speed the exporting card shows), "live" (the Live deck, its controller model drawn with the stage; its
// warm-up is at least 40 s, which the model's first frames take on a software renderer) and "views" (the
// default window whose stage shows its last picture again while the frames are measured: the views' own
// cost, the stage's picture still laid in every frame); a
// case named with "-unpaced" after a view ("panel-unpaced") runs that
// view with the window drawing each frame as soon as the last is swapped, not at the stage's pace of 60 a
// second, so on a machine that draws faster than the pace the figure is what it can draw. The
// program measures its own main thread once the song has played for the warm-up: frames a second, the
// median and 95th-percentile time between frames, the main thread's CPU (per cent of one core) and its
// minor page faults per frame. The reference case, "starter", then draws Stack::starter() offscreen at
// the size the default window's stage was drawn at, each frame waited for (glFinish), for as long.
//
// Prints one JSON line per case and program, then one line per program with the default window's frame
// rate over the reference's, a figure that carries across machines and loads (paced, and unpaced with
// "panel-unpaced"), with "views-unpaced" the reference's frame rate over the views' (what the views cost
// a frame over what the stage costs), and, with the recording
// case, the recording window's frame rate over the default window's and over the window drawing its
// stage at the recording's size: what the recording itself costs; with the live case, the Live deck's
// frame rate over the default window's.
//   window_fps_bench [--program NAME=PATH]... [--seconds N] [--warmup N] [--cases panel,hidden,...]
// Defaults: the tessaron beside the bench's folder as "tessaron", 10 measured seconds after 2 seconds of
// playing, every case. Several --program flags compare builds in one run (cases interleaved).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench_kit.h"
#include "build_line.h"
#include "model/stack.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/media/video_decoder.h"
#include "stage/live_engine.h"
#include "stage/stage_renderer.h"

namespace {

using namespace tessaron;
using namespace tessaron::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Program {
    std::string name;
    fs::path path;
};

struct Options {
    std::vector<Program> programs;
    double seconds = 10;
    double warmup = 2;
    std::vector<std::string> cases{"panel", "panel-unpaced", "views-unpaced",  "hidden",    "expanded",
                                   "live",  "recording",     "recording-size", "exporting", "starter"};
};

// The Live deck's first frames make the controller model's programs, one a frame, each taking a software
// renderer about a second (about twenty of them): its case plays at least this long before its frames are
// measured.
constexpr double kLiveWarmup = 40;

constexpr std::string_view kUnpacedSuffix = "-unpaced";

// Whether a case is its view drawn unpaced ("panel-unpaced").
bool isUnpaced(const std::string& name) {
    return name.size() > kUnpacedSuffix.size() && name.ends_with(kUnpacedSuffix);
}

// The view a case shows ("panel" for "panel-unpaced").
std::string viewOf(const std::string& name) {
    return isUnpaced(name) ? name.substr(0, name.size() - kUnpacedSuffix.size()) : name;
}

// The warm-up of a case.
double warmupOf(const std::string& name, const Options& options) {
    return viewOf(name) == "live" ? std::max(options.warmup, kLiveWarmup) : options.warmup;
}

// A song of `seconds` at 44.1 kHz, 16-bit stereo, 120 BPM: a decaying low kick on each beat, a hat on
// the off-beats and a soft chord that changes every two bars, so every band of the analysis moves.
bool writeSong(const fs::path& path, double seconds) {
    constexpr int rate = 44100;
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 4);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(frames * 4);
    std::uint32_t noise = 12345;
    const double chords[4][3] = {
        {220, 277.2, 329.6}, {196, 246.9, 293.7}, {174.6, 220, 261.6}, {196, 246.9, 329.6}};
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double beat = t * 2;  // 120 BPM
        const double sinceBeat = (beat - std::floor(beat)) / 2;
        const double kick = std::exp(-sinceBeat * 18) *
                            std::sin(2 * std::numbers::pi * (50 + 60 * std::exp(-sinceBeat * 30)) * t);
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1;
        const double sinceHat = std::fmod(beat + 0.5, 1.0) / 2;
        const double hat = std::exp(-sinceHat * 60) * white * 0.3;
        const auto& chord = chords[static_cast<int>(t / 4) % 4];
        double pad = 0;
        for (double f : chord) pad += std::sin(2 * std::numbers::pi * f * t);
        const double mix = 0.55 * kick + hat + 0.08 * pad;
        const auto sample = static_cast<std::int16_t>(std::clamp(mix, -1.0, 1.0) * 30000);
        u16(static_cast<std::uint16_t>(sample));
        u16(static_cast<std::uint16_t>(sample));
    }
    return static_cast<bool>(out);
}

// Runs `program` on `song` in its bench mode with the view `view`, in a fresh home under `work`, and
// returns its report line; none when it failed (its output stays in the run's log). The run's home goes
// to `homeOut`.
std::optional<std::string> runWindow(const Program& program, const std::string& view, const fs::path& song,
                                     const fs::path& work, const Options& options, fs::path* homeOut) {
    static int run = 0;
    const fs::path home = work / ("run" + std::to_string(++run));
    *homeOut = home;
    fs::create_directories(home / ".config");
    fs::create_directories(home / ".local/share");
    fs::create_directories(home / ".cache");
    const fs::path report = home / "report.json";
    const fs::path log = home / "log.txt";
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        unsetenv("XDG_VIDEOS_DIR");
        setenv("TESSARON_BENCH_REPORT", report.c_str(), 1);
        setenv("TESSARON_BENCH_VIEW", viewOf(view).c_str(), 1);
        if (isUnpaced(view))
            setenv("TESSARON_BENCH_UNPACED", "1", 1);
        else
            unsetenv("TESSARON_BENCH_UNPACED");
        setenv("TESSARON_BENCH_SECONDS", std::to_string(options.seconds).c_str(), 1);
        setenv("TESSARON_BENCH_WARMUP", std::to_string(warmupOf(view, options)).c_str(), 1);
        if (std::FILE* out = std::freopen(log.c_str(), "w", stdout)) dup2(fileno(out), STDERR_FILENO);
        execl(program.path.c_str(), program.path.c_str(), song.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The program ends itself after the run; one that hangs is stopped.
    const auto deadline =
        Clock::now() + std::chrono::duration<double>(warmupOf(view, options) + options.seconds + 120);
    int status = 0;
    bool ended = false;
    while (!ended) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
        } else if (Clock::now() > deadline) {
            kill(pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            if (waitpid(pid, &status, WNOHANG) != pid) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            ended = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::ifstream in(report);
    std::string line;
    if (!std::getline(in, line) || line.size() < 2) {
        std::fprintf(stderr, "window_fps_bench: %s gave no report for \"%s\" (see %s)\n",
                     program.name.c_str(), view.c_str(), log.c_str());
        return std::nullopt;
    }
    return line;
}

// The frames of the recording a run left in its home (the working folder's Tessaron-….mp4), the file's
// seconds and the frames a second it holds, as a JSON object's fields; none without a readable file.
std::optional<std::string> recordedFile(const fs::path& home) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(home, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("Tessaron-", 0) != 0 || it->path().extension() != ".mp4") continue;
        std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(it->path(), {});
        if (!decoder) return std::nullopt;
        long frames = 0;
        double first = 0, last = 0;
        while (decoder->advance()) {
            if (frames++ == 0) first = decoder->frameTime();
            last = decoder->frameTime();
        }
        const double seconds = std::max(decoder->duration(), last - first);
        char line[160];
        std::snprintf(line, sizeof line, "\"file_frames\":%ld,\"file_seconds\":%.2f,\"file_fps\":%.2f",
                      frames, seconds, seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
        return line;
    }
    return std::nullopt;
}

// One number of a flat JSON line, 0 when missing.
double field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const std::size_t at = line.find(key);
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + key.size());
}

struct ThreadUse {
    double cpu = 0;
    long faults = 0;
};

ThreadUse threadUse() {
    ThreadUse use;
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        use.cpu = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) == 0) use.faults = usage.ru_minflt;
    return use;
}

// The starter look drawn offscreen at width × height as stage_fps_bench draws it (a steady synthetic
// beat through the live engine, each frame waited for), for the warm-up and then the measured seconds.
std::string measureStarter(const Options& options, int width, int height, const std::string& gpu) {
    BenchModel model(Stack::starter());
    StageRenderer renderer(model, StageRenderer::Mode::offline());
    renderer.setLiveIntensity({});
    if (!renderer.ensureTargets(width, height)) return {};
    LiveEngine engine;
    double now = 800000000.0, songTime = 0;
    const auto draw = [&] {
        LiveAnalyzer::Reading reading;
        const double phase = std::fmod(songTime * 2, 1.0);  // 120 BPM
        reading.low = std::exp(-6 * phase);
        reading.mid = 0.4 + 0.2 * std::sin(songTime * 3);
        reading.high = 0.3;
        reading.hit = phase < 0.03 ? 0.8 : 0;
        reading.beats = songTime * 2;
        const LiveEngine::Frame& frame = engine.step(now += 1.0 / 30, true, nullptr, reading, songTime, 120);
        songTime += 1.0 / 30;
        if (auto look = renderer.look()) renderer.renderStack(frame, width, height, *look, {}, {}, 1.0 / 30);
        glFinish();
    };
    const auto warmEnd = Clock::now() + std::chrono::duration<double>(options.warmup);
    while (Clock::now() < warmEnd) draw();
    std::vector<double> times;
    const ThreadUse before = threadUse();
    const auto start = Clock::now();
    auto last = start;
    while (std::chrono::duration<double>(last - start).count() < options.seconds) {
        draw();
        const auto t = Clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t - last).count());
        last = t;
    }
    const ThreadUse after = threadUse();
    const double total = std::chrono::duration<double>(last - start).count();
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(
                                                    std::lround(q * static_cast<double>(times.size() - 1))))];
    };
    char line[512];
    std::snprintf(
        line, sizeof line,
        "{\"frames\":%zu,\"seconds\":%.2f,\"fps\":%.2f,\"p50_ms\":%.2f,\"p95_ms\":%.2f,"
        "\"main_cpu_percent\":%.1f,\"faults_per_frame\":%.2f,\"stage_width\":%d,\"stage_height\":%d,"
        "\"renderer\":\"%s\"}",
        times.size(), total, static_cast<double>(times.size()) / total, at(0.5), at(0.95),
        100 * (after.cpu - before.cpu) / total,
        static_cast<double>(after.faults - before.faults) / static_cast<double>(times.size()), width, height,
        gpu.c_str());
    return line;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--program") {
            const std::size_t eq = value.find('=');
            if (eq == std::string::npos) return false;
            options.programs.push_back({value.substr(0, eq), fs::absolute(value.substr(eq + 1))});
        } else if (flag == "--seconds") {
            options.seconds = std::max(1.0, std::atof(value.c_str()));
        } else if (flag == "--warmup") {
            options.warmup = std::max(0.0, std::atof(value.c_str()));
        } else if (flag == "--cases") {
            options.cases = splitList(value);
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: window_fps_bench [--program NAME=PATH]... [--seconds N] [--warmup N] "
            "[--cases "
            "panel,panel-unpaced,views-unpaced,hidden,expanded,live,recording,recording-size,exporting,"
            "starter]\n");
        return 2;
    }
    printBuildLine();
    if (options.programs.empty()) {
        std::error_code error;
        const fs::path self = fs::read_symlink("/proc/self/exe", error);
        options.programs.push_back({"tessaron", self.parent_path().parent_path() / "tessaron"});
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr,
                     "window_fps_bench: no X server in DISPLAY (start one with scripts/test_services.sh)\n");
        return 1;
    }
    char folder[] = "/tmp/window_fps_bench.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const fs::path work = folder;
    const fs::path song = work / "song.wav";
    // The song outlasts the run: its analysis comes first, then the longest warm-up and the measured
    // seconds.
    double warmup = options.warmup;
    for (const std::string& view : options.cases) warmup = std::max(warmup, warmupOf(view, options));
    if (!writeSong(song, warmup + options.seconds + 60)) {
        std::fprintf(stderr, "window_fps_bench: could not write the song\n");
        return 1;
    }

    std::map<std::string, double> windowFps;               // by program: the default window's frames a second
    std::map<std::string, double> unpacedFps;              // and unpaced
    std::map<std::string, double> viewsFps;                // and its views alone, unpaced
    std::map<std::string, std::pair<int, int>> stageSize;  // by program: its stage's size
    std::map<std::string, double> liveFps;                 // by program: the Live deck's
    std::map<std::string, double> recordingFps;            // by program: the recording window's
    std::map<std::string, double> recordingSizeFps;        // and the window's at the recording's size
    bool failed = false;
    for (const std::string& view : options.cases) {
        if (view == "starter") continue;
        for (const Program& program : options.programs) {
            fs::path home;
            const std::optional<std::string> line = runWindow(program, view, song, work, options, &home);
            if (!line) {
                failed = true;
                continue;
            }
            if (view == "panel") windowFps[program.name] = field(*line, "fps");
            // The stage's size is the default window's, whichever of its cases ran.
            if (view == "panel" || view == "panel-unpaced" || view == "views" || view == "views-unpaced")
                stageSize.try_emplace(program.name, static_cast<int>(field(*line, "stage_width")),
                                      static_cast<int>(field(*line, "stage_height")));
            if (view == "panel-unpaced") unpacedFps[program.name] = field(*line, "fps");
            if (view == "views-unpaced") viewsFps[program.name] = field(*line, "fps");
            if (view == "live") liveFps[program.name] = field(*line, "fps");
            if (view == "recording") recordingFps[program.name] = field(*line, "fps");
            if (view == "recording-size") recordingSizeFps[program.name] = field(*line, "fps");
            std::printf("{\"case\":\"%s\",\"program\":\"%s\",%s\n", view.c_str(), program.name.c_str(),
                        line->c_str() + 1);
            if (view == "recording") {
                const std::optional<std::string> file = recordedFile(home);
                std::printf("{\"case\":\"recording_file\",\"program\":\"%s\",%s}\n", program.name.c_str(),
                            file ? file->c_str() : "\"file_frames\":0");
            }
            std::fflush(stdout);
        }
    }

    double starterFps = 0;
    if (std::find(options.cases.begin(), options.cases.end(), "starter") != options.cases.end()) {
        // At the default window's stage size (the first program's), or 1280 × 720 without one.
        std::pair<int, int> size{1280, 720};
        if (!stageSize.empty() && stageSize.begin()->second.first > 0)
            size = stageSize[options.programs.front().name];
        gl::ContextError error;
        auto context = gl::OffscreenContext::create(&error);
        if (!context) {
            std::fprintf(stderr, "window_fps_bench: %s\n", error.message().c_str());
            return 1;
        }
        const std::string line = measureStarter(options, size.first, size.second, context->renderer());
        starterFps = field(line, "fps");
        std::printf("{\"case\":\"starter\",\"program\":\"stage_bench\",%s\n", line.c_str() + 1);
        std::fflush(stdout);
    }
    for (const auto& [name, fps] : windowFps) {
        if (starterFps <= 0) continue;
        std::printf("{\"ratio\":\"window_over_starter\",\"program\":\"%s\",\"value\":%.2f}\n", name.c_str(),
                    fps / starterFps);
    }
    for (const auto& [name, fps] : unpacedFps) {
        if (starterFps <= 0) continue;
        std::printf("{\"ratio\":\"unpaced_window_over_starter\",\"program\":\"%s\",\"value\":%.2f}\n",
                    name.c_str(), fps / starterFps);
    }
    for (const auto& [name, fps] : viewsFps) {
        if (starterFps <= 0 || fps <= 0) continue;
        std::printf("{\"ratio\":\"views_cost_over_starter\",\"program\":\"%s\",\"value\":%.2f}\n",
                    name.c_str(), starterFps / fps);
    }
    for (const auto& [name, fps] : liveFps) {
        if (windowFps[name] <= 0) continue;
        std::printf("{\"ratio\":\"live_over_window\",\"program\":\"%s\",\"value\":%.2f}\n", name.c_str(),
                    fps / windowFps[name]);
    }
    for (const auto& [name, fps] : recordingFps) {
        if (windowFps[name] <= 0) continue;
        std::printf("{\"ratio\":\"recording_over_window\",\"program\":\"%s\",\"value\":%.2f}\n", name.c_str(),
                    fps / windowFps[name]);
    }
    for (const auto& [name, fps] : recordingFps) {
        if (recordingSizeFps[name] <= 0) continue;
        std::printf("{\"ratio\":\"recording_over_recording_size\",\"program\":\"%s\",\"value\":%.2f}\n",
                    name.c_str(), fps / recordingSizeFps[name]);
    }
    std::error_code error;
    if (!failed) fs::remove_all(work, error);
    return failed ? 1 : 0;
}
