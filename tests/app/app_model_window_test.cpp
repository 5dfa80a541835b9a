// Full screen and the expanded stage, the views over the window, the window host's notices, the end of
// the run and the output display following the displays, on a fake window host.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_model_fixture.h"
#include "model/template.h"
#include "platform/core/json.h"
#include "sources/song_fakes.h"
#include "stage/stage_output.h"
#include "testkit/recording_window_control.h"

namespace tessaron {
namespace {

using testkit::RecordingWindowControl;
using Notice = WindowControl::Notice;
using Window = WindowControl::Window;

class PreviewsCount : public TemplatePreviewsPort {
public:
    explicit PreviewsCount(std::vector<std::size_t>& asked) : m_asked(asked) {}
    void render(const std::vector<Template>& list, const AppModel&) override {
        m_asked.push_back(list.size());
    }

private:
    std::vector<std::size_t>& m_asked;
};

class AppModelWindowTest : public SongModelTest {
protected:
    AppModel& startWithWindows() {
        windows.shownDisplays = {{"eDP-1#0", "eDP-1", 0, 0, 1920, 1200},
                                 {"HDMI-1#0", "HDMI-1", 1920, 0, 1280, 720}};
        AppServices s = songServices();
        s.windows = &windows;
        s.prewarmControllerKit = [this](AppModel&) { ++prewarms; };
        s.darkenControllerLights = [this](AppModel&) {
            lightsAt.push_back(store().contains(settings::stack));
        };
        s.makeTemplatePreviews = [this] { return std::make_unique<PreviewsCount>(previewsAsked); };
        AppModel& m = start(std::move(s));
        m.hasStageDevice = true;
        m.observeWindow();
        return m;
    }
    std::vector<std::string> fullScreenCalls() const {
        std::vector<std::string> out;
        for (const std::string& call : windows.calls)
            if (call.rfind("setFullScreen", 0) == 0) out.push_back(call);
        return out;
    }
    // The window as the host shows it: its full-screen state changes, then it tells.
    void enterFullScreen(Window window = Window::main) {
        if (window == Window::main) windows.fullScreen = true;
        windows.post(Notice::didEnterFullScreen, window);
    }
    void exitFullScreen() {
        windows.post(Notice::willExitFullScreen);
        windows.fullScreen = false;
        windows.post(Notice::didExitFullScreen);
    }

    RecordingWindowControl windows;
    int prewarms = 0;
    std::vector<bool> lightsAt;  // whether the stack was written when the lights went off
    std::vector<std::size_t> previewsAsked;
};

// Expanding and collapsing with the window's full screen, told from both sides. Each step: "expand",
// "collapse", "enter" (the window is in full screen and tells), "exit" (the user leaves it), "other"
// (another window enters full screen), "gone" (no window any more), or a wait in seconds.
TEST_F(AppModelWindowTest, ExpandingAndFullScreenMoveTogether) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        bool expanded;
        std::vector<std::string> asked;  // setFullScreen calls
        bool fullScreen;
    };
    const Case cases[] = {
        {"expanding waits for full screen", {"expand"}, false, {"setFullScreen true"}, true},
        {"then expands", {"expand", "enter"}, true, {"setFullScreen true"}, true},
        {"collapse leaves full screen after the animation",
         {"expand", "enter", "collapse", "0.3"},
         false,
         {"setFullScreen true"},
         true},
        {"… at 0.36 s",
         {"expand", "enter", "collapse", "0.4"},
         false,
         {"setFullScreen true", "setFullScreen false"},
         false},
        {"expanding again within 0.36 s keeps full screen",
         {"expand", "enter", "collapse", "0.2", "expand", "0.4"},
         true,
         {"setFullScreen true"},
         true},
        {"… and a later collapse leaves it on",
         {"expand", "enter", "collapse", "0.2", "expand", "0.4", "collapse", "1"},
         false,
         {"setFullScreen true"},
         true},
        {"the user's own full screen stays", {"enter", "expand", "collapse", "1"}, false, {}, true},
        {"the user leaves an expansion's full screen",
         {"expand", "enter", "exit"},
         false,
         {"setFullScreen true"},
         false},
        {"the user's own full screen in and out", {"enter", "exit"}, false, {}, false},
        {"another window's full screen", {"expand", "other"}, false, {"setFullScreen true"}, true},
        {"the delayed leave with the window gone",
         {"expand", "enter", "collapse", "gone", "1"},
         false,
         {"setFullScreen true"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows = RecordingWindowControl{};
        AppModel& m = startWithWindows();
        for (const std::string& step : c.steps) {
            if (step == "expand") {
                m.setExpanded(true);
            } else if (step == "collapse") {
                m.setExpanded(false);
            } else if (step == "enter") {
                enterFullScreen();
            } else if (step == "exit") {
                exitFullScreen();
            } else if (step == "other") {
                enterFullScreen(Window::other);
            } else if (step == "gone") {
                windows.exists = false;
            } else {
                wait(std::stod(step));
            }
        }
        EXPECT_EQ(m.expanded.get(), c.expanded);
        EXPECT_EQ(fullScreenCalls(), c.asked);
        EXPECT_EQ(windows.fullScreen, c.fullScreen);
        restart();
    }

    // The user's full screen in and out leaves an expanded stage as it was; without a window only
    // `expanded` changes.
    windows = RecordingWindowControl{};
    AppModel& m = startWithWindows();
    windows.exists = false;
    m.setExpanded(true);
    EXPECT_TRUE(m.expanded.get());
    windows.exists = true;
    enterFullScreen();
    exitFullScreen();
    EXPECT_TRUE(m.expanded.get());
    EXPECT_TRUE(fullScreenCalls().empty());
}

TEST_F(AppModelWindowTest, HandlersAreInstalledOnceAndRunOncePerNotice) {
    AppModel& m = startWithWindows();
    m.observeWindow();
    for (Notice n : {Notice::displaysChanged, Notice::didEnterFullScreen, Notice::willExitFullScreen,
                     Notice::didEndLiveResize, Notice::didExitFullScreen})
        EXPECT_EQ(windows.observing(n), 1);
    EXPECT_EQ(m.stageObservers.size(), 5u);

    // A resize end of the full window changes nothing; of the mini window, the scale follows on the
    // next turn of the main queue.
    windows.post(Notice::didEndLiveResize);
    wait(0);
    EXPECT_TRUE(windows.calls.empty());
    m.setMini(true);
    windows.calls.clear();
    windows.shownFrame.width = 932;
    windows.post(Notice::didEndLiveResize);
    windows.post(Notice::didEndLiveResize, Window::other);
    EXPECT_EQ(m.miniScale, 1.0);
    wait(0);
    EXPECT_EQ(m.miniScale, 2.0);
    EXPECT_EQ(windows.calls.size(), 2u);  // one snap: its limits and its frame

    // Closing the window in the mini player turns `mini` off and leaves the window as it is.
    windows.calls.clear();
    m.windowWillClose(Window::other);
    EXPECT_TRUE(m.mini.get());
    m.windowWillClose(Window::main);
    EXPECT_FALSE(m.mini.get());
    EXPECT_TRUE(windows.calls.empty());

    // The displays' notice, once.
    m.setOutputScreen(windows.shownDisplays[1]);
    windows.calls.clear();
    windows.post(Notice::displaysChanged, Window::none);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"closeOutputWindow", "openOutputWindow HDMI-1#0"}));

    // Notices after the model is gone are dropped.
    restart();
    windows.post(Notice::didEnterFullScreen);
    windows.post(Notice::displaysChanged, Window::none);
}

TEST_F(AppModelWindowTest, TheEndOfTheRunWritesTheWaitingSaveBeforeTheLightsGoOff) {
    AppModel& m = startWithWindows();
    store().remove(settings::stack);
    m.stackDidChange();  // a save waits
    m.appWillTerminate();
    EXPECT_EQ(lightsAt, std::vector<bool>{true});
    EXPECT_TRUE(store().contains(settings::scenes));
}

TEST_F(AppModelWindowTest, TheViewsOverTheWindowClearWhatStandsInTheirWay) {
    AppModel& m = startWithWindows();
    // The export card refuses both and changes nothing.
    m.exportStage.set(AppModel::ExportStage{});
    m.setMini(true);
    m.openSettings(SettingsSection::mini);
    m.openTemplates();
    EXPECT_EQ(m.message.get(), "Put the export card away first.");
    EXPECT_FALSE(m.settingsOpen.get() || m.templatesOpen.get());
    EXPECT_EQ(m.settingsSection.get(), SettingsSection::general);
    m.exportStage.set(std::nullopt);

    // From the mini player with the shelf open: back to the full window first, the shelf closed.
    m.setMini(true);
    m.exportsShelfOpen.set(true);
    m.openSettings(SettingsSection::displays);
    EXPECT_FALSE(m.mini.get());
    EXPECT_FALSE(m.exportsShelfOpen.get());
    EXPECT_TRUE(m.settingsOpen.get());
    EXPECT_EQ(m.settingsSection.get(), SettingsSection::displays);
    EXPECT_EQ(prewarms, 1);
    m.settingsOpen.set(false);
    m.openSettings();  // no section: the last pane stays
    EXPECT_EQ(m.settingsSection.get(), SettingsSection::displays);

    // The templates close the settings; the list is read again at every opening, built-in first.
    const std::size_t builtIn = Template::builtIn().size();
    m.openTemplates();
    EXPECT_FALSE(m.settingsOpen.get());
    EXPECT_TRUE(m.templatesOpen.get());
    ASSERT_EQ(m.templates.get().size(), builtIn);
    Template mine = Template::builtIn().front();
    mine.id = Uuid::random().text();
    mine.name = "Mine";
    mine.kind = "Yours";
    ASSERT_TRUE(Template::write(mine).ok());
    m.openTemplates();
    ASSERT_EQ(m.templates.get().size(), builtIn + 1);
    EXPECT_FALSE(m.templates.get().front().mine);
    EXPECT_EQ(m.templates.get().back().name, "Mine");
    EXPECT_EQ(previewsAsked, (std::vector<std::size_t>{builtIn, builtIn + 1}));
}

TEST_F(AppModelWindowTest, ClosingTheShelfResumesOnlyWhatItPaused) {
    AppModel& m = startWithWindows();
    fake->loaded = "song.flac";
    m.exportsShelfOpen.set(true);
    m.closeExportsShelf();
    EXPECT_FALSE(fake->playing);
    m.exportsShelfOpen.set(true);
    m.libraryResume = true;
    m.closeExportsShelf();
    EXPECT_TRUE(fake->playing);
    EXPECT_FALSE(m.libraryResume);
    EXPECT_FALSE(m.exportsShelfOpen.get());
}

// The output display following the displays: each case opens it on HDMI-1, changes the displays or
// the main window's display, and tells the host's notice.
TEST_F(AppModelWindowTest, TheOutputFollowsItsDisplayOrClosesWithAMessage) {
    const std::string gone = "The other display went away, so the stage is only here now.";
    struct Case {
        const char* name;
        std::function<void(RecordingWindowControl&)> change;
        std::optional<std::string> outputOn;
        std::optional<int> width;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"unplugged", [](auto& w) { w.shownDisplays.pop_back(); }, std::nullopt, std::nullopt, gone},
        {"new resolution", [](auto& w) { w.shownDisplays[1].width = 1920; }, "HDMI-1#0", 1920, std::nullopt},
        {"main window moved onto it", [](auto& w) { w.onDisplay = "HDMI-1#0"; }, std::nullopt, std::nullopt,
         gone},
        {"main window minimised", [](auto& w) { w.minimised = true; }, "HDMI-1#0", 1280, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows = RecordingWindowControl{};
        AppModel& m = startWithWindows();
        m.setOutputScreen(windows.shownDisplays[1]);
        const WindowControl::Frame before = windows.shownFrame;
        c.change(windows);
        windows.post(Notice::displaysChanged, Window::none);
        EXPECT_EQ(windows.outputOn, c.outputOn);
        EXPECT_EQ(m.output.get() ? std::optional<int>(m.output.get()->width()) : std::nullopt, c.width);
        EXPECT_EQ(m.message.get(), c.message);
        EXPECT_EQ(windows.shownFrame, before);  // the main window stays put
        wait(10);
        EXPECT_EQ(m.message.get(), c.message);  // not cleared
        restart();
    }

    // With no output open nothing happens.
    windows = RecordingWindowControl{};
    startWithWindows();
    windows.post(Notice::displaysChanged, Window::none);
    EXPECT_TRUE(windows.calls.empty());
}

TEST_F(AppModelWindowTest, OtherScreensLeaveOutTheMainWindowsDisplay) {
    AppModel& m = startWithWindows();
    auto ids = [&] {
        std::vector<std::string> out;
        for (const WindowControl::Display& d : m.otherScreens()) out.push_back(AppModel::screenNumber(d));
        return out;
    };
    EXPECT_EQ(ids(), std::vector<std::string>{"HDMI-1#0"});
    windows.minimised = true;
    EXPECT_EQ(ids(), (std::vector<std::string>{"eDP-1#0", "HDMI-1#0"}));
    windows.minimised = false;
    windows.onDisplay.reset();
    EXPECT_EQ(ids().size(), 2u);
    windows.onDisplay = "eDP-1#0";
    windows.shownDisplays.pop_back();
    EXPECT_TRUE(ids().empty());
}

}  // namespace
}  // namespace tessaron
