// The footer's frame with the record reels turning, over the same footer before a recording: each frame
// builds the footer's ImGui frame (the reels composed from their cached layers and uploaded) and renders it
// into an offscreen 1200 × 60 target at scale 2 on this thread's GL context, waited for (glFinish). Prints
// one JSON line: the two medians in milliseconds and their ratio, with the GL renderer.
//   footer_reels_bench [--frames N]
// Defaults: 300 frames each phase, in alternating blocks, after 30 warm-up frames each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/app_model.h"
#include "bench_kit.h"
#include "build_line.h"
#include "chrome/footer_view.h"
#include "kit/kit_context.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/texture.h"
#include "view_bench.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
    printBuildLine();

    const std::unique_ptr<bench::ViewBench> views = bench::ViewBench::open("footer-reels", {1200, 60}, 2);
    if (!views) return 1;
    KitContext* kit = views->kit.get();
    AppModel* model = views->model.get();
    auto footer = std::make_unique<FooterView>(*model);

    gl::Texture target(2400, 120, gl::TextureFormat::rgba8);
    gl::Framebuffer framebuffer(target);
    // The two phases alternate in blocks of 25 frames (the first 5 of each not counted), so that a change in
    // the machine's load falls on both alike.
    std::vector<double> times[2];
    auto run = [&](bool reels, int count) {
        for (int i = -5; i < count; ++i) {
            const auto start = Clock::now();
            views->beginFrame();
            footer->reelsOut = false;
            if (reels) {
                // Out and at full speed, as five seconds into a recording.
                footer->reelsOut = true;
                footer->reelsStarted = kit->now() - 5;
                footer->reelsStopped.reset();
            }
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##footer", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            footer->draw({0, 0}, 1160);
            ImGui::End();
            views->endFrame();
            bench::ViewBench::renderInto(framebuffer);
            if (i >= 0)
                times[reels].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    };
    run(false, 30);
    run(true, 30);
    times[0].clear();
    times[1].clear();
    for (int done = 0; done < frames; done += 20) {
        run(false, 20);
        run(true, 20);
    }
    const double before = bench::median(times[0]);
    const double turning = bench::median(times[1]);
    std::printf(
        "{\"bench\":\"footer_reels\",\"frames\":%d,\"before_ms\":%.3f,\"reels_ms\":%.3f,\"ratio\":%.3f,"
        "\"renderer\":\"%s\"}\n",
        frames, before, turning, turning / before, views->context->renderer().c_str());
    return 0;
}
