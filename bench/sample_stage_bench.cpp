// The sample stage: the median time of one of its frames (the Discover objects preview's stage, 316 × 178
// points at 2 pixels a point, with the Flower risen: the made-up reading, the engine's step and the stack
// rendered) over the median time of one 1280 × 720 frame of the starter look drawn by an offline stage
// renderer, both in this thread's context in this run. Each frame is waited for (glFinish). Prints one
// JSON line: both medians in milliseconds, their ratio and the GL renderer.
//   sample_stage_bench [--frames N]
// Defaults: 120 frames after 10 warm-up frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "build_line.h"
#include "kit/theme.h"
#include "model/stack.h"
#include "onboarding/objects_preview.h"
#include "onboarding/sample_stage.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "stage/live_engine.h"
#include "stage/stage_renderer.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;
using bench::median;
using bench::starterFrameMilliseconds;

// Median milliseconds of one sample-stage frame at 632 × 356 pixels.
double sampleFrameMilliseconds(int frames) {
    SampleStage::Coordinator stage(1000);
    stage.stack = ObjectsPreview::sampleStack(1);
    stage.theme = Theme::dusk();
    std::vector<double> times;
    for (int i = -10; i < frames; ++i) {
        const auto start = Clock::now();
        stage.draw(1000 + (i + 11) / 30.0, 632, 356);
        glFinish();
        if (i >= 0) times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    if (stage.picture() == 0) std::fprintf(stderr, "sample_stage_bench: the sample stage drew no picture\n");
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 120;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(argv[i + 1]));
    printBuildLine();
    auto context = gl::OffscreenContext::create();
    if (!context) {
        std::fprintf(stderr, "sample_stage_bench: no GL context\n");
        return 1;
    }
    const std::string renderer = context->renderer();
    const double starter = starterFrameMilliseconds(frames);
    const double sample = sampleFrameMilliseconds(frames);
    std::printf(
        "{\"case\":\"sample_stage\",\"sample_frame_632x356_ms\":%.3f,\"starter_frame_1280x720_ms\":%.3f,"
        "\"sample_over_starter\":%.3f,\"renderer\":\"%s\"}\n",
        sample, starter, starter > 0 ? sample / starter : 0.0, renderer.c_str());
    return 0;
}
