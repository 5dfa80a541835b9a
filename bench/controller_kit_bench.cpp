// The controller kit: the seconds its pixels take to make (the studio and scans read from the build's
// resources, the bake drawn on this thread's offscreen context), and the main thread's finish once they
// are made (compiling the programs and uploading the studio, its bake and the scans with their mip chains,
// for a new device each time) as a ratio to one frame at 60 fps (16.7 ms), both measured in this run, with
// the main program's compile alone.
// Prints one JSON line with the GL renderer.
//   controller_kit_bench [--finishes N]
// Default: 5 finishes (the median is taken).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "build_line.h"
#include "models3d/controller_kit.h"
#include "models3d/controller_shader.h"
#include "models3d/model_device.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int finishes = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--finishes") == 0) finishes = std::max(1, std::atoi(argv[++i]));
    printBuildLine();
    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    setResourceFolder(TESSARON_RESOURCE_DIR);

    auto start = Clock::now();
    if (!ControllerKit::pixels()) {
        std::fprintf(stderr, "no pixels from %s\n", TESSARON_RESOURCE_DIR);
        return 1;
    }
    const double pixelSeconds = secondsSince(start);

    std::vector<double> finish;
    for (int i = 0; i < finishes; ++i) {
        std::shared_ptr<ModelDevice> device = ModelDevice::make();
        start = Clock::now();
        const bool built = ControllerKit::shared(device) != nullptr;
        glFinish();
        finish.push_back(secondsSince(start) * 1000.0);
        if (!built) {
            std::fprintf(stderr, "no kit\n");
            return 1;
        }
    }
    // Of which the main program's compile and link alone.
    std::vector<double> compile;
    for (int i = 0; i < finishes; ++i) {
        start = Clock::now();
        const bool built = models3d::buildControllerProgram(models3d::ControllerProgram::main).has_value();
        glFinish();
        compile.push_back(secondsSince(start) * 1000.0);
        if (!built) return 1;
    }
    std::sort(compile.begin(), compile.end());
    std::sort(finish.begin(), finish.end());
    const double finishMs = finish[finish.size() / 2];
    constexpr double kFrameMs = 1000.0 / 60.0;
    std::printf(
        "{\"pixels_seconds\":%.3f,\"finish_ms\":%.2f,\"compile_ms\":%.2f,\"finish_per_60fps_frame\":%.2f,"
        "\"pixels_per_60fps_"
        "frame\":%.1f,"
        "\"renderer\":\"%s\"}\n",
        pixelSeconds, finishMs, compile[compile.size() / 2], finishMs / kFrameMs,
        pixelSeconds * 1000.0 / kFrameMs, context->renderer().c_str());
    return 0;
}
