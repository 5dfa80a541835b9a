// The actions menu: what a query shows, how the keyboard highlight moves, what Return and clicks run (and
// in which order), the list's height, its colours and pictures; the same sections as plain menu items;
// and where a dot picture puts its dots.
#include "cards/actions_list.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/action_menu_items.h"
#include "cards/dot_picture.h"
#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Mark = Painter::Mark;

// Flattens sections for comparison: a section's title in brackets, then its actions. Choices do
// not appear, so a match through a choice shows as its action's title.
std::vector<std::string> titles(const std::vector<ActionSection>& sections) {
    std::vector<std::string> out;
    for (const ActionSection& section : sections) {
        out.push_back("[" + section.title + "]");
        for (const CardAction& action : section.items) out.push_back(action.title);
    }
    return out;
}

// Five actions in two sections. With a log, the run callbacks append to it through the pointer, so
// the vector must outlive them; without one they do nothing. Presets has choices but no run of its
// own, which several tests rely on.
std::vector<ActionSection> sample(std::vector<std::string>* log = nullptr) {
    const auto run = [log](std::string what) -> std::function<void()> {
        return [log, what] {
            if (log) log->push_back(what);
        };
    };
    return {{.title = "Look",
             .items = {{.title = "Glow", .detail = "Soft light around the bright parts", .run = run("glow")},
                       {.title = "Crème", .run = run("creme")},
                       {.title = "Presets",
                        .choices = {{.title = "Sunrise", .run = run("sunrise")},
                                    {.title = "Dusk", .run = run("dusk")}}}}},
            {.title = "Order",
             .items = {{.title = "Move Up", .run = run("up")}, {.title = "Remove", .run = run("remove")}}}};
}

TEST(ActionsList, SearchShowsWholeMatchingActionsUnderTheirSections) {
    // The query is trimmed and lower-cased, then looked for inside titles, details and choices. A
    // section without a match is left out altogether. "e" brings back everything because Glow has
    // it in its detail.
    const struct {
        const char* query;
        std::vector<std::string> shown;
    } cases[] = {
        {"", {"[Look]", "Glow", "Crème", "Presets", "[Order]", "Move Up", "Remove"}},
        {" \t ", {"[Look]", "Glow", "Crème", "Presets", "[Order]", "Move Up", "Remove"}},
        {"GLOW", {"[Look]", "Glow"}},
        {"  bright ", {"[Look]", "Glow"}},  // the detail is searched
        {"creme", {}},                      // accents are not folded
        {"CRÈME", {"[Look]", "Crème"}},     // but lower-cased letter by letter
        {"sunrise", {"[Look]", "Presets"}},
        {"order", {}},  // a section's title alone finds nothing
        {"e", {"[Look]", "Glow", "Crème", "Presets", "[Order]", "Move Up", "Remove"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const ActionsList list{.sections = sample(), .query = c.query};
        EXPECT_EQ(titles(list.filteredSections()), c.shown);
    }
    // Found through one choice, the action keeps all of them.
    const ActionsList list{.sections = sample(), .query = "dusk"};
    EXPECT_EQ(list.filteredSections().at(0).items.at(0).choices.size(), 2u);
}

TEST(ActionsList, KeysMoveTheHighlightAlongTheShownActions) {
    ActionsList list{.sections = sample()};
    const auto idOf = [&](std::size_t section, std::size_t item) {
        return list.sections[section].items[item].id;
    };
    list.moveHighlight(-1);  // Up from nothing: the first
    EXPECT_EQ(list.highlighted, idOf(0, 0));
    list.moveHighlight(1);
    list.moveHighlight(1);  // "Presets" has no run and still takes part
    EXPECT_EQ(list.highlighted, idOf(0, 2));
    // Two actions remain after Presets, Move Up and Remove, so three of the five steps run into
    // the end and must not wrap round.
    for (int i = 0; i < 5; ++i) list.moveHighlight(1);  // stays on the last
    EXPECT_EQ(list.highlighted, idOf(1, 1));
    // The highlight is on Remove, which "up" filters out. A step from a hidden action starts over
    // at the first one shown, here Move Up.
    list.query = "up";  // hides the highlighted one
    list.moveHighlight(1);
    EXPECT_EQ(list.highlighted, idOf(1, 0));
    list.query = "nothing like it";
    list.moveHighlight(1);
    EXPECT_EQ(list.highlighted, idOf(1, 0));
}

TEST(ActionsList, ReturnRunsTheTargetAfterDone) {
    std::vector<std::string> log;
    const auto sections = sample(&log);
    // done comes before the action in each case that runs anything, and is not called when nothing
    // runs. A highlighted action without run does not fall back to the first runnable one.
    const struct {
        const char* name;
        std::vector<ActionSection> sections;
        std::optional<Uuid> highlighted;
        std::string query;
        std::vector<std::string> ran;
    } cases[] = {
        {"nothing highlighted: the first that runs", sections, std::nullopt, "", {"done", "glow"}},
        {"only one without run shown: nothing", sections, std::nullopt, "sun", {}},
        {"skipping leading ones without run",
         {{.items = {{.title = "Idle"}, {.title = "Busy", .run = [&] { log.push_back("busy"); }}}}},
         std::nullopt,
         "",
         {"done", "busy"}},
        {"the highlighted one", sections, sections[1].items[0].id, "", {"done", "up"}},
        {"a highlighted one without run: nothing", sections, sections[0].items[2].id, "", {}},
        {"an empty list: nothing", {}, std::nullopt, "", {}},
        {"nothing shown: nothing", sections, std::nullopt, "zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const ActionsList list{.sections = c.sections,
                               .done = [&] { log.push_back("done"); },
                               .query = c.query,
                               .highlighted = c.highlighted};
        list.submit();
        EXPECT_EQ(log, c.ran);
    }
}

TEST(ActionsList, HeightCountsEverySectionWhateverTheQuery) {
    const std::string sixty(60, 'x');
    ActionsList list{
        .sections = {{.items = {{.title = "a", .choices = {{.title = "c"}}}, {.title = "b"}, {.title = "c"}}},
                     {.items = {{.title = "d", .detail = sixty}, {.title = "e"}, {.title = "f"}}}},
        .searchable = true};
    EXPECT_FLOAT_EQ(list.listHeight(), 447);
    // Only d matches now, yet the height stays as for all six actions, so the list does not change
    // size while someone types.
    list.query = "d";
    EXPECT_FLOAT_EQ(list.listHeight(), 447);
    list.sections[1].items.push_back({.title = "g"});
    EXPECT_FLOAT_EQ(list.listHeight(), 460);

    // Details are counted in characters, not bytes.
    ActionsList one{
        .sections = {{.items = {{.title = "a", .detail = std::string(50, 'y') + "\u00e9\u00e9"}}}}};
    // 50 letters and two é are 52 characters but 54 bytes. The 53rd character below adds 16;
    // counted in bytes, the detail would already be past that limit here.
    EXPECT_FLOAT_EQ(one.listHeight(), 10 + 28 + 50);
    one.sections[0].items[0].detail += "\u00e9";
    EXPECT_FLOAT_EQ(one.listHeight(), 10 + 28 + 50 + 16);
}

// A searchable list drawn on the harness, its marks recorded.
struct ListRig {
    KitHarness h{{360, 480}};
    std::vector<std::string> log;
    ActionsList list;
    std::vector<Mark> marks;

    // The done callback holds this rig's address, so a rig must not be copied or moved once built.
    // The list is 340 wide to fit the harness's 360.
    explicit ListRig(std::vector<ActionSection> sections) {
        list = ActionsList{.sections = std::move(sections), .searchable = true, .width = 340, .done = [this] {
                               log.push_back("done");
                           }};
    }
    // The marks are cleared first, so text() looks only at the newest frame. Recording is switched
    // off afterwards, so the kit is not left with a pointer to the marks between frames.
    void frame(const Theme& theme = Theme::dusk()) {
        marks.clear();
        h.kit().setRecording(&marks);
        h.frame(
            [this] {
                ImGui::SetCursorScreenPos({0, 0});
                list.show("list");
            },
            KitHarness::kFrame, theme);
        h.kit().setRecording(nullptr);
    }
    void press(int scancode) {
        h.holdKey(scancode);
        frame();
        h.holdKey(scancode, false);
        frame();
    }
    const Mark* text(const std::string& s) const {
        for (const Mark& mark : marks)
            if (mark.kind == Mark::Kind::text && mark.text == s) return &mark;
        return nullptr;
    }
};

TEST(ActionsList, KeysAndClicksOnTheShownList) {
    // The rig starts empty because the sample's callbacks need the address of a log that exists
    // only once the rig is built.
    ListRig rig({});
    std::vector<std::string>& log = rig.log;
    rig.list.sections = sample(&log);
    rig.frame();
    rig.frame();
    rig.press(SDL_SCANCODE_DOWN);
    rig.press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(rig.list.highlighted, rig.list.sections[0].items[1].id);
    rig.press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(log, (std::vector<std::string>{"done", "creme"}));

    // The pointer entering a row highlights it; a click on a chip runs the choice after done.
    log.clear();
    const Mark* glow = rig.text("Glow");
    ASSERT_NE(glow, nullptr);
    // The height of the title but x = 300, near the right end of the 340 wide list, so it is the
    // whole row that reacts to the pointer.
    rig.h.pointer({300, glow->centre().y});
    rig.frame();
    EXPECT_EQ(rig.list.highlighted, rig.list.sections[0].items[0].id);
    rig.frame();
    const Mark* dusk = rig.text("Dusk");
    ASSERT_NE(dusk, nullptr);
    // Down and up go into separate frames, since a click needs a press and a release. Presets has
    // no run, so "dusk" in the log can only come from the chip.
    rig.h.pointer(dusk->centre(), true);
    rig.frame();
    rig.h.pointer(dusk->centre(), false);
    rig.frame();
    EXPECT_EQ(rig.log, (std::vector<std::string>{"done", "dusk"}));
}

TEST(ActionsList, TitleColoursAndPictures) {
    for (const Theme* theme : Theme::all()) {
        SCOPED_TRACE(theme->id);
        ListRig rig({{.items = {{.title = "Delete", .destructive = true, .run = [] {}},
                                {.title = "Plain", .run = [] {}},
                                {.title = "Pictured", .dots = DotPicture::Rows{{true}}}}}});
        rig.frame(*theme);
        const Mark* destroy = rig.text("Delete");
        const Mark* plain = rig.text("Plain");
        ASSERT_TRUE(destroy && plain);
        // A destructive title takes the theme's live colour in graphite and paper only; the other
        // themes draw it in ink like a plain one.
        const bool live = theme->id == "graphite" || theme->id == "paper";
        EXPECT_EQ(destroy->colour, live ? theme->live : theme->ink);
        EXPECT_EQ(plain->colour, theme->ink);
        int crosses = 0;
        // An action without dots gets a × instead. The comparison adds 1 for each such mark;
        // Pictured must bring none.
        for (const Mark& mark : rig.marks) crosses += mark.kind == Mark::Kind::text && mark.text == "\u00d7";
        EXPECT_EQ(crosses, 2);  // the two without a picture
    }
}

TEST(ActionsList, NothingShownSaysSo) {
    ListRig rig(sample());
    rig.list.query = "zzz";
    rig.frame();
    EXPECT_NE(rig.text("Nothing matches."), nullptr);
}

TEST(ActionMenuItems, PlainItemsFromTheSections) {
    using Kind = ActionMenuItems::Entry::Kind;
    const auto run = [] {};
    // A flat description: "-" a separator, "name>" a submenu followed by its entries and "<".
    const auto describe = [](const std::vector<ActionMenuItems::Entry>& entries) {
        std::vector<std::string> out;
        const std::function<void(const std::vector<ActionMenuItems::Entry>&)> walk = [&](const auto& list) {
            for (const auto& entry : list) {
                if (entry.kind == Kind::separator) out.push_back("-");
                if (entry.kind == Kind::item) out.push_back(entry.title + (entry.destructive ? "!" : ""));
                if (entry.kind == Kind::submenu) {
                    out.push_back(entry.title + ">");
                    walk(entry.entries);
                    out.push_back("<");
                }
            }
        };
        walk(entries);
        return out;
    };
    // Separators stand between sections, so three sections give two even when the middle one is
    // empty, and section titles are dropped. "All" stands for the action's own run and appears
    // only when there are choices beside it; an action with neither is left out.
    const struct {
        const char* name;
        std::vector<ActionSection> sections;
        std::vector<std::string> entries;
    } cases[] = {
        {"choices and run: a submenu, a separator, All",
         {{.items = {{.title = "Send", .choices = {{.title = "A"}, {.title = "B"}}, .run = run}}}},
         {"Send>", "A", "B", "-", "All", "<"}},
        {"choices only", {{.items = {{.title = "Send", .choices = {{.title = "A"}}}}}}, {"Send>", "A", "<"}},
        {"neither: absent", {{.items = {{.title = "Idle"}, {.title = "Go", .run = run}}}}, {"Go"}},
        {"three sections, two separators, an empty one too",
         {{.title = "x", .items = {{.title = "One", .run = run}}},
          {.title = "y"},
          {.items = {{.title = "Gone", .destructive = true, .run = run}}}},
         {"One", "-", "-", "Gone!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(ActionMenuItems{c.sections}.entries()), c.entries);
    }
}

TEST(DotPicture, PlacesLitDotsCentredAtTheGridScale) {
    const DotPicture::Rows three(3, std::vector<bool>(3, true));
    const auto dots = DotPicture::layout(three, {16, 16});
    ASSERT_EQ(dots.size(), 9u);
    // The grid is at least 7 cells across, so three rows do not grow to fill the 16: the pitch is
    // 16 / 7 = 2.29 and a dot is 0.74 of it, 1.69.
    const float pitch = 16.0f / 7;
    EXPECT_NEAR(dots[0].diameter, 1.69, 0.01);
    const float block = 3 * pitch;  // ≈ 6.86, centred
    EXPECT_NEAR(block, 6.86, 0.01);
    // A dot sits in the middle of its cell, so half the gap is taken off to get back to the cell's
    // edge: (16 - 6.86) / 2 = 4.57 on the left, and likewise 11.43 at the bottom.
    EXPECT_NEAR(dots[0].min.x - (pitch - dots[0].diameter) / 2, (16 - block) / 2, 1e-4);
    EXPECT_NEAR(dots[8].min.y + dots[8].diameter + (pitch - dots[8].diameter) / 2, (16 + block) / 2, 1e-4);

    const auto wide = DotPicture::layout(three, {40, 20});  // the pitch from the height
    EXPECT_NEAR(wide[0].diameter, 0.74 * 20 / 7, 1e-4);
    EXPECT_NEAR(wide[0].min.x - (20.0f / 7 - wide[0].diameter) / 2, (40 - 3 * 20.0f / 7) / 2, 1e-4);

    // Ten columns exceed 7, so the pitch becomes 20 / 10 = 2. The four rows are 8 high and start
    // at 6; the last dot is in row 3, so its cell starts at 12. Empty rows still take up height.
    const auto ten = DotPicture::layout({std::vector<bool>(10, true), {}, {}, {true}}, {20, 20});
    EXPECT_NEAR(ten.back().min.y - (2 - ten.back().diameter) / 2, (20 - 4 * 2.0f) / 2 + 3 * 2.0f, 1e-4);

    const auto ragged = DotPicture::layout({{true}, {}, {false, true}}, {16, 16});
    // Rows may differ in length, and what lies beyond a row's end is unlit. Unlit cells give no
    // dot, but the lit ones keep their own row and column.
    ASSERT_EQ(ragged.size(), 2u);
    EXPECT_EQ(std::pair(ragged[0].row, ragged[0].column), std::pair(0, 0));
    EXPECT_EQ(std::pair(ragged[1].row, ragged[1].column), std::pair(2, 1));

    EXPECT_TRUE(DotPicture::layout({}, {16, 16}).empty());
    EXPECT_TRUE(DotPicture::layout({{}, {}}, {16, 16}).empty());
}

}  // namespace
}  // namespace tessaron
