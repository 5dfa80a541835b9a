// Frames per second of the stage renderer drawing offscreen, as an export draws, at 1280 × 720 and
// 1920 × 1080: a single full-screen copy pass (the floor any stage frame stands on), the starter look,
// each image effect alone at its initial values over the starter's aura, the poppies at their fullest
// (four plants, fully grown), fed by the live engine with a steady synthetic beat, and each bead-drawn
// grown effect at its largest settings late in a synthetic three-minute song (with the CPU time its
// layout takes per frame beside the frame rate), and looks of many cards (look8 … look320: every image
// effect in turn, as many cards as the name says, over the starter's aura) for the bound on a whole
// look's cards. Every frame is
// waited for (glFinish), so a frame's time is what the renderer really costs and not what the driver queued.
// On Mesa's llvmpipe the number of render threads follows LP_NUM_THREADS as set in the environment.
//
// Prints one JSON line per case: frames per second and the median and 95th-percentile frame times in
// milliseconds, the median processor time a frame takes the whole process (cpu_p50_ms, llvmpipe's
// threads with it, which other programs' load sways far less than the wall clock), the median frame time over
// the copy pass's at the same size (over_copy, a figure that carries across machines and loads; when the copy
// case ran), with the GL renderer and LP_NUM_THREADS; then, last, one line per size with the starter look's
// median frame time over the copy pass's.
//   stage_fps_bench [--frames N] [--warmup N] [--sizes 720,1080] [--cases copy,starter,bloom,...]
// Defaults: 600 measured frames after 30 warm-up frames, both sizes, every case.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/song_analysis.h"
#include "bench_kit.h"
#include "build_line.h"
#include "kit/theme.h"
#include "model/effect_kind.h"
#include "model/stack.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"
#include "stage/grown_passes.h"
#include "stage/live_engine.h"
#include "stage/pipeline_cache.h"
#include "stage/stage_renderer.h"
#include "stage/stage_uniforms.h"

namespace {

using namespace tessaron;
using namespace tessaron::bench;
using Clock = std::chrono::steady_clock;

struct Options {
    int frames = 600;
    int warmup = 30;
    std::vector<int> heights{720, 1080};
    std::set<std::string> cases;  // empty: every case
};

struct Result {
    double fps = 0;
    double p50 = 0;  // milliseconds
    double p95 = 0;
    double cpuP50 =
        0;  // milliseconds of processor time a frame, every thread of the process (llvmpipe's too)
};

// The processor time of the whole process so far, milliseconds.
double processorMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Times `frames` calls of `draw` after `warmup` untimed ones, each waited for with glFinish.
template <class Draw>
Result timeFrames(const Options& options, Draw draw) {
    for (int i = 0; i < options.warmup; ++i) {
        draw();
        glFinish();
    }
    std::vector<double> times, processor;
    times.reserve(static_cast<std::size_t>(options.frames));
    const auto start = Clock::now();
    for (int i = 0; i < options.frames; ++i) {
        const auto before = Clock::now();
        const double cpuBefore = processorMs();
        draw();
        glFinish();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        processor.push_back(processorMs() - cpuBefore);
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    Result result;
    if (times.empty() || total <= 0) return result;
    result.fps = static_cast<double>(times.size()) / total;
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) {
        const auto i = static_cast<std::size_t>(std::lround(q * static_cast<double>(times.size() - 1)));
        return times[std::min(i, times.size() - 1)];
    };
    result.p50 = at(0.5);
    result.p95 = at(0.95);
    result.cpuP50 = median(processor);
    return result;
}

// The floor: one full-screen copy from one target into another of the same size.
Result measureCopy(const Options& options, int width, int height) {
    PipelineCache pipelines(true, PipelineCache::Library::standard());
    const gl::Program* copy = pipelines.pipeline("fx_copy");
    auto from = gl::RenderTarget::make(width, height);
    auto into = gl::RenderTarget::make(width, height);
    if (!copy || !from || !into) return {};
    gl::PassEncoder::clear(from->framebuffer(), {0.3f, 0.5f, 0.7f, 1.0f});
    gl::PassEncoder encoder;
    return timeFrames(options, [&] {
        gl::FullScreenPass pass;
        pass.textures[0] = from->texture();
        StageUniforms block;
        block.size = {static_cast<float>(width), static_cast<float>(height)};
        pass.buffers[0] = gl::PassBytes::of(block);
        encoder.draw(into->framebuffer(), *copy, pass);
    });
}

// A three-minute song whose growth rises evenly, with a strike every 1.5 s.
std::shared_ptr<const SongAnalysis> syntheticSong() {
    auto song = std::make_shared<SongAnalysis>();
    song->duration = 180;
    song->frameRate = 10;
    for (auto& curve : song->growthCurves)
        for (int i = 0; i <= 1800; ++i) curve.push_back(static_cast<float>(i) / 1800);
    for (double t = 1; t < 180; t += 1.5) song->strikes.push_back({t, 0.6 + 0.4 * std::fmod(t * 0.37, 1.0)});
    song->bpm = 120;
    return song;
}

// Milliseconds of CPU a frame spends laying out the bead card `card` (no drawing), over `frames` frames
// late in `song`.
double layoutMilliseconds(const EffectLayer& card, int width, int height, int frames,
                          const std::shared_ptr<const SongAnalysis>& song) {
    GrownPasses grown(false, nullptr, {});
    LiveEngine engine;
    double now = 800000000.0, songTime = 150;
    StageUniforms uniforms;
    double total = 0;
    for (int i = 0; i < frames; ++i) {
        const LiveEngine::Frame& frame =
            engine.step(now += 1.0 / 30, true, song, std::nullopt, songTime, 120);
        songTime += 1.0 / 30;
        const auto start = Clock::now();
        grown.grownBeads(card, frame, width, height, uniforms, 1.0 / 30, Theme::dusk(), i % 3);
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    return total / frames;
}

// Draws `stack` as an offline renderer does, one frame of a 30 fps export at a time; with `song`, from
// its 150th second on.
Result measureStack(const Options& options, const Stack& stack, int width, int height,
                    const std::shared_ptr<const SongAnalysis>& song) {
    BenchModel model(stack);
    StageRenderer renderer(model, StageRenderer::Mode::offline());
    renderer.setLiveIntensity({});
    if (!renderer.ensureTargets(width, height)) return {};
    LiveEngine engine;
    double now = 800000000.0, songTime = song ? 150 : 0;
    return timeFrames(options, [&] {
        LiveAnalyzer::Reading reading;
        const double phase = std::fmod(songTime * 2, 1.0);  // 120 BPM
        reading.low = std::exp(-6 * phase);
        reading.mid = 0.4 + 0.2 * std::sin(songTime * 3);
        reading.high = 0.3;
        reading.hit = phase < 0.03 ? 0.8 : 0;
        reading.beats = songTime * 2;
        const LiveEngine::Frame& frame =
            song ? engine.step(now += 1.0 / 30, true, song, std::nullopt, songTime, 120)
                 : engine.step(now += 1.0 / 30, true, nullptr, reading, songTime, 120);
        songTime += 1.0 / 30;
        if (auto look = renderer.look()) renderer.renderStack(frame, width, height, *look, {}, {}, 1.0 / 30);
    });
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--frames") {
            options.frames = std::max(std::atoi(value), 1);
        } else if (flag == "--warmup") {
            options.warmup = std::max(std::atoi(value), 0);
        } else if (flag == "--sizes") {
            options.heights.clear();
            for (const std::string& h : splitList(value)) options.heights.push_back(std::atoi(h.c_str()));
        } else if (flag == "--cases") {
            for (const std::string& c : splitList(value)) options.cases.insert(c);
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
    printBuildLine();
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: stage_fps_bench [--frames N] [--warmup N] [--sizes 720,1080] [--cases a,b]\n");
        return 2;
    }
    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "stage_fps_bench: %s\n", error.message().c_str());
        return 1;
    }
    const std::string gpu = context->renderer();
    const char* threadsSet = std::getenv("LP_NUM_THREADS");
    const std::string threads = threadsSet ? threadsSet : "";

    // The cases in order: the floor, the starter look, each image effect alone, the poppies, then each
    // bead-drawn grown effect late in a song.
    struct Case {
        std::string name;
        Stack stack;
        std::optional<EffectLayer> beads;  // a bead card, drawn late in the song
    };
    std::vector<Case> cases;
    cases.push_back({"copy", Stack(), std::nullopt});
    cases.push_back({"starter", Stack::starter(), std::nullopt});
    for (EffectKind kind : allEffectKinds()) {
        if (isGrown(kind)) continue;
        Stack alone = Stack::starter();
        alone.layers = {EffectLayer(kind)};
        cases.push_back({std::string(rawName(kind)), std::move(alone), std::nullopt});
    }
    Stack poppies = Stack::starter();
    EffectLayer flowers(EffectKind::poppies);
    flowers.values[0] = 1;  // four plants
    flowers.start = 0;      // grown all along
    poppies.layers = {flowers};
    cases.push_back({"poppies", std::move(poppies), std::nullopt});
    for (EffectKind kind : allEffectKinds()) {
        if (!drawsBeads(kind)) continue;
        EffectLayer card(kind);
        std::fill(card.values.begin(), card.values.end(), 1.0);  // every setting at its largest
        card.start = 0;
        Stack alone = Stack::starter();
        alone.layers = {card};
        cases.push_back({std::string(rawName(kind)), std::move(alone), card});
    }

    // Crowded looks: the image effects in turn, up to the 5 × 64 cards the lists alone would allow.
    std::vector<EffectKind> images;
    for (EffectKind kind : allEffectKinds())
        if (!isGrown(kind)) images.push_back(kind);
    for (int count : {8, 16, 32, 48, 64, 96, 128, 320}) {
        Stack crowded = Stack::starter();
        crowded.layers.clear();
        for (int i = 0; i < count; ++i)
            crowded.layers.emplace_back(images[static_cast<std::size_t>(i) % images.size()]);
        cases.push_back({"look" + std::to_string(count), std::move(crowded), std::nullopt});
    }

    const auto song = syntheticSong();
    std::map<int, Result> copyAt, starterAt;  // by height
    for (const Case& c : cases) {
        const std::string& name = c.name;
        if (!options.cases.empty() && !options.cases.count(name)) continue;
        for (int height : options.heights) {
            const int width = height * 16 / 9;
            const Result r = name == "copy"
                                 ? measureCopy(options, width, height)
                                 : measureStack(options, c.stack, width, height, c.beads ? song : nullptr);
            if (name == "copy") copyAt[height] = r;
            if (name == "starter") starterAt[height] = r;
            std::string layout;
            if (c.beads) {
                char text[48];
                std::snprintf(text, sizeof text, ",\"layout_ms\":%.3f",
                              layoutMilliseconds(*c.beads, width, height, 90, song));
                layout = text;
            }
            // The frame's median time over the copy pass's at this size, when the copy ran first.
            std::string overCopy;
            if (const auto copy = copyAt.find(height); copy != copyAt.end() && copy->second.p50 > 0) {
                char text[48];
                std::snprintf(text, sizeof text, ",\"over_copy\":%.2f", r.p50 / copy->second.p50);
                overCopy = text;
            }
            std::printf(
                "{\"case\":\"%s\",\"width\":%d,\"height\":%d,\"frames\":%d,\"fps\":%.2f,\"p50_ms\":%.3f,"
                "\"p95_ms\":%.3f,\"cpu_p50_ms\":%.3f%s%s,\"lp_num_threads\":\"%s\",\"renderer\":\"%s\"}\n",
                name.c_str(), width, height, options.frames, r.fps, r.p50, r.p95, r.cpuP50, overCopy.c_str(),
                layout.c_str(), threads.c_str(), gpu.c_str());
            std::fflush(stdout);
        }
    }
    for (int height : options.heights) {
        const auto copy = copyAt.find(height);
        const auto starter = starterAt.find(height);
        if (copy == copyAt.end() || starter == starterAt.end() || copy->second.p50 <= 0) continue;
        std::printf("{\"ratio\":\"starter_over_copy\",\"width\":%d,\"height\":%d,\"value\":%.2f}\n",
                    height * 16 / 9, height, starter->second.p50 / copy->second.p50);
    }
    return 0;
}
