// The panel header: the cross-fade of the full and folded meters and which takes clicks, the folded
// line's level and beat dots (the beat by the floor rule, none while nothing plays), and a click on the
// folded line opening the meters where the list stands.
#include "panel/panel_header.h"

#include <gtest/gtest.h>

#include <limits>

#include "cards/view_model.h"
#include "kit/painter.h"

namespace tessaron {
namespace {

TEST(PanelHeader, CrossFade) {
    const struct {
        double f, meters, folded;
        bool metersClick, foldedClick;
    } cases[] = {{0, 1, 0, true, false},
                 {0.25, 0.6, 0, true, false},
                 {0.5, 0.2, 0.2, false, false},
                 {0.625, 0, 0.4, false, true},
                 {1, 0, 1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        EXPECT_NEAR(PanelHeader::metersOpacity(c.f), c.meters, 1e-9);
        EXPECT_NEAR(PanelHeader::foldedOpacity(c.f), c.folded, 1e-9);
        EXPECT_EQ(PanelHeader::metersTakeClicks(c.f), c.metersClick);
        EXPECT_EQ(PanelHeader::foldedTakesClicks(c.f), c.foldedClick);
    }
}

TEST(FoldedMeters, Dots) {
    EXPECT_EQ(FoldedMeters::litDots(0.5), 3);
    EXPECT_EQ(FoldedMeters::litDots(1.2), 7);
    EXPECT_EQ(FoldedMeters::litDots(-0.3), 0);

    LiveEngine::Frame frame;
    frame.beats = 6;
    EXPECT_EQ(FoldedMeters::beatDot(frame), std::nullopt);
    frame.playing = true;
    EXPECT_EQ(FoldedMeters::beatDot(frame), 2);
    // Before the song's first beat the position is negative: the floor rule keeps the dot on the bar's
    // last beat instead of lighting none or the first.
    frame.beats = -0.5;
    EXPECT_EQ(FoldedMeters::beatDot(frame), 3);
    frame.beats = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FoldedMeters::beatDot(frame), 0);
}

TEST(PanelHeader, ClickOnTheFoldedLineOpensWhereTheListStands) {
    testkit::ViewModel rig{{420, 300}};
    PanelScroll scroll;
    scroll.scrolled(300);
    ASSERT_EQ(scroll.fold(), 1);
    auto draw = [&] { PanelHeader{rig.model.get(), &scroll}.show({10, 0}, 400); };
    rig.h.frame(draw);
    rig.h.pointer({200, 20});
    rig.h.frame(draw);
    rig.h.pointer({200, 20}, true);
    rig.h.frame(draw);
    rig.h.pointer({200, 20}, false);
    rig.h.frame(draw);
    EXPECT_EQ(scroll.openedAt.get(), 300);
    EXPECT_EQ(scroll.fold(), 0);
    scroll.scrolled(305);
    EXPECT_TRUE(scroll.openedAt.get());
    scroll.scrolled(309);
    EXPECT_FALSE(scroll.openedAt.get());
}

TEST(PanelHeader, TheSceneLineFadesInAndOutAsTheHeaderGrowsAndShrinks) {
    testkit::ViewModel rig{{420, 300}};
    AppModel& model = *rig.model;
    PanelScroll scroll;
    std::vector<Painter::Mark> marks;
    auto frame = [&] {
        marks.clear();
        rig.h.kit().setRecording(&marks);
        rig.h.frame([&] { PanelHeader{&model, &scroll}.show({10, 0}, 400); });
        rig.h.kit().setRecording(nullptr);
    };
    auto scene = [&]() -> const Painter::Mark* {
        for (const Painter::Mark& m : marks)
            if (m.kind == Painter::Mark::Kind::text && m.text == "Scene 3") return &m;
        return nullptr;
    };
    ASSERT_FALSE(model.book.get().current());
    frame();
    // Nothing current or armed: the lower block is one rule.
    EXPECT_EQ(scroll.belowHeight.get(), 1);
    EXPECT_EQ(scene(), nullptr);

    model.armedScene.set(2);
    frame();
    const double full = 1 + PanelHeader::sceneLineHeight();
    ASSERT_NE(scene(), nullptr);
    EXPECT_GT(scene()->opacity, 0);
    EXPECT_LT(scene()->opacity, 1);
    EXPECT_GT(scroll.belowHeight.get(), 1);
    EXPECT_LT(scroll.belowHeight.get(), full);
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_NEAR(scroll.belowHeight.get(), full, 0.5);
    EXPECT_EQ(scene()->opacity, 1);

    // Going, the last line fades out while the block closes.
    model.armedScene.set(std::nullopt);
    frame();
    ASSERT_NE(scene(), nullptr);
    EXPECT_LT(scene()->opacity, 1);
    EXPECT_LT(scroll.belowHeight.get(), full);
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(scene(), nullptr);
    EXPECT_EQ(scroll.belowHeight.get(), 1);

    // Under Reduce Motion it comes at once.
    rig.h.reduceMotion = true;
    model.armedScene.set(2);
    frame();
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(scene()->opacity, 1);
    EXPECT_NEAR(scroll.belowHeight.get(), full, 0.5);
}

}  // namespace
}  // namespace tessaron
