// The mini player device's frame and still on the main thread's GL: one frame of the portrait device
// at 360 × 392 points at scale 2 (720 × 784 pixels) as a ratio to a 30 fps frame (1/30 s), and a gallery
// card's still (300 × 260 points at scale 4) as a ratio to a 60 fps frame (1/60 s), the time the main
// thread waits for it; and the frame drawn with each material's own program over the same frame drawn
// with the program for all (a second device's renderer), in turns; and a steady frame (nothing but the
// screens changes, the pieces under them copied from the frame before) over a frame that turns. Medians
// of N runs, measured in this run. Prints one JSON line with the renderer.
// Then the device as the Mini player pane's editor and the trading card sheet draw it (--pane and --card,
// points at one pixel a point): its opening on a graphics device of its own (the renderer made, the
// first frames and the longest of them, the frames over 100 ms, and the longest the window waits, the
// first frame making the renderer), the frames while it is turned (held, a few degrees a frame), the
// first frame once it rests and the frames at rest after it, frames a second from their medians; one
// JSON line each.
//   device_frame_bench [--runs N] [--pane WxH] [--card WxH] [--views-only] [--quick-scale S]
//                      [--turn-only N] [--full-meshes] [--shaders DIR]
// --quick-scale sets the views' scale for their frames while they turn (their own default otherwise);
// --turn-only draws only N turning frames of each view after its opening, to profile them;
// --full-meshes has the views' turning frames draw the pieces' full meshes, as their rest frames do. With
// TESSARON_BENCH_REST_PICTURES naming a folder, each view's last turning frame and its first frame at
// rest are written there. --shaders reads the device shader's files from DIR ("fmain.glsl", …) in place of
// the embedded ones, to time a change to them without a build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_kit.h"
#include "build_line.h"
#include "devices/render/device_kit.h"
#include "devices/render/device_renderer.h"
#include "models3d/model_device.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"
#include "rest_picture.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;
using bench::median;

}  // namespace

// The view's frames of the device at `width` x `height` points, one pixel a point, on a device of its own.
// With `turnOnly`, only that many turning frames after the opening (for a profiler), and no line.
// With `fullMeshes`, the turning frames draw the pieces' full meshes, as the rest frames do.
void viewFrames(const char* name, int width, int height, int runs, float quickScale, int turnOnly = 0,
                bool fullMeshes = false) {
    const auto ms = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    auto start = Clock::now();
    std::shared_ptr<ModelDevice> device = ModelDevice::make();
    DeviceRenderer::Setup setup = DeviceRenderer::create(device);
    if (!setup.renderer) return;
    DeviceRenderer& renderer = *setup.renderer;
    DeviceLook look;
    look.stageShape = StageShape::wide;
    look.key = MiniKey::freeze;
    renderer.apply(look);
    renderer.reduceMotion = true;
    if (quickScale > 0) renderer.quickScale = quickScale;
    if (fullMeshes)
        for (DeviceRenderer::Part& part : renderer.parts) part.quickBuffer.reset();
    const double createMs = ms(start);
    double encoded = 0;  // the last frame's time until its draws were issued: the main thread's share
    const auto frame = [&] {
        const auto begun = Clock::now();
        renderer.draw(nullptr, width, height, 1, true);
        encoded = ms(begun);
        // As the view shows it: the quick target while turning, the full one at rest.
        if (gl::MultisampleTarget* shown = renderer.shownTarget()) shown->resolve();
        glFinish();
        return ms(begun);
    };
    // Opening: a second of frames at 60 a second.
    std::vector<double> opening;
    for (int i = 0; i < 60; ++i) opening.push_back(frame());
    const double openLongest = *std::max_element(opening.begin(), opening.end());
    const auto over = std::count_if(opening.begin(), opening.end(), [](double v) { return v > 100; });
    // The view's first frame makes the renderer and draws: the longest the window waits.
    const double openStall = std::max(createMs + opening.front(), openLongest);
    std::vector<double> turning, turningEncoded, firstRest, rest;
    if (turnOnly > 0) {
        renderer.held = true;
        for (int i = 0; i < turnOnly; ++i) {
            renderer.yaw += 3;
            turning.push_back(frame() / 1000);
            turningEncoded.push_back(encoded / 1000);
        }
        std::printf(
            "{\"view\":\"%s\",\"turn_only_frames\":%d,\"turning_ms\":%.1f,\"turning_encode_ms\":%.1f}\n",
            name, turnOnly, median(turning) * 1000, median(turningEncoded) * 1000);
        return;
    }
    for (int run = 0; run < runs; ++run) {
        renderer.held = true;
        for (int i = 0; i < 12; ++i) {
            renderer.yaw += 3;
            turning.push_back(frame() / 1000);
            turningEncoded.push_back(encoded / 1000);
        }
        if (run == 0 && renderer.shownTarget())
            bench::writeRestPicture(std::string(name) + " turning", renderer.shownTarget()->read());
        renderer.held = false;
        for (int i = 0; i < 600 && renderer.needsFrames(); ++i) frame();
        firstRest.push_back(frame() / 1000);
        if (run == 0 && renderer.shownTarget()) bench::writeRestPicture(name, renderer.shownTarget()->read());
        for (int i = 0; i < 6; ++i) rest.push_back(frame() / 1000);
    }
    std::printf(
        "{\"view\":\"%s\",\"width\":%d,\"height\":%d,\"quick_scale\":%.2f,\"open_create_ms\":%.0f,"
        "\"open_longest_frame_ms\":%.0f,\"open_frames_over_100ms\":%d,\"open_stall_ms\":%.0f,"
        "\"turning_ms\":%.1f,\"turning_encode_ms\":%.1f,\"turning_fps\":%.1f,"
        "\"first_rest_ms\":%.1f,\"rest_ms\":%.1f}\n",
        name, width, height, renderer.quickScale, createMs, openLongest, static_cast<int>(over), openStall,
        median(turning) * 1000, median(turningEncoded) * 1000, 1 / median(turning), median(firstRest) * 1000,
        median(rest) * 1000);
    std::fflush(stdout);
    setup.renderer.reset();
}

int main(int argc, char** argv) {
    int runs = 9;
    int paneWidth = 520, paneHeight = 440, cardWidth = 378, cardHeight = 529;
    bool viewsOnly = false;
    float quickScale = 0;  // the view's own unless given
    int turnOnly = 0;
    bool fullMeshes = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--pane") == 0 && i + 1 < argc &&
            std::sscanf(argv[++i], "%dx%d", &paneWidth, &paneHeight) != 2)
            return 2;
        if (std::strcmp(argv[i], "--card") == 0 && i + 1 < argc &&
            std::sscanf(argv[++i], "%dx%d", &cardWidth, &cardHeight) != 2)
            return 2;
        if (std::strcmp(argv[i], "--views-only") == 0) viewsOnly = true;
        if (std::strcmp(argv[i], "--quick-scale") == 0 && i + 1 < argc)
            quickScale = std::strtof(argv[++i], nullptr);
        if (std::strcmp(argv[i], "--full-meshes") == 0) fullMeshes = true;
        if (std::strcmp(argv[i], "--turn-only") == 0 && i + 1 < argc)
            turnOnly = std::max(1, std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--shaders") == 0 && i + 1 < argc) {
            const std::string folder = argv[++i];
            DeviceKit::hooks().file = [folder](std::string_view name) {
                std::ifstream in(folder + "/" + std::string(name) + ".glsl");
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            };
        }
    }
    printBuildLine();
    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    setResourceFolder(TESSARON_RESOURCE_DIR);
    if (viewsOnly || turnOnly > 0) {
        viewFrames("mini pane", paneWidth, paneHeight, runs, quickScale, turnOnly, fullMeshes);
        viewFrames("card sheet", cardWidth, cardHeight, runs, quickScale, turnOnly, fullMeshes);
        return 0;
    }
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
    std::fflush(stdout);
    setup.renderer.reset();
    other.renderer.reset();
    viewFrames("mini pane", paneWidth, paneHeight, runs, quickScale, 0, fullMeshes);
    viewFrames("card sheet", cardWidth, cardHeight, runs, quickScale, 0, fullMeshes);
    return 0;
}
