// The whole controller model, for the own controller (paper finish) and the EP–133: building it from its
// profile (meshes and printed pictures), a still picture of 1800 × 1200 pixels, and one live frame at
// 1600 × 1000 with and without its shadow pass, each as a ratio to one frame at 60 fps (16.7 ms), all
// measured in this run from the resources the build made; then the frame without its shadow pass drawn
// with a program made for each material (on a second device, whose kit has them) beside the same frame
// with the program for all, in turns, and their ratio. Every GL figure is taken after one warm-up
// draw, since a software renderer compiles the shader for each pipeline state at its first draw; that
// first still is printed on its own.
// Prints one JSON line per model with the GL renderer.
// Then, for the own controller, the LPD8 and the EP–133, the view's own frames at the Controllers pane's size
// (--size, pixels) as the pane draws them: while the model is turned (held, a few degrees a frame: the quick
// shadow map drawn again every few degrees), the first frame once it rests, and the frames at rest after it;
// with the passes of one turning frame, of a turning frame that draws the quick shadow map, and of the
// first resting frame (milliseconds with the GPU waited for after each, and the fragments shaded: a
// software renderer counts whole 4 × 4 blocks), the model's meshes and triangles, and the longest the
// window waits while the pane opens (its first frame makes the renderer and loads the model), one JSON
// line per model; and the frames a second of a turning view drawn as the room thread draws it (each frame
// put into the view's picture, the driver finishing one while the next is worked out).
//   controller_model_bench [--runs N] [--size WxH] [--pane-only] [--quick-scale S]
// --quick-scale sets the view's scale for its frames while it turns (its own default otherwise).
// Default: 3 runs of each (the median is taken), 640 x 600 pixels.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "build_line.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "platform/core/resources.h"
#include "platform/gl/blit.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"
#include "rest_picture.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 1000.0 / 60.0;

double median(int runs, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

std::string passesJson(const std::vector<ControllerRenderer::PassTime>& passes) {
    std::string out = "[";
    for (const ControllerRenderer::PassTime& p : passes) {
        char line[160];
        std::snprintf(line, sizeof line, "%s{\"pass\":\"%s\",\"ms\":%.1f,\"fragments\":%lld}",
                      out.size() > 1 ? "," : "", p.name.c_str(), p.milliseconds, p.fragments);
        out += line;
    }
    return out + "]";
}

// The pane's frames of `profile` at width x height pixels, through the view's own drawFrame, by a renderer
// on a graphics device of its own (its kit built afresh, as at the first opening of the pane in a run).
void paneFrames(const ControllerProfile& profile, int width, int height, int runs, float quickScale) {
    const auto ms = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    auto start = Clock::now();
    const std::shared_ptr<ModelDevice> device = ModelDevice::make();
    auto view = ControllerRenderer::create(device);
    if (!view) return;
    const double createMs = ms(start);
    view->margin = 16;
    view->softShadow = true;
    view->studioLights = 1;
    if (quickScale > 0) view->quickScale = quickScale;
    start = Clock::now();
    view->load(profile);
    const double loadMs = ms(start);
    // The corners of the model's triangles, and of the opaque ones the quick frames draw (coarse ones
    // where a mesh has them).
    long long corners = 0, opaqueCorners = 0, quickCorners = 0;
    for (const ControllerRenderer::Mesh& mesh : view->meshes) {
        corners += mesh.count;
        if (mesh.blended) continue;
        opaqueCorners += mesh.count;
        quickCorners +=
            mesh.buffer && mesh.buffer->coarseCount() > 0 ? mesh.buffer->coarseCount() : mesh.count;
    }
    double now = 200;
    const auto frame = [&] {
        const auto begun = Clock::now();
        view->drawFrame(now += 1.0 / 60, width, height);
        // As the view shows it: the quick target while turning, the full one at rest.
        if (gl::MultisampleTarget* shown = view->shownTarget()) shown->resolve();
        glFinish();
        return ms(begun);
    };
    // Opening: the first 40 frames (the programs made one a frame meanwhile).
    std::vector<double> opening;
    for (int i = 0; i < 40; ++i) opening.push_back(frame());
    const double openLongest = *std::max_element(opening.begin(), opening.end());
    const auto over = std::count_if(opening.begin(), opening.end(), [](double v) { return v > 100; });
    // The pane's first frame makes the renderer, loads the model and draws: the longest the window waits.
    const double openStall = std::max(createMs + loadMs + opening.front(), openLongest);
    // Warm: every pipeline's first draw at this size, turning and at rest.
    for (int i = 0; i < 40; ++i) {
        view->held = true;
        view->yaw = static_cast<float>(i % 7);
        frame();
    }
    view->held = false;
    while (view->yaw != 0 || view->tilt != 2) frame();
    frame();
    std::vector<double> turning, firstRest, rest;
    std::vector<ControllerRenderer::PassTime> turnPasses, restPasses, shadowPasses, framePasses;
    for (int run = 0; run < runs; ++run) {
        view->held = true;
        for (int i = 0; i < 12; ++i) {
            view->yaw += 3;
            if (run == 0) view->passTimes = i == 6 ? &turnPasses : &framePasses;
            const int shadowsBefore = view->quickShadowPasses;
            turning.push_back(frame());
            view->passTimes = nullptr;
            // The first turning frame that draws the quick shadow map again, beside one that does not.
            if (run == 0 && i != 6 && shadowPasses.empty() && view->quickShadowPasses != shadowsBefore)
                shadowPasses = framePasses;
            if (run == 0 && i == 6 && view->shownTarget())
                bench::writeRestPicture(profile.model + " turning", view->shownTarget()->read());
        }
        // Let go: the model eases back, then rests.
        view->held = false;
        while (std::abs(view->yaw - std::round(view->yaw / 360) * 360) > 0.001f || view->tilt != 2) frame();
        if (run == 0) view->passTimes = &restPasses;
        firstRest.push_back(frame());
        view->passTimes = nullptr;
        if (run == 0 && view->shownTarget())
            bench::writeRestPicture(profile.model, view->shownTarget()->read());
        for (int i = 0; i < 6; ++i) rest.push_back(frame());
    }
    // As the room thread draws a turning view: each frame put into the view's picture, the driver
    // finishing one while the next is worked out, and full frames drawn in scenes.
    view->sceneBreak = [] { glFinish(); };
    std::vector<double> roomTurning;
    for (int run = 0; run < runs; ++run) {
        RoomPicture picture;
        view->held = true;
        constexpr int kRoomFrames = 24;
        const auto begun = Clock::now();
        for (int i = 0; i < kRoomFrames; ++i) {
            view->yaw += 3;
            view->drawFrame(now += 1.0 / 60, width, height);
            if (gl::MultisampleTarget* shown = view->shownTarget()) {
                shown->resolve();
                const gl::RenderTarget& resolved = shown->resolved();
                picture.draw(resolved.width(), resolved.height(),
                             [&](const gl::Framebuffer& into) { gl::blit(resolved.framebuffer(), into); });
            }
        }
        glFinish();
        roomTurning.push_back(ms(begun) / kRoomFrames);
        view->held = false;
        while (std::abs(view->yaw - std::round(view->yaw / 360) * 360) > 0.001f || view->tilt != 2) frame();
    }
    view->sceneBreak = nullptr;
    const auto mid = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    // The quick shadow map is drawn again every few degrees of a turn, so the frames while it turns are
    // not all alike: their mean, beside the median.
    const double turningMean = std::accumulate(turning.begin(), turning.end(), 0.0) / turning.size();
    std::printf(
        "{\"model\":\"%s\",\"meshes\":%zu,\"triangles\":%lld,\"opaque_triangles\":%lld,"
        "\"quick_opaque_triangles\":%lld,\"pane_width\":%d,"
        "\"pane_height\":%d,\"quick_scale\":%.2f,\"open_create_ms\":%.0f,"
        "\"open_load_ms\":%.0f,\"open_longest_frame_ms\":%.0f,\"open_frames_over_100ms\":%d,"
        "\"open_stall_ms\":%.0f,"
        "\"turning_ms\":%.1f,\"turning_worst_ms\":%.1f,\"turning_fps\":%.1f,\"turning_mean_fps\":%.1f,"
        "\"room_turning_fps\":%.1f,"
        "\"first_rest_ms\":%.1f,"
        "\"rest_ms\":%.1f,\"turning_passes\":%s,\"turning_shadow_frame_passes\":%s,\"first_rest_passes\":%s}"
        "\n",
        profile.model.c_str(), view->meshes.size(), corners / 3, opaqueCorners / 3, quickCorners / 3, width,
        height, view->quickScale, createMs, loadMs, openLongest, static_cast<int>(over), openStall,
        mid(turning), worst(turning), 1000 / mid(turning), 1000 / turningMean, 1000 / mid(roomTurning),
        mid(firstRest), mid(rest), passesJson(turnPasses).c_str(), passesJson(shadowPasses).c_str(),
        passesJson(restPasses).c_str());
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    int runs = 3;
    int paneWidth = 640, paneHeight = 600;
    bool paneOnly = false;
    float quickScale = 0;  // the view's own unless given
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
            std::sscanf(argv[++i], "%dx%d", &paneWidth, &paneHeight) != 2)
            return 2;
        if (std::strcmp(argv[i], "--pane-only") == 0) paneOnly = true;
        if (std::strcmp(argv[i], "--quick-scale") == 0 && i + 1 < argc)
            quickScale = std::strtof(argv[++i], nullptr);
    }
    printBuildLine();
    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    setResourceFolder(TESSARON_RESOURCE_DIR);
    std::shared_ptr<ModelDevice> device = ModelDevice::make();
    std::shared_ptr<ModelDevice> eachDevice = ModelDevice::make();  // its kit makes a program per material
    auto renderer = ControllerRenderer::create(device);
    auto each = ControllerRenderer::create(eachDevice);
    if (!renderer || !each) {
        std::fprintf(stderr, "no controller renderer (resources in %s?)\n", TESSARON_RESOURCE_DIR);
        return 1;
    }
    // As the pad-set pictures set it up.
    for (ControllerRenderer* r : {renderer.get(), each.get()}) {
        r->margin = 16;
        r->softShadow = true;
        r->studioLights = 1;
        r->yaw = -12;
        r->tilt = 10;
    }
    auto target = gl::MultisampleTarget::make(1600, 1000);
    auto eachTarget = gl::MultisampleTarget::make(1600, 1000);
    if (!target || !eachTarget) return 1;

    for (const ControllerProfile& profile :
         {ControllerProfile::own(Theme::paper()), ControllerProfile::ep133()}) {
        if (paneOnly) break;
        const double buildMs = median(runs, [&] {
            renderer->built.reset();
            renderer->load(profile);
        });
        double now = 100;
        auto start = Clock::now();
        if (!renderer->still(now, 450, 300, 4)) return 1;
        const double firstStillMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const double stillMs = median(runs, [&] {
            if (!renderer->still(now += 1.0 / 60, 450, 300, 4)) std::exit(1);
        });
        renderer->encodeFrame(*target, now += 1.0 / 60, true, 1600, 1000);  // warm-up at this size
        const double withShadowMs = median(runs, [&] {
            renderer->shadowPose.reset();
            renderer->encodeFrame(*target, now += 1.0 / 60, true, 1600, 1000);
        });
        const double withoutShadowMs = median(runs, [&] {
            renderer->encodeFrame(*target, now, true, 1600, 1000);  // same pose: no shadow pass
        });
        each->load(profile);
        for (const ControllerRenderer::Mesh& mesh : each->meshes)
            each->kit->makeMaterialProgram(static_cast<int>(mesh.material));
        each->encodeFrame(*eachTarget, now, true, 1600, 1000);  // warm-up: the programs' first draws
        std::vector<double> oneProgram, programEach;
        for (int i = 0; i < runs; ++i) {
            oneProgram.push_back(median(1, [&] { renderer->encodeFrame(*target, now, true, 1600, 1000); }));
            programEach.push_back(median(1, [&] { each->encodeFrame(*eachTarget, now, true, 1600, 1000); }));
        }
        std::sort(oneProgram.begin(), oneProgram.end());
        std::sort(programEach.begin(), programEach.end());
        const double oneMs = oneProgram[oneProgram.size() / 2], eachMs = programEach[programEach.size() / 2];
        std::printf(
            "{\"model\":\"%s\",\"meshes\":%zu,\"build_ms\":%.1f,\"build_per_60fps_frame\":%.2f,"
            "\"first_still_ms\":%.0f,\"still_1800x1200_ms\":%.1f,\"still_per_60fps_frame\":%.2f,"
            "\"frame_1600x1000_shadow_ms\":%.1f,\"frame_shadow_per_60fps_frame\":%.2f,"
            "\"frame_1600x1000_no_shadow_ms\":%.1f,\"frame_no_shadow_per_60fps_frame\":%.2f,"
            "\"in_turns_one_program_ms\":%.1f,\"in_turns_program_per_material_ms\":%.1f,"
            "\"program_per_material_over_one_program\":%.2f,\"renderer\":\"%s\"}\n",
            profile.model.c_str(), renderer->meshes.size(), buildMs, buildMs / kFrameMs, firstStillMs,
            stillMs, stillMs / kFrameMs, withShadowMs, withShadowMs / kFrameMs, withoutShadowMs,
            withoutShadowMs / kFrameMs, oneMs, eachMs, eachMs / oneMs, context->renderer().c_str());
        std::fflush(stdout);
    }
    for (const ControllerProfile& profile :
         {ControllerProfile::own(Theme::paper()), ControllerProfile::lpd8(), ControllerProfile::ep133()})
        paneFrames(profile, paneWidth, paneHeight, runs, quickScale);
    renderer.reset();
    each.reset();
    device.reset();
    eachDevice.reset();
    return 0;
}
