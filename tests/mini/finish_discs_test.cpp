// The finish swatches: the line under them for the chosen and the pointed-at finish, what a click
// gives, the controller's "Follow the app" key, the pointer's enter and leave in either order, and the
// chosen ring measured in pixels.
#include <gtest/gtest.h>

#include <cfloat>

#include "kit/key_face.h"
#include "mini/finish_discs.h"
#include "mini_fixture.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;
using testkit::hasText;
using testkit::KitHarness;

// ImGui reads this position as no mouse at all, so a frame drawn with it has nothing hovered.
const ImVec2 kAway{-FLT_MAX, -FLT_MAX};
const ImVec2 kAt{10, 10};

class FinishDiscsTest : public testkit::MiniFixture {
protected:
    FinishDiscsTest() : MiniFixture({420, 160}) {}

    // The closure captures the fixture and runs later, inside a frame. It sets the cursor itself,
    // because ImGui starts each frame with a fresh one.
    std::function<void()> draw(bool forController) {
        return [this, forController] {
            ImGui::SetCursorScreenPos(kAt);
            FinishDiscs{.forController = forController}.show(*model, "finishes");
        };
    }
    // The centre of the swatch of `finish`: its 20-point disc in the finish's ground.
    ImVec2 swatch(const std::vector<Mark>& marks, const Theme& finish) {
        // Size and ground colour together tell one finish's disc from the others. The first match
        // wins, so two finishes with an equal ground could not be told apart here.
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::circle && std::abs(m.max.x - m.min.x - 20) < 0.01f &&
                m.colour == finish.bg)
                return m.centre();
        // This failure does not stop the test; the position returned keeps a click that follows
        // from landing on a swatch.
        ADD_FAILURE() << "no swatch of " << finish.name;
        return kAway;
    }
    // Each step gets a frame of its own, because ImGui finds a click by comparing the button
    // between frames: hover, press, release, then off the row so that no swatch stays pointed at.
    void click(ImVec2 at, const std::function<void()>& d) {
        h.pointer(at);
        h.frame(d);
        h.pointer(at, true);
        h.frame(d);
        h.pointer(at, false);
        h.frame(d);
        h.pointer(kAway);
        h.frame(d);
    }
    // The 26-point rings among `marks`.
    static int rings(const std::vector<Mark>& marks) {
        // A stroke with an opacity of 0.01 or less is left out, so a ring that is recorded but
        // invisible does not raise the number.
        int n = 0;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::stroke && std::abs(m.max.x - m.min.x - 26) < 0.01f && m.opacity > 0.01)
                ++n;
        return n;
    }
};

TEST_F(FinishDiscsTest, TheLineNamesTheChosenFinishAndThePointedOneUntilThePointerLeaves) {
    model->setMiniFinish(std::string("device.lemon"));
    const auto d = draw(false);
    h.pointer(kAway);
    auto marks = recorded(d);
    EXPECT_TRUE(hasText(marks, "Lydian"));
    EXPECT_TRUE(hasText(marks, "· the brightest, dreamy · anodised"));
    EXPECT_FALSE(hasText(marks, "Follow the app"));
    EXPECT_EQ(rings(marks), 1);

    // The position comes from the marks of the frame before; later frames draw from the same
    // cursor, so it still holds.
    const ImVec2 paper = swatch(marks, Theme::paper());
    h.pointer(paper);
    marks = recorded(d);
    EXPECT_TRUE(hasText(marks, "Paper"));
    EXPECT_FALSE(hasText(marks, "Lydian"));
    EXPECT_TRUE(hasText(marks, "· " + std::string(Theme::finishDescription("paper")) + " · painted"));
    // Out of the row: the chosen finish again.
    h.pointer({paper.x, 150});
    // At y 150 the pointer is below the row but still inside the 160-point display.
    marks = recorded(d);
    EXPECT_TRUE(hasText(marks, "Lydian"));
    EXPECT_FALSE(hasText(marks, "Paper"));
}

// The line keeps to the width it is given: a detail that would run past it is cut at the end with "…"
// (a controller following the app names itself the longest way); with room it is whole.
TEST_F(FinishDiscsTest, TheLineIsCutAtTheEndOfTheWidthItIsGiven) {
    const std::string detail = "· " + std::string(Theme::finishDescription("paper")) + " · painted";
    // Returns a copy of the first text that starts with the middle dot, which is the detail after
    // the name. It has to be a copy, since the marks last only as long as the loop.
    const auto shown = [&](float width) {
        h.pointer(kAway);
        for (const Mark& m : recorded([&] {
                 ImGui::SetCursorScreenPos(kAt);
                 FinishDiscs{.forController = true}.show(*model, "finishes", width);
             }))
            if (m.kind == Mark::Kind::text && m.text.rfind("·", 0) == 0) return m;
        ADD_FAILURE() << "no detail at " << width;
        return Mark{};
    };
    // With no finish of its own the controller follows the app, fixed here to paper, so the uncut
    // detail is the paper one composed above.
    model->followsSystem.set(false);
    model->themeID.set("paper");
    model->setControllerFinish(std::nullopt);
    EXPECT_EQ(shown(400).text, detail);
    for (float width : {190.0f, 140.0f}) {
        const Mark cut = shown(width);
        EXPECT_LT(cut.text.size(), detail.size());
        // The "…" takes three bytes in UTF-8, hence the 3 here and below: what stands before it
        // must be a prefix of the whole detail.
        EXPECT_EQ(cut.text.substr(cut.text.size() - 3), "\u2026");
        EXPECT_EQ(detail.rfind(cut.text.substr(0, cut.text.size() - 3), 0), 0u);
        // For a width of 140 the right edge may lie at 10 + 140 + 0.5 = 150.5 at most.
        EXPECT_LE(cut.max.x, kAt.x + width + 0.5f) << width;
    }
}

TEST_F(FinishDiscsTest, OnlyAnotherSwatchTicksAndSetsTheFinish) {
    model->setMiniFinish(std::string("device.lemon"));
    const auto d = draw(false);
    h.pointer(kAway);
    const auto marks = recorded(d);
    // The version is compared besides the value, since a second write of device.lemon would leave
    // the value as it was.
    const std::uint64_t before = model->miniFinish.version();
    click(swatch(marks, *Theme::finish(std::string("device.lemon"))), d);
    EXPECT_TRUE(h.haptics.performed.empty());
    EXPECT_EQ(model->miniFinish.version(), before);

    click(swatch(marks, *Theme::finish(std::string("device.pool"))), d);
    EXPECT_EQ(h.haptics.performed, std::vector<Pattern>{Pattern::alignment});
    // One click makes one write, and the choice has to reach the current device's record as well
    // as the model's finish.
    EXPECT_EQ(model->miniFinish.version(), before + 1);
    EXPECT_EQ(model->miniFinish.get(), std::optional<std::string>("device.pool"));
    EXPECT_EQ(model->device().finish, "device.pool");
}

// Needs no harness, as enter and leave work on the optional alone. Leave first: paper, empty,
// graphite. Enter first: paper, graphite, and the late leave of paper no longer matches, so
// graphite stays.
TEST(FinishDiscsHover, ALeaveClearsOnlyItsOwnSwatchSoEitherOrderEndsOnTheNeighbour) {
    struct Case {
        bool leaveFirst;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        std::optional<std::string> hovered = "paper";
        if (c.leaveFirst) {
            FinishDiscs::leave(hovered, "paper");
            FinishDiscs::enter(hovered, "graphite");
        } else {
            FinishDiscs::enter(hovered, "graphite");
            FinishDiscs::leave(hovered, "paper");
        }
        EXPECT_EQ(hovered, std::optional<std::string>("graphite")) << c.leaveFirst;
    }
}

TEST_F(FinishDiscsTest, AControllerFollowingTheAppSaysSoAndItsKeyOnlyActsWhenAFinishIsChosen) {
    model->followsSystem.set(false);
    model->themeID.set("dusk");
    model->setControllerFinish(std::nullopt);
    const auto d = draw(true);
    h.pointer(kAway);
    auto marks = recorded(d);
    EXPECT_TRUE(hasText(marks, "Dusk, as the app"));
    EXPECT_EQ(rings(marks), 0);
    const Mark* follow = nullptr;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text && m.text == "Follow the app") follow = &m;
    ASSERT_NE(follow, nullptr);
    // While following, the key's text stands in full ink; with a finish chosen it moves 0.38 of
    // the way to the ground, as checked further down.
    EXPECT_EQ(follow->colour, Theme::dusk().ink);
    // Taken now, because `follow` points into `marks`, which the next recording replaces.
    const ImVec2 followAt = follow->centre();

    // Pointing at a swatch names that finish alone.
    h.pointer(swatch(marks, *Theme::finish(std::string("device.pool"))));
    marks = recorded(d);
    EXPECT_TRUE(hasText(marks, "Dorian"));
    EXPECT_FALSE(hasText(marks, "Dusk, as the app"));

    // Following already: the key does nothing.
    click(followAt, d);
    EXPECT_TRUE(h.haptics.performed.empty());

    model->setControllerFinish(std::string("device.pool"));
    marks = recorded(d);
    EXPECT_TRUE(hasText(marks, "Dorian"));
    EXPECT_EQ(rings(marks), 1);
    for (const Mark& m : marks) {
        if (m.kind == Mark::Kind::text && m.text == "Follow the app") {
            EXPECT_EQ(m.colour, Theme::dusk().ink.movedTowards(Theme::dusk().bg, 0.38));
        }
    }
    click(followAt, d);
    EXPECT_EQ(h.haptics.performed, std::vector<Pattern>{Pattern::alignment});
    // An empty finish is the state of following the app.
    EXPECT_EQ(model->controllerFinish.get(), std::nullopt);
}

TEST_F(FinishDiscsTest, TheChosenRingLiesThreePointsOutsideTheDisc) {
    model->setMiniFinish(std::string("graphite"));
    const Theme& dusk = Theme::dusk();
    const auto swatches = draw(false);
    // The ground is painted under the swatches so that pixels off the ring have a known colour to
    // be compared with.
    const auto d = [&] {
        Painter::window().rect({0, 0}, {420, 160}, dusk.bg);
        swatches();
    };
    h.pointer(kAway);
    const auto marks = recorded(d);
    const ImVec2 chosen = swatch(marks, Theme::graphite());
    const ImVec2 other = swatch(marks, Theme::paper());
    constexpr float kScale = 4;
    const gl::Image image = h.render(d, kScale);
    // The brightest pixel straight above a swatch's centre between `from` and `to` points from it.
    auto brightest = [&](ImVec2 centre, float from, float to) {
        // At 4 pixels a point the step of 0.25 is one pixel and exact in binary, so `to` itself is
        // sampled: 11.75 to 13 gives six samples.
        testkit::Rgb8 best;
        for (float a = from; a <= to; a += 1 / kScale) {
            const testkit::Rgb8 c = testkit::colourAt(image, static_cast<int>(centre.x * kScale),
                                                      static_cast<int>((centre.y - a) * kScale));
            // The channels' sum stands for brightness, which finds the ring only where its ink is
            // lighter than the ground.
            if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
        }
        return best;
    };
    const testkit::Rgb8 bg = testkit::bytesOf(dusk.bg);
    // The disc's edge is 10 points above the centre; the ring runs from 12 to 13, ink at 0.75.
    EXPECT_TRUE(testkit::near(brightest(chosen, 11.75f, 13),
                              testkit::bytesOf(dusk.bg.movedTowards(dusk.ink, 0.75)), 20));
    EXPECT_TRUE(testkit::near(brightest(chosen, 13.5f, 16), bg, 4)) << "nothing beyond the ring";
    // Starting at 11.75, this covers the ring's place and the space beyond it in one go.
    EXPECT_TRUE(testkit::near(brightest(other, 11.75f, 16), bg, 4)) << "no ring round another swatch";
}

}  // namespace
}  // namespace tessaron
