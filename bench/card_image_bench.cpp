// The trading card's picture as Copy and Save Image… make it on the main thread (`cardImage`): a device
// renderer of its own, one still of 2160 × 3024 pixels per camera with the readout drawn at 3 pixels a
// point, the card's face, and the composition read back at 1080 × 1512. Front (one still) and Both (two
// stills joined), in the default style, with the art area of a card shown at half size. Each median is
// printed as a ratio to one second, the time the window stands still under the busy cursor. Medians of N runs
// of each, alternating, after one warm-up of each. Prints one JSON line with the GL renderer.
// Then Copy and Save Image… as the sheet's keys run them (Both, the save panel answering at once with a
// file in the run's home, the clipboard xclip's on the X server in DISPLAY): the main queue turned at
// 60 a second from the press until the status shows, each turn with a window's frame (ImGui's, over a
// cleared target of 1100 × 720, drawn and waited for, as the window's own waits for the driver while the
// picture is drawn on the stills' thread), each turn timed with the press's own; the longest
// of them (what the window waits for at worst) and the time until the status, for each run; one JSON
// line with their worst. xclip stays in the background holding the clipboard, with every descriptor the
// bench was given: under flock, run it as `flock -o`, or the lock stays held until the clipboard changes.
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
#include <thread>
#include <vector>

#include "app/app_model.h"
#include "bench_kit.h"
#include "build_line.h"
#include "controller_settings/stills_thread.h"
#include "device_views/card_output.h"
#include "device_views/card_picture.h"
#include "devices/card_camera.h"
#include "models3d/model_device.h"
#include "platform/core/resources.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/texture.h"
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
    std::fflush(stdout);

    // The keys' work: the press, then the main queue's turns until the status shows.
    const auto ms = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const std::string saved = views->folder + "/Card.png";
    model.savePanel = [&](const SavePanelRequest&,
                          std::function<void(std::optional<std::filesystem::path>)> done) {
        done(std::filesystem::path(saved));
    };
    gl::Texture windowTexture(1100, 720, gl::TextureFormat::rgba8);
    gl::Framebuffer window(windowTexture);
    auto shared = std::make_shared<CardSheet>(sheet);
    shared->shot = CardShot::pair;
    const auto press = [&](bool save, double* longest, double* untilStatus) {
        shared->saved.reset();
        const auto pressed = Clock::now();
        if (save)
            card_output::saveCard(model, shared);
        else
            card_output::copyCard(model, shared);
        *longest = ms(pressed);
        while (!shared->saved && ms(pressed) < 120000) {
            const auto turn = Clock::now();
            views->beginFrame();
            ImGui::SetNextWindowPos({0, 0});
            ImGui::Begin("##window", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ImGui::TextUnformatted(save ? "Saving" : "Copying");
            ImGui::End();
            views->endFrame();
            bench::ViewBench::renderInto(window);
            *longest = std::max(*longest, ms(turn));
            std::this_thread::sleep_until(turn + std::chrono::microseconds(16667));
        }
        *untilStatus = ms(pressed);
        return shared->saved.has_value();
    };
    double copyLongest = 0, copyUntil = 0, saveLongest = 0, saveUntil = 0;
    std::string copyStatus, saveStatus;
    for (int run = 0; run < runs; ++run) {
        double longest = 0, until = 0;
        if (!press(false, &longest, &until)) break;
        copyStatus = *shared->saved;
        copyLongest = std::max(copyLongest, longest);
        copyUntil = std::max(copyUntil, until);
        if (!press(true, &longest, &until)) break;
        saveStatus = *shared->saved;
        saveLongest = std::max(saveLongest, longest);
        saveUntil = std::max(saveUntil, until);
    }
    std::printf(
        "{\"bench\":\"card_keys\",\"runs\":%d,\"copy_longest_turn_ms\":%.1f,\"copy_until_status_ms\":%.0f,"
        "\"copy_status\":\"%s\",\"save_longest_turn_ms\":%.1f,\"save_until_status_ms\":%.0f,"
        "\"save_status\":\"%s\"}\n",
        runs, copyLongest, copyUntil, copyStatus.c_str(), saveLongest, saveUntil, saveStatus.c_str());
    endStillsThread();
    ModelDevice::setShared(nullptr);
    return 0;
}
