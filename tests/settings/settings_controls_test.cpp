// The settings panes' controls: key choices (which key is pressed, what a click gives), the row's
// wrapping, centring and rule, and the section title.
#include <gtest/gtest.h>

#include <cfloat>

#include "kit/key_face.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "settings/key_choices.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;
using testkit::KitHarness;

// Dear ImGui reads this position as no mouse at all, so nothing is hovered once the pointer is put
// here.
const ImVec2 kAway{-FLT_MAX, -FLT_MAX};

// Draws one frame with recording on and returns what it painted. The kit holds the address of the
// local list, so recording has to be switched off before the list is handed back.
std::vector<Mark> marksOf(KitHarness& h, const std::function<void()>& draw, const Theme& theme) {
    std::vector<Mark> marks;
    h.kit().setRecording(&marks);
    h.frame(draw, KitHarness::kFrame, theme);
    h.kit().setRecording(nullptr);
    return marks;
}

// Hover, press, release and leave each get a frame of their own, since ImGui sees a click as a
// change between frames. The last frame leaves no key hovered for whatever is drawn next. These
// frames pass no theme, so they use the harness's default.
void click(KitHarness& h, ImVec2 at, const std::function<void()>& draw) {
    h.pointer(at);
    h.frame(draw);
    h.pointer(at, true);
    h.frame(draw);
    h.pointer(at, false);
    h.frame(draw);
    h.pointer(kAway);
    h.frame(draw);
}

// The pointers lead into the caller's list, which must outlive them and stay unchanged. Drawing
// order is kept, so index 0 is the first text drawn.
std::vector<const Mark*> textMarks(const std::vector<Mark>& marks) {
    std::vector<const Mark*> out;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text) out.push_back(&m);
    return out;
}

// The last value is never offered as a key; it stands for a choice that matches none of the items.
enum class Speed { slow, normal, fast, ludicrous };

// The closures from draw() and choices() capture this fixture's address, so it must stay alive and
// in place while they are in use.
struct ChoicesFixture {
    KitHarness h;
    // A click only adds to selected and never changes this value, so the same key stays chosen
    // through a run of clicks.
    Speed chosen = Speed::normal;
    std::vector<Speed> selected;
    std::vector<ImGuiID> keyIds;

    KeyChoices<Speed> choices() {
        return {
            .items = {Speed::slow, Speed::normal, Speed::fast},
            .title =
                [](const Speed& s) {
                    return std::string(s == Speed::slow ? "Slow" : s == Speed::normal ? "Normal" : "Fast");
                },
            .chosen = chosen,
            .onSelect = [this](const Speed& s) { selected.push_back(s); }};
    }
    std::function<void()> draw() {
        return [this] {
            ImGui::SetCursorScreenPos({10, 10});
            keyIds.clear();
            // Rebuilds the ID path speed, index, key by hand so that a test can look up each key's
            // style. It has to match the path show() uses, or the look-up finds another ID.
            ImGui::PushID("speed");
            for (int i = 0; i < 3; ++i) {
                ImGui::PushID(i);
                keyIds.push_back(ImGui::GetID("key"));
                ImGui::PopID();
            }
            ImGui::PopID();
            // Built anew each frame, so a change to chosen shows in the next one.
            choices().show("speed");
        };
    }
};

TEST(KeyChoices, OnlyAnotherKeyTicksAndReportsItsItem) {
    ChoicesFixture f;
    const auto draw = f.draw();
    const auto marks = marksOf(f.h, draw, Theme::dusk());
    const auto texts = textMarks(marks);
    ASSERT_EQ(texts.size(), 3u);
    // The chosen key: nothing at all.
    click(f.h, texts[1]->centre(), draw);
    EXPECT_TRUE(f.selected.empty());
    EXPECT_TRUE(f.h.haptics.performed.empty());
    // Another: one alignment tick and one call with its item.
    click(f.h, texts[2]->centre(), draw);
    // The click on the chosen key left both lists empty, so this entry and the single tick below
    // come from the second click alone.
    EXPECT_EQ(f.selected, std::vector<Speed>{Speed::fast});
    EXPECT_EQ(f.h.haptics.performed, std::vector<Pattern>{Pattern::alignment});
    // Keys are 6 points apart, their titles padded 10 either side.
    const FontFace face = Font::ui13();
    // A text mark covers the title without its padding, so the space between two titles is 10 + 6
    // + 10 = 26 points.
    EXPECT_NEAR(texts[1]->min.x - texts[0]->max.x, 6 + 2 * 10, 0.01);
    // Three keys with 20 points of padding each and two gaps of 6 add 72 points to the three title
    // widths.
    EXPECT_NEAR(f.choices().size().x,
                face.measure("Slow").x + face.measure("Normal").x + face.measure("Fast").x + 3 * 20 + 2 * 6,
                0.01);
    EXPECT_NEAR(f.choices().size().y, face.size + 8, 0.01);
}

// Runs once with a choice that has a key and once with one that has none. In the first run only
// index 1 is sunk; in the second no index is.
TEST(KeyChoices, TheChosenKeyIsSunkInInkAndAnUnknownChoiceLeavesAllRaisedAndClickable) {
    const Theme& theme = Theme::paper();
    const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
    for (const Speed chosen : {Speed::normal, Speed::ludicrous}) {
        SCOPED_TRACE(static_cast<int>(chosen));
        ChoicesFixture f;
        f.chosen = chosen;
        const auto draw = f.draw();
        // Frames enough for the keys to come to rest, as the pressed amount is compared to within
        // a thousandth.
        for (int i = 0; i < 30; ++i) f.h.frame(draw, KitHarness::kFrame, theme);
        const auto marks = marksOf(f.h, draw, theme);
        const auto texts = textMarks(marks);
        ASSERT_EQ(texts.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const bool sunk = chosen == Speed::normal && i == 1;
            EXPECT_EQ(texts[i]->colour, sunk ? theme.ink : quiet) << i;
            EXPECT_NEAR(KeyStyle::look(f.keyIds[i]).fills.pressed, sunk ? 1 : 0, 1e-3) << i;
        }
        // Clicks are tried only where no key is chosen; a chosen key ignores them, which the test
        // above covers.
        if (chosen != Speed::ludicrous) continue;
        for (const Mark* text : texts) click(f.h, text->centre(), draw);
        EXPECT_EQ(f.selected, (std::vector<Speed>{Speed::slow, Speed::normal, Speed::fast}));
        // One tick for each of the three clicks: none of the keys is taken for the chosen one.
        EXPECT_EQ(f.h.haptics.performed.size(), 3u);
    }
}

// A stand-in control that records where it was put.
struct Probe {
    ImVec2 size{40, 20};
    // Stays at -1, -1 until the row runs its control.
    ImVec2 at{-1, -1};
};

// The control writes to probe through a reference, so the probe must outlive the row. The Dummy
// takes up the same size the row was told to leave room for.
SettingRow rowWith(Probe& probe, std::optional<std::string> detail, bool last) {
    return {.title = "Float over other windows",
            .detail = std::move(detail),
            .last = last,
            .controlSize = probe.size,
            .control = [&probe] {
                probe.at = ImGui::GetCursorScreenPos();
                ImGui::Dummy(probe.size);
            }};
}

TEST(SettingRow, ALongDetailWrapsInTheRoomLeftAndTheControlStaysCentred) {
    const std::string longDetail =
        "The mini player stays above every other window, on every desktop, so the music's picture is always "
        "in "
        "sight while you work in another program, and it fades when the pointer leaves it.";
    const float width = 400;
    const Theme& theme = Theme::graphite();
    struct Case {
        std::optional<std::string> detail;
        int detailLines;  // at least
    } cases[] = {{std::nullopt, 0}, {"One line.", 1}, {longDetail, 3}};
    // The cases run from no detail to the longest, so each height is checked against the one
    // before and may not be smaller.
    float lastHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail.value_or("no detail"));
        KitHarness h({480, 300});
        Probe probe;
        const SettingRow row = rowWith(probe, c.detail, false);
        ImVec2 after;
        const auto marks = marksOf(
            h,
            [&] {
                ImGui::SetCursorScreenPos({20, 10});
                row.show("row", width);
                after = ImGui::GetCursorScreenPos();
            },
            theme);
        const auto texts = textMarks(marks);
        // The title is one text and each wrapped line of the detail another, so the long detail
        // must give at least four.
        ASSERT_GE(texts.size(), static_cast<std::size_t>(1 + c.detailLines));
        float top = FLT_MAX, bottom = -FLT_MAX;
        for (const Mark* t : texts) {
            top = std::min(top, t->min.y);
            bottom = std::max(bottom, t->max.y);
            // With the row at 20 and the control 40 wide, the texts must end by 20 + 400 - 48 - 40
            // = 332, give or take half a point.
            EXPECT_LE(t->max.x, 20 + width - 2 * 24 - probe.size.x + 0.5f) << t->text;
            if (t != texts.front()) {
                EXPECT_EQ(t->colour, theme.ink.movedTowards(theme.bg, 0.38)) << t->text;
            }
        }
        EXPECT_EQ(texts.front()->colour, theme.ink);
        // The control at the trailing end, its centre on the texts' centre (or theirs on its).
        EXPECT_FLOAT_EQ(probe.at.x + probe.size.x, 20 + width);
        EXPECT_NEAR(probe.at.y + probe.size.y / 2, (top + bottom) / 2, 1.0);
        const float height = row.height(width);
        EXPECT_GE(height, lastHeight);
        lastHeight = height;
        // The height is 14 above and below, the taller of texts and control, and 1 for the rule.
        // Where the 20-point control is the taller, that is 28 + 20 + 1 = 49.
        EXPECT_NEAR(height, 2 * 14 + std::max(bottom - top, probe.size.y) + 1, 0.5);
        EXPECT_GE(after.y, 10 + height - 1);  // ImGui keeps its cursor on whole points
    }
    // The last case is the long detail, which has to pass 28 + 39 = 67 points.
    EXPECT_GT(lastHeight, 14 * 2 + 13 * 3) << "the long detail grew the row";
}

TEST(SettingRow, TheRuleSpansTheRowUnlessItIsTheLast) {
    const Theme& theme = Theme::paper();
    // The rule carries no name among the marks, so it is found as a rectangle of exactly this
    // colour.
    const RGB ruleColour = theme.ink.movedTowards(theme.bg, 0.84);
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last);
        KitHarness h({480, 200});
        Probe probe;
        const SettingRow row = rowWith(probe, "Detail.", last);
        const auto marks = marksOf(
            h,
            [&] {
                ImGui::SetCursorScreenPos({20, 10});
                row.show("row", 300);
            },
            theme);
        std::vector<const Mark*> rules;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::rect && m.colour == ruleColour) rules.push_back(&m);
        if (last) {
            EXPECT_TRUE(rules.empty());
            continue;
        }
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_FLOAT_EQ(rules[0]->min.x, 20);
        EXPECT_FLOAT_EQ(rules[0]->max.x, 320);
        // The rule starts where the layout ends, so layout().height leaves out the rule's own
        // point.
        EXPECT_FLOAT_EQ(rules[0]->min.y, 10 + row.layout(300).height);
        EXPECT_FLOAT_EQ(rules[0]->max.y - rules[0]->min.y, 1);
    }
}

TEST(SectionTitle, IsInkAt17PointsWithSixBelow) {
    KitHarness h;
    const Theme& theme = Theme::slate();
    ImVec2 after;
    const auto marks = marksOf(
        h,
        [&] {
            ImGui::SetCursorScreenPos({10, 10});
            // With ImGui's item spacing at zero, the space measured below the title is the title's
            // own.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
            SectionTitle{"Look %s %d"}.show();
            after = ImGui::GetCursorScreenPos();
            ImGui::PopStyleVar();
        },
        theme);
    const auto texts = textMarks(marks);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "Look %s %d");  // as it stands, never a format
    EXPECT_EQ(texts[0]->colour, theme.ink);
    EXPECT_FLOAT_EQ(after.y, 10 + Font::ui17().size + 6);
}

}  // namespace
}  // namespace tessaron
