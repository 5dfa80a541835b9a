// Frames per second of the stage renderer drawing offscreen, as an export draws: the starter look, each
// image effect alone, the poppies at their fullest (four plants, fully grown) and each bead-drawn grown
// effect at its largest settings late in a synthetic three-minute song (with the CPU time its layout
// takes per frame beside the frame rate), at 1280 × 720 and 1920 ×
// 1080, fed by the live engine with a steady synthetic beat. Prints one JSON line per case with the GL
// renderer's name, so the costly effects stand out and the stage can be compared with other visualisers on
// the same machine.
//   stage_fps_bench [seconds per case, default 2]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "audio/song_analysis.h"
#include "kit/theme.h"
#include "model/effect_kind.h"
#include "model/stack.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "stage/grown_passes.h"
#include "stage/live_engine.h"
#include "stage/stage_renderer.h"

namespace {

using namespace tessaron;

// Hands the renderer one fixed look.
class BenchModel final : public StageRenderer::Model {
public:
    explicit BenchModel(Stack stack) : m_stack(std::move(stack)) {}
    Stack stageStack() override { return m_stack; }
    SourceKind sourceKind() override { return m_stack.source.kind; }

private:
    Stack m_stack;
};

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

// Draws `stack` for about `seconds` of wall time and answers frames per second; with `song`, from its
// 150th second on.
double measure(const Stack& stack, int width, int height, double seconds,
               std::shared_ptr<const SongAnalysis> song = nullptr) {
    BenchModel model(stack);
    StageRenderer renderer(model, StageRenderer::Mode::offline());
    renderer.setLiveIntensity({});
    if (!renderer.ensureTargets(width, height)) return 0;
    LiveEngine engine;
    double now = 800000000.0, songTime = song ? 150 : 0;
    int frames = 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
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
        glFinish();
        ++frames;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= seconds && frames >= 3) return frames / elapsed;
    }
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
        const auto start = std::chrono::steady_clock::now();
        grown.grownBeads(card, frame, width, height, uniforms, 1.0 / 30, Theme::dusk(), i % 3);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    return total / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "stage_fps_bench: %s\n", error.message().c_str());
        return 1;
    }
    const std::string gpu = context->renderer();
    struct Size {
        int w, h;
    } sizes[] = {{1280, 720}, {1920, 1080}};
    auto report = [&](const std::string& name, const Stack& stack) {
        for (const Size& s : sizes) {
            std::printf("{\"case\":\"%s\",\"width\":%d,\"height\":%d,\"fps\":%.2f,\"renderer\":\"%s\"}\n",
                        name.c_str(), s.w, s.h, measure(stack, s.w, s.h, seconds), gpu.c_str());
            std::fflush(stdout);
        }
    };
    report("starter", Stack::starter());
    for (EffectKind kind : allEffectKinds()) {
        if (isGrown(kind)) continue;
        Stack alone = Stack::starter();
        alone.layers = {EffectLayer(kind)};
        report(std::string(rawName(kind)), alone);
    }
    Stack poppies = Stack::starter();
    EffectLayer flowers(EffectKind::poppies);
    flowers.values[0] = 1;  // four plants
    flowers.start = 0;      // grown all along
    poppies.layers = {flowers};
    report("poppies", poppies);

    const auto song = syntheticSong();
    for (EffectKind kind : allEffectKinds()) {
        if (!drawsBeads(kind)) continue;
        EffectLayer card(kind);
        std::fill(card.values.begin(), card.values.end(), 1.0);  // every setting at its largest
        card.start = 0;
        Stack alone = Stack::starter();
        alone.layers = {card};
        for (const Size& s : sizes) {
            std::printf(
                "{\"case\":\"%s\",\"width\":%d,\"height\":%d,\"fps\":%.2f,\"layout_ms\":%.3f,"
                "\"renderer\":\"%s\"}\n",
                std::string(rawName(kind)).c_str(), s.w, s.h, measure(alone, s.w, s.h, seconds, song),
                layoutMilliseconds(card, s.w, s.h, 90, song), gpu.c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
