// Files dropped on the main window: one hand-over of a drop's files in order once it is complete, none
// for text; the veil over the root view on the drop's frame (the theme's bg at 0.82 over the content),
// its entrance and its fade, under the settings and over the mini player.
#include "window/drop_veil.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "app/updater.h"
#include "cards/view_model.h"
#include "platform/store/defaults.h"
#include "window/root_view.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

SDL_Event dropEvent(Uint32 type, const char* file = nullptr) {
    SDL_Event event{};
    event.type = type;
    event.drop.file = const_cast<char*>(file);
    return event;
}

std::vector<SDL_Event> dropOf(const std::vector<const char*>& files, Uint32 type = SDL_DROPFILE) {
    std::vector<SDL_Event> events{dropEvent(SDL_DROPBEGIN)};
    for (const char* file : files) events.push_back(dropEvent(type, file));
    events.push_back(dropEvent(SDL_DROPCOMPLETE));
    return events;
}

TEST(DropDestination, HandsADropsFilesOverOnceInOrder) {
    std::vector<std::vector<std::string>> handed;
    DropDestination drops([&](std::vector<std::string> paths) { handed.push_back(std::move(paths)); });
    const std::vector<SDL_Event> events = dropOf({"/a.mp3", "/b.mp3", "/pictures"});
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_TRUE(drops.handle(events[i]));
        EXPECT_EQ(drops.dropping(), i >= 1 && i + 1 < events.size()) << i;
        if (i + 1 < events.size()) {
            EXPECT_TRUE(handed.empty()) << "nothing before the drop is complete";
        }
    }
    EXPECT_EQ(handed, (std::vector<std::vector<std::string>>{{"/a.mp3", "/b.mp3", "/pictures"}}));
    EXPECT_EQ(drops.drops(), 1u);

    // A text drop is no file: no veil, nothing handed over. Other events are not the drop's.
    for (const SDL_Event& event : dropOf({"some words"}, SDL_DROPTEXT)) EXPECT_TRUE(drops.handle(event));
    EXPECT_EQ(drops.drops(), 1u);
    EXPECT_EQ(handed.size(), 1u);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    EXPECT_FALSE(drops.handle(key));
}

const ImVec2 kWindow{1440, 900};

struct VeiledRoot {
    testkit::ViewModel v{kWindow};
    Updater updater;
    std::unique_ptr<RootView> root;
    std::vector<std::vector<std::string>> handed;
    DropDestination drops{[this](std::vector<std::string> paths) { handed.push_back(std::move(paths)); }};
    DropVeil veil;

    VeiledRoot() {
        v.h.windowTakesInput = false;
        m().welcome.set(false);
        root = std::make_unique<RootView>(m(), updater, Defaults::standard());
        root->views.dropVeil = [this](RootView::Box window) {
            veil.show(window.min, window.max, drops.dropping(), drops.drops());
        };
    }
    AppModel& m() { return *v.model; }
    void draw() {
        root->draw({0, 0}, kWindow);
        root->drawSheets();
    }
    void settle(double seconds) {
        for (double t = 0; t < seconds; t += KitHarness::kFrame) v.h.frame([&] { draw(); });
    }
    gl::Image picture() {
        return v.h.render([&] { draw(); });
    }
    void drop() {
        for (const SDL_Event& event : dropOf({"/a.mp3", "/b.mp3", "/pictures"})) drops.handle(event);
    }
};

// Beside the "+", at the window's centre height.
constexpr int kX = 720 - 140, kY = 450;

testkit::Rgb8 veiled(const testkit::Rgb8& under, const RGB& bg) {
    const testkit::Rgb8 top = testkit::bytesOf(bg);
    const auto mix = [](int a, int b) {
        return static_cast<int>(std::lround(a * DropVeil::kFill + b * (1 - DropVeil::kFill)));
    };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b)};
}

TEST(DropVeil, ShowsWholeOnTheDropsFrameThenFades) {
    VeiledRoot r;
    r.settle(1);
    const testkit::Rgb8 under = testkit::colourAt(r.picture(), kX, kY);
    r.drop();
    const gl::Image first = r.picture();
    const RGB bg = r.root->drawn().theme.bg;
    EXPECT_TRUE(testkit::near(testkit::colourAt(first, kX, kY), veiled(under, bg), 2));
    EXPECT_DOUBLE_EQ(r.veil.opacity(), 1);
    EXPECT_NEAR(r.veil.scale(), DropVeil::kStartScale, 1e-9) << "the + starts small";
    EXPECT_NEAR(r.veil.drop(), DropVeil::kRise, 1e-9) << "and the line below its place";
    // The "+" and the line in the theme's ink, centred.
    const std::array<int, 4> ink = testkit::inkBounds(first, bg, 60, {400, 300, 1040, 600});
    EXPECT_NEAR((ink[0] + ink[2]) / 2.0, 720, 4);
    EXPECT_EQ(r.handed.size(), 1u);

    r.settle(0.1);
    EXPECT_LT(r.veil.opacity(), 0.9) << "fading once the files are handed over";
    EXPECT_GT(r.veil.scale(), DropVeil::kStartScale);
    r.settle(1);
    EXPECT_FALSE(r.veil.visible());
    EXPECT_TRUE(testkit::near(testkit::colourAt(r.picture(), kX, kY), under, 2));
    EXPECT_EQ(r.handed.size(), 1u);
}

TEST(DropVeil, ReduceMotionOnlyFades) {
    VeiledRoot r;
    r.v.h.reduceMotion = true;
    r.settle(0.5);
    r.drop();
    r.settle(KitHarness::kFrame);
    EXPECT_DOUBLE_EQ(r.veil.scale(), 1);
    EXPECT_DOUBLE_EQ(r.veil.drop(), 0);
}

// The settings lie over the veil, yet the drop arrives; over the mini player the veil shows too.
TEST(DropVeil, UnderTheSettingsAndOverTheMiniPlayer) {
    VeiledRoot r;
    r.m().settingsOpen.set(true);
    r.settle(1);
    const testkit::Rgb8 settings = testkit::colourAt(r.picture(), kX, kY);
    r.drop();
    EXPECT_TRUE(testkit::near(testkit::colourAt(r.picture(), kX, kY), settings, 2));
    EXPECT_EQ(r.handed.size(), 1u);

    r.m().settingsOpen.set(false);
    r.m().mini.set(true);
    r.settle(1.5);
    const testkit::Rgb8 mini = testkit::colourAt(r.picture(), kX, kY);
    r.drop();
    EXPECT_TRUE(
        testkit::near(testkit::colourAt(r.picture(), kX, kY), veiled(mini, r.root->drawn().theme.bg), 2));
    EXPECT_EQ(r.handed.size(), 2u);
}

}  // namespace
}  // namespace tessaron
