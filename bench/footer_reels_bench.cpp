// The footer's frame with the record reels turning, over the same footer before a recording: each frame
// builds the footer's ImGui frame (the reels composed from their cached layers and uploaded) and renders it
// into an offscreen 1200 × 60 target at scale 2 on this thread's GL context, waited for (glFinish). Prints
// one JSON line: the two medians in milliseconds and their ratio, with the GL renderer.
//   footer_reels_bench [--frames N]
// Defaults: 300 frames each phase, in alternating blocks, after 30 warm-up frames each.
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "bench_kit.h"
#include "build_line.h"
#include "chrome/footer_view.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/texture.h"
#include "platform/store/defaults.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
    printBuildLine();

    MainQueue::adoptMainThread();
    const std::string folder = bench::freshHome("footer-reels");
    if (folder.empty()) return 1;

    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {1200, 60};
    io.DisplayFramebufferScale = {2, 2};
    loadFonts(*io.Fonts);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    auto kit = std::make_unique<KitContext>();

    auto store = std::make_unique<Defaults>(std::filesystem::path(folder) / "settings.sqlite");
    auto model = std::make_unique<AppModel>(*store, AppServices{});
    auto footer = std::make_unique<FooterView>(*model);

    gl::Texture target(2400, 120, gl::TextureFormat::rgba8);
    gl::Framebuffer framebuffer(target);
    // The two phases alternate in blocks of 25 frames (the first 5 of each not counted), so that a change in
    // the machine's load falls on both alike.
    std::vector<double> times[2];
    auto run = [&](bool reels, int count) {
        for (int i = -5; i < count; ++i) {
            const auto start = Clock::now();
            MainQueue::shared().drain();
            ImGui_ImplOpenGL3_NewFrame();
            io.DeltaTime = 1.0f / 60;
            ImGui::NewFrame();
            kit->beginFrame(Theme::dusk(), false);
            footer->reelsOut = false;
            if (reels) {
                // Out and at full speed, as five seconds into a recording.
                footer->reelsOut = true;
                footer->reelsStarted = kit->now() - 5;
                footer->reelsStopped.reset();
            }
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize(io.DisplaySize);
            ImGui::Begin("##footer", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            footer->draw({0, 0}, 1160);
            ImGui::End();
            kit->endFrame();
            ImGui::Render();
            framebuffer.bind();
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glFinish();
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
        frames, before, turning, turning / before, context->renderer().c_str());

    footer.reset();
    model.reset();
    MainQueue::shared().drain();
    kit.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    std::filesystem::remove_all(folder);
    return 0;
}
