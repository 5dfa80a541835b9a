// The templates browser: the panel's size, the source, kind and search filters with their texts and
// counts, the kind menu, what is picked and ringed, the opening on an imported template, and the ways of
// closing.
#include <gtest/gtest.h>

#include <algorithm>

#include "cards/actions_list.h"
#include "onboarding/template_tabs.h"
#include "platform/core/file_io.h"
#include "platform/core/json.h"
#include "templates_rig.h"

namespace tessaron {
namespace {

using testkit::makeTemplate;
using testkit::TemplatesRig;

// Two built-in looks with a Glow card (one of them Glow alone), one with a Bloom card, two names that
// differ by an accent, and two of the user's.
std::vector<Template> sample() {
    // The order counts: the tests expect the tiles in it, the first entry is the one picked by
    // default, and the user's two stand last so that cutting the list to five drops just them.
    // Card titles differ from the enum's names: EffectKind::bloom is titled Glow and
    // EffectKind::poppies is titled Bloom, which the search cases rely on.
    return {makeTemplate("soft", "Soft Light", "Print", {EffectKind::grain, EffectKind::bloom}),
            makeTemplate("petals", "Petals", "Liquid", {EffectKind::poppies}),
            makeTemplate("haze", "Haze", "Lens", {EffectKind::bloom, EffectKind::bloom}),
            makeTemplate("cafe-accent", "Caf\u00E9", "Time", {EffectKind::grain}),
            makeTemplate("cafe-plain", "Cafe", "Grid"),
            makeTemplate("m1", "Night Walk", "Yours", {EffectKind::dither}, true),
            makeTemplate("m2", "Morning", "Yours", {}, true)};
}

// The panel leaves 24 points on each side until it reaches 1280 x 900. A window of 1000 x 700
// gives 1000 - 48 = 952 by 700 - 48 = 652. At 1600 x 1000 the margins alone would leave 1552 x
// 952, so both limits apply. At 30 x 30 the margins exceed the window, and the size must stop at 0
// instead of going negative.
TEST(TemplatesView, ThePanelKeepsItsMarginsUpToItsLargestSize) {
    struct Case {
        ImVec2 window, panel;
    };
    for (const Case& c :
         {Case{{1000, 700}, {952, 652}}, Case{{1600, 1000}, {1280, 900}}, Case{{30, 30}, {0, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.window.x << " x " << c.window.y);
        // The harness's own surface stays 1600 x 1000 in each case; only the size handed to the
        // view changes.
        TemplatesRig r(c.window);
        r.open(sample());
        const TemplatesView::Box panel = r.view->drawn().panel;
        EXPECT_EQ(panel.width(), c.panel.x);
        EXPECT_EQ(panel.height(), c.panel.y);
        // This holds for the empty panel too, which must still sit at 15, 15 in the smallest
        // window.
        EXPECT_NEAR(panel.centre().x, c.window.x / 2, 0.5);
        EXPECT_NEAR(panel.centre().y, c.window.y / 2, 0.5);
    }
}

// A template is listed when it passes the kind filter and the query is found in its name, its kind
// or a card's title. So "ight" finds Soft Light and Night Walk by name, while "yours" finds the
// user's two by kind.
TEST(TemplatesView, SearchMatchesNamesKindsAndCardTitlesCaseFoldedAndComposed) {
    struct Case {
        const char* query;
        std::optional<std::string> kind;
        std::vector<std::string> found;
    };
    const std::vector<std::string> all{"soft", "petals", "haze", "cafe-accent", "cafe-plain", "m1", "m2"};
    for (const Case& c : {
             Case{" GLOW ", {}, {"soft", "haze"}},     // the Glow title, capitals and blanks around
             Case{"bloom", {}, {"petals"}},            // the Bloom title, not the Glow kind's raw name
             Case{"yours", {}, {"m1", "m2"}},          // the kind of the user's
             Case{"yours", "Print", {}},               // found under no single kind
             Case{"   ", {}, all},                     // blanks alone filter nothing
             Case{"cafe\u0301", {}, {"cafe-accent"}},  // decomposed finds composed
             Case{"caf\u00E9", {}, {"cafe-accent"}},   // an accent misses the plain letter
             Case{"cafe", {}, {"cafe-plain"}},
             Case{"CAF\u00C9", {}, {"cafe-accent"}},                        // capitals find small letters
             Case{"", "Lens", {"haze"}}, Case{"ight", {}, {"soft", "m1"}},  // anywhere in a word
         }) {
        SCOPED_TRACE(c.query);
        TemplatesRig r;
        r.open(sample());
        // Set after open(), which has already drawn a frame: an opening browser starts with fresh
        // filters, so values set earlier could be lost.
        r.view->state().kind = c.kind;
        r.view->state().query = c.query;
        r.frame();
        EXPECT_EQ(r.tileIds(), c.found);
        // The tiles come from the last drawn frame, filtered() from the state as it is now. Both
        // must give the same ids in the same order.
        std::vector<std::string> filtered;
        for (const Template& t : r.view->filtered()) filtered.push_back(t.id);
        EXPECT_EQ(filtered, c.found);
    }
}

TEST(TemplatesView, SourcesFilterByOwnerAndTheEmptyGridSaysWhy) {
    struct Case {
        bool withMine;
        TemplatesView::Source source;
        const char* query;
        std::optional<std::string> kind;
        std::optional<std::string> empty;
    };
    const std::string none = TemplatesView::kNoneOfYours, noMatch = TemplatesView::kNoMatch;
    // The text depends on the query as typed. With no templates of the user's, an empty query says
    // there are none, but two blanks already count as a search and give the no-match text,
    // although blanks filter nothing. In the third case the user has two templates, yet none of
    // the Print kind, and the text is still the one for none.
    for (const Case& c : {Case{false, TemplatesView::Source::yours, "", {}, none},
                          Case{false, TemplatesView::Source::yours, "  ", {}, noMatch},
                          Case{true, TemplatesView::Source::yours, "", "Print", none},
                          Case{true, TemplatesView::Source::all, "zzz", {}, noMatch},
                          Case{true, TemplatesView::Source::yours, "", {}, std::nullopt}}) {
        SCOPED_TRACE(testing::Message()
                     << c.withMine << " " << static_cast<int>(c.source) << " '" << c.query << "'");
        std::vector<Template> list = sample();
        // Keeps the five built-in entries and drops m1 and m2 from the end.
        if (!c.withMine) list.resize(5);
        TemplatesRig r;
        r.open(list);
        r.view->state().source = c.source;
        r.view->state().query = c.query;
        r.view->state().kind = c.kind;
        // marks() draws a frame of its own, so the state set above has reached drawn() by the time
        // it is read below.
        const std::vector<Painter::Mark> marks = r.marks();
        EXPECT_EQ(r.view->drawn().empty, c.empty);
        if (c.empty) {
            EXPECT_TRUE(TemplatesRig::hasText(marks, *c.empty));
            EXPECT_TRUE(r.tileIds().empty());
            EXPECT_FALSE(r.view->drawn().pane) << "nothing chosen, nothing listed: no pane";
        } else {
            EXPECT_EQ(r.tileIds(), (std::vector<std::string>{"m1", "m2"}));
        }
    }
    // Tab positions count from 0 and there are three tabs, so 3 is the first position that names
    // no source.
    EXPECT_EQ(TemplatesView::sourceOf(1), TemplatesView::Source::tessaron);
    EXPECT_EQ(TemplatesView::sourceOf(3), std::nullopt);
}

TEST(TemplatesView, CountsIgnoreTheFiltersAndAnotherTabKeepsTheRest) {
    TemplatesRig r;
    // These go through the store because openTemplates() is to load them itself; the rig's open()
    // would replace the whole list and bypass that.
    for (const char* id : {"5a0d3e1c-0000-4000-8000-000000000001", "5a0d3e1c-0000-4000-8000-000000000002"}) {
        Template t = makeTemplate(id, "Mine", "Yours", {EffectKind::grain}, true);
        ASSERT_TRUE(Template::write(t).ok());
    }
    r.model->openTemplates();
    r.frame();
    // Nine built-in templates and the two just written. Adding or removing a built-in one changes
    // this number, the tab texts and the menu's first line.
    ASSERT_EQ(r.model->templates.get().size(), 11u);
    const std::vector<std::string> tabs{"All  11", "Tessaron  9", "Yours  2"};
    EXPECT_EQ(r.view->tabItems(), tabs);
    // Asks for the section anew at each call, so the texts before and after the filters change can
    // be compared.
    const auto details = [&] {
        std::vector<std::string> out;
        for (const CardAction& a : r.view->kindSection().items) out.push_back(a.detail);
        return out;
    };
    const std::vector<std::string> before = details();
    // "All kinds" and six kinds. Yours is not among them: the user's templates are reached by the
    // tab instead.
    ASSERT_EQ(before.size(), 7u);
    EXPECT_EQ(before[0], "Every template, 11 in all.");
    EXPECT_EQ(r.view->kindSection().title, "Show");
    EXPECT_TRUE(r.view->kindSection().items[0].checked);

    // The choice is an id and the kind a display name, hence the two spellings. All three settings
    // are given values that differ from the starting state, so a tab click that reset one of them
    // would show.
    r.view->state().chosen = "print";
    r.view->state().kind = "Print";
    r.type("zz");
    // Clicking the Yours tab changes the source alone.
    const TemplatesView::Box tabsBox = r.view->drawn().tabs;
    // The tabs start 2 points inside their box, and two and a half segments further is the middle
    // of the third one, Yours.
    const float segment = TemplateTabs::segment(tabsBox.width(), 3);
    r.click({tabsBox.min.x + 2 + segment * 2.5f, tabsBox.centre().y});
    EXPECT_EQ(r.view->state().source, TemplatesView::Source::yours);
    EXPECT_EQ(r.view->state().chosen, "print");
    EXPECT_EQ(r.view->state().kind, "Print");
    EXPECT_EQ(r.view->state().query, "zz");
    // The counts are still 11, 9 and 2 although the kind, the query and the source now all narrow
    // the grid.
    EXPECT_EQ(r.view->tabItems(), tabs);
    EXPECT_EQ(details(), before);
    EXPECT_TRUE(r.view->kindSection().items[1].checked) << "Print";

    // One template of a kind is singular, none plural.
    TemplatesRig s;
    s.open({makeTemplate("a", "A", "Grid"), makeTemplate("b", "B", "Time"), makeTemplate("c", "C", "Time")});
    // A copy, so that an item can be run after the section it came from is gone. The order is
    // fixed: 0 is "All kinds", then Print, Lens, Liquid, Grid, Time and Layers, which makes item 5
    // Time.
    const std::vector<CardAction> items = s.view->kindSection().items;
    std::vector<std::string> got;
    for (const CardAction& a : items) got.push_back(a.title + ": " + a.detail);
    EXPECT_EQ(got,
              (std::vector<std::string>{"All kinds: Every template, 3 in all.", "Print: 0 templates.",
                                        "Lens: 0 templates.", "Liquid: 0 templates.", "Grid: 1 template.",
                                        "Time: 2 templates.", "Layers: 0 templates."}));
    // Choosing a kind sets it; "All kinds" clears it.
    items[5].run();
    EXPECT_EQ(s.view->state().kind, "Time");
    // Taken from a fresh section, as the menu would be when opened again with Time set.
    s.view->kindSection().items[0].run();
    EXPECT_EQ(s.view->state().kind, std::nullopt);
}

TEST(TemplatesView, TheFirstTileIsPickedUntilOneIsChosenAndAHiddenChoiceKeepsThePane) {
    TemplatesRig r;
    r.open(sample());
    // The default pick shows in what is drawn and gives no haptic tick; a tick belongs to a click
    // on a tile.
    EXPECT_EQ(r.view->drawn().ringed, "soft");
    EXPECT_EQ(r.view->drawn().pane, "soft");
    EXPECT_TRUE(r.h.haptics.performed.empty());

    r.click(r.tile("haze").centre());
    EXPECT_EQ(r.view->state().chosen, "haze");
    // Comparing the whole list proves that the click ticked once, not once for each of its four
    // frames.
    EXPECT_EQ(r.h.haptics.performed, std::vector<Haptics::Pattern>{Haptics::Pattern::alignment});
    EXPECT_EQ(r.view->drawn().ringed, "haze");

    // The search hides it: no ring, yet the pane stays on it.
    r.view->state().query = "bloom";
    r.frame();
    // Haze holds two cards of EffectKind::bloom, but their title is Glow, so only Petals matches.
    EXPECT_EQ(r.tileIds(), std::vector<std::string>{"petals"});
    EXPECT_EQ(r.view->drawn().ringed, std::nullopt);
    EXPECT_EQ(r.view->drawn().pane, "haze");

    // A chosen id that names nothing picks the first listed tile.
    r.view->state().chosen = "gone";
    r.frame();
    EXPECT_EQ(r.view->drawn().ringed, "petals");
    EXPECT_EQ(r.view->drawn().pane, "petals");
}

TEST(TemplatesView, ALongNameIsCutToThePanesFirstColumn) {
    TemplatesRig r;
    std::string longName;
    // Twelve times 15 characters make 180, far more than 300 points can hold.
    for (int i = 0; i < 12; ++i) longName += "Very Long Name ";
    r.open({makeTemplate("long", longName, "Print", {EffectKind::grain}),
            makeTemplate("short", "Short", "Print")});
    ASSERT_EQ(r.view->drawn().pane, "long");
    // Both are optional and are dereferenced below, so the test must stop here if either was not
    // drawn.
    ASSERT_TRUE(r.view->drawn().paneName && r.view->drawn().useKey);
    // It keeps to the header's 300 points, clear of the choices and the keys beside it.
    EXPECT_LE(r.view->drawn().paneName->width(), 300);
    EXPECT_LT(r.view->drawn().paneName->max.x, r.view->drawn().useKey->min.x);
    // A short name is drawn whole.
    r.click(r.tile("short").centre());
    EXPECT_LT(r.view->drawn().paneName->width(), 100);
    // The lower bound catches a name cut down to almost nothing, which the upper one would let
    // pass.
    EXPECT_GT(r.view->drawn().paneName->width(), 10);
}

// A blurb of any length (a shared file's, say) takes three lines at most, the last cut, and leaves the
// grid its tiles.
TEST(TemplatesView, ALongBlurbTakesThreeLinesAtMost) {
    TemplatesRig r;
    Template wordy = makeTemplate("wordy", "Wordy", "Print");
    // 24,000 characters, so a blurb laid out in full would push the grid out of the panel.
    for (int i = 0; i < 4000; ++i) wordy.blurb += "words ";
    r.open({wordy, makeTemplate("short", "Short", "Print")});
    ASSERT_EQ(r.view->drawn().pane, "wordy");
    std::vector<std::string> lines;
    for (const TemplatesRig::Mark& m : r.marks())
        if (m.kind == TemplatesRig::Mark::Kind::text && m.text.starts_with("words")) lines.push_back(m.text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines.back().ends_with("\u2026"));
    const TemplatesRig::Box tile = r.tile("short");
    EXPECT_LT(tile.max.y, r.view->drawn().panel.max.y);
}

TEST(TemplatesView, AnImportedTemplateOpensOnYoursPickedAndEachOpeningStartsAfresh) {
    TemplatesRig r;
    const std::filesystem::path file = r.xdg.home() / "shared.tessaron";
    // Made without the mark of being the user's, as a file from someone else; the import has to
    // put it among theirs.
    Template shared =
        makeTemplate("5a0d3e1c-0000-4000-8000-0000000000aa", "Shared", "Lens", {EffectKind::ripple});
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(writeFileAtomically(file, shared.toJSON().dump()).ok());
    r.model->openTemplateFile({file});
    ASSERT_TRUE(r.model->templatesOpen.get());
    r.frame();
    const std::vector<Template>& mine = Template::loadMine();
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(r.view->state().source, TemplatesView::Source::yours);
    // The id is read back from the store, so the test does not depend on the import keeping the id
    // in the file.
    EXPECT_EQ(r.view->state().chosen, mine.front().id);
    EXPECT_EQ(r.view->drawn().ringed, mine.front().id);
    // The focus is a request for one opening. The frame that follows it must clear it, or the next
    // opening would pick this template again.
    EXPECT_EQ(r.model->templateFocus.get(), std::nullopt);

    // Closed and opened again: the starting state.
    r.view->state().query = "x";
    r.model->templatesOpen.set(false);
    // Draws once while closed, so that the view meets the closed browser before it opens again.
    r.frame();
    r.model->openTemplates();
    r.frame();
    EXPECT_EQ(r.view->state().source, TemplatesView::Source::all);
    EXPECT_EQ(r.view->state().chosen, std::nullopt);
    EXPECT_EQ(r.view->state().query, "");
}

TEST(TemplatesView, TheCloseKeyTheBackdropAndCancelCloseTheBrowser) {
    // The panel is the counter-case: a click on its bare surface must leave the browser open.
    enum class Way { closeKey, backdrop, cancel, panel };
    for (const Way way : {Way::closeKey, Way::backdrop, Way::cancel, Way::panel}) {
        SCOPED_TRACE(static_cast<int>(way));
        // At this size the panel runs from 24, 24 to 976, 676, which leaves a margin of backdrop
        // to click at 10, 10.
        TemplatesRig r({1000, 700});
        r.open(sample());
        const Stack before = r.model->stack.get();
        // A copy, because the frames drawn by click() replace what the view last drew.
        const TemplatesView::Drawn d = r.view->drawn();
        switch (way) {
            case Way::closeKey:
                EXPECT_EQ(d.close.max.x, d.panel.max.x - 16);
                EXPECT_EQ(d.close.width(), 28);
                r.click(d.close.centre());
                break;
            case Way::backdrop:
                r.click({10, 10});
                break;
            case Way::cancel:
                r.click(d.cancel->centre());
                break;
            case Way::panel:
                // Ten points in from the lower left corner, at 34, 666: inside the panel.
                r.click({d.panel.min.x + 10, d.panel.max.y - 10});
                break;
        }
        EXPECT_EQ(r.model->templatesOpen.get(), way == Way::panel);
        EXPECT_TRUE(r.model->stack.get() == before) << "nothing applied";
    }
}

}  // namespace
}  // namespace tessaron
