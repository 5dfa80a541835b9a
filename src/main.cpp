// Tessaron's entry: wiring only. One Tessaron runs per user: a second start hands its files to the
// running one and exits. Otherwise opens the main window, builds the application (the model starts
// here), and runs the frame loop: the menu bar atop the window and the root view under it (the header,
// the stage the renderer draws, the side panel and the footer, or the mini player), the menus' key chords,
// the app's alerts over it all, files given on the command line, dropped on the window or handed over by a
// later start opened, and closing the window, Quit, SIGTERM and SIGHUP ending the run with the pending save
// made.
#include <SDL.h>
#include <imgui.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_model.h"
#include "app/discovery.h"
#include "app/instance_forwarding.h"
#include "app/menu_commands.h"
#include "app/system_watchers.h"
#include "app/tessaron_app.h"
#include "app/updater.h"
#include "app/version.h"
#include "cards/discover_hooks.h"
#include "controller_settings/stills_thread.h"
#include "controllers/controller_watch.h"
#include "controllers/midi_input.h"
#include "desktop/desktop_id.h"
#include "device_views/device_view.h"
#include "device_views/sharing.h"
#include "devices/render/device_printed_pictures.h"
#include "export/export_job.h"
#include "export/export_record.h"
#include "export/stage_recorder.h"
#include "export/video_format.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/scroll_nudge.h"
#include "kit/theme.h"
#include "models3d/controller_kit.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "models3d_views/model_window.h"
#include "onboarding/discover_chip.h"
#include "onboarding/discover_note.h"
#include "onboarding/template_previews.h"
#include "onboarding/templates_view.h"
#include "onboarding/welcome_view.h"
#include "onboarding/whats_new_view.h"
#include "panel/clip_controls.h"
#include "panel/stack_reorder.h"
#include "platform/core/clock.h"
#include "platform/core/folders.h"
#include "platform/core/main_queue.h"
#include "platform/core/modal_alert.h"
#include "platform/core/power_source.h"
#include "platform/dbus/dbus_power_source.h"
#include "platform/dbus/show_in_folder.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "platform/media/media_log.h"
#include "platform/midi/midi_transport.h"
#include "platform/store/defaults.h"
#include "platform/window/draw_coverage.h"
#include "platform/window/draw_damage.h"
#include "platform/window/frame_probe.h"
#include "platform/window/window_host.h"
#include "settings/settings_view.h"
#include "sources/song_services.h"
#include "sources/thumbnails.h"
#include "stage/stage_output.h"
#include "window/drop_veil.h"
#include "window/expand_bar.h"
#include "window/key_monitor.h"
#include "window/listening/listen_note.h"
#include "window/listening/listening_view.h"
#include "window/menu_bar_view.h"
#include "window/menu_keys.h"
#include "window/modal_alert_view.h"
#include "window/root_view.h"
#include "window/stage/picture_list.h"
#include "window/stage/stage_context_menu.h"
#include "window/stage/stage_layer.h"

namespace {

// The pace the bench's unpaced window asks for: above any frame rate the window reaches, so it never waits.
constexpr int kUnpacedFramesPerSecond = 1000;

using tessaron::AppDelegate;
using tessaron::TessaronApp;

// TESSARON_EXIT_AFTER_FRAMES=N closes the window after N frames; for tests and screenshots only.
long framesBeforeExit() {
    const char* text = std::getenv("TESSARON_EXIT_AFTER_FRAMES");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long frames = std::strtol(text, &end, 10);
    return *end == '\0' && frames > 0 ? frames : 0;
}

// The bench mode of bench/window_fps_bench, on while TESSARON_BENCH_REPORT names a file: the window shows
// the view TESSARON_BENCH_VIEW asks for, with the first-run Welcome closed ("panel", the default;
// "hidden", the panel hidden; "expanded", the stage expanded; "recording", the default window recording
// the stage; "recording-size", the default window drawing its stage at the size a recording would draw
// it, recording nothing; "exporting", the default window with the song exporting as a 1080 x 1920 H.264
// reel; "views", the default window whose stage, once the measured frames begin, shows its last picture
// again instead of drawing a new one, so that what is measured is the views' own cost; "live", the Live
// deck with its controller model), and once the song
// given on the command line has played for TESSARON_BENCH_WARMUP seconds (2 by
// default) the frames of the next TESSARON_BENCH_SECONDS (10) are measured; their figures go to the report
// as one JSON line and the window closes. The recording and the export start as the measured frames do;
// the report then also says the size the stage was drawn at, whether the stage was recording and the
// export's speed as its card shows it (seconds of song written per second). A song that has not started
// after a minute ends the run with a report of no frames. With TESSARON_BENCH_UNPACED set, the window draws
// each frame as soon as the last is swapped rather than at the stage's pace, so the figure is what the
// machine can draw, not the pace's cap.
class BenchMode {
public:
    static std::optional<BenchMode> fromEnvironment() {
        const char* report = std::getenv("TESSARON_BENCH_REPORT");
        if (!report || !*report) return std::nullopt;
        BenchMode mode;
        mode.m_report = report;
        if (const char* view = std::getenv("TESSARON_BENCH_VIEW"); view && *view) mode.m_view = view;
        mode.m_warmup = seconds("TESSARON_BENCH_WARMUP", 2);
        mode.m_seconds = seconds("TESSARON_BENCH_SECONDS", 10);
        const char* unpaced = std::getenv("TESSARON_BENCH_UNPACED");
        mode.m_unpaced = unpaced && *unpaced && std::string_view(unpaced) != "0";
        // Measuring draws nothing: it must not make the window redraw.
        tessaron::DrawDamage::setInertCallback(measureDrawn);
        return mode;
    }

    // Once a frame, first thing. False once the run is over and the window should close.
    bool frame(tessaron::AppModel& model) {
        const double now = tessaron::hostSeconds();
        if (m_openedAt < 0) {
            m_openedAt = now;
            // The fresh home's first-run Welcome sheet would veil the window being measured.
            model.welcome.set(false);
            if (m_view == "hidden") model.setPanelHidden(true);
            if (m_view == "expanded") model.setExpanded(true);
            if (m_view == "live") model.setLiveMode(true);
        }
        if (m_playingAt < 0) {
            if (model.player->isPlaying()) m_playingAt = now;
            if (now - m_openedAt > 60) return finish(model);
            return true;
        }
        if (!m_probe.started()) {
            if (now - m_playingAt >= m_warmup) {
                if (m_view == "recording") {
                    model.toggleRecording();
                    if (model.recorder) m_drawnAt = {model.recorder->width(), model.recorder->height()};
                }
                if (m_view == "recording-size" && drawStageAt) {
                    const auto [width, height] = model.stagePixelSize();
                    const tessaron::PixelSize size =
                        tessaron::pixelSize(model.videoFormat.get(), model.videoQuality.get(),
                                            static_cast<int>(width), static_cast<int>(height));
                    m_drawnAt = {size.width, size.height};
                    drawStageAt(m_drawnAt);
                }
                if (m_view == "exporting") {
                    model.setExportShapes({tessaron::VideoFormat::reel});
                    model.openExport();
                    model.queueExport();
                }
                m_probe.start();
            }
            return true;
        }
        m_probe.frameDone();
        // The pixels the window cleared and drew for the frame just drawn.
        if (drawnPixels) m_drawnPixels += static_cast<double>(drawnPixels());
        // ImGui's counts of the frame just drawn.
        m_vertices += ImGui::GetIO().MetricsRenderVertices;
        m_indices += ImGui::GetIO().MetricsRenderIndices;
        // And the pixels this frame's triangles cover, each layer counted, once its draw data is made:
        // the last thing the renderer meets.
        ImGui::GetForegroundDrawList()->AddCallback(measureDrawn, this);
        return m_probe.elapsed() < m_seconds || finish(model);
    }
    // Whether the window is to draw unpaced.
    bool unpaced() const { return m_unpaced; }
    // The size the stage was last drawn at, in pixels.
    void stageDrawn(int width, int height) { m_stage = {width, height}; }
    // The stage's picture to show again instead of drawing one (view "views", while measuring), or 0.
    unsigned heldStage(int width, int height) const {
        return m_view == "views" && m_probe.started() && m_held.size == std::pair{width, height}
                   ? m_held.texture
                   : 0;
    }
    void stageShown(unsigned texture, int width, int height) { m_held = {texture, {width, height}}; }
    // Has the stage drawn at a size of pixels as a recording would (TessaronApp::drawStageAt).
    std::function<void(std::optional<std::pair<int, int>>)> drawStageAt;
    // The pixels the window redrew for its last frame (all of them when it draws whole).
    std::function<long long()> drawnPixels;

private:
    static double seconds(const char* name, double otherwise) {
        const char* text = std::getenv(name);
        return text && *text ? std::max(0.0, std::atof(text)) : otherwise;
    }
    bool finish(tessaron::AppModel& model) {
        const tessaron::FrameProbe::Summary s = m_probe.summary();
        const bool recorded = model.recording.get();
        if (recorded) model.toggleRecording();
        const std::shared_ptr<tessaron::ExportJob> job = model.exportJob.get();
        const double exportSpeed = job ? job->speed.get() : 0;
        if (std::FILE* file = std::fopen(m_report.c_str(), "w")) {
            std::fprintf(file,
                         "{\"view\":\"%s\",\"frames\":%lld,\"seconds\":%.2f,\"fps\":%.2f,\"p50_ms\":%.2f,"
                         "\"p95_ms\":%.2f,\"main_cpu_percent\":%.1f,\"faults_per_frame\":%.2f,"
                         "\"major_faults_per_frame\":%.3f,\"ui_vertices_per_frame\":%.0f,"
                         "\"ui_indices_per_frame\":%.0f,\"ui_pixels_per_frame\":%.0f,"
                         "\"ui_picture_pixels_per_frame\":%.0f,\"ui_cleared_pixels_per_frame\":%.0f,"
                         "\"ui_pixels_count\":\"the whole frame's, before damage\","
                         "\"window_drawn_pixels_per_frame\":%.0f,"
                         "\"stage_width\":%d,\"stage_height\":%d,\"drawn_width\":%d,\"drawn_height\":%d,"
                         "\"recording\":%s,\"export_speed\":%.4f,\"paced\":%s}\n",
                         m_view.c_str(), static_cast<long long>(s.frames), s.seconds, s.framesPerSecond,
                         s.p50Milliseconds, s.p95Milliseconds, s.cpuPercent, s.faultsPerFrame,
                         s.majorFaultsPerFrame, perFrame(m_vertices, s.frames), perFrame(m_indices, s.frames),
                         perFrame(m_pixels, m_measuredFrames), perFrame(m_picturePixels, m_measuredFrames),
                         perFrame(m_clearedPixels, m_measuredFrames), perFrame(m_drawnPixels, s.frames),
                         m_stage.first, m_stage.second, m_drawnAt.first > 0 ? m_drawnAt.first : m_stage.first,
                         m_drawnAt.second > 0 ? m_drawnAt.second : m_stage.second,
                         recorded ? "true" : "false", exportSpeed, m_unpaced ? "false" : "true");
            std::fclose(file);
        }
        // The last frame's pixels by draw list, into the run's log.
        for (const tessaron::DrawCoverage::List& list : m_lastCoverage.lists)
            std::fprintf(stderr, "bench: %9.0f pixels  %s\n", list.pixels, list.owner.c_str());
        return false;
    }
    static void measureDrawn(const ImDrawList*, const ImDrawCmd* command) {
        auto* self = static_cast<BenchMode*>(command->UserCallbackData);
        // Counted on one frame in eight: the count costs the main thread about a twentieth of a frame,
        // which counting every frame would add to the frame times it reports.
        if (self->m_coverageTurn++ % 8 != 0) return;
        const ImDrawData* data = ImGui::GetDrawData();
        if (!data || !data->Valid) return;
        const tessaron::DrawCoverage coverage =
            tessaron::DrawCoverage::of(*data, ImGui::GetIO().Fonts->TexID);
        self->m_pixels += coverage.pixels;
        self->m_picturePixels += coverage.picturePixels;
        self->m_clearedPixels += coverage.clearedPixels;
        self->m_lastCoverage = coverage;
        ++self->m_measuredFrames;
    }
    static double perFrame(double total, long long frames) {
        return frames > 0 ? total / static_cast<double>(frames) : 0;
    }
    std::string m_report;
    long long m_coverageTurn = 0;  // the frames met by the pixel count, counted or not
    std::string m_view = "panel";
    double m_warmup = 2;
    double m_seconds = 10;
    bool m_unpaced = false;
    double m_openedAt = -1;   // host seconds
    double m_playingAt = -1;  // host seconds
    tessaron::FrameProbe m_probe;
    std::pair<int, int> m_stage{0, 0};
    struct {
        unsigned texture = 0;
        std::pair<int, int> size{0, 0};
    } m_held;                             // the stage's last picture and its size
    std::pair<int, int> m_drawnAt{0, 0};  // pixels the stage is drawn at while recording or as if
    double m_vertices = 0;                // ImGui's vertices and indices over the counted frames
    double m_indices = 0;
    double m_pixels = 0;  // and the pixels their triangles cover
    double m_picturePixels = 0;
    double m_clearedPixels = 0;  // and those filled by clearing
    double m_drawnPixels = 0;    // the window's pixels redrawn (the damage), over the counted frames
    long long m_measuredFrames = 0;
    tessaron::DrawCoverage m_lastCoverage;
};

AppDelegate::URLs absolutePaths(const std::vector<std::string>& files) {
    AppDelegate::URLs paths;
    for (const std::string& file : files) {
        std::error_code error;
        std::filesystem::path path = std::filesystem::absolute(file, error);
        if (!error) paths.push_back(path.lexically_normal());
    }
    return paths;
}

// The usable area of the window's display in points, when SDL knows it.
std::optional<std::pair<int, int>> usableArea(SDL_Window* window) {
    SDL_Rect area{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) return std::nullopt;
    return std::pair{area.w, area.h};
}

}  // namespace

int main(int argc, char** argv) {
    // Freed memory stays with the process. Each frame the GL driver (Mesa's software renderer above all)
    // allocates and frees the same large scratch blocks for the shapes it draws; with glibc's defaults
    // they are handed back to the kernel as they are freed and faulted in afresh the next frame.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    tessaron::MainQueue::adoptMainThread();
    TessaronApp::catchTerminationSignal();
    // FFmpeg speaks through the program's log, quiet unless TESSARON_LOG asks for it.
    tessaron::quietMediaLogs();
    const std::vector<std::string> files(argv + 1, argv + argc);

    // One Tessaron per user: hand the files to the running one. Listening starts at once, before the
    // window opens, so that a copy started a moment later finds this one; one that began listening first
    // takes the files instead.
    using Handover = tessaron::InstanceServer::Handover;
    const std::filesystem::path work = tessaron::workFolderPath();
    std::optional<tessaron::WorkFolder> folder = tessaron::WorkFolder::open(work, false);
    const auto handOver = [&] {
        const Handover handover =
            folder ? tessaron::InstanceServer::forward(folder->path(), files) : Handover::none;
        if (handover == Handover::refused)
            std::fprintf(stderr, "tessaron: Tessaron is running but did not take the files.\n");
        return handover;
    };
    if (const Handover handover = handOver(); handover != Handover::none)
        return handover == Handover::taken ? 0 : 1;
    std::unique_ptr<tessaron::WindowHost> host;
    // Only in a working folder that is ours (never through a link put in its place).
    std::unique_ptr<tessaron::InstanceServer> instances;
    if (folder) {
        instances =
            tessaron::InstanceServer::listen(folder->path(), [&host](std::vector<std::string> handed) {
                AppDelegate::application(AppDelegate::URLs(handed.begin(), handed.end()));
                if (host) SDL_RaiseWindow(host->window());
            });
    }
    if (folder && !instances) {
        if (const Handover handover = handOver(); handover != Handover::none)
            return handover == Handover::taken ? 0 : 1;
    }
    folder.reset();  // its lock says another Tessaron runs to the app's own opening of the folder
    // Files from the command line wait for the window like any file handed over before it shows.
    AppDelegate::application(absolutePaths(files));

    // The window's class (X11) and app id (Wayland) name the desktop entry, so the dock shows its icon and
    // groups the window with it. This SDL reads these hints from the environment only, once, as its video
    // starts; they are taken away again so that programs started from Tessaron keep their own.
    constexpr const char* kClassHints[] = {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS",
                                           "SDL_APP_ID"};
    for (const char* hint : kClassHints) setenv(hint, tessaron::kDesktopId, 1);
    tessaron::WindowError error;
    host = tessaron::WindowHost::open(&error);
    for (const char* hint : kClassHints) unsetenv(hint);
    if (!host) {
        std::fprintf(stderr, "tessaron: %s\n", error.message().c_str());
        return 1;
    }
    TessaronApp::catchTerminationSignal();  // again: SDL has put its own handler in place
    // The device the controller models draw on in the window's context, and the kit made ahead of need.
    std::shared_ptr<tessaron::ModelDevice> modelDevice = tessaron::ModelDevice::make();
    tessaron::ModelDevice::setShared(modelDevice);
    // The thread the 3D views draw on, in an offscreen context of its own: the window only shows their
    // pictures, and never waits while a software driver compiles what a model's first frames need or
    // rasterises their frames, which it does for each display in turn (the window's is another).
    // Without EGL, a context sharing the window's.
    std::shared_ptr<tessaron::gl::SharedContext> roomContext;
    if (modelDevice) {
        roomContext = tessaron::gl::OffscreenContext::createForAnotherThread();
        if (!roomContext) roomContext = host->makeWorkerContext();
    }
    std::shared_ptr<tessaron::RoomThread> room =
        roomContext ? tessaron::RoomThread::start(std::move(roomContext)) : nullptr;
    tessaron::RoomThread::setShared(room);
    // Without a room the views draw in the window's context, and the kit is made ahead in a worker
    // context sharing it (with a room, the room makes its own).
    if (modelDevice && !room) modelDevice->setWorkerContext(host->makeWorkerContext());
    tessaron::PowerSource::setShared(tessaron::DbusPowerSource::make());
    // Controller screens with no live stage show the device's stand-in stage picture.
    tessaron::ControllerRenderer::hooks().stagePicture = tessaron::drawStagePicture;
    tessaron::loadFonts(*ImGui::GetIO().Fonts);  // before the first frame builds the font texture
    tessaron::KitContext kit;
    // The settings' sheets draw grain; its first draw in the window's context costs tens of milliseconds
    // on a software driver, paid here while the window opens rather than when a sheet first opens.
    kit.prewarmGrain();
    tessaron::Dropdown::shared().start(*host);  // outside clicks, Escape and focus loss close dropdowns
    // A card dragged to be copied shows the copy cursor until it is dropped.
    tessaron::StackReorder::hooks().pushCopyCursor = [&] { host->pushCursor(tessaron::WindowCursor::copy); };
    tessaron::StackReorder::hooks().popCursor = [&] { host->popCursor(); };
    // The stage's crosshair while points can be taken, and the cursor resting on the expanded stage.
    tessaron::StageLayer::hooks().pushCrosshair = [&] {
        host->pushCursor(tessaron::WindowCursor::crosshair);
    };
    tessaron::StageLayer::hooks().popCursor = [&] { host->popCursor(); };
    tessaron::StageLayer::hooks().hideCursorUntilMoved = [&] { host->hideCursorUntilMoved(); };
    // The 3D views' cursors and the window's visibility; their rates join the stage's pace.
    tessaron::ModelWindow::hooks().pushCursor = [&](tessaron::WindowCursor cursor) {
        host->pushCursor(cursor);
    };
    tessaron::ModelWindow::hooks().popCursor = [&] { host->popCursor(); };
    tessaron::ModelWindow::hooks().isVisible = [&] { return host->isVisible(); };

    TessaronApp::Shell shell;
    shell.startWatchers = [] { return tessaron::SystemWatchers::start(); };
    shell.watchAudioDevices = true;
    // Pad-set and device files handed over are imported.
    shell.openShareFiles = [](tessaron::AppModel& model, const std::vector<std::filesystem::path>& shares) {
        tessaron::Sharing::open(model, shares);
    };
    tessaron::AppServices services;
    tessaron::useSongServices(services);
    services.loadExportShelf = [](std::filesystem::path* refused) {
        return tessaron::ExportRecord::load(refused);
    };
    services.loadMappings = [] { return tessaron::ControlMapping::loadAll(tessaron::Defaults::standard()); };
    services.makeMidiInput = [](tessaron::AppModel&) {
        return std::make_unique<tessaron::MIDIInput>([](std::function<void()> onSetupChanged) {
            return tessaron::openMidiTransport("Tessaron", std::move(onSetupChanged));
        });
    };
    services.makeControllerWatch = [] {
        return std::make_unique<tessaron::ControllerWatch>([](std::function<void()> onSetupChanged) {
            return tessaron::openMidiTransport("Tessaron Controllers", std::move(onSetupChanged));
        });
    };
    // The templates' preview pictures, drawn on a worker with a GL context of its own.
    services.makeTemplatePreviews = [] { return std::make_unique<tessaron::TemplatePreviews>(); };
    services.windows = host.get();
    services.shiftHeld = [] { return (SDL_GetModState() & KMOD_SHIFT) != 0; };  // a scene pad with Shift
    services.prewarmControllerKit = [](tessaron::AppModel&) {
        tessaron::ControllerKit::prewarm(false, 0);
        tessaron::prewarmDeviceViews();
    };
    // The running version's release notes open once at the first launch of that version.
    services.whatsNewOnLaunch = [](bool firstRun) {
        return tessaron::WhatsNew::onLaunch(firstRun, tessaron::Defaults::standard(),
                                            tessaron::kTessaronVersion);
    };
    // Discover counts features from the version this launch starts from, before What's New marks it.
    services.startDiscoveryCount = [](bool firstRun) {
        tessaron::Discovery::startCounting(firstRun, tessaron::Defaults::standard(),
                                           tessaron::kTessaronVersion);
    };
    TessaronApp app(tessaron::Defaults::standard(), std::move(services), std::move(shell));
    // Discover, made once the count has started: the cards' hints and anchors, the drag engine's
    // finished drags and the header's chip go to it; the anchors' places feed the note's presenter.
    tessaron::Discovery& discovery = tessaron::Discovery::shared();
    tessaron::DiscoverHooks::shared().hint = [&discovery](std::string_view anchor) {
        return discovery.hint(anchor);
    };
    tessaron::DiscoverHooks::shared().noteCard = [&discovery] { return discovery.noteCard.get(); };
    tessaron::DiscoverHooks::shared().place = [](const std::string& anchor, ImVec2 min, ImVec2 max) {
        tessaron::DiscoverNotePresenter::places()[anchor] = tessaron::Dropdown::Rect{min, max};
    };
    tessaron::StackReorder::hooks().reached = [&discovery](const tessaron::Uuid& card, bool done,
                                                           const std::string& anchor) {
        discovery.reached(card, done, anchor);
    };
    tessaron::DiscoverChip::source() = &discovery;
    kit.setMusicFrame([&app](double date) { return app.model().frame(date); });

    // Files dropped on the window go over in one list once the drop is complete, under the drop veil.
    tessaron::DropDestination drops([](std::vector<std::string> paths) {
        AppDelegate::application(AppDelegate::URLs(paths.begin(), paths.end()));
    });
    drops.install(*host);
    tessaron::DropVeil dropVeil;
    host->onQuitRequested([&] { return app.quitRequested(); });

    // The menu bar, built anew for each frame and each key; its chords run as the keys arrive (the
    // keys wait while a text field is typed in or a dropdown is open).
    tessaron::MenuBarView menuBarView;
    tessaron::MenuContext menus{app.model(), app.updater()};
    menus.showAbout = [&] { menuBarView.showAbout(); };
    menus.quit = [&] {
        if (app.quitRequested()) host->close();
    };
    menus.closeWindow = menus.quit;  // closing the main window ends the run
    menus.currentNotes = [] { return tessaron::WhatsNew::current(); };
    menus.builtInNotes = [] { return tessaron::WhatsNew::builtIn(); };
    // The main window's keys, in front of the menus' chords and ImGui once the window shows.
    tessaron::KeyMonitor keyMonitor(app.model());
    // Show in Folder's failure reaches the message line, wherever the files were shown from.
    tessaron::setShowInFolderFailureSink([model = app.model().weak()](const std::string& text) {
        if (tessaron::AppModel* m = model.lock()) m->showMessage(text);
    });
    // The window's content: header, stage, panel and footer, or the mini player.
    tessaron::RootView root(app.model(), app.updater(), tessaron::Defaults::standard());
    root.settingsView().hooks.currentNotes = menus.currentNotes;
    root.settingsView().hooks.builtInNotes = menus.builtInNotes;
    std::optional<BenchMode> bench = BenchMode::fromEnvironment();
    if (bench) {
        bench->drawStageAt = [&](std::optional<std::pair<int, int>> pixels) { app.drawStageAt(pixels); };
        bench->drawnPixels = [&] { return host->pixelsDrawnLastFrame(); };
    }
    // Out of sight (minimised, hidden, on no display) the stage slows to its resting pace.
    std::pair<int, int> stageSize{0, 0};  // pixels, as last drawn
    bool stageDrawn = false;              // in this frame
    const auto drawStage = [&](int width, int height) {
        stageSize = {width, height};
        stageDrawn = true;
        const tessaron::WindowHost::Sight sight = host->sight();
        return app.drawStage(width, height, {.hasWindow = sight.onDisplay, .visible = sight.visible},
                             [](int fps) { tessaron::ModelWindow::setStagePace(fps); });
    };
    // The device's live stage screens draw with the stage's programs, built on this context already.
    tessaron::setLiveStagePrograms([&app] { return app.stageRenderer(); });
    root.hooks.stageTexture = [&](int width, int height) {
        if (bench) {
            bench->stageDrawn(width, height);
            if (const unsigned held = bench->heldStage(width, height)) return held;
        }
        const unsigned texture = drawStage(width, height);
        if (bench) bench->stageShown(texture, width, height);
        return texture;
    };
    root.hooks.startScrollNudge = [&] { tessaron::ScrollNudge::shared().start(*host); };
    // A video on stage carries its loop controls in the picture list, in the panel's compact form.
    tessaron::PictureList::loopView() = [&](const tessaron::PictureList::LoopControls& loop, float width) {
        ImGui::BeginChild("##loop", {width, tessaron::PictureList::kLoopRoom}, false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
        tessaron::ClipControls{.model = &app.model(),
                               .path = loop.path.string(),
                               .clip = loop.clip,
                               .pace = loop.pace,
                               .compact = true,
                               .onChange = loop.onChange,
                               .onPace = loop.onPace}
            .show("clip");
        ImGui::EndChild();
    };
    root.hooks.hasGraphicsDevice = [&] { return app.model().hasStageDevice; };
    root.views.dropVeil = [&](tessaron::RootView::Box window) {
        dropVeil.show(window.min, window.max, drops.dropping(), drops.drops());
    };
    // The bar over the expanded stage, which watches the desktop's pointer.
    tessaron::ExpandBar expandBar(app.model(), [&] { return host->globalPointer(); });
    root.views.expandBar = [&](tessaron::RootView::Box window) { expandBar.show(window.min, window.max); };
    // The stage's context menu, at a right click on the stage.
    tessaron::StageContextMenu stageMenu(app.model());
    tessaron::StageLayer::hooks().contextMenu = [&](ImVec2 at) {
        if (!expandBar.covers(at)) stageMenu.open(at);
    };
    root.hooks.installKeyMonitor = [&] { keyMonitor.install(*host); };
    root.hooks.prewarmControllerKit = [](bool onlyIfDrawnBefore, double delay) {
        tessaron::ControllerKit::prewarm(onlyIfDrawnBefore, delay);
    };
    root.hooks.removeKeyMonitor = [&] { keyMonitor.remove(); };
    tessaron::StageLayer::hooks().scenePicture = [&](int slot, int width, int height) {
        return app.drawScene(slot, width, height);
    };
    // The listening note over the expanded stage, and the song analysis's progress.
    tessaron::StageLayer::hooks().listenIntro = [&](tessaron::StageBox box) {
        tessaron::ListenIntro::show(app.model(), box);
    };
    tessaron::StageLayer::hooks().listeningView = [](tessaron::StageBox box, double progress) {
        tessaron::ListeningView{.progress = progress}.present(box);
    };
    root.hooks.window.moveWithPointer = [&] { host->moveWithPointer(); };
    root.hooks.window.minimise = [&] { host->minimize(); };
    root.hooks.window.toggleMaximised = [&] { host->toggleMaximized(); };
    root.hooks.window.doubleClickAction = [&]() -> std::optional<std::string> {
        const tessaron::SystemWatchers* watchers = app.watchers();
        return watchers ? watchers->doubleClickTitlebar.get() : std::nullopt;
    };
    // The alert that asks the user something; the menus' keys wait while one shows.
    tessaron::ModalAlertView alertView;
    tessaron::MenuKeys menuKeys(
        [&] { return tessaron::menuBar(menus); },
        [] { return tessaron::kitHoldsKeyboard() || tessaron::ModalAlert::app().current() != nullptr; });
    menuKeys.start(*host);

    const long exitAfter = framesBeforeExit();
    bool shown = false;
    std::pair<int, int> minimum{0, 0};
    // Characters a menu or a field met in the last frame (or typed since) join the font atlas.
    host->onBeforeFrame([] { return tessaron::growFonts(*ImGui::GetIO().Fonts); });
    host->onFrame([&] {
        if (!shown) {
            shown = true;
            app.installHooks();
        }
        if (bench && !bench->frame(app.model())) host->close();
        tessaron::MainQueue::shared().drain();
        const tessaron::SystemWatchers* watchers = app.watchers();
        kit.beginFrame(tessaron::Theme::named(app.model().themeInUse()),
                       watchers && watchers->reduceMotion.get());
        struct EndKitFrame {
            tessaron::KitContext& kit;
            ~EndKitFrame() { kit.endFrame(); }
        } endKitFrame{kit};
        if (TessaronApp::terminationRequested()) {
            app.terminate();
            host->close();
            return;
        }
        // The quit check answered "quit" after asking: the run has ended, the window goes.
        if (app.closeRequested()) {
            host->close();
            return;
        }
        // The full window's least size follows its display; the mini player sets its own limits.
        if (app.model().mini.get()) {
            minimum = {0, 0};
        } else if (const std::pair<int, int> wanted =
                       TessaronApp::minimumSize(false, usableArea(host->window()));
                   wanted != minimum) {
            minimum = wanted;
            host->setSizeLimits(wanted, std::nullopt);
        }

        // The menu bar atop the full window, floating at the top edge in full screen, none in the mini
        // player; the root view (header, stage, panel, footer, or the mini player) in the rest.
        using Placement = tessaron::MenuBarView::Placement;
        const Placement placement = app.model().mini.get() ? Placement::none
                                    : host->isFullScreen() ? Placement::floating
                                                           : Placement::atop;
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        const float barHeight = placement == Placement::atop ? tessaron::MenuBarView::height() : 0;
        tessaron::Thumbnails::shared().setScale(ImGui::GetIO().DisplayFramebufferScale.x);
        root.draw(ImVec2(viewport->Pos.x, viewport->Pos.y + barHeight),
                  ImVec2(viewport->Size.x, std::max(1.0f, viewport->Size.y - barHeight)));
        // A minimised window lays nothing out, yet the stage goes on at its resting pace (the model's
        // frame steps, a recording or the output display takes its pictures): at its last size.
        if (!stageDrawn && stageSize.first > 0 && !host->sight().visible)
            drawStage(stageSize.first, stageSize.second);
        stageDrawn = false;
        // Discover's note, under the place its feature's view was drawn at in this frame.
        tessaron::DiscoverNotePresenter{&discovery}.show(app.model());
        // The output display's window shows what the stage drew into the output.
        if (const std::shared_ptr<tessaron::StageOutput>& output = app.model().output.get()) {
            const tessaron::gl::RenderTarget* drawable = output->drawable();
            host->setOutputPicture(drawable ? drawable->texture().id() : 0, output->veil());
        }
        stageMenu.draw();
        menuBarView.draw(tessaron::menuBar(menus), placement);
        menuBarView.runChosen();
        alertView.draw(tessaron::ModalAlert::app());
        root.drawSheets();

        // The window runs at the stage's pace, or faster when a 3D view drawn in this frame asks.
        const int pace = tessaron::ModelWindow::settle();
        host->setFramesPerSecond(bench && bench->unpaced() ? kUnpacedFramesPerSecond : pace);

        if (exitAfter > 0 && host->framesDrawn() + 1 >= static_cast<std::uint64_t>(exitAfter)) host->close();
    });
    host->run();
    tessaron::setLiveStagePrograms(nullptr);
    // The workers that draw on GL contexts of their own end first: one still compiling a shader while
    // the process tears the driver down would crash in it.
    tessaron::ControllerKit::endPrewarm();
    tessaron::endStillsThread();
    // The views' renderers go on the room thread, then its context, before the window's.
    tessaron::RoomThread::setShared(nullptr);
    if (room) room->end();
    room.reset();
    // The controller kit's objects go with the window's context still current, then the kit worker's
    // context, before the window's.
    tessaron::ModelDevice::setShared(nullptr);
    if (modelDevice) modelDevice->setWorkerContext(nullptr);
    modelDevice.reset();
    kit.setMusicFrame({});  // the app goes before the kit
    tessaron::StageLayer::hooks().scenePicture = nullptr;
    tessaron::StageLayer::hooks().listenIntro = nullptr;
    tessaron::StageLayer::hooks().contextMenu = nullptr;
    tessaron::ModelWindow::hooks() = {};
    instances.reset();
    return 0;
}
