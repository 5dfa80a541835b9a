// The panel header: the cross-fade of the full and folded meters and which takes clicks, the folded
// line's level and beat dots (the beat by the floor rule, none while nothing plays), and a click on the
// folded line opening the meters where the list stands.
#include "panel/panel_header.h"

#include <gtest/gtest.h>

#include <limits>

#include "cards/view_model.h"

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

}  // namespace
}  // namespace tessaron
