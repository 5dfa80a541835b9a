// The trading card's picture as Copy and Save Image… make it on the main thread (`cardImage`): a device
// renderer of its own, one still of 2160 × 3024 pixels per camera with the readout drawn at 3 pixels a
// point, the card's face, and the composition read back at 1080 × 1512. Front (one still) and Both (two
// stills joined), in the default style, with the art area of a card shown at half size. Each median is
// printed as a ratio to one second, the time the window stands still under the busy cursor. Medians of N runs
// of each, alternating, after one warm-up of each. Prints one JSON line with the GL renderer.
//   card_image_bench [--runs N]
// Default: 5 runs of each.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_model.h"
#include "bench_kit.h"
#include "build_line.h"
#include "device_views/card_picture.h"
#include "devices/card_camera.h"
#include "models3d/model_device.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "view_bench.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    printBuildLine();

    setResourceFolder(TESSARON_RESOURCE_DIR);
    const std::unique_ptr<bench::ViewBench> views = bench::ViewBench::open("card-image", {1080, 1512}, 1);
    if (!views) return 1;
    AppModel& model = *views->model;
    model.loadMiniDevices();
    MainQueue::shared().drain();
    ModelDevice::setShared(ModelDevice::make());
    if (!ModelDevice::shared()) {
        std::fprintf(stderr, "no model device\n");
        return 1;
    }

    CardSheet sheet;
    sheet.name = model.device().name;
    sheet.place = {32, 90, 476, 500};
    sheet.cardSize = {540, 756};
    // Front and Both alternate, one of each at a time.
    const std::optional<std::array<double, 2>> medians =
        bench::alternatingMedians(1, runs, 1, [&](int which) {
            sheet.shot = which == 0 ? CardShot::front : CardShot::pair;
            const auto start = Clock::now();
            const std::optional<gl::Image> image = card_picture::cardImage(model, sheet);
            glFinish();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            return image && image->width == card_picture::kWidth ? ms : -1.0;
        });
    if (!medians) {
        std::fprintf(stderr, "no card picture\n");
        return 1;
    }
    const auto [front, both] = *medians;
    std::printf(
        "{\"bench\":\"card_image\",\"runs\":%d,\"front_ms\":%.1f,\"front_per_second\":%.3f,\"both_ms\":%.1f,"
        "\"both_per_second\":%.3f,\"renderer\":\"%s\"}\n",
        runs, front, front / 1000, both, both / 1000, views->context->renderer().c_str());
    ModelDevice::setShared(nullptr);
    return 0;
}
