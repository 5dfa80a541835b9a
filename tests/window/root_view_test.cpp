// The root view on the kit's harness with a model of its own: the stage drawn from a fake stage texture
// in its well, the sheets and what their dismissals write, the entrance and the expanded stage on the
// harness's clock, the split handle and the window drag area under synthetic input, and the palette's
// easing.
#include "window/root_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_model.h"
#include "app/updater.h"
#include "cards/view_model.h"
#include "controllers/controller_watch.h"
#include "platform/gl/texture.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "platform/window/draw_coverage.h"
#include "platform/window/imgui_renderer.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

const ImVec2 kRootViewWindow{1440, 900};

struct Root {
    testkit::ViewModel v{kRootViewWindow};
    Updater updater;
    std::unique_ptr<RootView> root;
    std::unique_ptr<gl::Texture> stage;   // the fake stage: one red pixel
    std::unique_ptr<gl::Texture> specks;  // or specks of every colour, one texel a pixel of the stage
    int moves = 0, minimises = 0, maximises = 0, closes = 0;
    std::optional<std::string> doubleClickSetting;

    Root() {
        v.h.windowTakesInput = false;  // the root view's windows lie under the harness's
        v.h.windowRenderer = true;     // which draws the glass and the stage's picture as one
        m().welcome.set(false);
        root = std::make_unique<RootView>(m(), updater, Defaults::standard());
        root->hooks.stageTexture = [this](int width, int height) -> unsigned {
            if (specks && specks->width() == width && specks->height() == height) return specks->id();
            return stage ? stage->id() : 0;
        };
        root->hooks.window.moveWithPointer = [this] { ++moves; };
        root->hooks.window.minimise = [this] { ++minimises; };
        root->hooks.window.toggleMaximised = [this] { ++maximises; };
        root->hooks.window.doubleClickAction = [this] { return doubleClickSetting; };
        root->hooks.closeExportSetup = [this](AppModel&) { ++closes; };
    }
    ~Root() {
        if (stage || specks) {
            v.h.render([] {});  // the textures go while their context is current
            stage.reset();
            specks.reset();
        }
    }

    AppModel& m() { return *v.model; }
    // Makes the fake stage texture in the harness's GL context.
    void makeStage() {
        v.h.render([] {});
        stage = std::make_unique<gl::Texture>(1, 1, gl::TextureFormat::rgba8);
        const std::uint8_t red[] = {255, 0, 0, 255};
        stage->upload(red);
    }
    // Makes the specks at the size the stage was last drawn at.
    void makeSpecks() {
        v.h.render([] {});
        const int width = drawn().stagePixelsWidth.value_or(1),
                  height = drawn().stagePixelsHeight.value_or(1);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
        std::uint32_t noise = 7;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(noise >> 24);
        }
        specks = std::make_unique<gl::Texture>(width, height, gl::TextureFormat::rgba8);
        specks->upload(pixels.data());
    }
    KitHarness& h() { return v.h; }
    void draw() {
        root->draw({0, 0}, kRootViewWindow);
        root->drawSheets();
    }
    void frame(double seconds = KitHarness::kFrame) {
        h().frame([&] { draw(); }, seconds);
    }
    void settle(double seconds = 2) {
        for (double t = 0; t < seconds; t += KitHarness::kFrame) frame();
    }
    const RootView::Drawn& drawn() { return root->drawn(); }
    void click(ImVec2 at) {
        h().pointer(at, true);
        frame();
        h().pointer(at, false);
        frame();
    }
};

ImVec2 centre(const RootLayout::Rect& r) {
    return {static_cast<float>(r.x + r.width / 2), static_cast<float>(r.y + r.height / 2)};
}

TEST(RootView, TheStageShowsInItsWellAtTheLayersPixelSize) {
    Root r;
    r.m().stageShape.set(StageShape::square);
    r.makeStage();
    r.settle(1);
    const gl::Image picture = r.h().render([&] { r.draw(); });
    const RootLayout::StageArea& area = r.drawn().stageArea;
    ASSERT_TRUE(r.drawn().anchor) << "the stage column publishes its slot";
    EXPECT_EQ(*r.drawn().stagePixelsWidth, static_cast<int>(std::lround(area.layer.width)));
    EXPECT_EQ(*r.drawn().stagePixelsHeight, static_cast<int>(std::lround(area.layer.height)));
    EXPECT_DOUBLE_EQ(area.shape.width, area.shape.height) << "square";

    const int cx = static_cast<int>(area.layer.x + area.layer.width / 2);
    const int cy = static_cast<int>(area.layer.y + area.layer.height / 2);
    const testkit::Rgb8 middle = testkit::colourAt(picture, cx, cy);
    EXPECT_GT(middle.r, 200) << "the stage texture, under the glass";
    EXPECT_LT(middle.g, 60);
    EXPECT_LT(middle.b, 60);
    // The layer's rounded corner shows the well (under the glass) rather than the stage.
    const testkit::Rgb8 corner =
        testkit::colourAt(picture, static_cast<int>(area.layer.x) + 1, static_cast<int>(area.layer.y) + 1);
    EXPECT_LT(corner.r, 200) << "the layer's corner is rounded";
    // Beside the stage, the window's bg.
    const int beside = static_cast<int>(area.shape.x) - 10;
    EXPECT_TRUE(
        testkit::near(testkit::colourAt(picture, beside, cy), testkit::bytesOf(r.drawn().theme.bg), 3));
}

// Where the stage's opaque picture and its well cover the window's bg and the well, those are not
// drawn, and where the glass lies over the picture, one texel a pixel, the two are drawn in one pass:
// the frame is the same, pixel for pixel, as with everything drawn whole, for each arrangement of the
// stage, at one and two pixels a point, and the renderer has far fewer pixels to shade.
TEST(RootView, WhatTheStageCoversIsLeftOutWithoutAPixelChanging) {
    struct Case {
        const char* what;
        StageShape shape;
        bool panelHidden;
        bool expanded;
        float scale;
        bool onePass;  // the glass and the picture drawn as one
    };
    const Case cases[] = {
        {"the window's shape", StageShape::window, false, false, 1, true},
        {"the window's shape, two pixels a point", StageShape::window, false, false, 2, true},
        {"wide, two pixels a point", StageShape::wide, false, false, 2, false},
        {"tall, the panel hidden", StageShape::tall, true, false, 1, false},
        {"square, expanded", StageShape::square, false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Root r;
        r.m().stageShape.set(c.shape);
        r.m().setPanelHidden(c.panelHidden);
        r.m().expanded.set(c.expanded);
        r.makeStage();
        r.settle(2);
        r.h().render([&] { r.draw(); }, c.scale, 0);  // the stage's size in pixels at this scale
        r.makeSpecks();
        r.settle(0.5);
        const auto render = [&](bool whole, DrawCoverage& coverage, bool& layered) {
            r.root->drawHidden = whole;
            gl::Image picture = r.h().render([&] { r.draw(); }, c.scale, 0);
            const ImDrawData& data = *ImGui::GetDrawData();
            coverage = DrawCoverage::of(data, ImGui::GetIO().Fonts->TexID);
            layered = false;
            for (int n = 0; n < data.CmdListsCount; ++n)
                for (const ImDrawCmd& command : data.CmdLists[n]->CmdBuffer)
                    layered = layered || ImGuiRenderer::layeredOf(command) != nullptr;
            return picture;
        };
        DrawCoverage wholeCoverage, coveredCoverage;
        bool wholeLayered = false, coveredLayered = false;
        const gl::Image whole = render(true, wholeCoverage, wholeLayered);
        const gl::Image covered = render(false, coveredCoverage, coveredLayered);
        EXPECT_FALSE(wholeLayered);
        EXPECT_EQ(coveredLayered, c.onePass);
        ASSERT_EQ(covered.width, whole.width);
        ASSERT_EQ(covered.height, whole.height);
        // Drawn whole, the picture's triangles sample it a hair off its texels' centres along the edges
        // between them (lines of pixels, a few levels apart from the texel with specks this rough); in
        // one pass each pixel is its texel: those pixels may differ, and no other. The rounded picture
        // is a fan of triangles, and every part beside the stage layer's drawing is drawn in one pass,
        // so a few such lines cross it: at most sixteen of the picture's side, far from its area.
        int differing = 0, far = 0;
        std::string first;
        for (int y = 0; y < whole.height; ++y)
            for (int x = 0; x < whole.width; ++x) {
                if (std::equal(whole.pixel(x, y), whole.pixel(x, y) + 4, covered.pixel(x, y))) continue;
                ++differing;
                for (int k = 0; k < 4; ++k)
                    if (std::abs(whole.pixel(x, y)[k] - covered.pixel(x, y)[k]) > 12 && far++ == 0)
                        first = std::to_string(x) + ", " + std::to_string(y);
            }
        EXPECT_EQ(far, 0) << "first at " << first;
        const RootLayout::StageArea& drawnArea = r.drawn().stageArea;
        const double side = std::max(drawnArea.layer.width, drawnArea.layer.height) * c.scale;
        EXPECT_LE(differing, c.onePass ? 16 * side : 0);
        // The bg and the well under the stage went (the bg is cleared, not shaded), and the glass with
        // them where it is drawn with the picture.
        const RootLayout::StageArea& area = r.drawn().stageArea;
        const double layer = area.layer.width * area.layer.height * c.scale * c.scale;
        EXPECT_LT(coveredCoverage.pixels, wholeCoverage.pixels - (c.onePass ? 2.5 : 1.5) * layer);
        EXPECT_GT(coveredCoverage.clearedPixels, 0);
    }
}

TEST(RootView, TheExpandedStageFillsTheWindowAndThePartsMoveAway) {
    Root r;
    r.settle(1);
    const double shown = r.drawn().column->panelShown;
    r.m().expanded.set(true);
    r.frame();
    EXPECT_FALSE(r.drawn().columnInput);
    EXPECT_LT(r.drawn().stageArea.layer.width, kRootViewWindow.x) << "the stage is on its way";
    r.settle(2);
    EXPECT_NEAR(r.drawn().headerMove, -140, 0.5);
    EXPECT_NEAR(r.drawn().footerMove, 140, 0.5);
    EXPECT_NEAR(r.drawn().sideMove, shown + 140, 0.5);
    EXPECT_NEAR(r.drawn().columnOpacity, 1, 1e-6);
    EXPECT_NEAR(r.drawn().stageArea.layer.width, kRootViewWindow.x, 0.01);
    EXPECT_NEAR(r.drawn().stageArea.layer.height, kRootViewWindow.y, 0.01);
    EXPECT_DOUBLE_EQ(r.drawn().stageArea.layerCorner, 0);

    // Live mode with the own controller puts its deck at the bottom, at once.
    std::vector<bool> decksOver;
    r.root->views.liveDeck = [&](RootView::Box, bool overStage) { decksOver.push_back(overStage); };
    r.m().liveMode.set(true);
    r.frame();
    EXPECT_NE(std::find(decksOver.begin(), decksOver.end(), true), decksOver.end()) << "no fade in";
    r.settle(1);
    ASSERT_TRUE(r.drawn().stageArea.deck);
    EXPECT_EQ(*r.drawn().stageArea.deck, (StageRect{0, 900 - 378, 1440, 378}));
    EXPECT_NEAR(r.drawn().stageArea.layerCorner, 10, 1e-6);

    // Leaving Live mode: the deck over the stage stays 0.4 s, then goes in 0.05 s.
    r.m().liveMode.set(false);
    r.frame();  // sees the change
    decksOver.clear();
    r.frame(0.35);
    EXPECT_NE(std::find(decksOver.begin(), decksOver.end(), true), decksOver.end()) << "still there";
    decksOver.clear();
    r.frame(0.1);
    EXPECT_EQ(std::find(decksOver.begin(), decksOver.end(), true), decksOver.end()) << "gone";
}

TEST(RootView, WithReduceMotionTheColumnFadesAndTheStageJumps) {
    Root r;
    r.h().reduceMotion = true;
    r.frame();
    EXPECT_DOUBLE_EQ(r.drawn().header.drop, 0) << "the entrance only fades";
    EXPECT_DOUBLE_EQ(r.drawn().header.opacity, 0);
    r.settle(1);
    r.m().expanded.set(true);
    r.frame();
    EXPECT_DOUBLE_EQ(r.drawn().stageArea.layer.width, kRootViewWindow.x) << "the stage jumps";
    r.settle(2);
    EXPECT_DOUBLE_EQ(r.drawn().headerMove, 0);
    EXPECT_DOUBLE_EQ(r.drawn().footerMove, 0);
    EXPECT_DOUBLE_EQ(r.drawn().sideMove, 0);
    EXPECT_NEAR(r.drawn().columnOpacity, 0, 1e-3);
}

TEST(RootView, ThePartsEnterOneAfterAnother) {
    Root r;
    r.frame();  // the first showing
    EXPECT_TRUE(r.root->appeared());
    EXPECT_DOUBLE_EQ(r.drawn().header.opacity, 0);
    EXPECT_DOUBLE_EQ(r.drawn().header.drop, 6);
    r.frame(0.06);
    EXPECT_GT(r.drawn().header.opacity, r.drawn().stage.opacity);
    EXPECT_GT(r.drawn().stage.opacity, r.drawn().panel.opacity);
    EXPECT_DOUBLE_EQ(r.drawn().footer.opacity, 0) << "the footer waits 0.12 s";
    r.settle(2);
    for (const RootLayout::Entrance& e :
         {r.drawn().header, r.drawn().stage, r.drawn().panel, r.drawn().footer}) {
        EXPECT_NEAR(e.opacity, 1, 1e-4);
        EXPECT_NEAR(e.drop, 0, 1e-3);
    }
}

TEST(RootView, SheetsWriteOnlyWhenTheyAreDismissed) {
    Root r;
    bool dismiss = false;
    r.root->views.whatsNew = [&](const WhatsNew&) { return dismiss; };
    r.root->views.welcome = [&] { return dismiss; };
    r.frame();

    std::vector<std::string> shown;
    r.root->views.whatsNew = [&](const WhatsNew& notes) {
        if (shown.empty() || shown.back() != notes.version) shown.push_back(notes.version);
        return dismiss;
    };
    r.m().whatsNew.set(WhatsNew{"2.1"});
    r.frame();
    r.frame();
    EXPECT_TRUE(r.m().whatsNew.get()) << "showing writes nothing";
    r.m().whatsNew.set(WhatsNew{"2.2"});  // another version: a new sheet, nothing written
    r.frame();
    r.frame();
    EXPECT_EQ(shown, (std::vector<std::string>{"2.1", "2.2"}));
    ASSERT_TRUE(r.m().whatsNew.get());
    EXPECT_EQ(r.m().whatsNew.get()->version, "2.2");
    dismiss = true;
    r.frame();
    EXPECT_FALSE(r.m().whatsNew.get()) << "dismissing clears the notes";

    dismiss = false;
    r.m().welcome.set(true);
    r.frame();
    r.frame();
    EXPECT_TRUE(r.m().welcome.get());
    dismiss = true;
    r.frame();
    EXPECT_FALSE(r.m().welcome.get());
}

// A message set while the settings (or a sheet) cover the message line shows over them, whole, inside
// the window; with nothing over the line it shows in the line alone.
TEST(RootView, AMessageShowsOverTheSettingsAndSheets) {
    Root r;
    r.root->views.welcome = [] { return false; };
    const std::string text = "pavucontrol isn't installed: install it to choose where each program plays";
    r.m().message.set(text);
    r.frame();
    EXPECT_TRUE(r.drawn().messageOver.empty());
    for (int which = 0; which < 2; ++which) {
        if (which == 0) r.m().settingsOpen.set(true);
        if (which == 1) {
            r.m().settingsOpen.set(false);
            r.m().welcome.set(true);
        }
        r.settle(0.5);
        std::vector<Painter::Mark> marks;
        r.h().kit().setRecording(&marks);
        r.frame();
        r.h().kit().setRecording(nullptr);
        EXPECT_EQ(r.drawn().messageOver, std::vector<std::string>{text}) << which;
        const auto shown = std::find_if(marks.begin(), marks.end(), [&](const Painter::Mark& mk) {
            return mk.kind == Painter::Mark::Kind::text && mk.text == text;
        });
        ASSERT_NE(shown, marks.end()) << which;
        EXPECT_GE(shown->min.x, 0);
        EXPECT_LE(shown->max.x, kRootViewWindow.x);
        EXPECT_LE(shown->max.y, kRootViewWindow.y);
    }
    r.m().welcome.set(false);
    r.m().message.set(std::nullopt);
    r.frame();
    EXPECT_TRUE(r.drawn().messageOver.empty());
}

TEST(RootView, ASheetStaysCentredAsTheWindowChangesSize) {
    Root r;
    ImVec2 centre;
    r.root->views.welcome = [&] {
        ImGui::Dummy({600, 400});
        centre = {ImGui::GetWindowPos().x + ImGui::GetWindowSize().x / 2,
                  ImGui::GetWindowPos().y + ImGui::GetWindowSize().y / 2};
        return false;
    };
    r.m().welcome.set(true);
    for (const ImVec2 display : {kRootViewWindow, ImVec2{1000, 700}, ImVec2{2400, 1500}}) {
        ImGui::GetIO().DisplaySize = display;
        r.frame();
        r.frame();
        EXPECT_NEAR(centre.x, display.x / 2, 1) << display.x;
        EXPECT_NEAR(centre.y, display.y / 2, 1) << display.y;
    }
    ImGui::GetIO().DisplaySize = kRootViewWindow;
}

TEST(RootView, TheExportSheetShowsOverEverythingWhileExportingOrDoneAndNothingDismissesIt) {
    Root r;
    int drawn = 0;
    std::optional<RootView::Box> where;
    r.root->views.exportSheet = [&](RootView::Box window) {
        ++drawn;
        where = window;
    };
    r.frame();
    EXPECT_EQ(drawn, 0);
    AppModel::ExportStage exporting;
    exporting.kind = AppModel::ExportStage::Kind::exporting;
    r.m().exportStage.set(exporting);
    r.frame();
    r.frame();
    EXPECT_EQ(drawn, 2);
    ASSERT_TRUE(where);
    EXPECT_GT(where->width(), 1000) << "over the whole window";
    r.m().exportStage.set(std::nullopt);
    r.frame();
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(r.closes, 0) << "the sheet going writes nothing";
}

TEST(RootView, TheExportSetupHoldsTheStageOrLeavesItTheWholeWindow) {
    Root r;
    r.settle(0.5);
    AppModel::ExportStage setup;
    r.m().exportStage.set(setup);
    r.settle(1);
    EXPECT_TRUE(r.drawn().shows.exportSetup);
    ASSERT_TRUE(r.drawn().anchor) << "the card's stage window";
    EXPECT_GT(r.drawn().anchor->min.x, 58);

    // A card that publishes no stage window: the stage takes the whole window.
    r.root->views.exportSetup = [](RootView::Box) { return std::optional<RootView::Box>(); };
    r.settle(0.2);
    EXPECT_FALSE(r.drawn().anchor);
    EXPECT_EQ(r.drawn().stageArea.layer, (StageRect{4, 4, 1432, 892}));
    EXPECT_DOUBLE_EQ(r.drawn().stageArea.layerCorner, 6);
}

TEST(RootView, DismissingTheExportSheetPutsTheSetupAwayThroughTheModel) {
    Root r;
    RootView plain(r.m(), r.updater, Defaults::standard());  // with the hooks it starts with
    r.m().exportStage.set(AppModel::ExportStage{});
    plain.hooks.closeExportSetup(r.m());
    EXPECT_FALSE(r.m().exportStage.get());
}

TEST(RootView, TheWelcomeStandInCountsAsSeen) {
    Root r;
    EXPECT_FALSE(Defaults::standard().get(settings::welcomeSeen));
    r.m().welcome.set(true);
    r.frame();
    r.frame();
    EXPECT_TRUE(Defaults::standard().get(settings::welcomeSeen)) << "the next run starts without it";
}

TEST(RootView, TheMiniPlayerTakesTheWindowAndHoldsTheWelcomeBack) {
    Root r;
    int minis = 0, welcomes = 0;
    std::optional<RootView::Box> miniBox;
    r.root->views.miniPlayer = [&](RootView::Box box) {
        ++minis;
        miniBox = box;
    };
    r.root->views.welcome = [&] {
        ++welcomes;
        return false;
    };
    r.m().mini.set(true);
    r.m().welcome.set(true);
    r.m().settingsOpen.set(true);
    r.frame();
    r.frame();
    EXPECT_GT(minis, 0);
    ASSERT_TRUE(miniBox);
    EXPECT_EQ(miniBox->width(), kRootViewWindow.x);
    EXPECT_FALSE(r.drawn().column) << "no column in the mini player";
    EXPECT_FALSE(r.drawn().shows.settings);
    EXPECT_EQ(welcomes, 0) << "the welcome waits for the full window";
    r.m().mini.set(false);
    r.frame();
    r.frame();
    EXPECT_GT(welcomes, 0);
}

TEST(RootView, TheSplitHandleSizesThePanelAndTogglesIt) {
    Root r;
    r.settle(1);
    ASSERT_TRUE(r.drawn().column->handle);
    EXPECT_DOUBLE_EQ(r.drawn().column->panelShown, 560) << "nothing stored";
    const ImVec2 at = centre(*r.drawn().column->handle);
    // A drag 100 points left.
    r.h().pointer(at, true);
    r.frame();
    for (int dx = 10; dx <= 100; dx += 10) {
        r.h().pointer({at.x - static_cast<float>(dx), at.y}, true);
        r.frame();
    }
    EXPECT_TRUE(SplitHandle::lastDrawn().dragging);
    r.h().pointer({at.x - 100, at.y}, false);
    r.frame();
    EXPECT_EQ(r.root->panelWidth(), 660);
    EXPECT_FALSE(SplitHandle::lastDrawn().dragging);
    r.settle(0.5);
    EXPECT_DOUBLE_EQ(r.drawn().column->panelShown, 660);

    // A single click does nothing; a double click hides the panel.
    const ImVec2 handle = centre(*r.drawn().column->handle);
    r.click(handle);
    r.settle(0.5);
    EXPECT_FALSE(r.m().panelHidden.get());
    r.click(handle);
    const double before = r.drawn().column->stage.width;
    r.click(handle);
    EXPECT_TRUE(r.m().panelHidden.get());
    r.frame(0.1);
    EXPECT_GT(r.drawn().column->stage.width, before) << "the stage widens as the panel fades";
    EXPECT_LT(r.drawn().column->stage.width, 1324 - 41);
    r.h().pointer({-10, -10});
    r.settle(0.5);

    // Hidden: a drag 30 left brings it back and stores 510.
    const ImVec2 hidden = centre(*r.drawn().column->handle);
    r.h().pointer(hidden, true);
    r.frame();
    for (int dx = 5; dx <= 30; dx += 5) {
        r.h().pointer({hidden.x - static_cast<float>(dx), hidden.y}, true);
        r.frame();
    }
    r.h().pointer({hidden.x - 30, hidden.y}, false);
    r.frame();
    EXPECT_FALSE(r.m().panelHidden.get());
    EXPECT_EQ(r.root->panelWidth(), 510);
}

TEST(RootView, TheBareBackgroundMovesTheWindowOrActsAsATitleBar) {
    Root r;
    r.settle(1);
    const ImVec2 margin{20, 400};  // left of the column
    r.click(margin);
    EXPECT_EQ(r.moves, 1) << "a press moves the window";

    // A double click near the top follows the desktop's setting.
    r.doubleClickSetting = "minimize";
    r.settle(0.5);
    r.click({20, 50});
    r.click({20, 50});
    EXPECT_EQ(r.minimises, 1);
    EXPECT_EQ(r.moves, 2) << "the double click's first press only starts a move";
    r.settle(0.5);
    r.doubleClickSetting.reset();
    r.click({20, 50});
    r.click({20, 50});
    EXPECT_EQ(r.maximises, 1);
    r.settle(0.5);
    r.click({20, 200});
    r.click({20, 200});
    EXPECT_EQ(r.maximises, 1) << "lower down a double click does nothing";
    EXPECT_EQ(r.moves, 4) << "nor does it drag";

    // A press on the split handle is the handle's.
    r.settle(0.5);
    r.click(centre(*r.drawn().column->handle));
    EXPECT_EQ(r.moves, 4);
    // While expanded the column takes no pointer.
    r.m().expanded.set(true);
    r.settle(0.5);
    r.click(margin);
    EXPECT_EQ(r.moves, 4);
}

TEST(RootView, APaletteChangeEasesTheColours) {
    Root r;
    r.m().followsSystem.set(false);
    r.m().themeID.set("night");
    r.settle(1);
    EXPECT_EQ(r.drawn().theme.bg, Theme::night().bg);
    r.m().themeID.set("paper");
    r.frame();
    r.frame(0.1);
    const RGB mid = r.drawn().theme.bg;
    EXPECT_NE(mid, Theme::night().bg);
    EXPECT_NE(mid, Theme::paper().bg);
    EXPECT_TRUE(r.drawn().theme.isLight) << "the appearance switches at once";
    r.settle(2);
    EXPECT_EQ(r.drawn().theme.bg, Theme::paper().bg);
}

// A sheet dims the window behind it towards black, as the overlays' backdrops do, in a dark palette as
// in a light one.
TEST(RootView, ASheetDimsTheWindowBehindItTowardsBlack) {
    for (const auto& [palette, kept] : {std::pair{"night", 0.55}, std::pair{"paper", 0.78}}) {
        SCOPED_TRACE(palette);
        Root r;
        r.root->views.welcome = [] { return false; };
        r.m().followsSystem.set(false);
        r.m().themeID.set(palette);
        r.settle(2);
        const auto corner = [&](bool sheet) {
            r.m().welcome.set(sheet);
            r.settle(0.5);  // the veil fades in
            return testkit::colourAt(r.h().render([&] { r.draw(); }), 6, 450);
        };
        const testkit::Rgb8 bare = corner(false);
        const testkit::Rgb8 dimmed = corner(true);
        const auto times = [kept](int c) { return static_cast<int>(std::lround(c * kept)); };
        EXPECT_TRUE(testkit::near(dimmed, {times(bare.r), times(bare.g), times(bare.b)}, 3))
            << bare.r << " " << bare.g << " " << bare.b << " became " << dimmed.r << " " << dimmed.g << " "
            << dimmed.b;
    }
}

}  // namespace
}  // namespace tessaron
