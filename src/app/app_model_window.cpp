// The stage's expanded state with the window's full screen, the views that take the window over (the
// settings, the templates, the exports shelf), the handlers of the window host's notices, the end of the
// run, and the output display following the displays.
//
// Expanding and full screen are one state machine told from both sides: setExpanded asks the window,
// and the window's notices finish what it asked (or what the user did with the window on their own).
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_model.h"
#include "model/template.h"
#include "platform/core/main_queue.h"
#include "sources/song_services.h"

namespace tessaron {
namespace {

constexpr double kLeaveFullScreenAfter = 0.36;  // seconds: the collapse's animation first
constexpr const char* kDisplayGone = "The other display went away, so the stage is only here now.";
constexpr const char* kExportCardFirst = "Put the export card away first.";

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The expanded stage and the views over the window

void AppModel::setExpanded(bool on) {
    TESSARON_ASSERT_MAIN();
    if (expanded.get() == on) return;
    WindowControl* window = mainWindow();
    if (!window) {
        expanded.set(on);
        return;
    }
    const bool full = window->isFullScreen();
    if (!on) {
        if (enteredFullScreen && full) {
            // The stage shrinks first; the window leaves full screen once that is done.
            expanded.set(false);
            leavingFullScreen = true;
            MainQueue::shared().postAfter(kLeaveFullScreenAfter, [weak = weak()] {
                AppModel* m = weak.lock();
                if (!m || !m->leavingFullScreen) return;
                m->leavingFullScreen = false;
                WindowControl* still = m->mainWindow();
                if (still && !m->expanded.get() && still->isFullScreen()) still->setFullScreen(false);
            });
            return;
        }
        enteredFullScreen = false;
        leavingFullScreen = false;
        expanded.set(false);
        return;
    }
    if (!full) {
        // The stage expands when the window tells it is in full screen.
        enteredFullScreen = true;
        expandWhenFull = true;
        window->setFullScreen(true);
        return;
    }
    // The user's own full screen: collapsing later leaves the window in it.
    enteredFullScreen = false;
    leavingFullScreen = false;
    expanded.set(true);
}

void AppModel::openSettings(std::optional<SettingsSection> section) {
    TESSARON_ASSERT_MAIN();
    if (exportStage.get()) {
        showMessage(kExportCardFirst);
        return;
    }
    if (mini.get()) setMini(false);
    if (expanded.get()) setExpanded(false);
    if (exportsShelfOpen.get()) closeExportsShelf();
    if (section) settingsSection.set(*section);
    settingsOpen.set(true);
    m_services.prewarmControllerKit(*this);
}

void AppModel::closeSettings() {
    TESSARON_ASSERT_MAIN();
    settingsOpen.set(false);
}

void AppModel::openTemplates() {
    TESSARON_ASSERT_MAIN();
    if (exportStage.get()) {
        showMessage(kExportCardFirst);
        return;
    }
    if (mini.get()) setMini(false);
    if (expanded.get()) setExpanded(false);
    if (settingsOpen.get()) settingsOpen.set(false);
    if (exportsShelfOpen.get()) closeExportsShelf();
    std::vector<Template> list = Template::builtIn();
    std::vector<Template> mine = Template::loadMine();
    list.insert(list.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
    templates.set(std::move(list));
    templatePreviews->render(templates.get(), *this);
    templatesOpen.set(true);
}

void AppModel::closeExportsShelf() {
    TESSARON_ASSERT_MAIN();
    exportsShelfOpen.set(false);
    if (libraryResume) {
        SongPlayer* song = songPlayer(*this);
        if (song && !song->isPlaying()) song->play();
    }
    libraryResume = false;
}

// ---------------------------------------------------------------------------------------------------
// The window host's notices

void AppModel::observeWindow() {
    TESSARON_ASSERT_MAIN();
    WindowControl* windows = m_services.windows;
    if (!stageObservers.empty() || !windows) return;
    using Notice = WindowControl::Notice;
    using Window = WindowControl::Window;
    // Each handler holds the model weakly: a notice after the model is gone is dropped.
    auto handler = [weak = weak()](void (AppModel::*act)(Window)) {
        return [weak, act](Window window) {
            if (AppModel* m = weak.lock()) (m->*act)(window);
        };
    };
    stageObservers.push_back(windows->observe(Notice::displaysChanged, [weak = weak()](Window) {
        if (AppModel* m = weak.lock()) m->screensChanged();
    }));
    stageObservers.push_back(
        windows->observe(Notice::didEnterFullScreen, handler(&AppModel::windowDidEnterFullScreen)));
    stageObservers.push_back(
        windows->observe(Notice::willExitFullScreen, handler(&AppModel::windowWillExitFullScreen)));
    stageObservers.push_back(
        windows->observe(Notice::didEndLiveResize, handler(&AppModel::windowDidEndLiveResize)));
    stageObservers.push_back(
        windows->observe(Notice::didExitFullScreen, handler(&AppModel::windowDidExitFullScreen)));
}

// The main-window test: the notice is about the main window, and it is visible.
namespace {
bool isMainWindow(const AppModel& model, WindowControl::Window window) {
    return window == WindowControl::Window::main && model.mainWindow() != nullptr;
}
}  // namespace

void AppModel::windowDidEnterFullScreen(WindowControl::Window window) {
    TESSARON_ASSERT_MAIN();
    if (!expandWhenFull || !isMainWindow(*this, window)) return;
    expandWhenFull = false;
    if (!expanded.get()) expanded.set(true);
}

void AppModel::windowWillExitFullScreen(WindowControl::Window window) {
    TESSARON_ASSERT_MAIN();
    if (!enteredFullScreen || !isMainWindow(*this, window)) return;
    enteredFullScreen = false;
    leavingFullScreen = false;
    if (expanded.get()) expanded.set(false);  // at once, without animation
}

void AppModel::windowDidEndLiveResize(WindowControl::Window window) {
    TESSARON_ASSERT_MAIN();
    if (!mini.get() || !isMainWindow(*this, window)) return;
    MainQueue::shared().post([weak = weak()] {
        if (AppModel* m = weak.lock()) m->miniResizeEnded();
    });
}

void AppModel::windowDidExitFullScreen(WindowControl::Window window) {
    TESSARON_ASSERT_MAIN();
    if (!isMainWindow(*this, window)) return;
    enteredFullScreen = false;
    expandWhenFull = false;
}

void AppModel::windowWillClose(WindowControl::Window window) {
    TESSARON_ASSERT_MAIN();
    if (!mini.get() || !isMainWindow(*this, window)) return;
    mini.set(false);
}

void AppModel::appWillTerminate() {
    TESSARON_ASSERT_MAIN();
    flushPendingSave();
    // After the quit check nothing runs any more; a logout (SIGTERM, SIGHUP) ends the run without it.
    stopExportsForQuit();
    if (recorder || !recordersFinishing.empty()) {
        // The recording becomes a ready video, kept for the next start, once its writer has closed the
        // file; its completion comes through the main queue.
        stopRecording();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!recordersFinishing.empty() && std::chrono::steady_clock::now() < until) {
            MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    m_services.darkenControllerLights(*this);
}

// ---------------------------------------------------------------------------------------------------
// The displays

std::string AppModel::screenNumber(const WindowControl::Display& display) { return display.id; }

std::vector<WindowControl::Display> AppModel::otherScreens() const {
    if (!m_services.windows) return {};
    std::vector<WindowControl::Display> list = m_services.windows->displays();
    const WindowControl* window = mainWindow();
    const std::optional<std::string> own = window ? window->windowDisplay() : std::nullopt;
    if (own) std::erase_if(list, [&](const WindowControl::Display& d) { return screenNumber(d) == *own; });
    return list;
}

void AppModel::screensChanged() {
    TESSARON_ASSERT_MAIN();
    if (!outputScreenNumber || !m_services.windows) return;
    const std::string shown = *outputScreenNumber;
    std::optional<WindowControl::Display> found;
    for (const WindowControl::Display& display : m_services.windows->displays()) {
        if (screenNumber(display) == shown) {
            found = display;
            break;
        }
    }
    const WindowControl* window = mainWindow();
    const std::optional<std::string> own = window ? window->windowDisplay() : std::nullopt;
    if (found && own != shown) {
        setOutputScreen(found);  // closed and opened anew, at the display's present size
        return;
    }
    setOutputScreen(std::nullopt);
    // Set directly: it stays until something replaces it.
    message.set(std::string(kDisplayGone));
}

}  // namespace tessaron
