// The Mini player pane's settings column: which size key is marked for a scale, what the keys, switches
// and tiles call, the tiles' names and the theme of their pictures, a change of device moving only the
// per-device marks, the rules between rows, and the column's height with and without its scroll view.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include "kit/setting_switch.h"
#include "mini/mini_player_tweaks.h"
#include "mini_fixture.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;
using testkit::hasText;

const ImVec2 kMiniPlayerTweaksAway{-FLT_MAX, -FLT_MAX};
constexpr float kMiniPlayerTweaksHeight = 880;

class MiniTweaksTest : public testkit::MiniFixture {
protected:
    MiniTweaksTest() : MiniFixture({MiniPlayerTweaks::kWidth, kMiniPlayerTweaksHeight}) {
        model->followsSystem.set(false);
        model->themeID.set("dusk");
        h.pointer(kMiniPlayerTweaksAway);
    }

    std::function<void()> draw(bool scrolls = false, float height = 0) {
        return [this, scrolls, height] {
            ImGui::SetCursorScreenPos({0, 0});
            MiniPlayerTweaks{.scrolls = scrolls}.show(*model, {MiniPlayerTweaks::kWidth, height});
            shown = ImGui::GetItemRectSize();
        };
    }
    // Settles the springs, then records a frame.
    std::vector<Mark> settled(const std::function<void()>& d) {
        h.frame(d, 1.0);
        return recorded(d);
    }
    static const Mark* text(const std::vector<Mark>& marks, const std::string& t) {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == t) return &m;
        ADD_FAILURE() << "no text " << t;
        return nullptr;
    }
    // Whether the key or tile titled `t` is marked: its title in full ink.
    static bool marked(const std::vector<Mark>& marks, const std::string& t) {
        const Mark* m = text(marks, t);
        return m && m->colour == Theme::dusk().ink;
    }
    void click(ImVec2 at, const std::function<void()>& d) {
        h.pointer(at);
        h.frame(d);
        h.pointer(at, true);
        h.frame(d);
        h.pointer(at, false);
        h.frame(d);
        h.pointer(kMiniPlayerTweaksAway);
        h.frame(d);
    }
    // The trailing control on the Behaviour line labelled `label`.
    ImVec2 controlOf(const std::vector<Mark>& marks, const std::string& label, float width) {
        const Mark* m = text(marks, label);
        return {MiniPlayerTweaks::kWidth - MiniPlayerTweaks::kPaddingH - width / 2, m ? m->centre().y : 0};
    }

    ImVec2 shown;
};

TEST_F(MiniTweaksTest, TheSizeKeyMarkedIsTheNearestAndATieKeepsTheSmaller) {
    struct Case {
        double scale;
        const char* marked;
    };
    const auto d = draw();
    for (const Case c : {Case{1.2, "1×"}, Case{1.25, "1×"}, Case{1.3, "1½×"}, Case{1.75, "1½×"},
                         Case{1.8, "2×"}, Case{2.0, "2×"}}) {
        model->setMiniScale(c.scale);
        const auto marks = settled(d);
        for (const char* title : {"1×", "1½×", "2×"})
            EXPECT_EQ(marked(marks, title), std::string(title) == c.marked) << c.scale << " " << title;
    }
}

TEST_F(MiniTweaksTest, KeysAndSwitchesCallTheirSetterWithTheNewValueAndTheMarkedKeyNothing) {
    model->setMiniScale(1.0);
    model->setMiniTimeLeft(true);
    model->setMiniFloats(true);
    const auto d = draw();
    const auto marks = settled(d);
    EXPECT_TRUE(marked(marks, "Left"));

    const std::uint64_t scales = model->miniScaleShown.version();
    click(text(marks, "1×")->centre(), d);
    EXPECT_EQ(model->miniScaleShown.version(), scales);
    EXPECT_TRUE(h.haptics.performed.empty());
    click(text(marks, "1½×")->centre(), d);
    EXPECT_EQ(model->miniScaleShown.version(), scales + 1);
    EXPECT_EQ(model->miniScaleShown.get(), 1.5);
    EXPECT_EQ(model->device().size, 1.5);

    click(text(marks, "Played")->centre(), d);
    EXPECT_FALSE(model->miniTimeLeft.get());

    click(controlOf(marks, "Float on top", SettingSwitch::kSize.x), d);
    EXPECT_FALSE(model->miniFloats.get());
    EXPECT_TRUE(model->miniAllSpaces.get());
    EXPECT_EQ(h.haptics.performed,
              (std::vector<Pattern>{Pattern::alignment, Pattern::alignment, Pattern::generic}));

    // A shape and a readout tile.
    click(text(marks, "Landscape")->centre(), d);
    EXPECT_EQ(model->miniLayout.get(), MiniLayout::landscape);
    click(text(marks, "Tape")->centre(), d);
    EXPECT_EQ(model->miniFace.get(), MiniFace::tape);
}

TEST_F(MiniTweaksTest, TilesAreNamedAndTheirPicturesWearTheMiniFinishElseTheApps) {
    model->setMiniFinish(std::nullopt);
    const auto d = draw();
    auto marks = settled(d);
    for (const char* name :
         {"Portrait", "Landscape", "Stage", "Player", "Meters", "Spectrum", "Tape", "Clock"})
        EXPECT_TRUE(hasText(marks, name)) << name;
    EXPECT_FALSE(hasText(marks, "Stage Only"));
    EXPECT_EQ(MiniPlayerTweaks::pictureTheme(*model).id, "dusk");
    // The meters' labels: muted ink of the finish's dark-surface copy.
    auto label = [](const Theme& t) { return t.onDark().ink.movedTowards(t.onDark().bg, 0.38); };
    EXPECT_EQ(text(marks, "Low")->colour, label(Theme::dusk()));
    // Each tile shows the title line as the mini player does.
    int prompts = 0;
    for (const Mark& m : marks) prompts += m.kind == Mark::Kind::text && m.text == "Drop a song to begin";
    EXPECT_EQ(prompts, 4);

    model->setMiniFinish(std::string("device.pool"));
    marks = settled(d);
    const Theme dorian = *Theme::finish(std::string("device.pool"));
    EXPECT_EQ(MiniPlayerTweaks::pictureTheme(*model).name, "Dorian");
    EXPECT_EQ(text(marks, "Low")->colour, label(dorian));
    bool bodyInDorian = false;  // the layout pictures' bodies
    for (const Mark& m : marks)
        bodyInDorian = bodyInDorian || (m.kind == Mark::Kind::rect && m.colour == dorian.bg);
    EXPECT_TRUE(bodyInDorian);
}

TEST_F(MiniTweaksTest, ChoosingAnotherDeviceMovesThePerDeviceMarksAndLeavesBehaviour) {
    model->setMiniTimeLeft(true);
    model->setMiniFloats(false);
    const Uuid first = model->device().id;
    model->addDevice();  // chosen: a copy on another finish
    model->setMiniLayout(MiniLayout::landscape);
    model->setMiniFace(MiniFace::clock);
    model->setMiniScale(2.0);
    const std::string secondFinish = *model->miniFinish.get();
    const auto d = draw();
    auto marks = settled(d);
    EXPECT_TRUE(marked(marks, "Landscape"));
    EXPECT_TRUE(marked(marks, "Clock"));
    EXPECT_TRUE(marked(marks, "2×"));
    EXPECT_TRUE(hasText(marks, Theme::finish(secondFinish)->name));

    model->chooseDevice(first);
    marks = settled(d);
    EXPECT_TRUE(marked(marks, "Portrait"));
    EXPECT_FALSE(marked(marks, "Landscape"));
    EXPECT_TRUE(marked(marks, "Meters"));
    EXPECT_TRUE(marked(marks, "1×"));
    EXPECT_FALSE(hasText(marks, Theme::finish(secondFinish)->name));
    // Behaviour is the same for every device.
    EXPECT_TRUE(marked(marks, "Left"));
    EXPECT_FALSE(model->miniFloats.get());
    EXPECT_TRUE(hasText(marks, "The same for every device"));
}

TEST_F(MiniTweaksTest, RulesLieUnderTheFirstFourRowsAndTheColumnGrowsOrScrolls) {
    const auto d = draw(false);
    const auto marks = settled(d);
    const Theme& dusk = Theme::dusk();
    const float width = MiniPlayerTweaks::kWidth - 2 * MiniPlayerTweaks::kPaddingH;
    std::vector<float> rules;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::rect && m.colour == dusk.ink.movedTowards(dusk.bg, 0.84) &&
            std::abs(m.max.x - m.min.x - width) < 0.01f && std::abs(m.max.y - m.min.y - 1) < 0.01f)
            rules.push_back(m.min.y);
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_LT(rules.back(), text(marks, "Behaviour")->min.y);
    EXPECT_GT(rules.back(), text(marks, "Size")->max.y);
    // Without its scroll view it takes its full height, wherever that reaches.
    const float full = MiniPlayerTweaks{.scrolls = false}.fullHeight(*model);
    EXPECT_FLOAT_EQ(shown.y, full);
    EXPECT_GT(text(marks, "Played")->max.y, 600);
    EXPECT_LT(text(marks, "Played")->max.y, full);

    // With it, the height given; the rows below scroll into view under the wheel.
    const auto scrolling = draw(true, 300);
    h.pointer({100, 150});
    const auto before = settled(scrolling);
    EXPECT_FLOAT_EQ(shown.y, 300);
    const float playedBefore = text(before, "Played")->min.y;
    ImGui::GetIO().MouseWheel = -20;
    h.frame(scrolling);
    const auto after = settled(scrolling);
    EXPECT_LT(text(after, "Played")->min.y, playedBefore - 100);
}

// The readout tiles draw the readout at its own size before they shrink it into the tile, which reaches
// past the column's left edge: in the scroll view, which clips to the column, the tiles show what they
// show outside it.
class MiniTweaksClipTest : public testkit::MiniFixture {
protected:
    static constexpr float kShift = 200;
    MiniTweaksClipTest() : MiniFixture({MiniPlayerTweaks::kWidth + kShift, kMiniPlayerTweaksHeight}) {
        model->followsSystem.set(false);
        model->themeID.set("dusk");
        h.pointer(kMiniPlayerTweaksAway);
    }
    gl::Image drawn(bool scrolls) {
        const float height = MiniPlayerTweaks{.scrolls = false}.fullHeight(*model);
        const auto d = [this, scrolls, height] {
            ImGui::SetCursorScreenPos({kShift, 0});
            MiniPlayerTweaks{.scrolls = scrolls}.show(*model,
                                                      {MiniPlayerTweaks::kWidth, scrolls ? height : 0});
        };
        h.frame(d, 1.0);
        return h.render(d);
    }
};

TEST_F(MiniTweaksClipTest, TheReadoutTilesShowTheSameInTheScrollView) {
    const gl::Image open = drawn(false), clipped = drawn(true);
    int differing = 0;
    for (int y = 0; y < open.height; ++y)
        for (int x = static_cast<int>(kShift); x < open.width; ++x) {
            const std::uint8_t* a = open.pixel(x, y);
            const std::uint8_t* b = clipped.pixel(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(a[c] - b[c]) > 48) {
                    ++differing;
                    break;
                }
        }
    EXPECT_LE(differing, 8);
}

}  // namespace
}  // namespace tessaron
