// The settings panes that draw a 3D room, opened as the window opens them: the Controllers pane on its
// pad-set gallery and on the own controller's model, and the Mini player pane on its device gallery, on
// the device and on the trading card sheet. Each opens afresh in a window of 1100 × 720 points at one
// pixel a point and is drawn for --seconds at 60 frames a second (the main queue drained each frame, as
// the window's loop does, so stills coming back from the stills' thread are taken in); every frame is
// timed on the main thread from the drain until the GPU has drawn it. With --prewarm S, the programs are
// made ahead as the window does at start, S seconds before the first pane opens; else the first pane
// finds none made. Prints one JSON line per pane: the first frame, the longest frame (the longest the
// window waits) and when it began, the frames over 100 ms, the frames a second, and when the window's
// controller kit being made ahead on the kit's worker was ready (0: before the pane opened; -1: not while it
// was open). The 3D views draw on a room thread of their own, as in the window.
// With --stage, the prewarm's frames also draw the live stage at 640 × 360, as the window's stage does
// from its start, and the device's live screen draws with that stage's programs, as the window's does.
// With --only NAME, only the pane of that name opens (after a frame of nothing).
// With --turn S, the panes with a 3D view (the own model, the Mini player pane's device and the card
// sheet) are then turned for S seconds, the pointer dragged to and fro across the view, and the line
// gives the window's frames a second while it turns and the view's pictures a second (a new picture is a
// new texture drawn in the view's place).
//   pane_open_bench [--seconds N] [--prewarm S] [--stage] [--only NAME] [--turn S]
// Default: 4 seconds of each, no prewarm, every pane.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_model.h"
#include "app/stage_model.h"
#include "bench_kit.h"
#include "build_line.h"
#include "controller_settings/controller_settings.h"
#include "controller_settings/device_gallery.h"
#include "controller_settings/stills_thread.h"
#include "device_views/device_view.h"
#include "mini/mini_player_settings.h"
#include "models3d/controller_kit.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/texture.h"
#include "platform/window/window_host.h"
#include "rest_picture.h"
#include "stage/stage_renderer.h"
#include "view_bench.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;

constexpr float kWidth = 1100, kHeight = 720;
// Where each pane's 3D view is taken hold of to be turned: the own model's case between its second and
// third dials (not a part, which a drag would press or turn instead), the room beside the device, the
// card's art beside its device.
constexpr float kOwnModelAt[2] = {383, 445};
constexpr float kDeviceAt[2] = {450, 360};
constexpr float kCardAt[2] = {200, 360};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 4, prewarm = -1, turnSeconds = 0;
    std::string only;
    bool stage = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--stage") == 0) stage = true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0) only = argv[++i];
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1.0, std::atof(argv[++i]));
        if (std::strcmp(argv[i], "--prewarm") == 0) prewarm = std::max(0.0, std::atof(argv[++i]));
        if (std::strcmp(argv[i], "--turn") == 0) turnSeconds = std::max(0.0, std::atof(argv[++i]));
    }
    printBuildLine();
    setResourceFolder(TESSARON_RESOURCE_DIR);
    const std::unique_ptr<bench::ViewBench> views = bench::ViewBench::open("pane-open", {kWidth, kHeight}, 1);
    if (!views) return 1;
    AppModel& model = *views->model;
    model.loadMiniDevices();
    MainQueue::shared().drain();
    ModelDevice::setShared(ModelDevice::make());
    // As the window's device has: a worker context sharing its objects, for the kit made ahead.
    if (ModelDevice::shared()) ModelDevice::shared()->setWorkerContext(gl::OffscreenContext::createSharing());
    if (!ModelDevice::shared()) {
        std::fprintf(stderr, "no model device\n");
        return 1;
    }
    // As the window has: the room thread the 3D views draw on, in a context of its own.
    std::shared_ptr<RoomThread> room = RoomThread::start(gl::OffscreenContext::createForAnotherThread());
    RoomThread::setShared(room);
    gl::Texture texture(static_cast<int>(kWidth), static_cast<int>(kHeight), gl::TextureFormat::rgba8);
    gl::Framebuffer framebuffer(texture);

    // The textures a frame drew (but the font atlas), in order: a view's new picture changes them.
    const auto drawnTextures = [] {
        std::vector<ImTextureID> drawn;
        if (const ImDrawData* data = ImGui::GetDrawData())
            for (int i = 0; i < data->CmdListsCount; ++i)
                for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
                    if (cmd.TextureId != ImGui::GetIO().Fonts->TexID) drawn.push_back(cmd.TextureId);
        return drawn;
    };
    // With `input`, called before each frame with the seconds since the first.
    std::function<void(double)> input;
    int pictures = 0;  // frames whose textures differed from the frame's before, while `input` is set
    // Frames of `draw` inside a full-window ImGui window, paced at 60 a second; with `times`, each timed.
    const auto frames = [&](double forSeconds, const std::function<void(ImVec2, ImVec2)>& draw,
                            std::vector<double>* times, std::vector<double>* begins = nullptr) {
        const auto start = Clock::now();
        std::vector<ImTextureID> before;
        while (msSince(start) < forSeconds * 1000) {
            const auto begun = Clock::now();
            if (input) input(msSince(start) / 1000);
            views->beginFrame();
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("##pane", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            draw({0, 0}, {kWidth, kHeight});
            ImGui::End();
            views->endFrame();
            if (input) {
                std::vector<ImTextureID> drawn = drawnTextures();
                if (!before.empty() && drawn != before) ++pictures;
                before = std::move(drawn);
            }
            bench::ViewBench::renderInto(framebuffer);
            if (times) times->push_back(msSince(begun));
            if (begins) begins->push_back(std::chrono::duration<double, std::milli>(begun - start).count());
            std::this_thread::sleep_until(begun + std::chrono::microseconds(16667));
        }
    };
    // With --stage, the window's stage, drawn in the prewarm; the device's live stage screens draw with
    // its programs, as the window's do.
    std::unique_ptr<StageRenderer::Model> stageModel = stage ? makeStageModel(model) : nullptr;
    std::unique_ptr<StageRenderer> stageView =
        stage ? std::make_unique<StageRenderer>(*stageModel, StageRenderer::Mode::mirror()) : nullptr;
    if (stageView) setLiveStagePrograms([&stageView] { return stageView.get(); });
    if (prewarm >= 0) {
        // As the window's start does.
        ControllerKit::prewarm(false, 0);
        prewarmDeviceViews();
        views->kit->prewarmGrain();
        gl::Texture stagePicture(640, 360, gl::TextureFormat::rgba8);
        frames(
            prewarm,
            [&](ImVec2, ImVec2) {
                if (stageView && stageView->ensureTargets(640, 360) && stageView->render(stagePicture))
                    showTexture(stagePicture.id(), 640, 360);
            },
            nullptr);
    }

    // Each pane opens afresh: its state lives under an id of its own, and a frame without it comes first.
    int opened = 0;
    // `grab` is where the pane's 3D view lies, to be dragged from; none: not turned.
    const auto open = [&](const char* name, const std::function<void(const char* id, ImVec2, ImVec2)>& draw,
                          std::optional<ImVec2> grab = std::nullopt) {
        if (!only.empty() && only != name) return;
        const std::string id = "##case" + std::to_string(++opened);
        frames(
            0.05, [](ImVec2, ImVec2) {}, nullptr);
        std::vector<double> times, begins;
        // When the window's controller kit, made ahead on the kit's worker, was ready: the frame it was
        // first found so, from the case's start (0: ready before it).
        double readyMs = 0;
        bool waited = false;
        const auto start = Clock::now();
        frames(
            seconds,
            [&](ImVec2 min, ImVec2 max) {
                const bool preparing = ControllerKit::preparing(*ModelDevice::shared());
                if (preparing) waited = true;
                if (!preparing && waited && readyMs == 0) readyMs = msSince(start);
                draw(id.c_str(), min, max);
            },
            &times, &begins);
        if (waited && readyMs == 0) readyMs = -1;  // not within the case
        const auto longestAt = std::max_element(times.begin(), times.end());
        const double longest = *longestAt;
        const double longestFrom = begins[static_cast<std::size_t>(longestAt - times.begin())];
        const auto over = std::count_if(times.begin(), times.end(), [](double v) { return v > 100; });
        std::printf(
            "{\"pane\":\"%s\",\"seconds\":%.0f,\"prewarm_s\":%.0f,\"first_frame_ms\":%.0f,"
            "\"longest_frame_ms\":%.0f,\"longest_frame_at_ms\":%.0f,\"frames_over_100ms\":%d,\"frames\":%zu,"
            "\"fps\":%.1f,"
            "\"kit_ready_ms\":%.0f}\n",
            name, seconds, prewarm, times.front(), longest, longestFrom, static_cast<int>(over), times.size(),
            static_cast<double>(times.size()) / seconds, readyMs);
        std::fflush(stdout);
        if (!grab || turnSeconds <= 0) return;
        // From where it is taken hold of, to the right and back, 200 points each way a second, the button
        // held throughout.
        ImGuiIO& io = ImGui::GetIO();
        pictures = 0;
        input = [&io, at = *grab](double t) {
            const double phase = std::fmod(t, 2.0);
            const double x = phase < 1 ? phase : 2 - phase;
            io.MousePos = {at.x + static_cast<float>(200 * x), at.y};
            io.MouseDown[0] = true;
        };
        std::vector<double> turning;
        frames(
            turnSeconds, [&](ImVec2 min, ImVec2 max) { draw(id.c_str(), min, max); }, &turning);
        input = nullptr;
        bench::writeRestPicture(std::string(name) + " turned", framebuffer.read());
        io.MouseDown[0] = false;
        frames(
            0.5, [&](ImVec2 min, ImVec2 max) { draw(id.c_str(), min, max); }, nullptr);
        io.MousePos = {-1, -1};
        std::printf(
            "{\"pane\":\"%s\",\"turning_s\":%.0f,\"window_fps\":%.1f,\"view_fps\":%.1f,"
            "\"longest_frame_ms\":%.0f}\n",
            name, turnSeconds, static_cast<double>(turning.size()) / turnSeconds, pictures / turnSeconds,
            *std::max_element(turning.begin(), turning.end()));
        std::fflush(stdout);
    };

    open("controllers gallery",
         [&](const char* id, ImVec2 min, ImVec2 max) { ControllerSettings::show(model, id, min, max); });
    open(
        "controllers own model",
        [&](const char* id, ImVec2 min, ImVec2 max) {
            ImGui::PushID(id);
            ControllerSettings::paneState(model, "##pane").editing = true;
            ImGui::PopID();
            ControllerSettings::show(model, id, min, max);
        },
        ImVec2{kOwnModelAt[0], kOwnModelAt[1]});
    // The Mini player pane opens on its gallery; its gallery's own callbacks move it to the device or
    // to the card sheet in its first frame.
    enum class Then { stay, editor, sheet };
    std::unique_ptr<MiniPlayerSettings> pane;
    const auto mini = [&](const char* name, Then then, std::optional<ImVec2> grab) {
        pane = std::make_unique<MiniPlayerSettings>(model);
        pane->gallery = [then](const DeviceGallery& gallery, ImVec2 size) {
            gallery.show("##devices", size);
            if (then == Then::editor && gallery.open) gallery.open();
            if (then == Then::sheet && gallery.share) gallery.share();
        };
        open(
            name,
            [&](const char* id, ImVec2 min, ImVec2 max) {
                ImGui::PushID(id);
                pane->show(min, max);
                ImGui::PopID();
            },
            grab);
        pane.reset();
    };
    mini("device gallery", Then::stay, std::nullopt);
    mini("mini pane device", Then::editor, ImVec2{kDeviceAt[0], kDeviceAt[1]});
    mini("card sheet", Then::sheet, ImVec2{kCardAt[0], kCardAt[1]});

    setLiveStagePrograms(nullptr);
    endStillsThread();
    ControllerKit::endPrewarm();
    RoomThread::setShared(nullptr);
    if (room) room->end();
    MainQueue::shared().drain();
    ModelDevice::shared()->setWorkerContext(nullptr);
    ModelDevice::setShared(nullptr);
    return 0;
}
