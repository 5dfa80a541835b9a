// The Welcome on the kit's harness and its fake clock: the pages and their keys, the typing, the marks,
// the dots and where the clips are found.
#include "onboarding/welcome_view.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "kit_harness.h"
#include "onboarding/welcome.h"
#include "onboarding/welcome_clip.h"
#include "onboarding/welcome_marks.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "testkit/temp_xdg.h"
#include "testkit/waits.h"
#include "window/key_dispatch.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

// A Welcome on its own temporary store. The constructor draws nothing, so a test can change the
// model or the harness before the first frame.
struct WelcomeViewRig {
    WelcomeViewRig() : h({1000, 900}) {
        // No clips: the pages show only their background.
        setResourceFolder(xdg.root() / "resources");
        model = std::make_unique<AppModel>(Defaults::standard(), services());
        view = std::make_unique<WelcomeView>(*model);
        h.kit().setHaptics(h.haptics);
    }
    // The view refers to the model and the model to the store, so they go in that order. The store
    // is closed here in the body because the temporary folder, a member, is removed only
    // afterwards. The resource folder is set for the whole process and would otherwise stay
    // pointed at the removed one.
    ~WelcomeViewRig() {
        view.reset();
        model.reset();
        Defaults::closeStandard();
        setResourceFolder({});
    }
    // Kept apart from the constructor so that a test can build a second model on the same folders,
    // as a restart does.
    AppServices services() {
        AppServices s;
        const std::filesystem::path work = xdg.cache() / "tessaron" / "work";
        // Captures the path by value, since the function outlives this call inside the model.
        s.workFolder = [work] { return work; };
        return s;
    }
    void frame(double seconds = KitHarness::kFrame) {
        h.frame(
            [&] {
                // The view draws from ImGui's cursor, so a fixed start keeps the places in drawn()
                // the same from frame to frame.
                ImGui::SetCursorScreenPos({20, 10});
                view->show();
            },
            seconds);
    }
    // A tap of `scancode` between two frames, as the window host hands it to ImGui: down over one frame,
    // up by the next; `ctrl` held with it.
    void tap(int scancode, bool ctrl = false) {
        h.holdModifiers(ctrl, false, false);
        h.holdKey(scancode);
        frame();
        h.holdKey(scancode, false);
        h.holdModifiers(false, false, false);
    }
    void click(ImVec2 at) {
        h.pointer(at);
        frame();
        h.pointer(at, true);
        frame();
        h.pointer(at, false);
        frame();
        // Takes the pointer off the page, so that no button stays hovered in the next frame.
        h.pointer({-FLT_MAX, -FLT_MAX});
    }

    KitHarness h;
    testkit::TempXdg xdg;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<WelcomeView> view;
};

// Pages count from 0 to 6. A turn gives one tick; a key that turns nothing, or closes the Welcome,
// gives none. The last page takes no arrows at all: left does not lead back to page 5.
TEST(WelcomeView, KeysAndButtonsByPage) {
    struct Case {
        const char* name;
        int from;
        int scancode;
        int page;   // after
        bool open;  // the Welcome still shows
        int ticks;  // haptic ticks
        bool ctrl = false;
    };
    const Case cases[] = {
        {"→ on the first page", 0, SDL_SCANCODE_RIGHT, 1, true, 1},
        {"Return on the first page", 0, SDL_SCANCODE_RETURN, 1, true, 1},
        {"← on the first page", 0, SDL_SCANCODE_LEFT, 0, true, 0},
        {"Esc on the first page", 0, SDL_SCANCODE_ESCAPE, 0, false, 0},
        {"← on a middle page", 3, SDL_SCANCODE_LEFT, 2, true, 1},
        // With a modifier an arrow is a chord (Ctrl+← is the menus' Previous Song), not a turn.
        {"Ctrl+← on a middle page", 3, SDL_SCANCODE_LEFT, 3, true, 0, true},
        {"Ctrl+→ on a middle page", 3, SDL_SCANCODE_RIGHT, 3, true, 0, true},
        {"→ on page 5", 5, SDL_SCANCODE_RIGHT, 6, true, 1},
        {"→ on the last page", 6, SDL_SCANCODE_RIGHT, 6, true, 0},
        {"← on the last page", 6, SDL_SCANCODE_LEFT, 6, true, 0},
        {"Esc on the last page", 6, SDL_SCANCODE_ESCAPE, 6, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WelcomeViewRig r;
        r.model->welcome.set(true);
        r.frame();
        for (int i = 0; i < c.from; ++i) r.view->step(+1);
        // The steps that lead to the starting page tick as well. Clearing them leaves the count to
        // the tap alone.
        r.h.haptics.performed.clear();
        // Draws the starting page before the key arrives, so that the key meets the page named in
        // the case.
        r.frame();
        r.tap(c.scancode, c.ctrl);
        EXPECT_EQ(r.view->page(), c.page);
        EXPECT_EQ(r.model->welcome.get(), c.open);
        EXPECT_EQ(static_cast<int>(r.h.haptics.performed.size()), c.ticks);
    }

    // The buttons: none on the left of the first page, no Skip on the last; Skip and "Keep this look" close.
    WelcomeViewRig r;
    r.model->welcome.set(true);
    r.frame();
    EXPECT_FALSE(r.view->drawn().back);
    EXPECT_TRUE(r.view->drawn().skip);
    EXPECT_EQ(r.view->drawn().nextLabel, "Get started");
    r.click(r.view->drawn().skipAt);
    EXPECT_FALSE(r.model->welcome.get());

    WelcomeViewRig lastPage;
    lastPage.model->welcome.set(true);
    lastPage.frame();
    // Six steps from page 0 reach page 6, the last of seven.
    for (int i = 0; i < 6; ++i) lastPage.view->step(+1);
    lastPage.frame();
    EXPECT_FALSE(lastPage.view->drawn().skip);
    // On the last page the left button no longer goes back: it closes the Welcome and leaves the
    // look as it is.
    EXPECT_EQ(lastPage.view->drawn().backLabel, "Keep this look");
    lastPage.click(lastPage.view->drawn().backAt);
    EXPECT_FALSE(lastPage.model->welcome.get());
}

TEST(WelcomeView, ChoosingATemplateClosesFirstAndOpensTheTemplatesLater) {
    WelcomeViewRig r;
    r.model->welcome.set(true);
    r.frame();
    for (int i = 0; i < 6; ++i) r.view->step(+1);
    // On the last page Return stands for choosing a template.
    r.tap(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(r.model->welcome.get());
    EXPECT_FALSE(r.model->templatesOpen.get());
    // The templates wait for the Welcome to go. They must still be closed 0.3 s after it and open
    // once 0.06 s more have passed, so the delay lies between 0.3 and 0.36 s on the fake clock.
    r.frame(0.3);
    EXPECT_FALSE(r.model->templatesOpen.get());
    r.frame(0.06);
    EXPECT_TRUE(r.model->templatesOpen.get());
}

TEST(WelcomeView, TitlesTypeAfterTheMarkAndTurnsStartThemAfresh) {
    const std::string title = "Welcome to Tessaron";
    // The first page waits 3.4 s for the mark, then types a character every 0.033 s. The title has
    // 19, so it is whole at 3.4 + 0.627 = 4.027 s.
    const double done = 3.4 + 19 * 0.033;
    EXPECT_EQ(WelcomeView::typing(title, 0, 3.39, false).typed, 0u);
    // 0.617 s of typing divided by 0.033 is 18.7, so 18 characters are out and the last is still
    // to come.
    EXPECT_EQ(WelcomeView::typing(title, 0, done - 0.01, false).typed, 18u);
    // The tiny extra keeps the check clear of rounding at the exact moment the last character
    // falls due.
    EXPECT_EQ(WelcomeView::typing(title, 0, done + 1e-4, false).typed, 19u);
    // The detail starts to fade in 0.06 s after the title is whole and is fully there at 0.36 s, a
    // fade of 0.3 s.
    EXPECT_EQ(WelcomeView::typing(title, 0, done + 0.059, false).detailIn, 0);
    EXPECT_GT(WelcomeView::typing(title, 0, done + 0.07, false).detailIn, 0);
    EXPECT_EQ(WelcomeView::typing(title, 0, done + 0.36 + 1e-4, false).detailIn, 1);
    EXPECT_EQ(WelcomeView::typing("Add layers", 3, 0.034, false).typed, 1u) << "no wait after the first page";
    // With the last argument true nothing is timed: the title and its detail are complete at 0 s,
    // even on the first page.
    EXPECT_EQ(WelcomeView::typing(title, 0, 0, true).typed, 19u);
    EXPECT_EQ(WelcomeView::typing(title, 0, 0, true).detailIn, 1);

    // A turn mid-typing types the new title from empty, its detail hidden.
    WelcomeViewRig r;
    r.model->welcome.set(true);
    r.frame();
    r.view->step(+1);
    // 0.17 / 0.033 is 5.2, so five characters of the second page's title are out.
    r.frame(0.17);
    EXPECT_EQ(r.view->drawn().title, "Bring");
    r.view->step(+1);
    r.frame();
    EXPECT_EQ(r.view->drawn().title, "");
    EXPECT_EQ(r.view->drawn().detailIn, 0);
    EXPECT_EQ(r.view->drawn().nextLabel, "Next");

    // Reduce Motion: all at once, turns in 0.2 s with no slide.
    WelcomeViewRig still;
    // Set before the first frame, so that the opening itself is already without motion.
    still.h.reduceMotion = true;
    still.model->welcome.set(true);
    still.frame();
    EXPECT_EQ(still.view->drawn().title, title);
    EXPECT_EQ(still.view->drawn().detailIn, 1);
    still.view->step(+1);
    // Halfway through the 0.2 s turn the picture is still fading, but it stands in its place.
    still.frame(0.1);
    EXPECT_EQ(still.view->drawn().pictureOffset, 0);
    EXPECT_LT(still.view->drawn().pictureOpacity, 1);
    // 0.21 s in all, just past the end of the turn.
    still.frame(0.11);
    EXPECT_EQ(still.view->drawn().pictureOpacity, 1);
}

TEST(WelcomeView, ItIsMarkedSeenOnFirstShowSoARestartShowsNone) {
    WelcomeViewRig r;
    EXPECT_TRUE(r.model->welcome.get()) << "a first start shows it";
    r.frame();
    EXPECT_TRUE(Defaults::standard().get(settings::welcomeSeen));
    // Stands in for a restart: the model goes before the store it uses, and the store is then
    // opened again from the same temporary folder, where the mark of having been seen must have
    // been kept.
    r.model.reset();
    Defaults::closeStandard();
    r.model = std::make_unique<AppModel>(Defaults::standard(), r.services());
    EXPECT_FALSE(r.model->welcome.get());

    // Pending behind the mini player it takes no keys.
    r.model->welcome.set(true);
    r.model->mini.set(true);
    KeyFacts facts;
    facts.code = SDL_SCANCODE_RIGHT;
    // The same key with the same Welcome pending: only the mini player decides whether it goes to
    // the overlay, and leaving the mini player gives the keys back.
    EXPECT_NE(dispatchKey(facts, *r.model).action, KeyAction::toOverlay);
    r.model->mini.set(false);
    EXPECT_EQ(dispatchKey(facts, *r.model).action, KeyAction::toOverlay);
}

TEST(WelcomeMarks, ThePowerOnAndTheRest) {
    // t = 0.5: the centre dot alone, flashing; 0.9: the whole grid, no path; 2.6: the whole path.
    struct Case {
        double t;
        int rings;
        bool flash;
        int lit;
    };
    // The rings come first and the path after them. One ring is the centre dot, four are the whole
    // grid, and the path has 16 dots.
    for (const Case& c : {Case{0.5, 1, true, 0}, Case{0.9, 4, false, 0}, Case{2.6, 4, false, 16}}) {
        const double tp = WelcomeMark::pose(c.t).tp;
        EXPECT_EQ(PowerOnMark::rings(tp), c.rings) << c.t;
        EXPECT_EQ(PowerOnMark::flash(tp), c.flash) << c.t;
        EXPECT_EQ(PowerOnMark::lit(tp), c.lit) << c.t;
    }
    // Just before the path is whole: one dot of the 16 is still missing, which pins the pace of
    // its end.
    EXPECT_EQ(PowerOnMark::lit(WelcomeMark::pose(2.37).tp), 15);
    // Long after the animation: the pose must settle at its end values and not run on with the
    // clock.
    const WelcomeMark::Pose rest = WelcomeMark::pose(100);
    EXPECT_NEAR(rest.scale, 0.4, 1e-9);
    EXPECT_NEAR(rest.lift, -40, 1e-9);
    EXPECT_NEAR(rest.wordBelow, 64, 1e-9);
    EXPECT_EQ(rest.wordOpacity, 1);

    // Drawn: at 0.5 s one dot of radius 0.28 × pitch, opaque.
    KitHarness h({400, 400});
    std::vector<Painter::Mark> marks;
    h.kit().setRecording(&marks);
    h.frame([] {
        Painter painter = Painter::window();
        PowerOnMark{WelcomeMark::pose(0.5).tp, {1, 1, 1}, {1, 0, 0}, 40}.draw(painter, {0, 0});
    });
    ASSERT_EQ(marks.size(), 1u);
    // The dot's width is twice its radius: 2 x 0.28 x 40 = 22.4 points.
    EXPECT_NEAR(marks[0].max.x - marks[0].min.x, 2 * 0.28 * 40, 0.01);
    EXPECT_EQ(marks[0].opacity, 1);
    // The mark is drawn from 0, 0, and its centre lies three and a half pitches in: 3.5 x 40 =
    // 140.
    EXPECT_NEAR(marks[0].centre().x, 140, 0.01);
}

TEST(WelcomeMarks, TheDotsShowThePage) {
    for (const Theme* theme : Theme::all()) {
        const WelcomeDots first{0, 7};
        // Seven dots at 9 points each.
        EXPECT_EQ(first.size().x, 63);
        EXPECT_EQ(first.dot(0, *theme).radius, 3.2f);
        for (int i = 1; i < 7; ++i) EXPECT_EQ(first.dot(i, *theme).radius, 1.3f);
        const WelcomeDots last{6, 7};
        for (int i = 0; i < 6; ++i) {
            // Pages already passed get no size of their own: their dots are as small as those
            // still ahead. Their colour is the theme's ink moved 38 percent towards its
            // background.
            EXPECT_EQ(last.dot(i, *theme).radius, 1.3f);
            EXPECT_EQ(last.dot(i, *theme).colour, theme->ink.movedTowards(theme->bg, 0.38));
        }
    }
}

TEST(Welcome, ClipsAreFoundByThemeAndPage) {
    testkit::TempXdg xdg;
    const std::filesystem::path folder = xdg.root() / "resources";
    std::filesystem::create_directories(folder / "Welcome");
    // One byte is enough, because finding a clip only looks for the file and does not open it as a
    // video.
    for (const char* name : {"graphite-live.mp4", "dusk-live.mp4"})
        std::ofstream(folder / "Welcome" / name) << "x";
    setResourceFolder(folder);
    EXPECT_EQ(Welcome::clipURL("live", "graphite"), folder / "Welcome" / "graphite-live.mp4");
    // No sepia clip exists here, so the dusk one of the same page stands in.
    EXPECT_EQ(Welcome::clipURL("live", "sepia"), folder / "Welcome" / "dusk-live.mp4");
    // Neither the theme's own clip nor the dusk one exists for this page, so the result is empty.
    EXPECT_FALSE(Welcome::clipURL("music", "graphite"));
    setResourceFolder({});

    EXPECT_EQ(Welcome::pages().size(), 7u);
    // Six names for seven pages: the first page shows the mark and has no clip.
    EXPECT_EQ(Welcome::clipNames(),
              (std::vector<std::string>{"music", "cards", "layers", "live", "mini", "templates"}));
    EXPECT_EQ(Welcome::pages()[1].keys, (std::vector<std::string>{"Ctrl+Shift+L"}));
}

// A clip of one second, red for its first half and blue for its second, made by ffmpeg.
std::filesystem::path redThenBlue(const std::filesystem::path& folder) {
    // Each colour lasts 0.5 s at 30 frames a second, 15 frames, so the last of the 30 starts at
    // 29/30 = 0.967 s. That is why the tests below take a shown time above 0.9 as the end. The
    // path is quoted for the shell, and an empty path tells the caller that ffmpeg failed or is
    // not there.
    const std::filesystem::path file = folder / "clip.mp4";
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i color=red:s=64x36:r=30:d=0.5 -f lavfi -i "
        "color=blue:s=64x36:r=30:d=0.5 -filter_complex concat=n=2:v=1:a=0 -pix_fmt yuv420p -c:v libx264 "
        "-tune zerolatency '" +
        file.string() + "'";
    return std::system(command.c_str()) == 0 ? file : std::filesystem::path();
}

TEST(WelcomeClip, PlaysOnceAndStaysOnItsLastFrameOrShowsItAtOnceWhenStill) {
    testkit::TempXdg xdg;
    const std::filesystem::path file = redThenBlue(xdg.root());
    ASSERT_FALSE(file.empty());
    KitHarness h({64, 36});
    // Each call draws one frame, moves the fake clock on by `seconds` and reads the middle pixel.
    // Some calls below are made only for the first two effects and drop the colour.
    const auto centre = [&](const WelcomeClip& clip, double seconds) {
        const gl::Image picture = h.render([&] { clip.draw({0, 0}, {64, 36}, 0); }, 1, seconds);
        return testkit::colourAt(picture, 32, 18);
    };
    const testkit::Rgb8 blue{0, 0, 255};

    // Played: the clock runs past its end; the last frame stays 2 s later, the clip not started again.
    {
        WelcomeClip clip(file, false);
        // Tried again and again, since the clip may not have a picture ready at the first draw.
        ASSERT_TRUE(testkit::eventually(
            [&] {
                centre(clip, KitHarness::kFrame);
                return clip.shownTime() && *clip.shownTime() > 0.9;
            },
            30))
            << clip.shownTime().value_or(-1) << " " << clip.duration().value_or(-1);
        centre(clip, 2);
        // Blue tells the end from a second run, which would begin with red. The tolerance of 40
        // allows for the colour lost in video coding.
        EXPECT_TRUE(testkit::near(centre(clip, KitHarness::kFrame), blue, 40));
        EXPECT_GT(*clip.shownTime(), 0.9);
    }
    // Still: the first frame shown is the last one, with the clock standing.
    {
        WelcomeClip clip(file, true);
        ASSERT_TRUE(testkit::eventually(
            [&] {
                // The clock moves by 0 s, so the last frame cannot have been reached by playing.
                centre(clip, 0);
                return clip.shownTime().has_value();
            },
            30));
        EXPECT_GT(*clip.shownTime(), 0.9);
        EXPECT_TRUE(testkit::near(centre(clip, 0), blue, 40));
    }
    // No file: nothing drawn.
    bool drew = true;
    h.render([&] { drew = WelcomeClip(std::nullopt, false).draw({0, 0}, {64, 36}, 0); });
    EXPECT_FALSE(drew);
}

}  // namespace
}  // namespace tessaron
