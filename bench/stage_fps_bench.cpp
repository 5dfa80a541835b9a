// Frames per second of the stage renderer drawing offscreen, as an export draws: the starter look, each
// image effect alone and the poppies at their fullest (four plants, fully grown), at 1280 × 720 and 1920 ×
// 1080, fed by the live engine with a steady synthetic beat. Prints one JSON line per case with the GL
// renderer's name, so the costly effects stand out and the stage can be compared with other visualisers on
// the same machine.
//   stage_fps_bench [seconds per case, default 2]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/effect_kind.h"
#include "model/stack.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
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

// Draws `stack` for about `seconds` of wall time and answers frames per second.
double measure(const Stack& stack, int width, int height, double seconds) {
    BenchModel model(stack);
    StageRenderer renderer(model, StageRenderer::Mode::offline());
    renderer.setLiveIntensity({});
    if (!renderer.ensureTargets(width, height)) return 0;
    LiveEngine engine;
    double now = 800000000.0, songTime = 0;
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
        const LiveEngine::Frame& frame = engine.step(now += 1.0 / 30, true, nullptr, reading, songTime, 120);
        songTime += 1.0 / 30;
        if (auto look = renderer.look()) renderer.renderStack(frame, width, height, *look, {}, {}, 1.0 / 30);
        glFinish();
        ++frames;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= seconds && frames >= 3) return frames / elapsed;
    }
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
    return 0;
}
