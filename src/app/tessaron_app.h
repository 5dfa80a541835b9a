// The application shell: the one AppModel of the run with the updater and the desktop watchers, the
// bridge for files handed over by the desktop and for quit requests, and the stage that the window
// shows. The window itself (SDL2 + Dear ImGui) is wired to it in main.cpp: this library never sees a
// window header.
//
// Files handed over (the command line, a second start, files dropped on the window) and quit requests
// go through AppDelegate's process-wide hooks. Until the window's content is first shown the hooks are
// empty: files wait in AppDelegate::waitingURLs and a quit request ends the run at once. Showing the
// content installs the hooks (TessaronApp::installHooks); from then on files are routed at once and a
// quit request asks the model's quit check.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_services.h"

namespace tessaron {

class AppModel;
class Defaults;
class SystemWatchers;
class Updater;
class StageRenderer;
class StageDisplay;

// The process-wide bridge between the desktop's hand-overs and the model. Main thread only.
struct AppDelegate {
    using URLs = std::vector<std::filesystem::path>;

    // What to do with handed-over files; set by TessaronApp::installHooks.
    static std::function<void(const URLs&)> onOpenURLs;
    // The answer to a quit request; set by TessaronApp::installHooks.
    static std::function<TerminateReply()> onShouldTerminate;
    // Files handed over while onOpenURLs was empty, in order of arrival.
    static URLs& waitingURLs();

    // Files handed to the application: routed at once when the hooks are installed, else queued.
    static void application(const URLs& urls);
    // A quit request: the hook's reply, or terminate now when there is none.
    static TerminateReply applicationShouldTerminate();
    // Empties both hooks and the queue (tests).
    static void reset();
};

class TessaronApp {
public:
    using Path = std::filesystem::path;

    // The share-file extensions that route handed-over files to openShareFiles, compared with the
    // lower-cased extension (templates go by kTemplateExtension; both from desktop/file_types.h).
    static const std::vector<std::string>& shareFileExtensions();

    // Operations of slices that come later, as hooks with a safe default.
    struct Shell {
        // Imports template files (default: the model's own, AppModel::openTemplateFile).
        std::function<void(AppModel&, const std::vector<Path>&)> openTemplateFile;
        // Imports mini player devices and pad sets (default: nothing).
        std::function<void(AppModel&, const std::vector<Path>&)> openShareFiles;
        // Opens songs, pictures and videos, and folders of them (default: the model's own).
        std::function<void(AppModel&, const std::vector<Path>&)> openFiles;
        // Asks before quitting while videos are unsaved or exports run (default: the model's own,
        // AppModel::quitCheck, whose later answers reach replyToTerminate).
        std::function<TerminateReply(AppModel&)> quitCheck;
        // Play / Pause (default: the model's own).
        std::function<void(AppModel&)> playPause;
        // Fills the model's inputs from the sound server's sources (default: the model's own).
        std::function<void(AppModel&)> refreshInputs;
        // Whether the model watches the sound server's device list (refreshInputs after each change).
        bool watchAudioDevices = false;
        // Starts the desktop watchers (the application passes the portal's); tests pass their own or none.
        std::function<std::unique_ptr<SystemWatchers>()> startWatchers;
        // The updater's feed address; empty: no feed, nothing to check.
        std::string updateFeed;
    };

    // Builds the model (its whole start-up runs here), after the desktop watchers so that its appearance
    // watch reads them. The updater is made on first use. Main thread.
    TessaronApp(Defaults& defaults, AppServices services, Shell shell);
    ~TessaronApp();
    TessaronApp(const TessaronApp&) = delete;
    TessaronApp& operator=(const TessaronApp&) = delete;

    AppModel& model() { return *m_model; }
    Updater& updater();
    // The desktop watchers (appearance, Reduce Motion); null when none were started.
    SystemWatchers* watchers() { return m_watchers.get(); }
    Shell& shell() { return m_shell; }

    // Runs each time the window's content is shown: installs the quit and open hooks for this model
    // (replacing earlier ones), has the model observe the window (once) and routes the files that
    // waited, in one call. Main thread.
    void installHooks();
    // Routes handed-over files in three calls at most, each with its files in the given order: the
    // templates, then the share files, then everything else (songs, pictures, videos, folders and
    // anything unknown). Extensions count in any case. Main thread.
    void open(const std::vector<Path>& urls);

    // The user closed the window or chose Quit: asks AppDelegate (the quit check once the content was
    // shown). On terminate now, tells the model that the main window closes, then ends the run
    // (terminate) and answers true: the window may close. Main thread.
    bool quitRequested();
    // The run ends (also without asking, on SIGTERM or SIGHUP): the model's end of the run, once. Main
    // thread.
    void terminate();
    // The quit check's later answer: quitting tells the model that the main window closes and ends the
    // run (terminate); the window closes on the next frame (closeRequested). Staying changes nothing.
    // Main thread.
    void replyToTerminate(bool quit);
    // Whether the run has ended through a later answer and the window is to close. Main thread.
    bool closeRequested() const { return m_closeRequested; }

    // Space: plays or pauses the song. Main thread.
    void playPause();

    // The window's minimum content size in points: 1240 × 800, or 100 × 100 in the mini player, never
    // more than the display's usable area (when known, in points).
    static std::pair<int, int> minimumSize(bool mini, std::optional<std::pair<int, int>> usable);

    // Where the stage's view is: in a window on a display, and whether that window can be seen. A stage
    // out of sight draws 10 frames a second unless a recording or the output display needs its 60.
    struct StageSight {
        bool hasWindow = true;
        bool visible = true;
    };
    // Draws the stage's frame at width × height pixels with the window's GL context current, and answers
    // the GL texture that shows it (0 when nothing could be drawn). `paceChanged` hears each new frame
    // rate the stage asks of the window. Main thread.
    unsigned drawStage(int width, int height, StageSight sight,
                       std::function<void(int framesPerSecond)> paceChanged);
    // Has the stage drawn at `pixels` (width × height) while nothing records, as a recording of that
    // size has it drawn; none: at its view's size again. What a recording costs beyond drawing the stage
    // at its size is measured against it (the bench mode). Main thread.
    void drawStageAt(std::optional<std::pair<int, int>> pixels);
    // The renderer drawing the stage (under the window's context), none before its first frame. Main
    // thread.
    const StageRenderer* stageRenderer() const;
    // Draws the look saved in slot `slot` (0-based) of the shelf in use at width × height pixels, by a
    // renderer of its own for that slot, kept for as long as its preview is drawn in each frame (so a
    // preview fading out beside the next one keeps its own) and let go at the first stage frame after
    // one without it. A preview draws at 30 frames a second: between its frames it answers the picture
    // drawn last. Answers its GL texture (0 when nothing could be drawn, as for an empty slot). Main
    // thread.
    unsigned drawScene(int slot, int width, int height);
    // What the scene previews cost so far in this run: renderers made, and frames drawn by them.
    struct ScenePreviewCounts {
        int made = 0;
        int drawn = 0;
    };
    ScenePreviewCounts scenePreviewCounts() const { return m_scenePreviewCounts; }

    // SIGTERM and SIGHUP (a shutdown, a logout): a handler that only notes the signal; the frame loop asks
    // terminationRequested() and ends the run as a quit does, without asking (terminate).
    static void catchTerminationSignal();
    static bool terminationRequested();

private:
    Shell m_shell;
    std::unique_ptr<SystemWatchers> m_watchers;  // outlives the model's appearance watch
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<Updater> m_updater;
    std::shared_ptr<StageDisplay> m_stage;  // made with the first frame, under the window's context
    // The scene previews' renderers by slot, each with whether it was drawn since the last stage frame
    // and when it last drew (host seconds).
    struct ScenePreviewDisplay {
        std::shared_ptr<StageDisplay> display;
        bool drawn = false;
        double drewAt = -1;
        unsigned texture = 0;
        std::pair<int, int> size{0, 0};
    };
    std::map<int, ScenePreviewDisplay> m_scenes;
    ScenePreviewCounts m_scenePreviewCounts;
    std::optional<std::pair<int, int>> m_stageDrawSize;  // pixels; see drawStageAt
    bool m_terminated = false;
    bool m_closeRequested = false;
};

}  // namespace tessaron
