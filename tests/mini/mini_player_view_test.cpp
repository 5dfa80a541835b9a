// The mini player's device: its scale and plan, the roller at the wheel's height, fading and hover with
// the window's outline on a recording window host, the context menu, the speaker grille, the body's drag,
// and the keys (what each shows and what a click does), on a model whose song player is a fake.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "chrome/menu_anchor.h"
#include "devices/render/device_geometry.h"
#include "kit/dropdown.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "mini/mini_keys.h"
#include "mini/mini_player_view.h"
#include "mini/speaker_grille.h"
#include "platform/store/defaults.h"
#include "sources/song_fakes.h"
#include "testkit/recording_window_control.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Key = MiniKeys::Key;

class MiniPlayerViewTest : public ::testing::Test {
protected:
    explicit MiniPlayerViewTest(ImVec2 display = {760, 700}) : h(display) {
        AppServices s;
        useSongServices(s);
        s.makePlayer = [this] {
            auto p = std::make_unique<FakeSongPlayer>();
            fake = p.get();
            return std::unique_ptr<SongPlayerPort>(std::move(p));
        };
        s.windows = &windows;
        s.toggleRecording = [this](AppModel&) { calls.push_back("toggleRecording"); };
        s.stopRecording = [this](AppModel&) { calls.push_back("stopRecording"); };
        s.setListenOn = [this](AppModel&, bool) { calls.push_back("setListenOn"); };
        s.startListening = [this](AppModel&) { calls.push_back("startListening"); };
        windows.shownDisplays = {{"eDP-1#0", "eDP-1", 0, 0, 1920, 1200}};
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        // Play with nothing loaded asks for songs: never the desktop's own panel in a test.
        model->songPanel = [](std::function<void(std::vector<std::filesystem::path>)>) {};
        view = std::make_unique<MiniPlayerView>(*model);
        view->window.moveWithPointer = [this] { ++drags; };
    }
    ~MiniPlayerViewTest() override {
        view.reset();
        model.reset();
        Defaults::closeStandard();
    }

    // The mini player on, in `layout`, settled, with the outlines set so far forgotten.
    void enterMini(MiniLayout layout) {
        h.pointer({750, 690});
        model->setMiniLayout(layout);
        model->setMini(true);
        frame(1);
        frame(1);
        windows.shapesSet = 0;
    }
    // One frame of the device at scale 1 over the window's content.
    void frame(double seconds = KitHarness::kFrame) {
        const auto [w, ht] = contentSize(model->miniLayout.get(), model->stageShape.get());
        h.frame(
            [&] {
                view->show({0, 0}, {static_cast<float>(w + 12.5), static_cast<float>(ht + 40)});
            },
            seconds);
    }
    void loadSong() {
        const std::filesystem::path file = xdg.home() / "song.mp3";
        std::ofstream(file) << "x";
        model->playlist.set({file});
        model->index.set(0);
        fake->load(file);
    }

    testkit::TempXdg xdg;
    KitHarness h;
    testkit::RecordingWindowControl windows;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MiniPlayerView> view;
    FakeSongPlayer* fake = nullptr;
    std::vector<std::string> calls;
    int drags = 0;
};

TEST(MiniPlayerPlan, ScaleScreensAndRoller) {
    EXPECT_NEAR(MiniPlayerView::scale(735, MiniLayout::landscape, StageShape::window), 735 / 690.5, 1e-12);
    EXPECT_GT(MiniPlayerView::scale(735, MiniLayout::landscape, StageShape::window), 1.0644);
    EXPECT_EQ(MiniPlayerView::scale(300, MiniLayout::landscape, StageShape::window), 0.5);
    EXPECT_EQ(MiniPlayerView::scale(1500, MiniLayout::landscape, StageShape::window), 2.0);

    for (const StageShape shape :
         {StageShape::window, StageShape::classic, StageShape::square, StageShape::tall}) {
        const MiniPlayerView::Plan p = MiniPlayerView::plan(MiniLayout::player, shape, 1);
        EXPECT_EQ(p.body.width(), 360);
        EXPECT_EQ(p.body.height(), 192);
        EXPECT_FALSE(p.stageGlass);
    }
    const MiniPlayerView::Plan wide = MiniPlayerView::plan(MiniLayout::landscape, StageShape::window, 1);
    ASSERT_TRUE(wide.readoutGlass);
    EXPECT_EQ(wide.readoutGlass->width(), 308);
    EXPECT_EQ(wide.readoutGlass->height(), 152);

    // Every part stays inside the body, and the roller's middle sits at the middle of the readout glass
    // (of the stage glass in `stage`), where the device model has its wheel; the roller stands 12.5k out.
    for (const MiniLayout layout :
         {MiniLayout::portrait, MiniLayout::landscape, MiniLayout::stage, MiniLayout::player})
        for (const StageShape shape : {StageShape::window, StageShape::post})
            for (const double k : {1.0, 1.5}) {
                const MiniPlayerView::Plan p = MiniPlayerView::plan(layout, shape, k);
                const auto [w, ht] = contentSize(layout, shape);
                EXPECT_FLOAT_EQ(p.body.width(), static_cast<float>(w * k));
                EXPECT_FLOAT_EQ(p.body.height(), static_cast<float>(ht * k));
                for (const auto& part : {p.stageGlass, p.readoutGlass, p.keyRow, p.grille})
                    if (part) {
                        EXPECT_GE(part->min.x, 0);
                        EXPECT_LE(part->max.x, p.body.max.x + 0.01f);
                        EXPECT_LE(part->max.y, p.body.max.y + 0.01f);
                    }
                const MiniPlayerView::Box screen =
                    layout == MiniLayout::stage ? *p.stageGlass : *p.readoutGlass;
                EXPECT_NEAR((p.roller.min.y + p.roller.max.y) / 2, (screen.min.y + screen.max.y) / 2, 0.6 * k)
                    << static_cast<int>(layout) << " " << static_cast<int>(shape);
                EXPECT_FLOAT_EQ(p.roller.max.x, static_cast<float>((w + 12.5) * k));
                EXPECT_FLOAT_EQ(p.roller.height(), static_cast<float>(38 * k));
            }
}

TEST_F(MiniPlayerViewTest, FadingFollowsThePointer) {
    enterMini(MiniLayout::portrait);
    h.pointer({700, 650});  // beyond the device
    frame(1);
    EXPECT_EQ(view->drawn().opacity, 1) << "fading off never fades";
    model->setMiniFades(true);
    frame(1);
    EXPECT_NEAR(view->drawn().opacity, 0.35, 1e-3);
    h.pointer({100, 100});
    frame(1);
    EXPECT_TRUE(view->drawn().hovering);
    EXPECT_NEAR(view->drawn().opacity, 1, 1e-3);
    h.pointer({700, 650});
    frame();
    EXPECT_GT(view->drawn().opacity, 0.35) << "eases on a spring";
    frame(1);
    EXPECT_NEAR(view->drawn().opacity, 0.35, 1e-3);
    // Under Reduce Motion it jumps.
    h.reduceMotion = true;
    h.pointer({100, 100});
    frame();
    EXPECT_EQ(view->drawn().opacity, 1);
    EXPECT_EQ(windows.shapesSet, 0) << "no outline refresh outside Stage Only";
}

TEST_F(MiniPlayerViewTest, StageOnlyHoverRefreshesTheOutline) {
    enterMini(MiniLayout::stage);
    const MiniPlayerView::Plan p = view->drawn().plan;
    ASSERT_EQ(windows.shape.size(), 2u) << "the body and the roller at rest";
    EXPECT_EQ(windows.shape[0], (WindowControl::RoundedRect{0, 0, 360, 234, 10}));

    // Entering: the outline grows at once to hold the tabs, and once more 0.4 s later a refresh re-applies
    // it twice (0.05 s and 0.45 s after).
    h.pointer({100, 100});
    frame();
    EXPECT_EQ(windows.shapesSet, 1);
    ASSERT_EQ(windows.shape.size(), 4u);
    EXPECT_FLOAT_EQ(windows.shape[2].y + windows.shape[2].height, p.body.max.y + 40);
    frame(2);  // the refresh asked 0.4 s later
    frame(1);  // and its two applications
    EXPECT_EQ(windows.shapesSet, 3);
    EXPECT_FLOAT_EQ(view->drawn().tabsDrop, 40);

    // Leaving and entering within 0.4 s: two refreshes, four applications; the growth once more.
    windows.shapesSet = 0;
    h.pointer({700, 650});
    frame();
    h.pointer({100, 100});
    frame();
    frame(2);
    frame(1);
    EXPECT_EQ(windows.shapesSet, 5);
    EXPECT_EQ(windows.shape.size(), 4u) << "the tabs are out";

    h.pointer({700, 650});
    frame();
    frame(2);
    frame(1);
    EXPECT_EQ(windows.shape.size(), 2u) << "back behind the body";

    // Leaving the mini player gives the whole window back.
    model->setMini(false);
    EXPECT_TRUE(windows.shape.empty());
}

TEST_F(MiniPlayerViewTest, OtherLayoutsAskNoRefreshOnHover) {
    for (const MiniLayout layout : {MiniLayout::portrait, MiniLayout::landscape, MiniLayout::player}) {
        enterMini(layout);
        for (const ImVec2 at : {ImVec2{100, 100}, ImVec2{740, 690}, ImVec2{100, 100}}) {
            h.pointer(at);
            frame();
        }
        frame(2);
        frame(1);
        EXPECT_EQ(windows.shapesSet, 0) << static_cast<int>(layout);
        model->setMini(false);
    }
}

TEST_F(MiniPlayerViewTest, ContextMenu) {
    auto titles = [&] {
        std::vector<std::string> t;
        for (const ActionItem& item : MiniPlayerView::menuItems(*model))
            t.push_back(item.isDivider ? "-" : (item.checked ? "✓" : "") + item.title);
        return t;
    };
    model->setMiniLayout(MiniLayout::landscape);
    auto device = [](const char* name) {
        MiniDevice d;
        d.id = Uuid::random();
        d.name = name;
        return d;
    };
    const MiniDevice first = device("Pool"), second = device("Ember");
    model->devices.set({first});
    EXPECT_EQ(titles(), (std::vector<std::string>{"Portrait", "✓Landscape", "Stage Only", "Player Only", "-",
                                                  "Settings…", "Full Window"}));
    model->devices.set({first, second});
    model->deviceID.set(second.id);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Portrait", "✓Landscape", "Stage Only", "Player Only", "-",
                                                  "Pool", "✓Ember", "-", "Settings…", "Full Window"}));

    // A secondary click on the device opens it; its items act.
    enterMini(MiniLayout::portrait);
    h.pointer({200, 300});
    frame();
    ImGui::GetIO().MouseDown[1] = true;
    frame();
    ImGui::GetIO().MouseDown[1] = false;
    frame();
    EXPECT_TRUE(menuIsOpen());
    closeMenu();
    std::vector<ActionItem> items = MiniPlayerView::menuItems(*model);
    items[3].run();
    EXPECT_EQ(model->miniLayout.get(), MiniLayout::player);
    items.back().run();
    EXPECT_FALSE(model->mini.get());
}

// A window as short as the device in Player Only (192 points): a menu with several devices is taller.
class ShortMiniWindowTest : public MiniPlayerViewTest {
protected:
    ShortMiniWindowTest() : MiniPlayerViewTest({372.5f, 192}) {}
};

TEST_F(ShortMiniWindowTest, TheMenuIsHeldToTheWindowAndScrollsToItsLastItem) {
    std::vector<MiniDevice> devices;
    for (const char* name : {"Pool", "Ember", "Moss", "Chalk"}) {
        MiniDevice d;
        d.id = Uuid::random();
        d.name = name;
        devices.push_back(d);
    }
    model->devices.set(devices);
    enterMini(MiniLayout::player);
    h.pointer({180, 40});
    frame();
    ImGui::GetIO().MouseDown[1] = true;
    frame();
    ImGui::GetIO().MouseDown[1] = false;
    frame();
    frame(0.2);  // measured, placed and faded in
    ASSERT_TRUE(menuIsOpen());
    const std::optional<Dropdown::Rect> panel = Dropdown::shared().panel();
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->min.y, Dropdown::kMargin, 0.5);
    EXPECT_NEAR(panel->max.y, 192 - Dropdown::kMargin, 0.5);
    std::optional<MenuShown> shown = menuShown();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->titles.back(), "Full Window");
    EXPECT_GT(shown->rowCentres.back().y, panel->max.y);  // out of sight at first

    // The wheel over the menu scrolls it until the last item is inside the panel.
    h.pointer({(panel->min.x + panel->max.x) / 2, (panel->min.y + panel->max.y) / 2});
    frame();
    for (int turn = 0; turn < 20 && menuShown()->rowCentres.back().y > panel->max.y - 11; ++turn) {
        ImGui::GetIO().MouseWheel = -1;
        frame();
    }
    shown = menuShown();
    ASSERT_TRUE(shown);
    EXPECT_EQ(Dropdown::shared().panel()->min.y, panel->min.y);  // the panel itself stays put
    const ImVec2 last = shown->rowCentres.back();
    ASSERT_LT(last.y, panel->max.y - 10);
    EXPECT_LT(shown->rowCentres.front().y, panel->min.y);  // the first item went up out of sight

    // A click on it runs it.
    h.pointer(last);
    frame();
    h.pointer(last, true);
    frame();
    h.pointer(last, false);
    frame();
    EXPECT_FALSE(menuIsOpen());
    EXPECT_FALSE(model->mini.get());
}

TEST(SpeakerGrille, ColumnsAlphasAndHoles) {
    for (const double k : {1.0, 1.5, 2.0}) {
        const SpeakerGrille grille{.theme = Theme::dusk(), .k = k};
        EXPECT_EQ(grille.columns(static_cast<float>(3 * k - 0.02)), 0) << k;
        EXPECT_EQ(grille.columns(static_cast<float>(3 * k)), 1) << k;
        EXPECT_EQ(grille.columns(static_cast<float>(135 * k)), 45) << k;
    }
    Theme light = Theme::paper();
    Theme dark = Theme::graphite();
    EXPECT_EQ(SpeakerGrille::alphas(light).hole, 0.3);
    EXPECT_EQ(SpeakerGrille::alphas(light).highlight, 0.9);
    EXPECT_EQ(SpeakerGrille::alphas(dark).hole, 0.55);
    light.keyTone = RGB{0.5, 0.5, 0.5};
    dark.keyTone = RGB{0.5, 0.5, 0.5};
    EXPECT_EQ(SpeakerGrille::alphas(light).hole, 0.5);
    EXPECT_EQ(SpeakerGrille::alphas(light).highlight, 0.32);
    EXPECT_EQ(SpeakerGrille::alphas(dark).hole, 0.6);
    EXPECT_EQ(SpeakerGrille::alphas(dark).highlight, 0.12);

    // Drawn: nothing in a too narrow area; one column of five holes, each over its crescent 0.35k lower.
    std::vector<Painter::Mark> marks;
    Painter painter(nullptr);
    painter.record(&marks);
    const SpeakerGrille grille{.theme = Theme::dusk(), .k = 2};
    grille.draw(painter, {0, 0}, {5.9f, 28});
    EXPECT_TRUE(marks.empty());
    grille.draw(painter, {10, 0}, {16, 28});
    ASSERT_EQ(marks.size(), 10u);
    EXPECT_EQ(marks[0].colour, (RGB{1, 1, 1}));
    EXPECT_EQ(marks[1].colour, (RGB{0, 0, 0}));
    EXPECT_NEAR(marks[1].centre().x, 13, 1e-4);
    EXPECT_NEAR(marks[1].centre().y, 14 - 12, 1e-4);
    EXPECT_NEAR(marks[0].centre().y - marks[1].centre().y, 0.7, 1e-4);
    EXPECT_NEAR(marks[1].max.x - marks[1].min.x, 2 * 0.78 * 2, 1e-4);
}

TEST_F(MiniPlayerViewTest, TheBareBodyDragsTheWindow) {
    enterMini(MiniLayout::portrait);
    const MiniPlayerView::Plan p = view->drawn().plan;
    auto centre = [](const MiniPlayerView::Box& b) {
        return ImVec2{(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2};
    };
    const MiniPlayerView::Box row = *p.keyRow;
    const struct {
        const char* what;
        ImVec2 at;
        int drags;
    } cases[] = {{"body", {7, 200}, 1},
                 {"grille", {centre(row).x, centre(row).y}, 1},
                 {"play key", {row.min.x + 14, centre(row).y}, 0},
                 {"roller", centre(p.roller), 0},
                 {"stage glass", centre(*p.stageGlass), 0},
                 {"readout glass", centre(*p.readoutGlass), 0},
                 {"readout strip", {centre(*p.readoutGlass).x, p.readoutGlass->max.y - 22}, 0}};
    for (const auto& c : cases) {
        drags = 0;
        h.pointer(c.at);
        frame();
        h.pointer(c.at, true);
        frame();
        h.pointer(c.at);
        frame();
        EXPECT_EQ(drags, c.drags) << c.what;
    }
}

TEST_F(MiniPlayerViewTest, Keys) {
    const Theme graphite = Theme::graphite();
    const Theme pool = *Theme::finish("device.pool");
    auto face = [&](Key key, const Theme& theme = Theme::graphite()) {
        return MiniKeys::face(key, *model, theme, model->miniLayout.get());
    };
    const RGB dim = graphite.ink.movedTowards(graphite.bg, 0.38);

    // `none`: two transport keys; any other key adds the programmable one.
    EXPECT_EQ(MiniKeys::transport(*model), (std::vector<Key>{Key::playPause, Key::loop}));
    model->miniKey.set(MiniKey::scene3);
    EXPECT_EQ(MiniKeys::transport(*model), (std::vector<Key>{Key::playPause, Key::loop, Key::programmable}));

    // A scene key in full ink only while its scene is the shelf's current one.
    EXPECT_EQ(face(Key::programmable).digit, "3");
    EXPECT_EQ(face(Key::programmable).colour, dim) << "no shelf";
    SceneBook book = model->book.get();
    book.shelves[book.scope].current = 2;
    model->book.set(book);
    EXPECT_EQ(face(Key::programmable).colour, graphite.ink);
    book.shelves[book.scope].current = std::nullopt;
    model->book.set(book);
    EXPECT_EQ(face(Key::programmable).colour, dim) << "no current slot";

    // Record: lit while recording, in the live colour on graphite and in ink on a device finish.
    model->miniKey.set(MiniKey::record);
    model->recording.set(true);
    EXPECT_TRUE(face(Key::programmable).lit);
    EXPECT_TRUE(face(Key::programmable).sunk);
    EXPECT_EQ(face(Key::programmable).litColour, graphite.live);
    EXPECT_EQ(face(Key::programmable, pool).litColour, pool.ink);
    EXPECT_EQ(face(Key::programmable, pool).litDim, pool.softInk());
    model->miniKey.set(MiniKey::freeze);
    EXPECT_FALSE(face(Key::programmable).litColour);
    EXPECT_EQ(face(Key::programmable).help, "Freeze");

    // Play/pause: dimmed with nothing to play; listening with nothing loaded is not dimmed, and shows
    // pause while the listened music plays.
    EXPECT_EQ(face(Key::playPause).colour, dim);
    EXPECT_EQ(face(Key::playPause).help, "Play (Space)");
    model->listening.set(true);
    EXPECT_EQ(face(Key::playPause).colour, graphite.ink);
    EXPECT_EQ(face(Key::playPause).help, "Pause (Space)") << "the listened music plays";
    EXPECT_EQ(face(Key::playPause).playing, 1);
    model->listening.set(false);

    // Loop and the window keys' help.
    EXPECT_EQ(face(Key::loop).help, "Loop (Ctrl+L)");
    EXPECT_EQ(face(Key::full).help, "Back to the whole window (Alt+Shift+M)");
    model->miniLayout.set(MiniLayout::portrait);
    EXPECT_EQ(face(Key::view).help, "Portrait. Press for Landscape (Alt+Shift+V)");
    model->miniLayout.set(MiniLayout::player);
    EXPECT_EQ(face(Key::view).title, "View: Player Only");
    EXPECT_EQ(face(Key::view).help, "Player Only. Press for Portrait (Alt+Shift+V)");
}

TEST_F(MiniPlayerViewTest, KeyPressesOnTheDevice) {
    loadSong();
    model->miniKey.set(MiniKey::record);
    enterMini(MiniLayout::player);
    const MiniPlayerView::Box row = *view->drawn().plan.keyRow;
    const float y = (row.min.y + row.max.y) / 2;
    auto click = [&](float x) {
        h.haptics.performed.clear();
        h.pointer({x, y});
        frame();
        h.pointer({x, y}, true);
        frame();
        h.pointer({x, y});
        frame();
    };
    // The keys from the left, 28 wide and 10 apart; the window group at the right.
    const float play = row.min.x + 14, loop = play + 38, record = loop + 38;
    const float full = row.max.x - 14, viewKey = full - 38;

    click(play);
    EXPECT_TRUE(fake->isPlaying());
    EXPECT_EQ(h.haptics.performed, (std::vector<Haptics::Pattern>{Haptics::Pattern::generic}));

    model->loopStart.set(0.25);
    model->loopEnd.set(0.5);
    click(loop);
    EXPECT_TRUE(model->loop.get());
    EXPECT_EQ(model->loopStart.get(), 0.25) << "turning on keeps the region";
    EXPECT_EQ(model->loopEnd.get(), 0.5);
    click(loop);
    EXPECT_FALSE(model->loop.get());
    EXPECT_EQ(model->loopStart.get(), 0) << "turning off resets it";
    EXPECT_EQ(model->loopEnd.get(), 1);

    click(record);
    EXPECT_EQ(calls, (std::vector<std::string>{"toggleRecording"}));
    EXPECT_EQ(h.haptics.performed.size(), 1u);

    click(viewKey);
    EXPECT_EQ(model->miniLayout.get(), MiniLayout::portrait);
    EXPECT_EQ(h.haptics.performed.size(), 1u);

    // The full-window key plays no tap.
    frame();
    const MiniPlayerView::Box portraitRow = *view->drawn().plan.keyRow;
    h.haptics.performed.clear();
    const ImVec2 at{portraitRow.max.x - 14, (portraitRow.min.y + portraitRow.max.y) / 2};
    h.pointer(at);
    frame();
    h.pointer(at, true);
    frame();
    h.pointer(at);
    frame();
    EXPECT_FALSE(model->mini.get());
    EXPECT_TRUE(h.haptics.performed.empty());
}

}  // namespace
}  // namespace tessaron
