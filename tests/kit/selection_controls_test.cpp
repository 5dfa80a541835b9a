// Selection controls: what the select-all row derives from its counts, what a checkbox's press asks
// for, the rim under the pointer, the mark's width and timing, the box in pixels, the tile's lift, taps
// and indicators over pictures, and the radio dial's dot.
#include "kit/selection_controls.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "kit/easing.h"
#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using testkit::KitHarness;
using Pattern = Haptics::Pattern;

// Checks selection controls by running small draw callbacks frame by frame in a test harness and
// reading back what they leave behind. Clicks are judged by the values passed to the action and
// the haptic taps performed, painting by recorded marks or rendered pixels, and animation by the
// look stored under a control's id. Such an id has to be taken inside a frame, and looks carry
// over between frames of one harness, so tests let them settle before comparing resting values.
// The constants here serve several tests: a pointer position off every control, and the two
// colours used over pictures.
const ImVec2 kSelectionControlsAway{-FLT_MAX, -FLT_MAX};
const RGB kSelectionControlsWhite{1, 1, 1};
const RGB kSelectionControlsBlack{0, 0, 0};

// Draws sixty frames with unchanged input, so eased values come to rest before a test compares
// them. State that the callback reads has to stay constant meanwhile, or the look would still be
// on its way.
void selectionControlsSettle(KitHarness& h, const std::function<void()>& draw,
                             const Theme& theme = Theme::dusk()) {
    for (int i = 0; i < 60; ++i) h.frame(draw, KitHarness::kFrame, theme);
}

// Records a single frame, so marks can be counted without repeats from earlier frames. Animations
// are not waited for: callers that need resting colours settle the harness first.
std::vector<Mark> selectionControlsMarksOf(KitHarness& h, const std::function<void()>& draw,
                                           const Theme& theme = Theme::dusk()) {
    std::vector<Mark> marks;
    h.kit().setRecording(&marks);
    h.frame(draw, KitHarness::kFrame, theme);
    // The recorder points at a local vector, so it is detached before that vector leaves this
    // function; later frames would otherwise write through a stale pointer.
    h.kit().setRecording(nullptr);
    return marks;
}

// Spends one frame each on hovering, pressing and releasing, because ImGui finds presses and
// releases by comparing the mouse with the previous frame. The pointer is moved away at the end
// without a frame, so a control learns of that only when it is next drawn.
void click(KitHarness& h, ImVec2 at, const std::function<void()>& draw) {
    h.pointer(at);
    h.frame(draw);
    h.pointer(at, true);
    h.frame(draw);
    h.pointer(at, false);
    h.frame(draw);
    h.pointer(kSelectionControlsAway);
}

// [SECTION] SelectAllHeader

TEST(SelectAllHeader, CountsGiveTheBoxTheTooltipAndWhatAPressAsks) {
    // One count above the total, 13 of 12, still reads as fully on rather than mixed, so a count
    // that runs ahead of its total does no harm to the state.
    const struct {
        long long count, total;
        CheckState state;
        const char* tooltip;
        bool press;
    } cases[] = {
        {0, 12, CheckState::off, "Pick them all", true}, {5, 12, CheckState::mixed, "Pick them all", true},
        {12, 12, CheckState::on, "Pick none", false},    {13, 12, CheckState::on, "Pick none", false},
        {0, 0, CheckState::off, "Pick none", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " of " << c.total);
        // Keeps every call instead of the last value, so the one-element comparison below also
        // fails when the action runs twice or not at all.
        std::vector<bool> pressed;
        const SelectAllHeader header{
            .title = "Videos", .count = c.count, .total = c.total, .action = [&](bool all) {
                pressed.push_back(all);
            }};
        EXPECT_EQ(header.state(), c.state);
        EXPECT_EQ(header.tooltip(), c.tooltip);
        const Checkbox box = header.checkbox();
        EXPECT_EQ(box.state, c.state);
        EXPECT_EQ(box.help, c.tooltip);
        EXPECT_EQ(box.title, std::optional<std::string>("Videos"));
        // A click on the row's box.
        KitHarness h;
        // The cursor is set inside the callback because ImGui starts its layout afresh each frame;
        // without it the row would not stay under the click point.
        const auto draw = [&] {
            ImGui::SetCursorScreenPos({10, 10});
            header.show("header", 300);
        };
        // The row starts at (10, 10), so this lands 8 points in and 14 down, on the box at its
        // left.
        click(h, {18, 24}, draw);
        EXPECT_EQ(pressed, std::vector<bool>{c.press});
        EXPECT_EQ(h.haptics.performed, std::vector<Pattern>{Pattern::generic});
    }
}

TEST(SelectAllHeader, ReadsTheCountInTheDimMonoFont) {
    KitHarness h;
    const Theme& theme = Theme::paper();
    const auto marks = selectionControlsMarksOf(
        h,
        [] {
            ImGui::SetCursorScreenPos({10, 10});
            SelectAllHeader{.title = "Videos", .count = 5, .total = 12}.show("header", 300);
        },
        theme);
    // Collects texts in drawing order. The exact list compared at the end also proves that the
    // colour check inside the loop ran, since a missing "5 of 12" would otherwise pass unnoticed.
    std::vector<std::string> texts;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text) {
            texts.push_back(m.text);
            if (m.text == "5 of 12") {
                // The dim colour is the ink taken 66% of the way to the background.
                EXPECT_EQ(m.colour, theme.ink.movedTowards(theme.bg, 0.66));
            }
        }
    EXPECT_EQ(texts, (std::vector<std::string>{"Videos", "5 of 12"}));
}

// [SECTION] Checkbox

TEST(Checkbox, PressesAskToCheckUnlessChecked) {
    const struct {
        CheckState state;
        bool asks;
        const char* value;
    } cases[] = {{CheckState::off, true, "Not checked"},
                 {CheckState::mixed, true, "Some checked"},
                 {CheckState::on, false, "Checked"}};
    for (const auto& c : cases) {
        KitHarness h;
        std::vector<bool> asked;
        // Holds how many taps had been performed when the action ran: 1 means the tap preceded it,
        // 0 would mean the action came first.
        std::vector<std::size_t> tapsAtAction;
        const Checkbox box{.title = "Loop", .state = c.state, .action = [&](bool value) {
                               asked.push_back(value);
                               tapsAtAction.push_back(h.haptics.performed.size());
                           }};
        EXPECT_EQ(box.accessibilityValue(), c.value);
        click(h, {15, 18}, [&] {
            ImGui::SetCursorScreenPos({10, 10});
            box.show("box");
        });
        EXPECT_EQ(asked, std::vector<bool>{c.asks});
        EXPECT_EQ(tapsAtAction, std::vector<std::size_t>{1});  // the tap comes first
        EXPECT_EQ(h.haptics.performed, std::vector<Pattern>{Pattern::generic});
    }
    EXPECT_EQ((Checkbox{.title = "Loop"}.accessibilityLabel()), "Loop");
    // A checkbox without a title gives an empty label, not a placeholder.
    EXPECT_EQ(Checkbox{}.accessibilityLabel(), "");
}

TEST(Checkbox, OnlyAnUncheckedBoxLiftsItsRimUnderThePointer) {
    const Theme& theme = Theme::slate();
    for (const CheckState state : {CheckState::off, CheckState::on, CheckState::mixed}) {
        SCOPED_TRACE(static_cast<int>(state));
        KitHarness h;
        ImGuiID id = 0;
        const auto draw = [&] {
            ImGui::SetCursorScreenPos({10, 10});
            // ImGui hashes an id with the current window's id stack, so it is taken here, beside
            // the call that uses the same name, and kept for reading the look after the frame.
            id = ImGui::GetID("check");
            Checkbox{.title = "Sound", .state = state}.show("check");
        };
        h.pointer({15, 18});
        selectionControlsSettle(h, draw, theme);
        // The rim value is the share by which ink moves towards the background, so smaller is
        // stronger: 0.38 leaves 62% ink, 0.66 leaves 34%. On and mixed boxes stay at 0.66 even
        // when hovered.
        const double rim = state == CheckState::off ? 0.38 : 0.66;
        EXPECT_NEAR(CheckboxBox::look(Checkbox::boxId(id)).rim, rim, 1e-6);
        int rims = 0;
        // Strokes are told apart by thickness, so a tick stroked at another width is not taken for
        // the rim. Colours are compared as bytes with a tolerance of 1 to absorb rounding.
        for (const Mark& m : selectionControlsMarksOf(h, draw, theme))
            if (m.kind == Mark::Kind::stroke && m.thickness == CheckboxBox::kRim) {
                ++rims;
                EXPECT_TRUE(testkit::near(testkit::bytesOf(m.colour),
                                          testkit::bytesOf(theme.ink.movedTowards(theme.bg, rim)), 1));
            }
        EXPECT_EQ(rims, 1);
        h.pointer(kSelectionControlsAway);
    }
}

// [SECTION] CheckboxBox

TEST(CheckboxBox, TheMarkAndBarAreAtLeast1Point5Wide) {
    // The expected width is 0.11 × size with a floor of 1.5: size 13 gives 1.43 and is raised to
    // 1.5, while size 16 gives 1.76 and stands.
    const struct {
        float size, width;
    } cases[] = {{10, 1.5f}, {13, 1.5f}, {15, 1.65f}, {16, 1.76f}, {24, 2.64f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_NEAR(CheckboxBox::markWidth(c.size), c.width, 1e-5);
        KitHarness h;
        std::vector<Mark> marks;
        const auto draw = [&] {
            Painter painter = Painter::window();
            painter.record(&marks);
            CheckboxBox{.state = CheckState::mixed, .size = c.size}.draw(painter, {10, 10}, 7);
        };
        h.frame(draw);
        // The recorder appends over frames, so the first frame's marks are dropped and the last
        // mark is sure to come from the second.
        marks.clear();
        h.frame(draw);
        // The bar: the last mark, 0.46 × size wide, centred.
        ASSERT_FALSE(marks.empty());
        const Mark& bar = marks.back();
        EXPECT_EQ(bar.kind, Mark::Kind::rect);
        EXPECT_NEAR(bar.max.y - bar.min.y, c.width, 1e-4);
        EXPECT_NEAR(bar.max.x - bar.min.x, 0.46 * c.size, 1e-4);
        EXPECT_NEAR(bar.centre().x, 10 + c.size / 2, 1e-4);
    }
}

TEST(CheckboxBox, TheMarkDrawsInSlowlyAndVanishesFast) {
    KitHarness h;
    CheckState state = CheckState::off;
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({10, 10});
        CheckboxBox{.state = state}.show("box");
    };
    ImGuiID id = 0;
    // This first frame draws the box off, giving the later change to on a starting look to animate
    // from.
    h.frame([&] {
        id = ImGui::GetID("box");
        draw();
    });
    EXPECT_EQ(CheckboxBox::look(id).mark, 0);
    state = CheckState::on;
    h.frame(draw, 0.08);  // half its time in: ease-out is past half way
    const double half = CheckboxBox::look(id).mark;
    EXPECT_NEAR(half, eased(Ease::easeOut, 0.5), 1e-9);
    EXPECT_GT(half, 0.5);
    // Drawing in takes 0.16 seconds: 0.08 + 0.079 = 0.159 falls just short of the end, and the
    // next 0.002 passes it.
    h.frame(draw, 0.079);
    EXPECT_LT(CheckboxBox::look(id).mark, 1);
    h.frame(draw, 0.002);
    EXPECT_EQ(CheckboxBox::look(id).mark, 1);

    state = CheckState::mixed;  // any state but on takes the mark out
    // Taking the mark out lasts 0.06 seconds, so 0.03 is half way. Ease-in has covered less than
    // half by then, which leaves more than half the mark; a further 0.031 ends it.
    h.frame(draw, 0.03);
    EXPECT_NEAR(CheckboxBox::look(id).mark, 1 - eased(Ease::easeIn, 0.5), 1e-9);
    EXPECT_GT(CheckboxBox::look(id).mark, 0.5);
    h.frame(draw, 0.031);
    EXPECT_EQ(CheckboxBox::look(id).mark, 0);
}

TEST(CheckboxBox, PixelsOfEachState) {
    const Theme& theme = Theme::dusk();
    constexpr float kScale = 4;
    KitHarness h({24, 24});
    const auto render = [&](CheckState state) {
        const auto draw = [&] {
            Painter::window().rect({0, 0}, {24, 24}, theme.bg);
            ImGui::SetCursorScreenPos({0, 0});
            // Each state gets its own id, so a box doesn't inherit the look of the one rendered
            // before it and animate away from it.
            CheckboxBox{.state = state, .size = 16}.show(
                ("box" + std::to_string(static_cast<int>(state))).c_str());
        };
        h.frame(draw);
        return h.render(draw, kScale, 1.0);
    };
    // Turns points into pixels, dropping the fraction: 9.4 points × 4 = 37.6 becomes pixel 37.
    const auto px = [&](float points) { return static_cast<int>(points * kScale); };
    const testkit::Rgb8 ink = testkit::bytesOf(theme.ink), bg = testkit::bytesOf(theme.bg);

    const gl::Image on = render(CheckState::on);
    // Point (8, 3) is inside the box but above the tick, so it shows the ink fill; (9.4, 8.2) lies
    // on the tick, which has the background's colour.
    EXPECT_TRUE(testkit::near(testkit::colourAt(on, px(8), px(3)), ink, 2));
    EXPECT_TRUE(testkit::near(testkit::colourAt(on, px(9.4f), px(8.2f)), bg, 2));

    // Mixed: a bar of the background's colour on the ink, 7.36 × 1.76 points, at the centre.
    const gl::Image mixed = render(CheckState::mixed);
    // The search area stays inside the box, away from its edges, so that only the bar differs from
    // the ink. At this scale the bar is about 29.4 × 7 pixels.
    const auto bar = testkit::inkBounds(mixed, theme.ink, 60, {px(2), px(4), px(14), px(12)});
    EXPECT_NEAR(bar[2] - bar[0], 7.36 * kScale, 1.5);
    EXPECT_NEAR(bar[3] - bar[1], 1.76 * kScale, 1.5);
    EXPECT_NEAR((bar[0] + bar[2]) / 2.0, 8 * kScale, 1);
    EXPECT_NEAR((bar[1] + bar[3]) / 2.0, 8 * kScale, 1);

    // Off: nothing but the ground inside the rim (1.2 points and ImGui's fringe of a point, which four pixels
    // a point widen; deeper in the corners).
    const gl::Image off = render(CheckState::off);

    // All zeros means no pixel differed from the ground. Two areas are searched because of the
    // rounded corners: a wide one that avoids them, and a taller one set further in.
    EXPECT_EQ(testkit::inkBounds(off, theme.bg, 2, {px(2.5f), px(5), px(13.5f), px(11)}),
              (std::array<int, 4>{}));
    EXPECT_EQ(testkit::inkBounds(off, theme.bg, 2, {px(3), px(3), px(13), px(13)}), (std::array<int, 4>{}));
    EXPECT_FALSE(testkit::near(testkit::colourAt(off, px(8), px(0.5f)), bg, 10));  // the rim
}

// [SECTION] Indicators over pictures, RadioDial

TEST(Indicators, OverAPictureTheyAreWhiteAndBlackInEveryTheme) {
    for (const Theme* theme : Theme::all()) {
        SCOPED_TRACE(theme->id);
        // Lifting changes nothing over a picture: both values have to give the same four colours.
        for (const bool lifted : {false, true}) {
            const IndicatorColours c = IndicatorColours::of(*theme, lifted, true);
            EXPECT_EQ(c.ground, (RGBA{kSelectionControlsBlack, 0.3}));
            EXPECT_EQ(c.rim, (RGBA{kSelectionControlsWhite, 0.9}));
            EXPECT_EQ(c.fill, (RGBA{kSelectionControlsWhite, 1}));
            EXPECT_EQ(c.mark, (RGBA{kSelectionControlsBlack, 1}));
        }
        const IndicatorColours plain = IndicatorColours::of(*theme, false, false);
        EXPECT_EQ(plain.ground, (RGBA{theme->bg, 1}));
        EXPECT_EQ(plain.mark, (RGBA{theme->bg, 1}));
    }
    // A lifted box over a picture keeps the white rim.
    KitHarness h;
    std::vector<Mark> marks;
    const auto draw = [&] {
        Painter painter = Painter::window();
        painter.record(&marks);
        CheckboxBox{.state = CheckState::off, .size = 15, .lifted = true, .overPicture = true}.draw(
            painter, {4, 4}, 9);
    };
    h.frame(draw, KitHarness::kFrame, Theme::paper());
    marks.clear();
    // Marks pile up over all sixty frames, so the loop below checks the rim's colour on the way to
    // rest as well as at rest.
    selectionControlsSettle(h, draw, Theme::paper());
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::stroke) {
            EXPECT_EQ(m.colour, kSelectionControlsWhite);
        }
}

TEST(RadioDial, OnIsAFullDiscWithTheDotAtFullSize) {
    KitHarness h;
    const Theme& theme = Theme::graphite();
    bool on = true;
    std::vector<Mark> marks;
    const auto draw = [&] {
        Painter painter = Painter::window();
        painter.record(&marks);
        RadioDial{.on = on, .size = 20}.draw(painter, {10, 10}, 5);
    };
    h.frame(draw, KitHarness::kFrame, theme);
    marks.clear();
    h.frame(draw, KitHarness::kFrame, theme);
    RadioDial::Look look = RadioDial::look(5);
    EXPECT_EQ(look.fill, 1);
    EXPECT_EQ(look.dotScale, 1);
    EXPECT_EQ(look.dotOpacity, 1);
    // Guards the index below: with fewer than two marks the unsigned subtraction would wrap round.
    ASSERT_GE(marks.size(), 2u);
    // The disc is painted before the dot, so they are the last two marks; the dot is 0.36 × 20 =
    // 7.2 points across.
    const Mark& fill = marks[marks.size() - 2];
    EXPECT_EQ(fill.colour, theme.ink);
    EXPECT_NEAR(fill.max.x - fill.min.x, 20, 1e-4);
    EXPECT_EQ(marks.back().colour, theme.bg);
    EXPECT_NEAR(marks.back().max.x - marks.back().min.x, 0.36 * 20, 1e-4);

    on = false;
    for (int i = 0; i < 60; ++i) h.frame(draw, KitHarness::kFrame, theme);
    look = RadioDial::look(5);
    EXPECT_EQ(look.fill, 0);
    // The dot rests at 0.4 of its size, not at zero; its opacity is what hides it.
    EXPECT_EQ(look.dotScale, 0.4);
    EXPECT_EQ(look.dotOpacity, 0);
}

// [SECTION] SelectionTile

struct TileRig {
    // State for one tile, read afresh on each draw, so a test can change a field between frames
    // and see the same tile respond.
    KitHarness h;
    bool selected = false;
    SelectionMode mode = SelectionMode::multiple;
    bool overPicture = false;
    std::vector<std::size_t> tapsAtAction;
    ImGuiID id = 0;

    void draw() {
        ImGui::SetCursorScreenPos({20, 20});
        id = ImGui::GetID("tile");
        SelectionTile{.selected = selected,
                      .mode = mode,
                      .indicatorOverPicture = overPicture,
                      .help = "Export this one",
                      .action = [this] { tapsAtAction.push_back(h.haptics.performed.size()); }}
            .show("tile", {80, 50}, [](ImVec2 at) {
                Painter::window().text(Font::ui13(), {at.x, at.y + 30}, "Square", RGB{0.5, 0.5, 0.5});
            });
    }
    // The callback holds a pointer to this rig, so the rig has to outlive it and must not be moved
    // or copied in its place.
    std::function<void()> drawer() {
        return [this] { draw(); };
    }
};

TEST(SelectionTile, HoveredWhileSelectedStaysDownWithTheFaintRim) {
    TileRig rig;
    // The tile covers x 20 to 100 and y 20 to 70, so this point is inside it.
    rig.h.pointer({60, 50});
    selectionControlsSettle(rig.h, rig.drawer());
    SelectionTile::Look look = SelectionTile::look(rig.id);
    EXPECT_TRUE(look.lifted);
    EXPECT_NEAR(look.offset, -0.5, 1e-3);
    EXPECT_NEAR(CheckboxBox::look(SelectionTile::indicatorId(rig.id)).rim, 0.38, 1e-6);

    // The pointer stays where it is, so selection alone takes the tile from its hover offset of
    // -0.5 to 1, which is downwards on ImGui's axis, and the rim from 0.38 back to 0.66.
    rig.selected = true;
    selectionControlsSettle(rig.h, rig.drawer());
    look = SelectionTile::look(rig.id);
    EXPECT_FALSE(look.lifted);
    EXPECT_NEAR(look.offset, 1, 1e-3);
    EXPECT_NEAR(look.border, 1, 1e-3);
    const CheckboxBox::Look box = CheckboxBox::look(SelectionTile::indicatorId(rig.id));
    EXPECT_NEAR(box.rim, 0.66, 1e-6);
    EXPECT_NEAR(box.fill, 1, 1e-3);
    rig.h.pointer(kSelectionControlsAway);
}

TEST(SelectionTile, SingleChoiceTapsAlignmentAndMultipleGenericBeforeTheAction) {
    for (const SelectionMode mode : {SelectionMode::single, SelectionMode::multiple}) {
        TileRig rig;
        rig.mode = mode;
        click(rig.h, {60, 50}, rig.drawer());
        EXPECT_EQ(
            rig.h.haptics.performed,
            std::vector<Pattern>{mode == SelectionMode::single ? Pattern::alignment : Pattern::generic});
        // One tap was already counted when the action ran, and the single entry shows that it ran
        // once.
        EXPECT_EQ(rig.tapsAtAction, std::vector<std::size_t>{1});
    }
}

TEST(SelectionTile, IndicatorsOverAPictureUseWhiteAndBlack) {
    for (const SelectionMode mode : {SelectionMode::single, SelectionMode::multiple}) {
        TileRig rig;
        rig.mode = mode;
        rig.overPicture = true;
        rig.selected = true;
        // Settled first because the opacities below are compared exactly, which needs the
        // indicator at rest.
        selectionControlsSettle(rig.h, rig.drawer(), Theme::paper());
        // The tile paints other marks too, so each flag asks for at least one match: black at 0.3
        // for the ground and a white stroke at 0.9 for the rim.
        bool ground = false, rim = false;
        for (const Mark& m : selectionControlsMarksOf(rig.h, rig.drawer(), Theme::paper())) {
            if (m.colour == kSelectionControlsBlack && m.opacity == 0.3) ground = true;
            if (m.kind == Mark::Kind::stroke && m.colour == kSelectionControlsWhite && m.opacity == 0.9)
                rim = true;
        }
        EXPECT_TRUE(ground);
        EXPECT_TRUE(rim);
    }
}

}  // namespace
}  // namespace tessaron
