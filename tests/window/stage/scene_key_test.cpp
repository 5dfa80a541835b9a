// One scene key on the kit's harness: the drag off the row with its ticks, clicks with and without
// Shift, the dissolve and the flash on the harness's clock, the rest watch, the menus, help texts and
// the dot order; and the drawn digit measured in pixels.
#include "window/stage/scene_key.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "kit/key_face.h"
#include "kit/values/dot_font.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

const ImVec2 kAt{100, 100};  // the key's top-left corner
// Half of the 28 point key in from its corner. The drags below measure their travel from here, so
// an offset of 18 is 18 points of travel.
const ImVec2 kCentre{kAt.x + 14, kAt.y + 14};

// One key with its harness. The key's callbacks append their names to `calls`, and each drawn
// frame copies the key's drawn state into `look`, so a test moves the pointer, runs a frame and
// then reads both. The callbacks hold `this`, so a bench must stay where it was built: a copy's
// key would write into the first bench's list.
struct KeyBench {
    std::vector<std::string> calls;  // outlives the harness, whose views may still end a rest
    KitHarness h{{320, 240}};
    SceneKey key;
    bool shown = true;
    SceneKey::Look look;

    KeyBench(bool saved = true, bool current = false) {
        key.number = 3;
        key.saved = saved;
        key.current = current;
        key.pick = [this] { calls.push_back("pick"); };
        key.save = [this] { calls.push_back("save"); };
        key.clear = [this] { calls.push_back("clear"); };
        key.rest = [this](bool on) { calls.push_back(on ? "rest true" : "rest false"); };
    }
    void draw() {
        // Skipping the draw is how a test makes the key go away while the harness's frames carry
        // on.
        if (!shown) return;
        ImGui::SetCursorScreenPos(kAt);
        key.show("key");
        // The id is worked out in the same window and from the same string as show() was given, so
        // it finds this key's state.
        look = SceneKey::look(ImGui::GetID("key"));
    }
    // `seconds` is how far the harness's clock moves for this frame; the timed tests pass their
    // step here.
    void frame(double seconds = KitHarness::kFrame) {
        h.frame([this] { draw(); }, seconds);
    }
    // Presses at the centre, moves by each offset in turn (a frame each), then releases at the last.
    void drag(const std::vector<ImVec2>& moves) {
        h.pointer(kCentre, true);
        frame();
        // With no moves the release stays at the centre, which makes the call a plain click.
        ImVec2 at = kCentre;
        for (ImVec2 d : moves) {
            at = {kCentre.x + d.x, kCentre.y + d.y};
            h.pointer(at, true);
            frame();
        }
        h.pointer(at, false);
        frame();
    }
    int ticks() const { return static_cast<int>(h.haptics.performed.size()); }
    // What was called other than the rest.
    std::vector<std::string> acts() const {
        // Hovering the key brings rest calls of its own, so the tests of clicks and drags compare
        // the list without them.
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("rest", 0) != 0) out.push_back(c);
        return out;
    }
};

TEST(SceneKey, AwayIsMoreThanEighteenPointsUpOrDownWithATickAtEachChange) {
    KeyBench b;
    b.h.pointer({10, 10});
    b.frame();
    b.h.pointer(kCentre, true);
    b.frame();
    // Exactly 18 points is still on the row; the next move, to 18.5, is the first that counts as
    // away.
    b.h.pointer({kCentre.x, kCentre.y - 18}, true);
    b.frame();
    EXPECT_FALSE(b.look.away);
    EXPECT_EQ(b.ticks(), 0);
    b.h.pointer({kCentre.x, kCentre.y - 18.5f}, true);
    b.frame();
    EXPECT_TRUE(b.look.away);
    EXPECT_EQ(b.ticks(), 1);
    EXPECT_EQ(b.h.haptics.performed[0], Haptics::Pattern::alignment);
    b.h.pointer({kCentre.x + 30, kCentre.y - 30}, true);
    b.frame();
    EXPECT_EQ(b.ticks(), 1);  // still away: no tick
    // Straight from 30 above to 17 below: the distance is taken either way from the row, so this
    // is back within 18 and gives the second tick.
    b.h.pointer({kCentre.x, kCentre.y + 17}, true);
    b.frame();
    EXPECT_FALSE(b.look.away);
    EXPECT_EQ(b.ticks(), 2);
    b.h.pointer({kCentre.x, kCentre.y + 17}, false);
    b.frame();
    EXPECT_EQ(b.acts(), std::vector<std::string>{});  // 17 points of travel: no click
}

TEST(SceneKey, ReleasesTable) {
    struct Case {
        const char* name;
        bool saved, current, shift;
        std::vector<ImVec2> moves;
        std::vector<std::string> acts;
    };
    // Sideways travel never takes a key away, but too much of it spoils the click: 10 points still
    // picks, 40 does nothing. The empty key is pulled 40 up and brought back to 2, where a key
    // that could go away would have ticked; its release counts as a click and saves.
    const std::vector<Case> cases = {
        {"40 sideways does nothing", true, false, false, {{20, 0}, {40, 0}}, {}},
        {"10 sideways picks", true, false, false, {{10, 0}}, {"pick"}},
        {"a click picks", true, false, false, {}, {"pick"}},
        {"a shift-click saves over", true, false, true, {}, {"save"}},
        {"a shift-click on the current key saves", true, true, true, {}, {"save"}},
        {"a click on the current key picks", true, true, false, {}, {"pick"}},
        {"an empty key never goes away", false, false, false, {{0, -40}, {0, -2}}, {"save"}},
        {"an empty key saves with shift", false, false, true, {}, {"save"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyBench b(c.saved, c.current);
        b.h.holdModifiers(false, c.shift, false);
        // A frame before the press, so the key has been drawn once with the modifier already held.
        b.frame();
        b.drag(c.moves);
        EXPECT_EQ(b.acts(), c.acts);
        // Holds for the empty key too, though its pointer went past 18 points on the way.
        EXPECT_EQ(b.ticks(), 0);
    }
}

TEST(SceneKey, TheDissolveTakesAQuarterOfTheDotsEveryFortyMillisecondsThenClearsOnce) {
    KeyBench b;
    b.frame();
    b.drag({{0, -30}});
    // The frame of the release already takes the first quarter, so from there the count is 2 at 40
    // ms, 3 at 80, 4 at 120, and the clear comes at 160.
    EXPECT_EQ(b.look.gone, 1);
    EXPECT_FALSE(b.look.away);
    const int expected[] = {2, 3, 4};
    for (int g : expected) {
        b.frame(0.04);
        EXPECT_EQ(b.look.gone, g);
        // The slot must stay filled until the last dots have gone; a clear here would empty the
        // key in the middle of its dissolve.
        EXPECT_EQ(b.acts(), std::vector<std::string>{});
    }
    b.frame(0.04);
    EXPECT_EQ(b.look.gone, 0);
    EXPECT_EQ(b.acts(), std::vector<std::string>{"clear"});
    // Long after the end, to show that the finished dissolve does not call clear again.
    b.frame(0.5);
    EXPECT_EQ(b.acts(), std::vector<std::string>{"clear"});

    // The count of dots each quarter leaves behind.
    const SceneNumber n{.number = 9};
    const std::size_t all = n.dots({28, 28}).size();
    for (int g = 1; g <= 4; ++g) {
        SceneNumber q = n;
        q.gone = g;
        SCOPED_TRACE(g);
        // Of the 35 positions 9 × g leave; the glyph's own dots among them go.
        EXPECT_LE(q.dots({28, 28}).size(), all);
    }
    SceneNumber whole = n;
    // Four quarters of 9 make 36, one more than the 35 positions, so no dot of any glyph can be
    // left.
    whole.gone = 4;
    EXPECT_TRUE(whole.dots({28, 28}).empty());
}

TEST(SceneKey, WithReduceMotionADragOffClearsAtOnceWithoutRisingAndNothingFlashes) {
    KeyBench b;
    b.h.reduceMotion = true;
    b.frame();
    b.h.pointer(kCentre, true);
    b.frame();
    b.h.pointer({kCentre.x, kCentre.y - 30}, true);
    // Enough frames for any movement to settle, so the offset read next is where the key rests.
    for (int i = 0; i < 30; ++i) b.frame();
    EXPECT_TRUE(b.look.away);
    EXPECT_NEAR(b.look.offset, 1, 1e-6);  // pressed: down 1, no rise of 6
    b.h.pointer({kCentre.x, kCentre.y - 30}, false);
    b.frame();
    // The clear comes in the release's own frame, with no quarter of the dots taken first.
    EXPECT_EQ(b.acts(), std::vector<std::string>{"clear"});
    EXPECT_EQ(b.look.gone, 0);

    // The key has been drawn with the flash off, so this is the change that would start one if
    // motion were allowed.
    b.key.flashing = true;
    b.frame();
    EXPECT_EQ(b.look.filling, std::nullopt);
}

TEST(SceneKey, AKeyAwayRisesSixPoints) {
    KeyBench b;
    b.frame();
    b.h.pointer(kCentre, true);
    b.frame();
    // Pulled down, yet the key goes up: the expected offset is 1 for the press less 6 for the
    // rise, so -5.
    b.h.pointer({kCentre.x, kCentre.y + 30}, true);
    for (int i = 0; i < 60; ++i) b.frame();
    EXPECT_NEAR(b.look.offset, 1 - 6, 1e-3);
    EXPECT_NEAR(b.look.opacity, 0.35, 1e-3);
}

TEST(SceneKey, TheFlashFillsTheDigitFromTheTopInThreeSteps) {
    KeyBench b;
    b.key.flashing = true;
    b.frame();
    EXPECT_EQ(b.look.filling, std::nullopt);  // shown flashing: no flash
    // A flash starts when the flag goes from off to on between two drawn frames, so the key needs
    // a frame with it off first.
    b.key.flashing = false;
    b.frame();
    b.key.flashing = true;
    b.frame();
    EXPECT_EQ(b.look.filling, 0);
    // Each step of 55 ms moves the fill on: 0 rows, then 2, then 5, and after the third step no
    // fill is reported.
    b.frame(0.055);
    EXPECT_EQ(b.look.filling, 2);
    b.frame(0.055);
    EXPECT_EQ(b.look.filling, 5);
    b.frame(0.055);
    EXPECT_EQ(b.look.filling, std::nullopt);

    // Rows below `filled` in the colour, the others faint.
    SceneNumber n{.number = 8, .colour = RGB{1, 1, 1}, .faint = RGB{0, 0, 0}, .filled = 5};
    for (const SceneNumber::Dot& d : n.dots({28, 28})) {
        // Finds a dot's row from its centre. Seven rows of 2.2 are 15.4 high, so they start 6.3
        // down in 28; the top row's centre at 7.4 gives 1.1 / 2.2 = 0.5, cut to row 0. Centres
        // fall mid-row, which keeps rounding from moving one into its neighbour.
        const int row = static_cast<int>((d.centre.y - (28 - 7 * 2.2f) / 2) / 2.2f);
        // The colour is white and the faint one black, so the red channel alone tells which was
        // used.
        EXPECT_EQ(d.colour.r, row < 5 ? 1 : 0) << row;
    }
    n.filled = 0;
    for (const SceneNumber::Dot& d : n.dots({28, 28})) EXPECT_EQ(d.colour.r, 0);
}

TEST(SceneKey, ARestAsksForThePreviewAfterAThirdOfASecondAndEndsIt) {
    struct Case {
        const char* name;
        double rest;
        bool press;
        std::vector<std::string> calls;
    };
    // The first "rest false" comes from the key being shown, the last from the pointer leaving or
    // pressing. At 0.3 s that last one still comes, though no rest had begun.
    const std::vector<Case> cases = {
        {"0.3 s", 0.3, false, {"rest false", "rest false"}},
        {"0.4 s", 0.4, false, {"rest false", "rest true", "rest false"}},
        {"a press during it", 0.4, true, {"rest false", "rest true", "rest false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyBench b;
        b.h.pointer({10, 10});
        b.frame();  // first shown: the rest is ended
        b.h.pointer(kCentre);
        b.frame();
        // Starts at one frame because the pointer has already rested for the frame above; the
        // small margin keeps rounding in the sum from adding an extra frame.
        for (double t = KitHarness::kFrame; t < c.rest - 1e-9; t += KitHarness::kFrame) b.frame();
        if (c.press) {
            // The button stays down, so no pick joins the list and the press alone must end the
            // rest.
            b.h.pointer(kCentre, true);
            b.frame();
        } else {
            b.h.pointer({10, 10});
            b.frame();
        }
        EXPECT_EQ(b.calls, c.calls);
    }
}

TEST(SceneKey, AKeyThatGoesAwayEndsItsRest) {
    KeyBench b;
    b.h.pointer(kCentre);
    b.frame();
    for (int i = 0; i < 30; ++i) b.frame();
    // Must hold before going on: the key's first frame also calls "rest false", so without a rest
    // begun the last check would prove nothing.
    ASSERT_EQ(b.calls.back(), "rest true");
    b.shown = false;
    b.frame();
    b.frame();
    EXPECT_EQ(b.calls.back(), "rest false");
}

TEST(SceneKey, MenusHelpAndAccessibility) {
    SceneKey current{.number = 3, .saved = true, .current = true};
    ASSERT_EQ(current.menuItems().size(), 1u);
    EXPECT_EQ(current.menuItems()[0].title, "Clear Scene 3");
    // The menu's clear takes the same dissolve as a drag off the row.
    EXPECT_EQ(current.menuItems()[0].action, SceneKey::Release::dissolve);
    SceneKey empty{.number = 5};
    ASSERT_EQ(empty.menuItems().size(), 1u);
    EXPECT_EQ(empty.menuItems()[0].title, "Save as Scene 5");
    SceneKey saved{.number = 2, .saved = true};
    std::vector<std::string> titles;
    for (const auto& item : saved.menuItems()) titles.push_back(item.title);
    // A saved key offers all three acts. The current one above offers only the clear, since
    // changes save into it anyway, and an empty one only the save.
    EXPECT_EQ(titles, (std::vector<std::string>{"Switch to Scene 2", "Save Over Scene 2", "Clear Scene 2"}));

    EXPECT_EQ(empty.helpText(), "Empty. Click to save the look here (Shift+5).");
    EXPECT_EQ(saved.helpText(),
              "Scene 2. Click to bring it back (2), Shift-click to save over it, drag it off to clear it.");
    EXPECT_EQ(current.helpText(), "Scene 3, current. Your changes save into it. Drag it off to clear it.");
    // Still marked current, so this shows that the missing picture's text goes before the current
    // scene's.
    SceneKey missing = current;
    missing.missing = true;
    EXPECT_EQ(missing.helpText(),
              "Image missing. Its picture is gone, so it shows Aura. Drag it off to clear it.");

    EXPECT_EQ(current.accessibilityLabel(), "Scene 3");
    EXPECT_EQ(current.accessibilityValue(), "Current");
    EXPECT_EQ(saved.accessibilityValue(), "Saved");
    EXPECT_EQ(empty.accessibilityValue(), "Empty");
    std::vector<std::string> calls;
    saved.pick = [&] { calls.push_back("pick"); };
    empty.save = [&] { calls.push_back("save"); };
    // Does what a plain click does: a saved key is picked, an empty one saved.
    saved.accessibilityAction();
    empty.accessibilityAction();
    EXPECT_EQ(calls, (std::vector<std::string>{"pick", "save"}));

    // The first argument gives 0.35 even with others set, the same opacity a key held away settles
    // at. With all four false the key is at 0.4, and the last alone lifts it to 0.8.
    EXPECT_DOUBLE_EQ(SceneKey::keyOpacity(true, true, false, true), 0.35);
    EXPECT_DOUBLE_EQ(SceneKey::keyOpacity(false, true, true, false), 0.55);
    EXPECT_DOUBLE_EQ(SceneKey::keyOpacity(false, false, false, true), 0.8);
    EXPECT_DOUBLE_EQ(SceneKey::keyOpacity(false, false, false, false), 0.4);
}

TEST(SceneKey, EachNumberLosesItsDotsInItsOwnFixedOrder) {
    const auto one = SceneNumber::shuffledDotOrder(1);
    // Nine positions are what the first quarter of the dissolve takes. Spelling them out fixes the
    // order itself, so a change to the shuffle shows here.
    EXPECT_EQ(std::vector<int>(one.begin(), one.begin() + 9),
              (std::vector<int>{27, 14, 22, 21, 26, 19, 9, 24, 33}));
    // Sorted, the order must read 0 to 34: each position once, so no dot is skipped or taken
    // twice.
    auto sorted = one;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 35; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);
    EXPECT_NE(SceneNumber::shuffledDotOrder(2), one);
    EXPECT_EQ(SceneNumber::shuffledDotOrder(1), one);
    // Seeds so large the multiplication wraps still give a permutation.
    auto big = SceneNumber::shuffledDotOrder(~0ULL);
    std::sort(big.begin(), big.end());
    EXPECT_EQ(big, sorted);
}

TEST(SceneKey, APreviewWithNoAspectIsTenTimesItsWidthHigh) {
    EXPECT_FLOAT_EQ(ScenePreview::pictureHeight(140, 0), 1400);
    // 140 / 0.05 would be 2800; the height stops at ten times the width, as it does for an aspect
    // of 0, which could not be divided by. An ordinary aspect divides: 160 / (16 / 9) = 90.
    EXPECT_FLOAT_EQ(ScenePreview::pictureHeight(140, 0.05f), 1400);
    EXPECT_FLOAT_EQ(ScenePreview::pictureHeight(160, 16.0f / 9), 90);
}

TEST(SceneKey, TheDigitShowsItsGlyphsDotsCentredAndTheFillTintsTheLeft) {
    const float scale = 4;
    KitHarness h({60, 60});
    SceneKey key{.number = 3, .saved = true, .current = true, .fill = 0.5};
    const Theme& theme = Theme::dusk();
    const gl::Image image = h.render(
        [&] {
            ImGui::SetCursorScreenPos({16, 16});
            key.show("key");
        },
        scale, KitHarness::kFrame, theme);
    // Points to pixels of the rendered image: 30 points is pixel 120 at scale 4.
    const auto px = [&](float pt) { return static_cast<int>(pt * scale); };

    // The digit's dots, inside the key, against the key's face.
    const std::vector<testkit::Dot> dots = testkit::dots(image, theme.keyColour(), theme.ink,
                                                         {px(16 + 4), px(16 + 4), px(16 + 24), px(16 + 24)});
    int bits = 0;
    // Each glyph row keeps its five columns in the low bits, so the set bits add up to the number
    // of dots expected.
    for (std::uint8_t row : DotFont::glyph(U'3')) bits += std::popcount(static_cast<unsigned>(row & 0x1F));
    // Stops the test on a wrong count, since the extremes below mean nothing without the digit's
    // dots.
    ASSERT_EQ(static_cast<int>(dots.size()), bits);
    double minX = 1e9, maxX = 0, minY = 1e9, maxY = 0;
    for (const testkit::Dot& d : dots) {
        minX = std::min(minX, d.x), maxX = std::max(maxX, d.x);
        minY = std::min(minY, d.y), maxY = std::max(maxY, d.y);
    }
    // Centred on the key (the pressed face sits 1 point lower), the columns 2.2 points apart.
    EXPECT_NEAR(maxX - minX, 4 * 2.2 * scale, 1.5);
    // Seven rows have six gaps between centres: 6 × 2.2 × 4 = 52.8 pixels.
    EXPECT_NEAR(maxY - minY, 6 * 2.2 * scale, 1.5);
    EXPECT_NEAR((minX + maxX) / 2, (16 + 14) * scale, 1.5);
    EXPECT_NEAR((minY + maxY) / 2, (16 + 14 + 1) * scale, 1.5);

    // The fill tints the left 14 points: a row clear of the digit, left and right of the middle.
    const int y = px(16 + 1 + 24.5f);
    const testkit::Rgb8 left = testkit::colourAt(image, px(16 + 10), y);
    const testkit::Rgb8 right = testkit::colourAt(image, px(16 + 18), y);
    // A fill of 0.5 ends 14 points in; samples at 13 and 15 pin that edge to within a point on
    // either side.
    const testkit::Rgb8 edgeLeft = testkit::colourAt(image, px(16 + 13), y);
    const testkit::Rgb8 edgeRight = testkit::colourAt(image, px(16 + 15), y);
    EXPECT_FALSE(testkit::near(left, right, 3));
    EXPECT_TRUE(testkit::near(left, edgeLeft, 3));
    EXPECT_TRUE(testkit::near(right, edgeRight, 3));
}

}  // namespace
}  // namespace tessaron
