// The mini player on a fake window host: the switch both ways with its refusals, the mini window's size
// and place, a hand resize, the settings with what they touch, the key, the output display with the
// mini window's level, Play / Pause and stepping through the picture list.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/app_model_fixture.h"
#include "platform/core/json.h"
#include "sources/song_fakes.h"
#include "stage/stage_output.h"
#include "testkit/recording_window_control.h"

namespace tessaron {
namespace {

using Frame = WindowControl::Frame;
using testkit::RecordingWindowControl;

class AppModelMiniTest : public SongModelTest {
protected:
    AppServices miniServices() {
        AppServices s = songServices();
        s.windows = &windows;
        s.storeMiniSettingsInDevice = [this](AppModel&) { ++deviceStores; };
        s.leaveLiveModeAtOnce = [this](AppModel&) { ++liveLeft; };
        s.pictureIndex = [this](const AppModel&) { return onStage; };
        s.showPicture = [this](AppModel&, const std::filesystem::path& p) { shown.push_back(p); };
        s.setListenOn = [this](AppModel&, bool on) { listenSet.push_back(on); };
        s.startListening = [this](AppModel&) { ++listenStarts; };
        s.remoteApp = [this](const AppModel&) { return remote; };
        s.toggleRecording = [this](AppModel&) { ++recordToggles; };
        s.stopRecording = [this](AppModel&) { ++recordStops; };
        return s;
    }
    AppModel& startWithWindows() {
        windows.shownDisplays = {{"eDP-1#0", "eDP-1", 0, 0, 1920, 1200},
                                 {"HDMI-1#0", "HDMI-1", 1920, 0, 1280, 720}};
        AppModel& m = start(miniServices());
        m.hasStageDevice = true;
        return m;
    }
    // The mini player on, with the calls of the switch forgotten.
    AppModel& startInMini() {
        AppModel& m = startWithWindows();
        m.setMini(true);
        windows.calls.clear();
        deviceStores = 0;
        return m;
    }
    std::vector<std::string> frames() const {
        std::vector<std::string> out;
        for (const std::string& call : windows.calls)
            if (call.rfind("setFrame ", 0) == 0) out.push_back(call.substr(9));
        return out;
    }

    RecordingWindowControl windows;
    int deviceStores = 0;
    int liveLeft = 0;
    std::optional<std::int64_t> onStage;
    std::vector<std::filesystem::path> shown;
    std::vector<bool> listenSet;
    int listenStarts = 0;
    std::optional<MusicApp> remote;
    int recordToggles = 0;
    int recordStops = 0;
};

// The portrait layout at scale 1 in the window's shape: 360 + 12.5 wide (373 rounded), 324 / (16/9)
// rounded plus 22 plus 188 high.
constexpr int kPortraitW = 373, kPortraitH = 392;

// ---------------------------------------------------------------------------------------------------
// The switch

TEST_F(AppModelMiniTest, SwitchingOnIsRefusedOrSkippedAsTheWindowAndExportCardSay) {
    struct Case {
        const char* name;
        std::function<void(AppModel&, RecordingWindowControl&)> setUp;
        bool mini;
        std::optional<std::string> message;
        std::vector<std::string> firstCalls;
    };
    const Case cases[] = {
        {"export card",
         [](AppModel& m, auto&) { m.exportStage.set(AppModel::ExportStage{}); },
         false,
         "Put the export card away first.",
         {}},
        {"full screen",
         [](AppModel&, auto& w) { w.fullScreen = true; },
         false,
         "Leave full screen first.",
         {}},
        {"no window", [](AppModel&, auto& w) { w.exists = false; }, false, std::nullopt, {}},
        {"minimised",
         [](AppModel&, auto& w) { w.minimised = true; },
         true,
         std::nullopt,
         {"restore", "setOnTop true"}},
        {"twice",
         [](AppModel& m, auto& w) {
             m.setMini(true);
             w.calls.clear();
         },
         true,
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows = RecordingWindowControl{};
        AppModel& m = startWithWindows();
        c.setUp(m, windows);
        m.setMini(true);
        EXPECT_EQ(m.mini.get(), c.mini);
        EXPECT_EQ(m.message.get(), c.message);
        const std::vector<std::string> first(
            windows.calls.begin(),
            windows.calls.begin() + std::min(windows.calls.size(), c.firstCalls.size()));
        EXPECT_EQ(first, c.firstCalls);
        if (c.firstCalls.empty()) {
            EXPECT_TRUE(windows.calls.empty());
        }
        restart();
    }
}

// Entering ends what stands over the stage and closes the exports shelf; the song plays again only when
// the shelf had paused it and it does not play already.
TEST_F(AppModelMiniTest, EnteringClearsTheViewsAndResumesOnlyWhatTheShelfPaused) {
    struct Case {
        bool shelfPaused;
        bool playing;
        bool playsAfter;
    };
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(::testing::Message()
                     << "paused by shelf " << c.shelfPaused << ", playing " << c.playing);
        AppModel& m = startWithWindows();
        fake->loaded = "song.flac";
        fake->playing = c.playing;
        m.expanded.set(true);
        m.settingsOpen.set(true);
        m.templatesOpen.set(true);
        m.exportsShelfOpen.set(true);
        m.libraryResume = c.shelfPaused;
        liveLeft = 0;
        m.setMini(true);
        EXPECT_TRUE(m.mini.get());
        EXPECT_EQ(liveLeft, 1);
        EXPECT_FALSE(m.expanded.get());
        EXPECT_FALSE(m.settingsOpen.get());
        EXPECT_FALSE(m.templatesOpen.get());
        EXPECT_FALSE(m.exportsShelfOpen.get());
        EXPECT_EQ(fake->playing, c.playsAfter);
        restart();
    }
}

// The first mini window puts its top-right corner at the full window's; leaving gives back the border,
// level, workspaces, the full window's limits and its frame; the next mini window opens at the last one's
// top-left corner, pulled onto the screen when that place is now off it.
TEST_F(AppModelMiniTest, EnteringAndLeavingPlaceTheWindowBothWays) {
    AppModel& m = startWithWindows();
    windows.shownFrame = {100, 80, 1440, 900};
    m.setMini(true);
    const Frame first{100 + 1440 - kPortraitW, 80, kPortraitW, kPortraitH};
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"setOnTop true", "setSticky true", "setBordered false",
                                                       "setSizeLimits 186x196 745x784",
                                                       "setFrame " + RecordingWindowControl::text(first)}));
    EXPECT_EQ(m.fullFrame, (AppModel::Rect{100, 80, 1440, 900}));
    EXPECT_EQ(m.fullCollection, 0u);

    windows.calls.clear();
    windows.shownFrame = {1700, 900, kPortraitW, kPortraitH};  // the user moved it half off the screen
    m.setMini(false);
    EXPECT_FALSE(m.mini.get());
    EXPECT_EQ(windows.calls,
              (std::vector<std::string>{"setOnTop false", "setSticky false", "setSizeLimits 1240x800 none",
                                        "setBordered true", "setFrame 100,80 1440x900"}));
    EXPECT_EQ(m.miniFrame, (AppModel::Rect{1700, 900, kPortraitW, kPortraitH}));

    // Again: at the last top-left corner, pulled inside the usable area (0,32 1920×1168).
    windows.calls.clear();
    m.setMini(true);
    EXPECT_EQ(frames(), (std::vector<std::string>{"1547,808 373x392"}));

    // Leaving with the full frame now off a smaller screen: pulled back onto it, a frame taller than the
    // area at its top edge.
    windows.usable = Frame{0, 0, 1280, 720};
    windows.calls.clear();
    m.setMini(false);
    EXPECT_EQ(frames(), (std::vector<std::string>{"0,0 1440x900"}));
    EXPECT_EQ(windows.calls[2], "setSizeLimits 1240x720 none");
}

// ---------------------------------------------------------------------------------------------------
// Size and place

TEST_F(AppModelMiniTest, MiniWindowSizeFollowsLayoutShapeScaleAndScreen) {
    struct Case {
        MiniLayout layout;
        StageShape shape;
        double scale;
        std::optional<Frame> usable;
        int width, height;
    };
    const Case cases[] = {
        {MiniLayout::portrait, StageShape::window, 1, Frame{0, 0, 1920, 1200}, 373, 392},
        {MiniLayout::stage, StageShape::window, 1, Frame{0, 0, 1920, 1200}, 373, 274},  // + 40 high
        {MiniLayout::landscape, StageShape::square, 1, Frame{0, 0, 1920, 1200}, 691, 360},
        {MiniLayout::player, StageShape::tall, 1.5, Frame{0, 0, 1920, 1200}, 559, 288},
        {MiniLayout::portrait, StageShape::post, 2, Frame{0, 0, 1920, 1400}, 745, 1230},
        {MiniLayout::portrait, StageShape::post, 2, Frame{0, 0, 1280, 700}, 424, 700},  // shrunk to fit
        {MiniLayout::portrait, StageShape::window, 2, std::nullopt, 373, 392},          // no screen: scale 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << enumName(c.layout) << " " << enumName(c.shape) << " " << c.scale);
        AppModel& m = startInMini();
        windows.usable = c.usable;
        m.stageShape.set(c.shape);
        m.miniLayout.set(c.layout);
        m.miniScale = c.scale;
        m.placeMiniWindow(0, 0, true, false);
        EXPECT_EQ(windows.shownFrame.width, c.width);
        EXPECT_EQ(windows.shownFrame.height, c.height);
        EXPECT_EQ(m.miniScale, c.scale);  // a small screen shrinks the window, not the scale
        restart();
    }
}

TEST_F(AppModelMiniTest, FramesArePulledOntoTheUsableArea) {
    struct Case {
        AppModel::Rect frame;
        AppModel::Rect expected;
    };
    const Case cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},     // inside
        {{-50, 10, 400, 300}, {0, 32, 400, 300}},         // off the top-left
        {{1800, 1150, 400, 300}, {1520, 900, 400, 300}},  // off the bottom-right
        {{500, 500, 2500, 300}, {0, 500, 2500, 300}},     // wider: at the left edge
        {{500, 500, 400, 1500}, {500, 32, 400, 1500}},    // taller: at the top edge
    };
    AppModel& m = startWithWindows();  // usable 0,32 1920×1168
    for (const Case& c : cases) EXPECT_EQ(m.clampToVisibleFrame(c.frame), c.expected);
    windows.usable.reset();
    EXPECT_EQ(m.clampToVisibleFrame({-50, -50, 10, 10}), (AppModel::Rect{-50, -50, 10, 10}));
}

// A hand resize stores the scale its width makes (held to 1…2) and snaps the window to it, keeping its
// top-left corner; nothing outside the mini player.
TEST_F(AppModelMiniTest, HandResizeSnapsToTheStoredScale) {
    AppModel& first = startWithWindows();
    store().remove(settings::miniScale);  // start-up applied the device's scale
    first.miniResizeEnded();
    EXPECT_TRUE(windows.calls.empty());
    EXPECT_FALSE(store().contains(settings::miniScale));
    restart();
    struct Case {
        int width;
        double scale;
        int snapped;
    };
    for (const Case c : {Case{932, 2.0, 745}, Case{300, 1.0, 373}, Case{559, 559 / 372.5, 559}}) {
        SCOPED_TRACE(c.width);
        AppModel& m = startInMini();
        windows.shownFrame = {400, 300, c.width, 500};
        m.miniResizeEnded();
        EXPECT_DOUBLE_EQ(m.miniScale, c.scale);
        EXPECT_DOUBLE_EQ(m.miniScaleShown.get(), c.scale);
        EXPECT_DOUBLE_EQ(store().find(settings::miniScale).value_or(0), c.scale);
        EXPECT_EQ(windows.shownFrame.x, 400);
        EXPECT_EQ(windows.shownFrame.y, 300);
        EXPECT_EQ(windows.shownFrame.width, c.snapped);
        EXPECT_EQ(deviceStores, 1);
        restart();
    }
}

// ---------------------------------------------------------------------------------------------------
// Settings

// Each setter with what it must leave behind while the mini player shows: the stored value (as text),
// whether the device was told and what the window was asked.
TEST_F(AppModelMiniTest, SettersStoreTheirValueAndTouchDeviceAndWindowAsTheySay) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> set;
        std::function<std::string()> stored;
        std::string expected;
        int device;
        std::vector<std::string> calls;
    };
    auto text = [this](const auto& key) {
        return [this, key] {
            auto value = store().find(key);
            if (!value) return std::string("(none)");
            if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>)
                return *value;
            else
                return nlohmann::json(*value).dump();
        };
    };
    const std::string limits = "setSizeLimits 186x196 745x784";
    const Case cases[] = {
        {"layout unchanged",
         [](AppModel& m) { m.setMiniLayout(MiniLayout::portrait); },
         text(settings::miniLayout),
         "(none)",
         0,
         {}},
        {"layout",
         [](AppModel& m) { m.setMiniLayout(MiniLayout::stage); },
         text(settings::miniLayout),
         "stage",
         1,
         {"setSizeLimits 186x137 745x548", "setFrame 1167,80 373x274"}},
        {"scale below",
         [](AppModel& m) { m.setMiniScale(0.5); },
         text(settings::miniScale),
         "1.0",
         1,
         {limits, "setFrame 1167,80 373x392"}},
        {"scale above",
         [](AppModel& m) { m.setMiniScale(3); },
         text(settings::miniScale),
         "2.0",
         1,
         {limits, "setFrame 1167,80 745x784"}},
        {"face", [](AppModel& m) { m.setMiniFace(MiniFace::tape); }, text(settings::miniFace), "tape", 1, {}},
        {"face again",
         [](AppModel& m) { m.setMiniFace(MiniFace::meters); },
         text(settings::miniFace),
         "meters",
         1,
         {}},
        {"key", [](AppModel& m) { m.setMiniKey(MiniKey::scene3); }, text(settings::miniKey), "scene3", 1, {}},
        {"finish",
         [](AppModel& m) { m.setMiniFinish("walnut"); },
         text(settings::miniFinish),
         "walnut",
         1,
         {}},
        {"floats",
         [](AppModel& m) { m.setMiniFloats(false); },
         text(settings::miniFloats),
         "false",
         0,
         {"setOnTop false", "setSticky true"}},
        {"all spaces",
         [](AppModel& m) { m.setMiniAllSpaces(false); },
         text(settings::miniAllSpaces),
         "false",
         0,
         {"setSticky false"}},
        {"fades", [](AppModel& m) { m.setMiniFades(true); }, text(settings::miniFades), "true", 0, {}},
        {"time left",
         [](AppModel& m) { m.setMiniTimeLeft(true); },
         text(settings::miniTimeLeft),
         "true",
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().remove(settings::miniLayout);  // each case starts from portrait at scale 1
        store().remove(settings::miniScale);
        AppModel& m = startInMini();
        c.set(m);
        EXPECT_EQ(c.stored(), c.expected);
        EXPECT_EQ(deviceStores, c.device);
        EXPECT_EQ(windows.calls, c.calls);
        restart();
        windows = RecordingWindowControl{};
    }
}

TEST_F(AppModelMiniTest, ScaleAndFinishReadBackAsStored) {
    AppModel& m = startWithWindows();
    m.setMiniScale(3);
    EXPECT_EQ(m.miniScale, 2.0);
    EXPECT_EQ(m.miniScaleShown.get(), 2.0);
    m.setMiniFinish("walnut");
    m.setMiniFinish(std::nullopt);
    EXPECT_FALSE(store().contains(settings::miniFinish));
    EXPECT_TRUE(windows.calls.empty());  // the mini player does not show
    restart();
    AppModel& again = startWithWindows();
    EXPECT_EQ(again.miniScale, 2.0);
    // With no finish stored, the device made from the settings wears the palette in use.
    EXPECT_EQ(again.miniFinish.get(), "graphite");
}

TEST_F(AppModelMiniTest, MiniKeyIsLitByTheStateItShows) {
    AppModel& m = startWithWindows();
    struct Case {
        MiniKey key;
        std::function<void(bool)> state;
    };
    const Case cases[] = {
        {MiniKey::freeze, [&](bool on) { m.frozen.set(on); }},
        {MiniKey::blackout, [&](bool on) { m.blackout.set(on); }},
        {MiniKey::bypass, [&](bool on) { m.bypass.set(on); }},
        {MiniKey::record, [&](bool on) { m.recording.set(on); }},
        {MiniKey::listen, [&](bool on) { m.listening.set(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.key));
        m.setMiniKey(c.key);
        EXPECT_FALSE(m.miniKeyLit());
        c.state(true);
        EXPECT_TRUE(m.miniKeyLit());
        m.setMiniKey(MiniKey::next);
        EXPECT_FALSE(m.miniKeyLit());  // never lit
        m.setMiniKey(c.key);
        c.state(false);
        EXPECT_FALSE(m.miniKeyLit());
    }
}

// ---------------------------------------------------------------------------------------------------
// The key

TEST_F(AppModelMiniTest, TheKeyDoesWhatItIsSetTo) {
    AppModel& m = startWithWindows();
    for (std::int64_t slot : {0, 1, 2, 3}) m.saveScene(slot);
    m.applyScene(0, false);
    const std::size_t steps = m.undoSteps.get().size();

    m.setMiniKey(MiniKey::scene3);
    m.pressMiniKey();
    EXPECT_EQ(m.book.get().shelves.at("base").current, 2);

    // The holds flip, with no undo step.
    m.setMiniKey(MiniKey::freeze);
    m.pressMiniKey();
    m.setMiniKey(MiniKey::blackout);
    m.pressMiniKey();
    m.setMiniKey(MiniKey::bypass);
    m.pressMiniKey();
    EXPECT_TRUE(m.frozen.get() && m.blackout.get() && m.bypass.get());
    m.pressMiniKey();
    EXPECT_FALSE(m.bypass.get());
    EXPECT_EQ(m.undoSteps.get().size(), steps + 1);  // the scene switch only

    // Record and listen stop or start by the state.
    m.setMiniKey(MiniKey::record);
    m.pressMiniKey();
    m.recording.set(true);
    m.pressMiniKey();
    EXPECT_EQ(recordToggles, 1);
    EXPECT_EQ(recordStops, 1);
    m.setMiniKey(MiniKey::listen);
    m.pressMiniKey();
    m.listening.set(true);
    m.pressMiniKey();
    EXPECT_EQ(listenStarts, 1);
    EXPECT_EQ(listenSet, std::vector<bool>{false});
}

// ---------------------------------------------------------------------------------------------------
// The output display and the mini window's level

// The output display opens over a display with the stage colour, moves when another is chosen, closes
// with none; the display showing it is the current one only while it is open.
TEST_F(AppModelMiniTest, OutputDisplayOpensMovesAndCloses) {
    AppModel& m = startWithWindows();
    const WindowControl::Display laptop = windows.shownDisplays[0];
    const WindowControl::Display projector = windows.shownDisplays[1];
    EXPECT_FALSE(m.outputScreenIsCurrent(laptop));
    EXPECT_FALSE(m.outputScreenIsCurrent(projector));

    m.setOutputScreen(projector);
    ASSERT_TRUE(m.output.get());
    EXPECT_EQ(m.output.get()->display(), "HDMI-1#0");
    EXPECT_EQ(m.output.get()->width(), 1280);
    EXPECT_EQ(m.output.get()->height(), 720);
    EXPECT_EQ(m.output.get()->colour(), m.theme().stage);
    EXPECT_TRUE(m.outputScreenIsCurrent(projector));
    EXPECT_FALSE(m.outputScreenIsCurrent(laptop));
    EXPECT_EQ(windows.outputOn, "HDMI-1#0");

    m.setOutputScreen(projector);  // the same display: closed and opened again
    m.setOutputScreen(laptop);
    EXPECT_EQ(windows.outputOn, "eDP-1#0");
    m.setOutputScreen(std::nullopt);
    EXPECT_FALSE(m.output.get());
    EXPECT_FALSE(m.outputScreenIsCurrent(laptop));  // nor the one that showed it last
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"openOutputWindow HDMI-1#0", "closeOutputWindow",
                                                       "openOutputWindow HDMI-1#0", "closeOutputWindow",
                                                       "openOutputWindow eDP-1#0", "closeOutputWindow"}));

    // A display that went away, and a stage without a GL device: the output stays closed, silently.
    windows.calls.clear();
    m.setOutputScreen(WindowControl::Display{"DP-3#0", "DP-3", 0, 0, 800, 600});
    EXPECT_FALSE(m.output.get());
    m.hasStageDevice = false;
    m.setOutputScreen(projector);
    EXPECT_FALSE(m.output.get());
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"openOutputWindow DP-3#0"}));
    EXPECT_FALSE(m.message.get());
}

// A floating mini window goes from level 3 to 26 (above the output window, raised) and back as the
// output opens and closes; a mini window that does not float stays at 0.
TEST_F(AppModelMiniTest, MiniWindowLevelFollowsFloatingAndTheOutput) {
    AppModel& m = startInMini();
    EXPECT_EQ(m.miniWindowLevel(), 3);
    m.setOutputScreen(windows.shownDisplays[1]);
    EXPECT_EQ(m.miniWindowLevel(), 26);
    m.setOutputScreen(std::nullopt);
    EXPECT_EQ(m.miniWindowLevel(), 3);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"openOutputWindow HDMI-1#0", "setOnTop true", "raise",
                                                       "closeOutputWindow", "setOnTop true"}));

    windows.calls.clear();
    m.setMiniFloats(false);
    EXPECT_EQ(m.miniWindowLevel(), 0);
    m.setOutputScreen(windows.shownDisplays[1]);
    EXPECT_EQ(m.miniWindowLevel(), 0);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"setOnTop false", "setSticky true",
                                                       "openOutputWindow HDMI-1#0", "setOnTop false"}));

    // With neither all workspaces nor floating, the mini window has the full window's behaviour.
    m.setMiniAllSpaces(false);
    EXPECT_EQ(m.miniCollection(), 0u);
    m.setMiniFloats(true);
    m.setMiniAllSpaces(true);
    EXPECT_EQ(m.miniCollection(), 257u);
}

// ---------------------------------------------------------------------------------------------------
// Play / Pause and pictures

// A song the sound output cannot start (no sound server) says so on the message line.
TEST_F(AppModelMiniTest, PlayThatCannotStartSaysSo) {
    AppModel& m = startWithWindows();
    m.playlist.set({touch("a.flac")});
    m.index.set(0);
    fake->loaded = "a.flac";
    fake->startable = false;
    m.playPause();
    EXPECT_FALSE(fake->playing);
    EXPECT_EQ(m.message.get(), "Couldn't play this song. Check the sound settings.");
}

TEST_F(AppModelMiniTest, PlayPauseActsOnWhatIsHeard) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> setUp;
        bool playing;      // the player afterwards
        int pickerShown;   // the song picker
        std::size_t sent;  // commands to the music app
        std::vector<bool> listenSet;
    };
    const Case cases[] = {
        {"paused", [](AppModel&) {}, true, 0, 0, {}},
        {"playing", [this](AppModel&) { fake->playing = true; }, false, 0, 0, {}},
        {"shelf open", [](AppModel& m) { m.exportsShelfOpen.set(true); }, false, 0, 0, {}},
        {"shelf and card",
         [](AppModel& m) {
             m.exportsShelfOpen.set(true);
             m.exportStage.set(AppModel::ExportStage{});
         },
         true,
         0,
         0,
         {}},
        {"no song", [](AppModel& m) { m.playlist.set({}); }, false, 1, 0, {}},
        {"index outside", [](AppModel& m) { m.index.set(3); }, false, 1, 0, {}},
        {"analysing", [](AppModel& m) { m.analyzing.set(true); }, false, 0, 0, {}},
        {"listening to a remote app",
         [this](AppModel& m) {
             m.listening.set(true);
             remote = MusicApp::spotify;
         },
         false,
         0,
         1,
         {}},
        {"listening, no remote app", [](AppModel& m) { m.listening.set(true); }, false, 0, 0, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel& m = startWithWindows();
        auto listener = std::make_shared<FakeActiveListener>();
        m.listenerBox.set(listener);
        int pickerShown = 0;
        m.songPanel = [&](auto) { ++pickerShown; };
        m.playlist.set({touch("a.flac")});
        m.index.set(0);
        fake->loaded = "a.flac";
        remote.reset();
        listenSet.clear();
        c.setUp(m);
        m.playPause();
        EXPECT_EQ(fake->playing, c.playing);
        EXPECT_EQ(pickerShown, c.pickerShown);
        EXPECT_EQ(listener->sent.size(), c.sent);
        if (c.sent) {
            EXPECT_EQ(listener->sent[0].second, MusicApp::spotify);
        }
        EXPECT_EQ(listenSet, c.listenSet);
        m.listenerBox.set(nullptr);
        restart();
    }
}

TEST_F(AppModelMiniTest, PicturesStepWrappingAndAMissingFileStaysListed) {
    AppModel& m = startWithWindows();
    const std::vector<AppModel::Path> list{touch("a.png"), touch("b.png"), touch("c.png")};
    m.pictures.set(list);
    struct Case {
        std::optional<std::int64_t> onStage;
        std::int64_t step;
        std::size_t shows;
    };
    const Case cases[] = {
        {1, +1, 2},
        {2, +1, 0},
        {0, -1, 2},
        {1, -1, 0},  // wrapping both ways
        {std::nullopt, +1, 0},
        {std::nullopt, -1, 2},  // none of the list on stage
        {7, +1, 0},             // a place outside the list counts as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.onStage.value_or(-1) << " " << c.step);
        onStage = c.onStage;
        shown.clear();
        m.stepPicture(c.step);
        EXPECT_EQ(shown, std::vector<AppModel::Path>{list[c.shows]});
    }

    shown.clear();
    std::filesystem::remove(list[1]);
    m.showPictureAtIndex(1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(m.message.get(), "b.png isn't there any more.");
    EXPECT_EQ(m.pictures.get(), list);
    wait(10);  // not cleared after 4 s
    EXPECT_EQ(m.message.get(), "b.png isn't there any more.");

    m.showPictureAtIndex(3);
    m.showPictureAtIndex(-1);
    m.pictures.set({});
    m.stepPicture(1);
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace tessaron
