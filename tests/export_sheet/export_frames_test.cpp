// The framing overlay: its frame rule and label, which frame a click, double click or drag takes, the
// centre snap with its tick, the edges, the hover preview, and the dim read back in pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "app/app_model.h"
#include "export_sheet/export_frames.h"
#include "kit/painter.h"
#include "platform/core/haptics.h"
#include "sheet_fixture.h"

namespace tessaron {
namespace {

using F = VideoFormat;
using Pt = ExportFrames::Pt;
using Pattern = Haptics::Pattern;

class ExportFramesTest : public testkit::SheetFixture {
protected:
    ExportFramesTest() : SheetFixture({320, 220}) {}
    // A 1600 × 900 stage with `shapes` chosen, in that order.
    ExportFrames frames(std::vector<F> shapes, Pt stage = {1600, 900}) {
        model->setExportShapes(std::move(shapes));
        model->setExportFocus(std::nullopt);
        return ExportFrames{*model, stage};
    }
    UnitPoint framing(F shape) {
        const auto& all = model->exportFramings.get();
        const auto found = all.find(shape);
        return found == all.end() ? UnitPoint{} : found->second;
    }
    // A whole drag from `start` through each point of `path` (total moves), then its end.
    void drag(const ExportFrames& f, Pt start, const std::vector<Pt>& path) {
        ExportFrames::Gesture g;
        for (const Pt& moved : path) f.dragChanged(g, start, moved, ticks);
        ExportFrames::dragEnded(g);
    }
    testkit::RecordingHaptics ticks;
};

TEST_F(ExportFramesTest, FrameRuleAndLabel) {
    const ExportFrames f = frames({F::reel});
    for (const auto& [x, left] : {std::pair{0.0, 0.0}, {0.5, 546.875}, {1.0, 1093.75}}) {
        const ExportFrames::Rect r = f.frameRect(F::reel, {x, 0.5});
        EXPECT_DOUBLE_EQ(r.x, left);
        EXPECT_DOUBLE_EQ(r.width, 506.25);
        EXPECT_DOUBLE_EQ(r.height, 900);
        EXPECT_DOUBLE_EQ(r.y, 0);
    }
    // Wider than the stage: the full width.
    const ExportFrames::Rect wide = ExportFrames{*model, {900, 900}}.frameRect(F::wide, {0.5, 1});
    EXPECT_DOUBLE_EQ(wide.width, 900);
    EXPECT_DOUBLE_EQ(wide.height, 506.25);
    EXPECT_DOUBLE_EQ(wide.y, 900 - 506.25);
    // A stage under 1 point high counts 1 for its aspect.
    const ExportFrames flat{*model, {100, 0.25}};
    EXPECT_DOUBLE_EQ(flat.aspect(F::stage), 100);
    EXPECT_DOUBLE_EQ(flat.frameRect(F::square, {0.5, 0.5}).width, 1);

    model->videoQuality.set(VideoQuality::hd);
    EXPECT_EQ(f.sizeLabel(F::reel), "1080 \u00d7 1920");
}

TEST_F(ExportFramesTest, OnlyStageHasNoFrameAndNoGestureActs) {
    const ExportFrames f = frames({F::stage});
    EXPECT_TRUE(f.frames().empty());
    EXPECT_FALSE(f.focused());
    f.click({800, 450});
    f.doubleClick({800, 450}, std::nullopt);
    drag(f, {800, 450}, {{30, 0}, {60, 10}});
    EXPECT_EQ(model->exportFocus.get(), std::nullopt);
    EXPECT_TRUE(model->exportFramings.get().empty());
    EXPECT_TRUE(ticks.performed.empty());
    // Pointing at the Stage tile previews the whole stage.
    model->setExportHover(F::stage);
    EXPECT_EQ(f.preview(), F::stage);
    EXPECT_EQ(f.frameRect(F::stage, {0.5, 0.5}), (ExportFrames::Rect{0, 0, 1600, 900}));
}

TEST_F(ExportFramesTest, CentreSnapAndAxesWithoutRoom) {
    // Wide on a 16:9 stage fills it: it stays centred and never ticks.
    const ExportFrames wide = frames({F::wide});
    drag(wide, {800, 450}, {{5, 0}, {200, 100}, {-300, 40}});
    EXPECT_EQ(framing(F::wide), (UnitPoint{0.5, 0.5}));
    EXPECT_TRUE(ticks.performed.empty());

    // Reel: its y is rewritten to 0.5 on every change; x sticks to the centre for 8 points of travel, with
    // one tick at the first change.
    const ExportFrames f = frames({F::reel});
    model->setExportFraming(F::reel, 0.5, 0.2);
    ExportFrames::Gesture g;
    f.dragChanged(g, {800, 450}, {1, 0}, ticks);
    EXPECT_EQ(framing(F::reel), (UnitPoint{0.5, 0.5}));
    EXPECT_TRUE(g.centred.x);
    EXPECT_FALSE(g.centred.y);
    EXPECT_EQ(ticks.performed, (std::vector<Pattern>{Pattern::alignment}));
    f.dragChanged(g, {800, 450}, {7.9, 3}, ticks);
    EXPECT_EQ(framing(F::reel).x, 0.5);
    f.dragChanged(g, {800, 450}, {8.1, 3}, ticks);
    EXPECT_NEAR(framing(F::reel).x, 0.5 + 8.1 / 1093.75, 1e-12);
    EXPECT_FALSE(g.centred.x);
    f.dragChanged(g, {800, 450}, {2, 0}, ticks);  // back on the line: a second tick
    EXPECT_EQ(ticks.performed.size(), 2u);
    ExportFrames::dragEnded(g);
    EXPECT_FALSE(g.held);
    EXPECT_EQ(g.centred, ExportFrames::Centred{});
}

TEST_F(ExportFramesTest, EdgesStopTheFrameUntilThePointerComesBack) {
    const ExportFrames f = frames({F::reel});
    ExportFrames::Gesture g;
    const Pt start{800, 450};
    f.dragChanged(g, start, {600, 0}, ticks);  // 546.875 of room to the right: stops at 1
    EXPECT_EQ(framing(F::reel).x, 1);
    f.dragChanged(g, start, {560, 0}, ticks);  // still past where it hit the edge
    EXPECT_EQ(framing(F::reel).x, 1);
    f.dragChanged(g, start, {500, 0}, ticks);
    EXPECT_NEAR(framing(F::reel).x, 0.5 + 500 / 1093.75, 1e-12);
}

TEST_F(ExportFramesTest, WhichFrameEachGestureTakes) {
    // Square (900 × 900) then Reel (506.25 × 900), both centred: the middle lies in both.
    const ExportFrames f = frames({F::square, F::reel});
    EXPECT_EQ(f.focused()->format, F::square);  // no focus: the first frame
    const Pt middle{800, 450};
    const Pt squareOnly{380, 450};

    // A click inside the focused frame never moves the focus, though Reel is smaller there.
    f.click(middle);
    EXPECT_EQ(model->exportFocus.get(), std::nullopt);
    // Outside every frame nothing changes.
    f.click({100, 450});
    EXPECT_EQ(model->exportFocus.get(), std::nullopt);
    // With Reel focused, a click where only Square lies takes Square; back in the middle, Reel keeps it.
    model->setExportFocus(F::reel);
    f.click(squareOnly);
    EXPECT_EQ(model->exportFocus.get(), F::square);
    model->setExportFocus(F::reel);
    f.click(middle);
    EXPECT_EQ(model->exportFocus.get(), F::reel);

    // Focus on a shape without a frame: the smallest frame under a click takes it.
    model->setExportFocus(F::stage);
    EXPECT_EQ(f.focused()->format, F::square);
    model->setExportShapes({F::wide, F::square, F::reel});  // wide fills the stage: no focus stays put
    model->setExportFocus(F::reel);
    model->setExportFraming(F::reel, 0, 0.5);
    f.click(middle);  // outside Reel (now at the left): Square is the smallest there
    EXPECT_EQ(model->exportFocus.get(), F::square);

    // A double click takes the focused frame when under it, else the first in choosing order, and
    // centres it; judged with the focus before its first click.
    model->setExportFraming(F::square, 0.2, 0.5);
    model->setExportFocus(F::reel);
    f.doubleClick({500, 450}, F::reel);  // Reel (at the left, 0…506.25), Square and Wide lie there
    EXPECT_EQ(model->exportFocus.get(), F::reel);
    EXPECT_EQ(framing(F::reel), (UnitPoint{0.5, 0.5}));
    f.doubleClick({1500, 450}, F::reel);  // only Wide there
    EXPECT_EQ(model->exportFocus.get(), F::wide);
    // The first click already focused Square (the smallest); the double click still finds the first.
    model->setExportFraming(F::square, 0.5, 0.5);
    model->setExportFocus(F::square);
    f.doubleClick({1000, 450}, std::nullopt);  // Wide, Square and Reel all under it
    EXPECT_EQ(model->exportFocus.get(), F::wide);
}

TEST_F(ExportFramesTest, DragTakesTheFrameUnderItsStartOnly) {
    const ExportFrames f = frames({F::square, F::reel});
    model->setExportFraming(F::reel, 1, 0.5);  // Reel at the right: 1093.75…1600
    // Starting outside every frame does nothing, even crossing frames later.
    drag(f, {10, 450}, {{400, 0}, {1200, 0}});
    EXPECT_EQ(model->exportFocus.get(), std::nullopt);
    EXPECT_EQ(framing(F::square), (UnitPoint{0.5, 0.5}));
    // Square's and Reel's overlap (1093.75…1250): the focused one (Square, the first) is taken.
    drag(f, {1200, 450}, {{-100, 0}});
    EXPECT_EQ(model->exportFocus.get(), F::square);
    EXPECT_NEAR(framing(F::square).x, 0.5 - 100 / 700.0, 1e-12);
    EXPECT_EQ(framing(F::reel).x, 1);
    // A held shape that is no longer chosen is left alone.
    ExportFrames::Gesture g;
    f.dragChanged(g, {600, 450}, {10, 0}, ticks);
    ASSERT_TRUE(g.held);
    model->setExportShapes({F::reel});
    const UnitPoint before = framing(F::square);
    f.dragChanged(g, {600, 450}, {200, 0}, ticks);
    EXPECT_EQ(framing(F::square), before);
}

TEST_F(ExportFramesTest, HoverPreview) {
    const ExportFrames f = frames({F::square, F::reel});
    model->setExportHover(F::square);  // the focused frame's own tile
    EXPECT_EQ(f.preview(), std::nullopt);
    model->setExportHover(F::reel);
    EXPECT_EQ(f.preview(), F::reel);
    model->setExportHover(F::post);  // not chosen: still previewed
    EXPECT_EQ(f.preview(), F::post);
}

// The overlay drawn over a white stage at 300 × 200, Square focused in the middle.
TEST_F(ExportFramesTest, DimsOutsideTheFocusedFrameOnce) {
    model->setExportShapes({F::square, F::reel});
    model->setExportFraming(F::reel, 0, 0.5);
    const ImVec2 min{10, 10}, max{310, 210};
    const auto draw = [&] {
        ImGui::GetWindowDrawList()->AddRectFilled(min, max, IM_COL32(255, 255, 255, 255));
        ExportFrames{*model, {300, 200}}.show(min, max);
    };
    h.frame(draw);
    // Four pixels a point, so that a fillet's outermost pixels lie clear of the outline's soft edge.
    const gl::Image image = h.render(draw, 4, 0.5);
    auto at = [&](float x, float y) {
        return testkit::colourAt(image, static_cast<int>(x * 4), static_cast<int>(y * 4));
    };
    // Square: 200 × 200 at x 50…250 (screen 60…260).
    EXPECT_TRUE(testkit::near(at(40, 100), {128, 128, 128}, 2));   // outside (in Reel): half black
    EXPECT_TRUE(testkit::near(at(290, 180), {128, 128, 128}, 2));  // outside every frame
    EXPECT_TRUE(testkit::near(at(160, 120), {255, 255, 255}, 2));  // inside: as it was
    // The fillets: inside the rectangle, outside its rounded corner; dimmed once, not twice.
    EXPECT_TRUE(testkit::near(at(259.8f, 209.8f), {128, 128, 128}, 2));
    EXPECT_TRUE(testkit::near(at(259.8f, 10), {128, 128, 128}, 2));
    const ExportFrames::Drawn& d = ExportFrames::drawn();
    ASSERT_TRUE(d.cutOut);
    EXPECT_EQ(*d.cutOut, (ExportFrames::Rect{60, 10, 200, 200}));
    EXPECT_EQ(d.frames.size(), 2u);
}

}  // namespace
}  // namespace tessaron

namespace tessaron {
namespace {

// The overlay on the harness: a press and release focus on the release, a double click recentres with a
// glide while the point is stored at once, and the dim's cut-out glides to a new focus.
TEST_F(ExportFramesTest, PointerGesturesAndGlides) {
    model->setExportShapes({F::square, F::reel});
    model->setExportFraming(F::reel, 0, 0.5);  // Reel at the left: 0…112.5 of a 300 × 200 stage
    const ImVec2 min{10, 10}, max{310, 210};
    const auto frame = [&](double seconds = testkit::KitHarness::kFrame) {
        h.frame([&] { ExportFrames{*model, {300, 200}}.show(min, max); }, seconds);
    };
    const ImVec2 onReel{40, 100};  // Reel only (Square lies at 60…260)
    h.pointer(onReel);
    frame();
    h.pointer(onReel, true);
    frame();
    EXPECT_EQ(model->exportFocus.get(), std::nullopt);  // a click acts on its release
    h.pointer(onReel, false);
    frame();
    EXPECT_EQ(model->exportFocus.get(), F::reel);
    // The cut-out heads for Reel on the spring: part of the way after a frame, there after a second.
    const double x = ExportFrames::drawn().cutOut->x;
    EXPECT_GT(x, 10);
    EXPECT_LT(x, 60);
    frame(1.0);
    EXPECT_NEAR(ExportFrames::drawn().cutOut->x, 10, 1e-3);

    // A double click on Reel: centred at once in the model, gliding on screen.
    h.pointer(onReel, true);
    frame();
    h.pointer(onReel, false);
    frame();
    h.pointer(onReel, true);
    frame();
    EXPECT_EQ(framing(F::reel), (UnitPoint{0.5, 0.5}));
    frame();
    const double shown = ExportFrames::drawn().frames[1].second.x;
    EXPECT_GT(shown, 10);
    EXPECT_LT(shown, 10 + 93.75);
    h.pointer(onReel, false);
    frame(1.0);
    EXPECT_NEAR(ExportFrames::drawn().frames[1].second.x, 10 + 93.75, 1e-3);

    // A drag on Reel moves it with the pointer and ticks as it leaves and finds the centre.
    const ImVec2 centre{160, 100};
    h.pointer(centre, true);
    frame();
    h.pointer({centre.x + 30, centre.y}, true);
    frame();
    EXPECT_NEAR(framing(F::reel).x, 0.5 + 30 / 187.5, 1e-6);
    EXPECT_TRUE(h.haptics.performed.empty());  // it left the centre line: no tick
    h.pointer({centre.x + 30, centre.y}, false);
    frame();
    EXPECT_FALSE(ExportFrames::drawn().guideX);
}

}  // namespace
}  // namespace tessaron
