// The mini player device's frame and still on the main thread's GL: one frame of the portrait device
// at 360 × 392 points at scale 2 (720 × 784 pixels) as a ratio to a 30 fps frame (1/30 s), and a gallery
// card's still (300 × 260 points at scale 4) as a ratio to a 60 fps frame (1/60 s), the time the main
// thread waits for it; and the frame drawn with each material's own program over the same frame drawn
// with the program for all (a second device's renderer), in turns; and a steady frame (nothing but the
// screens changes, the pieces under them copied from the frame before) over a frame that turns. Medians
// of N runs, measured in this run. Prints one JSON line with the renderer.
//   device_frame_bench [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_kit.h"
#include "build_line.h"
#include "devices/render/device_renderer.h"
#include "models3d/model_device.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;
using bench::median;

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[++i]));
    printBuildLine();
    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    setResourceFolder(TESSARON_RESOURCE_DIR);
    std::shared_ptr<ModelDevice> device = ModelDevice::make();
    DeviceRenderer::Setup setup = DeviceRenderer::create(device);
    if (!setup.renderer) {
        std::fprintf(stderr, "no renderer: %s\n", setup.failure.c_str());
        return 1;
    }
    DeviceRenderer& renderer = *setup.renderer;
    DeviceLook look;
    look.stageShape = StageShape::wide;
    look.key = MiniKey::freeze;
    renderer.apply(look);
    renderer.reduceMotion = true;
    // The same device on a second graphics device, whose frames keep to the program for all.
    std::shared_ptr<ModelDevice> otherDevice = ModelDevice::make();
    DeviceRenderer::Setup other = DeviceRenderer::create(otherDevice);
    if (!other.renderer) return 1;
    DeviceRenderer& forAll = *other.renderer;
    forAll.apply(look);
    forAll.reduceMotion = true;
    forAll.materialPrograms = false;
    // Warm: the first frames make each material's program (one a frame) and compile the pipelines'
    // state variants.
    for (int i = 0; i < 20; ++i) renderer.draw(nullptr, 360, 392, 2, true);
    forAll.draw(nullptr, 360, 392, 2, true);
    glFinish();
    std::vector<double> frames, oneProgram, steady, stills;
    const auto time = [](const auto& work) {
        const auto start = Clock::now();
        work();
        glFinish();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // The timed frames turn the device a little each, so that every piece is drawn; a steady frame
    // holds still, and only the screens and the glass are drawn over the pieces the frame before drew.
    renderer.held = forAll.held = true;
    for (int i = 0; i < runs; ++i) {
        renderer.yaw = forAll.yaw = (i % 2) ? 0.5f : 0.0f;
        frames.push_back(time([&] { renderer.draw(nullptr, 360, 392, 2, true); }));
        oneProgram.push_back(time([&] { forAll.draw(nullptr, 360, 392, 2, true); }));
        renderer.draw(nullptr, 360, 392, 2, true);  // held still a frame: the pieces' copy is kept
        steady.push_back(time([&] { renderer.draw(nullptr, 360, 392, 2, true); }));
        bool drawn = true;
        stills.push_back(time([&] { drawn = renderer.still(300, 260, 4).has_value(); }));
        if (!drawn) return 1;
    }
    std::printf(
        "{\"frame_per_30fps_frame\":%.2f,\"one_program_frame_per_30fps_frame\":%.2f,"
        "\"program_per_material_over_one_program\":%.2f,\"steady_frame_per_30fps_frame\":%.2f,"
        "\"steady_over_turning\":%.2f,\"still_per_60fps_frame\":%.2f,\"renderer\":\"%s\"}\n",
        median(frames) * 30, median(oneProgram) * 30, median(frames) / median(oneProgram),
        median(steady) * 30, median(steady) / median(frames), median(stills) * 60,
        context->renderer().c_str());
    return 0;
}
