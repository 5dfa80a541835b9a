// The mini player's readout picture, drawn on Cairo by the kit's painter: the device's readout screen at
// 2 pixels a point (`readoutPicture`, what the device view asks for up to 15 times a second) and the
// galleries' and the card's still at 3 pixels a point with the device's own face (`readoutImage`), each
// inside a kit frame, for the portrait device's readout size. Prints one JSON line: the medians in
// milliseconds and each as a share of one 60 Hz frame (16.7 ms).
//   readout_picture_bench [--runs N]
// Default: 200 pictures of each, in alternating blocks, after 10 warm-up pictures of each.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/app_model.h"
#include "bench_kit.h"
#include "build_line.h"
#include "devices/render/device_geometry.h"
#include "mini/device_look.h"
#include "mini/readout_picture.h"
#include "view_bench.h"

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

    const std::unique_ptr<bench::ViewBench> views = bench::ViewBench::open("readout-picture", {800, 600}, 2);
    if (!views) return 1;
    AppModel* model = views->model.get();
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
    // is timed. The two sizes alternate in blocks of 20.
    const std::optional<std::array<double, 2>> medians =
        bench::alternatingMedians(10, runs, 20, [&](int which) {
            views->beginFrame();
            const auto start = Clock::now();
            const bool made = which == 0 ? twice() : thrice();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            views->endFrame();
            return made ? ms : -1.0;
        });
    if (!medians) {
        std::fprintf(stderr, "no readout picture\n");
        return 1;
    }
    const auto [x2, x3] = *medians;
    const int counted = (runs + 19) / 20 * 20;
    std::printf(
        "{\"bench\":\"readout_picture\",\"runs\":%d,\"size_pt\":[%.0f,%.0f],\"x2_ms\":%.3f,"
        "\"x2_per_60hz_frame\":%.3f,\"x3_ms\":%.3f,\"x3_per_60hz_frame\":%.3f}\n",
        counted, geometry.readoutSize.width, geometry.readoutSize.height, x2, x2 / kFrameMs, x3,
        x3 / kFrameMs);
    return 0;
}
