// The layer switch: its segments and chosen one, the pill's place, the texts of counts, titles and the
// mix, the mix dots, and what a click on the chosen or another segment does.
#include "panel/layer_switch.h"

#include <gtest/gtest.h>

#include "cards/view_model.h"
#include "kit/painter.h"

namespace tessaron {
namespace {

TEST(LayerSwitch, SegmentsAndTheChosenOne) {
    Stack plain;
    EXPECT_EQ(LayerSwitch::segments(plain).size(), 2u);
    EXPECT_EQ(LayerSwitch::mixText(plain), "0 of 0 on");

    Stack three;
    for (int i = 0; i < 3; ++i) three.upper.emplace_back(SourceSettings{});
    three.upper[1].enabled = false;
    const auto segs = LayerSwitch::segments(three);
    ASSERT_EQ(segs.size(), 5u);
    EXPECT_EQ(segs.back(), LayerRef::all());
    EXPECT_EQ(LayerSwitch::chosen(segs, LayerRef::upper(three.upper[1].id)), 2u);
    EXPECT_EQ(LayerSwitch::chosen(segs, LayerRef::upper(Uuid::random())), 0u);
    EXPECT_EQ(LayerSwitch::mixText(three), "2 of 3 on");
    // The pill of the second media layer stands two segments in.
    const double w = 404;
    EXPECT_DOUBLE_EQ(LayerSwitch::pillX(2, 5, w), 2 * (w - 4) / 5 + 2);
}

TEST(LayerSwitch, CountsAndDots) {
    EXPECT_EQ(LayerSwitch::countText({0, 0}), std::nullopt);
    EXPECT_EQ(LayerSwitch::countText({3, 2}), "2 of 3 fx");
    EXPECT_EQ(LayerSwitch::countText({3, 3}), "3 fx");

    const struct {
        double mix;
        bool on;
        int lit;
    } cases[] = {{0.09, true, 0}, {0.1, true, 1}, {0.3, true, 2},
                 {0.5, true, 3},  {1, true, 5},   {1, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mix);
        EXPECT_EQ((MixDots{.mix = c.mix, .on = c.on}).lit(), c.lit);
    }
    EXPECT_EQ((MixDots{.mix = 0.5}).accessibilityLabel(), "Mix 50 percent");
}

TEST(LayerThumb, FillsByCuttingTheLongerSide) {
    // A wide picture is cut at the sides, a tall one at top and bottom; one of the thumb's shape is whole.
    const auto wide = LayerThumb::fillUVs(400, 100);
    EXPECT_GT(wide[0], 0);
    EXPECT_NEAR(wide[2], 1 - wide[0], 1e-6);
    EXPECT_EQ(wide[1], 0);
    EXPECT_NEAR((wide[2] - wide[0]) * 400 / 100, 26.0 / 17, 1e-5);
    const auto tall = LayerThumb::fillUVs(100, 400);
    EXPECT_EQ(tall[0], 0);
    EXPECT_GT(tall[1], 0);
    EXPECT_NEAR(100 / ((tall[3] - tall[1]) * 400), 26.0 / 17, 1e-5);
    const auto same = LayerThumb::fillUVs(26, 17);
    EXPECT_NEAR(same[0], 0, 1e-6);
    EXPECT_NEAR(same[1], 0, 1e-6);
}

class LayerSwitchView : public ::testing::Test {
protected:
    testkit::ViewModel rig{{420, 80}};
    AppModel& model = *rig.model;
    std::vector<Painter::Mark> marks;

    void SetUp() override {
        model.stack.modify([](Stack& s) {
            s.upper.emplace_back(SourceSettings{});
            s.layers = {EffectLayer(EffectKind::bloom)};
        });
        model.shownLayer.set(LayerRef::base());
    }
    void frame() {
        marks.clear();
        rig.h.kit().setRecording(&marks);
        rig.h.frame([&] {
            ImGui::SetCursorScreenPos({10, 10});
            LayerSwitch{&model}.show("switch");
        });
        rig.h.kit().setRecording(nullptr);
    }
    void click(ImVec2 at) {
        rig.h.pointer(at);
        frame();
        rig.h.pointer(at, true);
        frame();
        rig.h.pointer(at, false);
        frame();
    }
};

TEST_F(LayerSwitchView, AClickOnAnotherSegmentOpensItOnce) {
    frame();
    bool numbered = false;
    for (const auto& m : marks) numbered |= m.kind == Painter::Mark::Kind::text && m.text == "2";
    EXPECT_TRUE(numbered);

    int changes = 0;
    model.shownLayer.observe([&] { ++changes; });
    // The base is chosen: a click on it changes nothing.
    click({40, 30});
    EXPECT_EQ(changes, 0);
    // Three segments over 400 − 4 points: the middle one is the media layer.
    click({210, 30});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.shownLayer.get(), LayerRef::upper(model.stack.get().upper[0].id));
}

}  // namespace
}  // namespace tessaron
