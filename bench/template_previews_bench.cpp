// The templates' preview pictures: the time of one whole batch (the nine built-in templates drawn on the
// previews' worker with its own GL context, 90 frames each at 480 × 300, each last frame read back and
// handed to the main queue) over the time of one 1280 × 720 frame of the starter look drawn by an offline
// stage renderer in this thread's context, both measured in this run. Each frame is waited for
// (glFinish). Prints one JSON line: the batch's seconds, the frame's median milliseconds and their
// ratio, with the GL renderer.
//   template_previews_bench [--batches N] [--frames N]
// Defaults: 3 batches (the median is taken) and 120 frames after 10 warm-up frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_kit.h"
#include "build_line.h"
#include "kit/theme.h"
#include "model/stack.h"
#include "model/template.h"
#include "onboarding/template_previews.h"
#include "platform/core/main_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "stage/live_engine.h"
#include "stage/stage_renderer.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;
using bench::median;
using bench::starterFrameMilliseconds;

// Seconds of one whole batch of the built-in templates, from render() to its end on the main queue.
double batchSeconds() {
    TemplatePreviews previews;
    const auto start = Clock::now();
    previews.render(Template::builtIn(), std::string("Bench#180"), TemplatePreviews::Against{});
    while (previews.running()) {
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const Template& t : Template::builtIn())
        if (!previews.image(t.id)) std::fprintf(stderr, "no picture for %s\n", t.id.c_str());
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int batches = 3;
    int frames = 120;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--batches")) batches = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(argv[i + 1]));
    }
    printBuildLine();
    MainQueue::adoptMainThread();
    auto context = gl::OffscreenContext::create();
    if (!context) {
        std::fprintf(stderr, "template_previews_bench: no GL context\n");
        return 1;
    }
    const std::string renderer = context->renderer();
    const double frame = starterFrameMilliseconds(frames);
    std::vector<double> runs;
    for (int i = 0; i < batches; ++i) runs.push_back(batchSeconds());
    const double batch = median(runs);
    std::printf(
        "{\"case\":\"template_previews\",\"batch_s\":%.3f,\"starter_frame_1280x720_ms\":%.3f,"
        "\"batch_over_frame\":%.1f,\"renderer\":\"%s\"}\n",
        batch, frame, frame > 0 ? batch * 1000 / frame : 0.0, renderer.c_str());
    return 0;
}
