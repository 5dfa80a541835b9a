// Text tabs with their gliding underline, choices with the rest behind "More ›" in a dropdown list, and
// the hairline rule: read from the marks the views draw, and for the thin lines from the picture.
#include "kit/tab_path.h"

#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <algorithm>

#include "cards/actions_list.h"
#include "kit/dropdown.h"
#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Mark = Painter::Mark;
using Tap = Haptics::Pattern;

// Marks are compared with these colours for exact equality, so this has to be the theme the
// harness draws with. The two picture tests pass it to render themselves.
const Theme& tabPathTheme = Theme::dusk();
// Unselected labels and the slashes are the ink moved 0.66 of the way to the background. The rule
// further down goes 0.84 of the way and is fainter still.
const RGB tabPathDim = tabPathTheme.ink.movedTowards(tabPathTheme.bg, 0.66);

// The match is on the whole string, so "Hard" finds a list row but not the label "Hard ›". Callers
// take .at(0), which throws when nothing was found, so a missing label fails the test instead of
// reading past the end.
std::vector<Mark> texts(const std::vector<Mark>& marks, const std::string& text) {
    std::vector<Mark> found;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text && m.text == text) found.push_back(m);
    return found;
}

// Ink rectangles 1 point high: underlines.
std::vector<Mark> underlines(const std::vector<Mark>& marks) {
    std::vector<Mark> found;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::rect && m.colour == tabPathTheme.ink && m.max.y - m.min.y == 1)
            found.push_back(m);
    return found;
}

class TabPathTest : public ::testing::Test {
protected:
    // The dropdown is shared by the whole process, so a list left open would carry over into the
    // next test. The body runs before the members are destroyed, so the harness still exists while
    // the list closes.
    ~TabPathTest() override { Dropdown::shared().close(); }

    // Draws one frame and returns what was painted in it. The kit is given a pointer to a local
    // vector, so recording has to be switched off again before the function returns.
    std::vector<Mark> frame(const std::function<void()>& draw, double seconds = KitHarness::kFrame) {
        std::vector<Mark> marks;
        h.kit().setRecording(&marks);
        h.frame(
            [&] {
                // The same start in each frame keeps the labels where an earlier frame found them,
                // so a click can aim at an old mark. The glide test subtracts this 10 to get from
                // screen to row coordinates.
                ImGui::SetCursorScreenPos({10, 10});
                draw();
            },
            seconds);
        h.kit().setRecording(nullptr);
        return marks;
    }
    // Press and release fall in separate frames, so that the view sees the button go down and then
    // up. The same draw has to be passed that placed the target. The marks of both frames are
    // dropped, so callers that need them draw another frame.
    void click(ImVec2 at, const std::function<void()>& draw) {
        h.pointer(at, true);
        frame(draw);
        h.pointer(at, false);
        frame(draw);
    }

    KitHarness h{{400, 480}};  // tall enough for the lists to open below their labels
};

TEST_F(TabPathTest, TheSelectedTabIsInkAndUnderlinedAndAClickGlidesTheUnderline) {
    std::string selection = "B";
    std::vector<std::string> chosen;
    const auto draw = [&] {
        // The view is built anew in each frame, and what has to last between frames, such as the
        // gliding underline, is found again through the id "path". The selection belongs to the
        // test: a click only reports through onSelect.
        TabPath<std::string>{.items = {"A", "B", "C"},
                             .title = [](const std::string& s) { return s; },
                             .selection = selection,
                             .onSelect = [&](const std::string& s) { chosen.push_back(s); }}
            .show("path");
    };
    const auto marks = frame(draw);
    const Mark a = texts(marks, "A").at(0), b = texts(marks, "B").at(0), c = texts(marks, "C").at(0);
    EXPECT_EQ(a.colour, tabPathDim);
    EXPECT_EQ(b.colour, tabPathTheme.ink);
    EXPECT_EQ(c.colour, tabPathDim);
    const auto slashes = texts(marks, "/");
    ASSERT_EQ(slashes.size(), 2u);
    EXPECT_EQ(slashes[0].colour, tabPathDim);
    // Each slash has 7 points of space on both sides, measured from the edges of the neighbouring
    // labels.
    EXPECT_FLOAT_EQ(slashes[0].min.x, a.max.x + 7);
    EXPECT_FLOAT_EQ(b.min.x, slashes[0].max.x + 7);
    const auto lines = underlines(marks);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].min.x, b.min.x);
    EXPECT_FLOAT_EQ(lines[0].max.x, b.max.x);
    EXPECT_FLOAT_EQ(lines[0].min.y, b.max.y + 2);

    // The selected tab does nothing.
    click(b.centre(), draw);
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(h.haptics.performed.empty());

    // One click gives one report and one haptic tap. The row goes on showing B until the test
    // changes the selection itself.
    click(c.centre(), draw);
    EXPECT_EQ(chosen, std::vector<std::string>{"C"});
    EXPECT_EQ(h.haptics.performed, std::vector<Tap>{Tap::alignment});
    selection = "C";  // the owner takes the choice
    bool between = false;
    // A single frame strictly between the two tabs is enough, hence the |=. The half point of
    // margin keeps the resting places at B and C from counting. Without this check an underline
    // that jumped straight to C would pass the settled test below.
    for (int i = 0; i < 60; ++i) {
        std::optional<TabRow::Underline> at;
        frame([&] {
            draw();
            // Asked inside the frame, right after the row has been drawn under the same id.
            at = TabRow::underline("path");
        });
        ASSERT_TRUE(at);
        // The underline's x is measured from the row's left edge and the marks from the window's,
        // hence the minus 10.
        between |= at->x > b.min.x - 10 + 0.5 && at->x < c.min.x - 10 - 0.5;
    }
    EXPECT_TRUE(between) << "the underline glides";
    const auto settled = underlines(frame(draw));
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_NEAR(settled[0].min.x, c.min.x, 0.01);
    EXPECT_NEAR(settled[0].max.x, c.max.x, 0.01);
}

TEST_F(TabPathTest, ASelectionMatchingNoTabDimsThemAllWithoutUnderline) {
    const auto marks = frame([] {
        // 7 is not among the items, so no label takes the ink and there is no place for an
        // underline.
        TabPath<int>{.items = {1, 2, 3}, .title = [](int i) { return std::to_string(i); }, .selection = 7}
            .show("none");
    });
    for (const char* t : {"1", "2", "3"}) EXPECT_EQ(texts(marks, t).at(0).colour, tabPathDim) << t;
    EXPECT_TRUE(underlines(marks).empty());
    // A second frame, since the underline has to be asked for while the row is being drawn. It
    // must come back empty, not with some leftover position.
    frame([] {
        TabPath<int>{.items = {1, 2, 3}, .title = [](int i) { return std::to_string(i); }, .selection = 7}
            .show("none");
        EXPECT_FALSE(TabRow::underline("none"));
    });
    EXPECT_TRUE(frame([] { TabPath<int>{}.show("empty"); }).empty()) << "no items draw nothing";
}

TEST_F(TabPathTest, TheUnderlineIsAnInkRowTwoPointsUnderTheLabel) {
    const auto draw = [] {
        Painter::window().rect({0, 0}, {400, 300}, tabPathTheme.bg);
        ImGui::SetCursorScreenPos({10, 10});
        TabPath<std::string>{
            .items = {"Wide", "Bold"}, .title = [](const std::string& s) { return s; }, .selection = "Bold"}
            .show("pixels");
    };
    // One run gives both marks and picture: the marks say where the label lies, the picture
    // whether the line really arrives there as pixels. The checks below use points and pixels as
    // the same unit.
    std::vector<Mark> marks;
    h.kit().setRecording(&marks);
    const gl::Image image = h.render(draw, 1, KitHarness::kFrame, tabPathTheme);
    h.kit().setRecording(nullptr);
    const Mark label = texts(marks, "Bold").at(0);
    const int row = static_cast<int>(label.max.y + 2);
    // The leftmost and rightmost ink pixels of the row are kept. If there are none, first stays -1
    // and the check against the label's left edge fails, as the label starts beyond 10.
    int first = -1, last = -1;
    for (int x = 0; x < image.width; ++x) {
        if (!testkit::near(testkit::colourAt(image, x, row), testkit::bytesOf(tabPathTheme.ink), 3)) continue;
        if (first < 0) first = x;
        last = x;
    }
    EXPECT_NEAR(first, label.min.x, 1);
    // last is the index of the final ink pixel, while the label's max.x is the edge after it, so
    // one is added.
    EXPECT_NEAR(last + 1, label.max.x, 1);
    // Nothing of it above or below that row.
    EXPECT_EQ(testkit::colourAt(image, (first + last) / 2, row + 1), testkit::bytesOf(tabPathTheme.bg));
}

TEST_F(TabPathTest, ARuleIsOneFaintPixelLine) {
    KitHarness small({64, 32});
    const gl::Image image = small.render(
        [] {
            Painter::window().rect({0, 0}, {64, 32}, tabPathTheme.bg);
            ImGui::SetCursorScreenPos({0, 10});
            // With no length given the rule runs the full width, so the pixels at 0, 20 and 63 of
            // the 64 are all lit.
            Rule{}.show();
            ImGui::SetCursorScreenPos({40, 0});
            // Length 8 from the top covers rows 0 to 7, so row 4 is lit and row 8 is background
            // again. Column 40 is not one of those sampled for the horizontal rule.
            Rule{.vertical = true}.show(8);
        },
        1, KitHarness::kFrame, tabPathTheme);
    const testkit::Rgb8 faint = testkit::bytesOf(tabPathTheme.ink.movedTowards(tabPathTheme.bg, 0.84));
    for (int x : {0, 20, 63}) {
        EXPECT_TRUE(testkit::near(testkit::colourAt(image, x, 10), faint, 1)) << x;
        EXPECT_EQ(testkit::colourAt(image, x, 9), testkit::bytesOf(tabPathTheme.bg)) << x;
        EXPECT_EQ(testkit::colourAt(image, x, 11), testkit::bytesOf(tabPathTheme.bg)) << x;
    }
    EXPECT_TRUE(testkit::near(testkit::colourAt(image, 40, 4), faint, 1));
    EXPECT_EQ(testkit::colourAt(image, 41, 4), testkit::bytesOf(tabPathTheme.bg));
    EXPECT_EQ(testkit::colourAt(image, 40, 8), testkit::bytesOf(tabPathTheme.bg));
}

// With three inline, Screen, Add and Multiply are tabs and options 3 to 7, Overlay to Burn, go
// into the list.
std::vector<std::string> eight() {
    return {"Screen", "Add", "Multiply", "Overlay", "Soft", "Hard", "Dodge", "Burn"};
}

TEST_F(TabPathTest, ChoicesWithMoreShowTheChosenMoreOptionInTheLabel) {
    std::vector<int> chosen;
    // Selection 5 is "Hard", which lies past the three inline options, so the label reads "Hard ›"
    // in place of "More ›". Only five details are given for eight options.
    const ChoicesWithMore choices{.options = eight(),
                                  .inlineCount = 3,
                                  .selection = 5,
                                  .details = {"d0", "d1", "d2", "d3", "d4"},
                                  .onSelect = [&](int i) { chosen.push_back(i); }};
    const auto draw = [&] { choices.show("blend"); };
    const auto marks = frame(draw);
    for (const char* t : {"Screen", "Add", "Multiply"})
        EXPECT_EQ(texts(marks, t).at(0).colour, tabPathDim) << t;
    // Two slashes stand between the three tabs and one before the more label.
    EXPECT_EQ(texts(marks, "/").size(), 3u);
    const Mark label = texts(marks, "Hard \u203a").at(0);
    EXPECT_EQ(label.colour, tabPathTheme.ink);
    const auto lines = underlines(marks);
    ASSERT_EQ(lines.size(), 1u) << "only the more label is underlined";
    EXPECT_FLOAT_EQ(lines[0].min.x, label.min.x);
    EXPECT_FLOAT_EQ(lines[0].min.y, label.max.y + 2);

    // The list: options 3 to 7, the chosen one checked, details by index.
    const ActionSection section = choices.moreSection();
    EXPECT_EQ(section.title, "More");
    ASSERT_EQ(section.items.size(), 5u);
    // Details go by option index, not by place in the list: the first row is option 3 and gets
    // "d3", the second "d4", and options 5 to 7 have no detail and get an empty one.
    const char* details[] = {"d3", "d4", "", "", ""};
    for (std::size_t i = 0; i < 5; ++i) {
        const CardAction& item = section.items[i];
        SCOPED_TRACE(item.title);
        EXPECT_EQ(item.title, eight()[i + 3]);
        EXPECT_EQ(item.detail, details[i]);
        EXPECT_EQ(item.icon, std::optional<std::string>("Blend"));
        EXPECT_EQ(item.checked, i + 3 == 5);
        EXPECT_TRUE(item.run);
    }

    // Opened, the dropdown lists them; choosing the chosen one again still reports it, after the close.
    click(label.centre(), draw);
    ASSERT_TRUE(Dropdown::shared().isOpen());
    const auto open = frame(draw);
    // The closed label "Hard ›" does not count here because the whole text must match, so exactly
    // one "Hard" is the row.
    for (int i = 3; i < 8; ++i) EXPECT_EQ(texts(open, eight()[i]).size(), 1u) << i;
    EXPECT_EQ(texts(open, "\u2713").size(), 1u);
    EXPECT_EQ(texts(open, "d3").size(), 1u);
    bool closedFirst = false;
    // A second view with the same choices, whose callback notes whether the dropdown is already
    // closed when the choice arrives. It reports into the same vector, so the check for a single 5
    // also shows that opening a list reports nothing.
    const ChoicesWithMore watching{choices.options, 3, 5, choices.details, [&](int i) {
                                       closedFirst = !Dropdown::shared().isOpen();
                                       chosen.push_back(i);
                                   }};
    const auto drawWatching = [&] { watching.show("watching"); };
    frame(drawWatching);
    click(texts(frame(drawWatching), "Hard \u203a").at(0).centre(), drawWatching);
    const Mark row = texts(frame(drawWatching), "Hard").at(0);
    // Taps from the clicks that opened the lists are cleared, so that only the one for choosing
    // the row is counted.
    h.haptics.performed.clear();
    click(row.centre(), drawWatching);
    EXPECT_EQ(chosen, std::vector<int>{5});
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(h.haptics.performed, std::vector<Tap>{Tap::alignment});
    EXPECT_FALSE(Dropdown::shared().isOpen());
}

// The more list lives as long as its dropdown: the keyboard highlight moves on from frame to frame and
// stays lit.
TEST_F(TabPathTest, ChoicesWithMoreKeepTheirListWhileOpen) {
    const ChoicesWithMore choices{.options = eight(), .inlineCount = 3, .selection = 0};
    const auto draw = [&] { choices.show("keys"); };
    click(texts(frame(draw), "More \u203a").at(0).centre(), draw);
    ASSERT_TRUE(Dropdown::shared().isOpen());
    frame(draw);
    // Each key is held for one frame and released for one, so the two count as separate presses.
    // The first lights Overlay and the second Soft. If the list were made anew in each frame, the
    // highlight would be lost and the second press could not get past Overlay.
    for (int scancode : {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN}) {
        h.holdKey(scancode);
        frame(draw);
        h.holdKey(scancode, false);
        frame(draw);
    }
    const auto open = frame(draw);
    // Rectangles drawn under a row's title: the panel's for every row, the highlight's for the lit one.
    const auto under = [&](const std::string& title) {
        // Counts are compared between rows, not with a fixed number, so the test does not depend
        // on how many rectangles make up the panel. A lit row has more under its title than an
        // unlit one.
        const ImVec2 c = texts(open, title).at(0).centre();
        int n = 0;
        for (const Mark& m : open)
            if (m.kind != Mark::Kind::text && m.min.x <= c.x && m.min.y <= c.y && m.max.x >= c.x &&
                m.max.y >= c.y)
                ++n;
        return n;
    };
    EXPECT_GT(under("Soft"), under("Overlay")) << "the second option of the list is lit";
    // Hard, one row further down, is as plain as Overlay, so the highlight neither went too far
    // nor left a trace behind.
    EXPECT_EQ(under("Hard"), under("Overlay"));
}

TEST_F(TabPathTest, ChoicesWithoutMoreAndWithNothingChosen) {
    const auto all = frame([] {
        // Three options with three inline leave nothing for a list, so the more label and the
        // slash before it are gone.
        ChoicesWithMore{.options = {"A", "B", "C"}, .inlineCount = 3, .selection = 1}.show("all");
    });
    EXPECT_EQ(texts(all, "/").size(), 2u) << "only the tabs' separators";
    EXPECT_TRUE(texts(all, "More \u203a").empty());
    EXPECT_EQ(underlines(all).size(), 1u);

    const auto none =
        frame([] { ChoicesWithMore{.options = eight(), .inlineCount = 2, .selection = -1}.show("none"); });
    EXPECT_TRUE(underlines(none).empty());
    EXPECT_EQ(texts(none, "More \u203a").at(0).colour, tabPathDim);
    const auto tabbed =
        frame([] { ChoicesWithMore{.options = eight(), .inlineCount = 2, .selection = 1}.show("tab"); });
    EXPECT_EQ(texts(tabbed, "Add").at(0).colour, tabPathTheme.ink);
    EXPECT_EQ(texts(tabbed, "More \u203a").at(0).colour, tabPathDim);
}

}  // namespace
}  // namespace tessaron
