// The mini player's readout picture, drawn on Cairo by the kit's painter: the device's readout screen at
// 2 pixels a point (`readoutPicture`, what the device view asks for up to 15 times a second) and the
// galleries' and the card's still at 3 pixels a point with the device's own face (`readoutImage`), each
// inside a kit frame, for the portrait device's readout size. Prints one JSON line: the medians in
// milliseconds and each as a share of one 60 Hz frame (16.7 ms).
//   readout_picture_bench [--runs N]
// Default: 200 pictures of each, in alternating blocks, after 10 warm-up pictures of each.
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/app_model.h"
#include "bench_kit.h"
#include "build_line.h"
#include "devices/render/device_geometry.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "mini/device_look.h"
#include "mini/readout_picture.h"
#include "platform/core/main_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/store/defaults.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 1000.0 / 60.0;

}  // namespace

int main(int argc, char** argv) {
    int runs = 200;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    printBuildLine();

    MainQueue::adoptMainThread();
    const std::string folder = bench::freshHome("readout-picture");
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
    io.DisplaySize = {800, 600};
    io.DisplayFramebufferScale = {2, 2};
    loadFonts(*io.Fonts);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    auto kit = std::make_unique<KitContext>();

    auto store = std::make_unique<Defaults>(std::filesystem::path(folder) / "settings.sqlite");
    auto model = std::make_unique<AppModel>(*store, AppServices{});
    const DeviceGeometry geometry(MiniLayout::portrait, StageShape::window);

    // ×2: the device's readout screen. ×3: the still's, in the device's own face.
    const auto twice = [&] { return readoutPicture(*model, geometry).has_value(); };
    const auto thrice = [&] {
        ReadoutPictureSpec spec;
        spec.width = geometry.readoutSize.width;
        spec.height = geometry.readoutSize.height;
        spec.scale = 3;
        spec.fill = geometry.readoutFills;
        spec.face = model->miniFace.get();
        spec.theme = deviceFinish(*model).onDark();
        return readoutImage(*model, spec).has_value();
    };

    // Each picture is made inside a kit frame, as the views ask for it while they draw; only the picture
    // is timed. The two sizes alternate in blocks of 20, so a change in the machine's load falls on both.
    std::vector<double> times[2];
    bool failed = false;
    const auto run = [&](int which, int count, bool kept) {
        for (int i = 0; i < count; ++i) {
            MainQueue::shared().drain();
            ImGui_ImplOpenGL3_NewFrame();
            io.DeltaTime = 1.0f / 60;
            ImGui::NewFrame();
            kit->beginFrame(Theme::dusk(), false);
            const auto start = Clock::now();
            const bool made = which == 0 ? twice() : thrice();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            kit->endFrame();
            ImGui::Render();
            failed = failed || !made;
            if (kept) times[which].push_back(ms);
        }
    };
    run(0, 10, false);
    run(1, 10, false);
    for (int done = 0; done < runs; done += 20) {
        run(0, 20, true);
        run(1, 20, true);
    }
    if (failed) {
        std::fprintf(stderr, "no readout picture\n");
        return 1;
    }
    const double x2 = bench::median(times[0]);
    const double x3 = bench::median(times[1]);
    std::printf(
        "{\"bench\":\"readout_picture\",\"runs\":%zu,\"size_pt\":[%.0f,%.0f],\"x2_ms\":%.3f,"
        "\"x2_per_60hz_frame\":%.3f,\"x3_ms\":%.3f,\"x3_per_60hz_frame\":%.3f}\n",
        times[0].size(), geometry.readoutSize.width, geometry.readoutSize.height, x2, x2 / kFrameMs, x3,
        x3 / kFrameMs);

    model.reset();
    MainQueue::shared().drain();
    kit.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    std::filesystem::remove_all(folder);
    return 0;
}
