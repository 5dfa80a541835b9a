// The mini player: the switch of the main window between the full window and the mini player, the mini
// window's size, place, level and workspaces, its settings with their side effects on the window and the
// chosen device, its key; Play / Pause and stepping through the picture list; opening, moving and
// closing the output display.
//
// The window host's frames have y growing downward: a frame's "top" is its y, and a frame taller than
// the usable area is kept at its top edge, so the title bar stays within reach.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "app/app_model.h"
#include "app/tessaron_app.h"
#include "kit/theme.h"
#include "platform/core/main_queue.h"
#include "platform/store/defaults.h"
#include "sources/song_services.h"
#include "stage/stage_output.h"

namespace tessaron {
namespace {

constexpr int kNormalLevel = 0;
constexpr int kFloatingLevel = 3;
constexpr int kAboveOutputLevel = 26;  // one above the output display's window (25)
constexpr std::uint32_t kAllWorkspaces = 1;
constexpr std::uint32_t kFullScreenAuxiliary = 256;
constexpr double kMiniEdge = 12.5;        // points added to the mini player's content width
constexpr double kStageLayoutTitle = 40;  // points added to the stage layout's height

AppModel::Rect rectOf(const WindowControl::Frame& f) {
    return {static_cast<double>(f.x), static_cast<double>(f.y), static_cast<double>(f.width),
            static_cast<double>(f.height)};
}

WindowControl::Frame frameOf(const AppModel::Rect& r) {
    return {static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
            static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))};
}

int points(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The switch

WindowControl* AppModel::mainWindow(WindowTest test) const {
    WindowControl* window = m_services.windows;
    if (!window) return nullptr;
    const bool passes = test == WindowTest::visible ? window->isVisible() : window->isMinimised();
    return passes ? window : nullptr;
}

bool AppModel::miniShows() const { return mini.get() && mainWindow(); }

void AppModel::setMini(bool on) {
    TESSARON_ASSERT_MAIN();
    if (mini.get() == on) return;
    if (exportStage.get()) {
        showMessage("Put the export card away first.");
        return;
    }
    WindowControl* window = mainWindow();
    if (!window) window = mainWindow(WindowTest::minimised);
    if (!window) return;
    if (window->isFullScreen()) {
        showMessage("Leave full screen first.");
        return;
    }
    if (window->isMinimised()) window->restore();
    const Rect current = rectOf(window->frame());

    if (on) {
        fullFrame = current;
        m_services.leaveLiveModeAtOnce(*this);
        const bool resume = hideExportsShelf();
        enterMiniState();
        if (resume) {
            SongPlayer* song = songPlayer(*this);
            if (song && !song->isPlaying()) song->play();
        }
        applyMiniWindowLevel();
        fullCollection = 0;  // the full window's own behaviour: its own workspace, nothing else
        applyMiniCollection();
        window->setBordered(false);
        if (miniFrame) {
            placeMiniWindow(miniFrame->x, miniFrame->y, false, false);
        } else {
            placeMiniWindow(current.x + current.width, current.y, false, true);
        }
        return;
    }

    miniFrame = current;
    mini.set(false);
    // The full window is whole again; the mini player reports its outline afresh next time.
    window->setShape({});
    miniOutline.clear();
    window->setOnTop(false);
    if (fullCollection) window->setSticky((*fullCollection & kAllWorkspaces) != 0);
    std::optional<std::pair<int, int>> usable;
    if (const std::optional<WindowControl::Frame> area = window->usableBounds())
        usable = std::pair{area->width, area->height};
    window->setSizeLimits(TessaronApp::minimumSize(false, usable), std::nullopt);
    window->setBordered(true);
    if (fullFrame) window->setFrame(frameOf(clampToVisibleFrame(*fullFrame)));
}

void AppModel::enterMiniState() {
    TESSARON_ASSERT_MAIN();
    mini.set(true);
    expanded.set(false);
    settingsOpen.set(false);
    templatesOpen.set(false);
}

// ---------------------------------------------------------------------------------------------------
// The mini window's size and place

void AppModel::placeMiniWindow(double x, double top, bool keepTopLeft, bool anchorRight) {
    TESSARON_ASSERT_MAIN();
    if (!mini.get() || placingMini) return;
    WindowControl* window = mainWindow();
    if (!window) return;

    auto [bw, bh] = contentSize(miniLayout.get(), stageShape.get());
    bw += kMiniEdge;
    if (miniLayout.get() == MiniLayout::stage) bh += kStageLayoutTitle;
    double lw = bw, lh = bh;
    if (const std::optional<WindowControl::Frame> area = window->usableBounds()) {
        lw = area->width;
        lh = area->height;
    }
    // A small screen shrinks the window below its scale; miniScale itself stays.
    const double s = std::min({miniScale, lw / bw, lh / bh});
    const double width = std::round(bw * s), height = std::round(bh * s);
    if (keepTopLeft) {
        const WindowControl::Frame own = window->frame();
        x = own.x;
        top = own.y;
    }
    if (anchorRight) x -= width;
    const Rect frame = clampToVisibleFrame({x, top, width, height});

    // The least size is never above the size just computed, which the window system would otherwise
    // enlarge on a small screen.
    window->setSizeLimits({points(std::min(bw * 0.5, width)), points(std::min(bh * 0.5, height))},
                          std::pair{points(bw * 2), points(bh * 2)});
    placingMini = true;
    window->setFrame(frameOf(frame));
    placingMini = false;
    refreshMiniWindow();
}

AppModel::Rect AppModel::clampToVisibleFrame(Rect frame) const {
    if (!m_services.windows) return frame;
    const std::optional<WindowControl::Frame> area = m_services.windows->usableBounds();
    if (!area) return frame;
    const Rect v = rectOf(*area);
    frame.x = std::min(std::max(frame.x, v.x), std::max(v.x, v.x + v.width - frame.width));
    frame.y = std::min(std::max(frame.y, v.y), std::max(v.y, v.y + v.height - frame.height));
    return frame;
}

void AppModel::miniResizeEnded() {
    TESSARON_ASSERT_MAIN();
    if (!mini.get()) return;
    WindowControl* window = mainWindow();
    if (!window) return;
    const double bw = contentSize(miniLayout.get(), stageShape.get()).first + kMiniEdge;
    // Only the width counts.
    double s = window->frame().width / bw;
    s = std::isnan(s) ? 1.0 : std::clamp(s, 1.0, 2.0);
    miniScale = s;
    miniScaleShown.set(s);
    m_defaults.set(settings::miniScale, s);
    placeMiniWindow(0, 0, true, false);
    m_services.storeMiniSettingsInDevice(*this);
}

void AppModel::refreshMiniWindow() {
    TESSARON_ASSERT_MAIN();
    if (!mini.get()) return;
    for (const double delay : {0.05, 0.45})
        MainQueue::shared().postAfter(delay, [model = weak()] {
            if (AppModel* m = model.lock()) m->applyMiniShape();
        });
}

void AppModel::applyMiniShape() {
    TESSARON_ASSERT_MAIN();
    if (!miniShows() || miniOutline.empty()) return;
    mainWindow()->setShape(miniOutline);
}

void AppModel::pressMiniKey() {
    TESSARON_ASSERT_MAIN();
    switch (miniKey.get()) {
        case MiniKey::none:
            break;
        case MiniKey::previous:
            skipSong(-1);
            break;
        case MiniKey::next:
            skipSong(1);
            break;
        case MiniKey::freeze:
            frozen.set(!frozen.get());
            break;
        case MiniKey::blackout:
            blackout.set(!blackout.get());
            break;
        case MiniKey::bypass:
            bypass.set(!bypass.get());
            break;
        case MiniKey::record:
            if (recording.get()) {
                m_services.stopRecording(*this);
            } else {
                m_services.toggleRecording(*this);
            }
            break;
        case MiniKey::listen:
            if (listening.get()) {
                m_services.setListenOn(*this, false);
            } else {
                m_services.startListening(*this);
            }
            break;
        case MiniKey::scene1:
            switchToScene(0);
            break;
        case MiniKey::scene2:
            switchToScene(1);
            break;
        case MiniKey::scene3:
            switchToScene(2);
            break;
        case MiniKey::scene4:
            switchToScene(3);
            break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Play / Pause and the picture list

void AppModel::playPause() {
    TESSARON_ASSERT_MAIN();
    if (exportsShelfOpen.get() && !exportStage.get()) return;
    if (listening.get()) {
        ActiveListener* listener = activeListener(*this);
        if (const std::optional<MusicApp> app = m_services.remoteApp(*this); listener && app) {
            listener->send(MusicRemote::Command::playPause, *app);
            return;
        }
        m_services.setListenOn(*this, false);
        return;
    }
    const std::int64_t at = index.get();
    if (at < 0 || at >= static_cast<std::int64_t>(playlist.get().size())) {
        pickSongs();
        return;
    }
    if (analyzing.get()) return;
    SongPlayer* song = songPlayer(*this);
    if (!song) return;
    if (song->isPlaying()) {
        song->pause();
    } else if (!song->play()) {
        // The sound server is gone or refuses the stream: say so rather than nothing.
        showMessage("Couldn't play this song. Check the sound settings.");
    }
}

void AppModel::stepPicture(std::int64_t step) {
    TESSARON_ASSERT_MAIN();
    const auto n = static_cast<std::int64_t>(pictures.get().size());
    if (n == 0) return;
    std::int64_t from = step > 0 ? -1 : 0;  // none of the list on stage
    if (const std::optional<std::int64_t> at = m_services.pictureIndex(*this); at && *at >= 0 && *at < n)
        from = *at;
    auto wrapped = [n](std::int64_t i) { return (i % n + n) % n; };
    std::int64_t at = wrapped(from + step);
    // Files that failed to open are passed over; when every one failed, the step shows the first it met.
    for (std::int64_t moves = 0; moves < n; ++moves) {
        const std::int64_t candidate = wrapped(from + step * (moves + 1));
        if (!unopenable.count(pictures.get()[static_cast<std::size_t>(candidate)].lexically_normal())) {
            at = candidate;
            break;
        }
    }
    showPictureAtIndex(at);
}

void AppModel::showPictureAtIndex(std::int64_t at) {
    TESSARON_ASSERT_MAIN();
    const std::vector<Path>& list = pictures.get();
    if (at < 0 || at >= static_cast<std::int64_t>(list.size())) return;
    const Path picture = list[static_cast<std::size_t>(at)];
    std::error_code error;
    if (std::filesystem::exists(picture, error)) {
        m_services.showPicture(*this, picture);
        return;
    }
    // Set directly: it stays until something replaces it.
    message.set(picture.filename().string() + " isn't there any more.");
}

// ---------------------------------------------------------------------------------------------------
// The mini player's settings

void AppModel::setMiniFinish(std::optional<std::string> finish) {
    TESSARON_ASSERT_MAIN();
    // Views ease the change themselves (not under Reduce Motion); the model only stores it.
    miniFinish.set(finish);
    if (finish)
        m_defaults.set(settings::miniFinish, *finish);
    else
        m_defaults.remove(settings::miniFinish);
    m_services.storeMiniSettingsInDevice(*this);
}

void AppModel::setMiniFace(MiniFace face) {
    TESSARON_ASSERT_MAIN();
    miniFace.set(face);
    m_defaults.set(settings::miniFace, enumName(face));
    m_services.storeMiniSettingsInDevice(*this);
}

void AppModel::setMiniKey(MiniKey key) {
    TESSARON_ASSERT_MAIN();
    miniKey.set(key);
    m_defaults.set(settings::miniKey, enumName(key));
    m_services.storeMiniSettingsInDevice(*this);
}

void AppModel::setMiniLayout(MiniLayout layout) {
    TESSARON_ASSERT_MAIN();
    if (miniLayout.get() == layout) return;
    miniLayout.set(layout);
    m_defaults.set(settings::miniLayout, enumName(layout));
    placeMiniWindow(0, 0, true, false);
    m_services.storeMiniSettingsInDevice(*this);
}

void AppModel::setMiniScale(double scale) {
    TESSARON_ASSERT_MAIN();
    const double limited = std::isnan(scale) ? 1.0 : std::clamp(scale, 1.0, 2.0);
    miniScale = limited;
    miniScaleShown.set(limited);
    m_defaults.set(settings::miniScale, limited);
    placeMiniWindow(0, 0, true, false);
    m_services.storeMiniSettingsInDevice(*this);
}

void AppModel::setMiniFloats(bool on) {
    TESSARON_ASSERT_MAIN();
    miniFloats.set(on);
    m_defaults.set(settings::miniFloats, on);
    if (!miniShows()) return;
    applyMiniWindowLevel();
    applyMiniCollection();
}

void AppModel::setMiniAllSpaces(bool on) {
    TESSARON_ASSERT_MAIN();
    miniAllSpaces.set(on);
    m_defaults.set(settings::miniAllSpaces, on);
    if (miniShows()) applyMiniCollection();
}

void AppModel::setMiniFades(bool on) {
    TESSARON_ASSERT_MAIN();
    miniFades.set(on);
    m_defaults.set(settings::miniFades, on);
}

void AppModel::setMiniTimeLeft(bool on) {
    TESSARON_ASSERT_MAIN();
    miniTimeLeft.set(on);
    m_defaults.set(settings::miniTimeLeft, on);
}

bool AppModel::miniKeyLit() const {
    switch (miniKey.get()) {
        case MiniKey::freeze:
            return frozen.get();
        case MiniKey::blackout:
            return blackout.get();
        case MiniKey::bypass:
            return bypass.get();
        case MiniKey::record:
            return recording.get();
        case MiniKey::listen:
            return listening.get();
        default:
            return false;
    }
}

int AppModel::miniWindowLevel() const {
    if (!miniFloats.get()) return kNormalLevel;
    return output.get() ? kAboveOutputLevel : kFloatingLevel;
}

std::optional<std::uint32_t> AppModel::miniCollection() const {
    if (!fullCollection) return std::nullopt;
    std::uint32_t bits = *fullCollection;
    if (miniAllSpaces.get()) bits |= kAllWorkspaces;
    if (miniFloats.get()) bits |= kFullScreenAuxiliary;
    return bits;
}

// Any level above normal keeps the window above others; above the output display's window it is also
// raised, since the output window opened after it.
void AppModel::applyMiniWindowLevel() {
    WindowControl* window = mainWindow();
    if (!window) return;
    const int level = miniWindowLevel();
    window->setOnTop(level > kNormalLevel);
    if (level == kAboveOutputLevel) window->raise();
}

// Only the workspaces bit has a meaning here; full-screen auxiliary has no equivalent.
void AppModel::applyMiniCollection() {
    const std::optional<std::uint32_t> bits = miniCollection();
    WindowControl* window = mainWindow();
    if (!bits || !window) return;
    window->setSticky((*bits & kAllWorkspaces) != 0);
}

void AppModel::setOutputScreen(std::optional<WindowControl::Display> display) {
    TESSARON_ASSERT_MAIN();
    WindowControl* windows = m_services.windows;
    if (output.get() && windows) windows->closeOutputWindow();
    output.set(nullptr);
    outputScreenNumber.reset();
    if (display && hasStageDevice && windows) {
        const RGB colour = theme().stage;
        const std::array<float, 3> rgb{static_cast<float>(colour.r), static_cast<float>(colour.g),
                                       static_cast<float>(colour.b)};
        // A display that went away meanwhile gives no window; the output then stays closed.
        if (windows->openOutputWindow(display->id, rgb)) {
            output.set(std::make_shared<StageOutput>(display->id, display->width, display->height, colour));
            outputScreenNumber = display->id;
        }
    }
    if (miniShows()) applyMiniWindowLevel();
}

bool AppModel::outputScreenIsCurrent(const WindowControl::Display& display) const {
    return output.get() && outputScreenNumber && *outputScreenNumber == display.id;
}

}  // namespace tessaron
