// The mini player device renderer's set-up: the seconds the first renderer of the process takes (the
// studio and maps read from the build's resources, the studio's bake drawn, the device shader compiled,
// everything uploaded), a later renderer on a new device (the pixels made already), and of those the
// bake and the main program's compile alone, each as a ratio to one second, measured in this run.
// Prints one JSON line with the GL renderer.
//   device_setup_bench [--runs N]
// Default: 3 runs of each later measure (the median is taken).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_kit.h"
#include "build_line.h"
#include "devices/render/device_kit.h"
#include "devices/render/device_renderer.h"
#include "devices/render/device_shader.h"
#include "models3d/model_device.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;
using bench::median;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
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

    auto start = Clock::now();
    std::shared_ptr<ModelDevice> firstDevice = ModelDevice::make();
    DeviceRenderer::Setup first = DeviceRenderer::create(firstDevice);
    glFinish();
    const double firstSeconds = secondsSince(start);
    if (!first.renderer) {
        std::fprintf(stderr, "no renderer: %s\n", first.failure.c_str());
        return 1;
    }
    std::vector<double> later, bake, compile;
    for (int i = 0; i < runs; ++i) {
        std::shared_ptr<ModelDevice> device = ModelDevice::make();
        start = Clock::now();
        DeviceRenderer::Setup setup = DeviceRenderer::create(device);
        glFinish();
        later.push_back(secondsSince(start));
        if (!setup.renderer) return 1;
    }
    const std::shared_ptr<const DeviceKit::Pixels> pixels = DeviceKit::pixels(true);
    for (int i = 0; i < runs; ++i) {
        start = Clock::now();
        const bool baked = DeviceKit::bake(pixels->studio).has_value();
        bake.push_back(secondsSince(start));
        start = Clock::now();
        const bool built = device::buildDeviceProgram(device::DeviceProgram::main).program.has_value();
        glFinish();
        compile.push_back(secondsSince(start));
        if (!baked || !built) return 1;
    }
    std::printf(
        "{\"first_setup_per_second\":%.2f,\"later_setup_per_second\":%.2f,\"bake_per_second\":%.2f,"
        "\"compile_per_second\":%.2f,\"renderer\":\"%s\"}\n",
        firstSeconds, median(later), median(bake), median(compile), context->renderer().c_str());
    return 0;
}
