// The settings window: the card's size, the backdrop, the sidebar's search (headings, the empty result,
// Return, the chosen row under a query), the pane column and the bare panes, and the three ways of closing
// with what stays for the next opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "kit/tab_path.h"
#include "settings_rig.h"
#include "window/key_dispatch.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using testkit::SettingsRig;

TEST(SettingsView, TheCardKeepsItsMarginsUpToItsLargestSizeAndNeverGoesNegative) {
    struct Case {
        ImVec2 window, card;
    };
    // The margins take 48 off the width and 96 off the height: 1200 x 800 gives 1152 x 704. At
    // 1600 x 1000 that would be 1552 x 904, so the largest size of 1480 x 860 holds. At 40 x 80
    // both differences are negative and become 0.
    for (const Case& c : {Case{{1600, 1000}, {1480, 860}}, Case{{1200, 800}, {1152, 704}},
                          Case{{3000, 2000}, {1480, 860}}, Case{{40, 80}, {0, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.window.x << " x " << c.window.y);
        EXPECT_EQ(SettingsView::cardSize(c.window).x, c.card.x);
        EXPECT_EQ(SettingsView::cardSize(c.window).y, c.card.y);
        SettingsRig r(c.window);
        r.frame();
        const SettingsView::Box card = r.view->drawn().card;
        EXPECT_EQ(card.width(), c.card.x);
        EXPECT_EQ(card.height(), c.card.y);
        EXPECT_NEAR((card.min.x + card.max.x) / 2, c.window.x / 2, 0.5);
        EXPECT_NEAR((card.min.y + card.max.y) / 2, c.window.y / 2, 0.5);
        // A window smaller than the margins shows the backdrop alone.
        EXPECT_EQ(r.view->drawn().rows.empty(), c.card.x == 0);
    }
}

TEST(SettingsView, TheBackdropDimsByThePalettesLightness) {
    struct Case {
        const char* palette;
        double opacity;
    };
    for (const Case& c : {Case{"paper", 0.22}, Case{"night", 0.45}, Case{"graphite", 0.45}}) {
        SCOPED_TRACE(c.palette);
        SettingsRig r;
        r.model->choosePalette(c.palette);
        const std::vector<Mark> marks = r.marks();
        ASSERT_FALSE(marks.empty());
        // The first mark is the backdrop because it is drawn before everything it lies under;
        // anything drawn ahead of it would break this test.
        const Mark& backdrop = marks.front();
        EXPECT_EQ(backdrop.kind, Mark::Kind::rect);
        EXPECT_EQ(backdrop.colour, (RGB{0, 0, 0}));
        EXPECT_DOUBLE_EQ(backdrop.opacity, c.opacity);
        EXPECT_EQ(backdrop.min.x, 0);
        EXPECT_EQ(backdrop.max.x, 1600);
        EXPECT_EQ(backdrop.max.y, 1000);
    }
}

TEST(SettingsView, TheSidebarListsTheGroupsThatHaveMatches) {
    SettingsRig r;
    r.model->choosePalette("paper");
    r.frame();
    // Headings stand under the search field's well and its 14 points, and the 2 points of the stack:
    // the first group's at once, a later group's 12 points further down.
    const float start = r.view->drawn().search.max.y + 14 + 2;
    const auto headings = [&] {
        std::vector<SettingsGroup> out;
        for (const auto& [group, box] : r.view->drawn().headings) out.push_back(group);
        return out;
    };
    EXPECT_EQ(headings(), (std::vector<SettingsGroup>{SettingsGroup::tessaron, SettingsGroup::devices,
                                                      SettingsGroup::help}));
    EXPECT_EQ(r.view->drawn().rows.size(), 10u);
    EXPECT_NEAR(r.view->drawn().headings.front().second.min.y, start, 0.01);
    EXPECT_EQ(r.view->drawn().chosenRow, SettingsSection::general);
    EXPECT_FALSE(r.view->drawn().nothingFound);

    r.type("monitor");
    EXPECT_EQ(r.view->query(), "monitor");
    EXPECT_EQ(headings(), std::vector<SettingsGroup>{SettingsGroup::devices});
    // Devices is now the first heading drawn, yet it keeps the 12 points of a later group: the gap
    // goes with the group's place in the full list, not in the matches.
    EXPECT_NEAR(r.view->drawn().headings.front().second.min.y, start + 12, 0.01);
    ASSERT_EQ(r.view->drawn().rows.size(), 1u);
    EXPECT_EQ(r.view->drawn().rows.front().first, SettingsSection::displays);
    // The pane shown is hidden by the query: no row is marked, and the pane stays.
    EXPECT_EQ(r.view->drawn().chosenRow, std::nullopt);
    EXPECT_TRUE(r.view->drawn().column);
    EXPECT_EQ(r.model->settingsSection.get(), SettingsSection::general);

    // Cleared, every row is back with the shown section marked again.
    for (int i = 0; i < 7; ++i) r.press(SDL_SCANCODE_BACKSPACE);
    // Seven presses, one for each letter of "monitor".
    EXPECT_EQ(r.view->query(), "");
    EXPECT_EQ(r.view->drawn().rows.size(), 10u);
    EXPECT_EQ(r.view->drawn().chosenRow, SettingsSection::general);

    r.type("xyz");
    const std::vector<Mark> marks = r.marks();
    EXPECT_TRUE(r.view->drawn().headings.empty());
    EXPECT_TRUE(r.view->drawn().rows.empty());
    EXPECT_TRUE(r.view->drawn().nothingFound);
    EXPECT_TRUE(SettingsRig::hasText(marks, "Nothing called that."));
    // Texts are compared whole, so this looks for the group's heading and is not misled by a
    // longer text with the name in it.
    EXPECT_FALSE(SettingsRig::hasText(marks, "Tessaron"));
    EXPECT_TRUE(SettingsRig::hasText(marks, "Palette")) << "the General pane still shows";
}

TEST(SettingsView, ReturnShowsTheFirstMatchAndNothingWithoutOne) {
    struct Case {
        const char* query;
        SettingsSection shown;
    };
    // "sound" is expected to lead to Listening, "xyz" matches nothing and leaves the starting
    // section, and "MINI" shows that case does not matter.
    for (const Case& c : {Case{"sound", SettingsSection::listening}, Case{"xyz", SettingsSection::stage},
                          Case{"MINI", SettingsSection::mini}}) {
        SCOPED_TRACE(c.query);
        SettingsRig r;
        // The start is none of the sections that the matching queries lead to, so a Return that
        // did nothing would be noticed.
        r.model->settingsSection.set(SettingsSection::stage);
        r.type(c.query);
        r.press(SDL_SCANCODE_RETURN);
        EXPECT_EQ(r.model->settingsSection.get(), c.shown);
    }
}

TEST(SettingsView, ARowShowsItsSectionAndTheChosenOneChangesNothing) {
    SettingsRig r;
    r.frame();
    // Counts the changes the model reports. A click on the section already shown must not report
    // one, which comparing the section alone could not tell.
    int told = 0;
    r.model->settingsSection.observe([&] { ++told; });
    r.clickText("General");
    EXPECT_EQ(told, 0);
    r.clickText("Stage");
    EXPECT_EQ(r.model->settingsSection.get(), SettingsSection::stage);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(r.view->drawn().chosenRow, SettingsSection::stage);
    // The chosen row carries the pane's bg under it, in ink; another row is quiet.
    const Theme& theme = r.model->theme();
    const std::vector<Mark> marks = r.marks();
    const Mark stage = SettingsRig::text(marks, "Stage");
    EXPECT_EQ(stage.colour, theme.ink);
    EXPECT_EQ(SettingsRig::text(marks, "Video").colour, theme.ink.movedTowards(theme.bg, 0.38));
    // Looks for any rectangle in the background colour, 202 wide, that reaches above and below the
    // row's text. Other rectangles may share the colour, so the width and the height are needed
    // too.
    bool underlaid = false;
    for (const Mark& m : marks)
        underlaid |= m.kind == Mark::Kind::rect && m.colour == theme.bg && m.min.y < stage.min.y &&
                     m.max.y > stage.max.y && m.max.x - m.min.x == 202;
    EXPECT_TRUE(underlaid);
}

TEST(SettingsView, PanesSitInAPaddedColumnButTheMiniPlayersAndTheControllersAreBare) {
    struct Case {
        ImVec2 window;
        float column;  // width
    };
    // At 1600 the pane is 1480 - 231 = 1249 wide, and less 40 on both sides that leaves 1169, so
    // the limit of 960 holds. At 1200 the column gets what is left: 1152 - 231 - 80 = 841.
    for (const Case& c : {Case{{1600, 1000}, 960}, Case{{1200, 800}, 1152 - 231 - 80}}) {
        SettingsRig r(c.window);
        // The hooks store the area they are given. Both are emptied before each section, so a
        // value afterwards means that this section's frames called the hook.
        std::optional<SettingsView::Box> mini, controllers;
        r.view->hooks.miniPane = [&](SettingsView::Box area) { mini = area; };
        r.view->hooks.controllersPane = [&](SettingsView::Box area) { controllers = area; };
        for (const SettingsSection s : allSettingsSections()) {
            SCOPED_TRACE(std::string(enumName(s)) + " at " + std::to_string(c.window.x));
            r.model->settingsSection.set(s);
            mini.reset();
            controllers.reset();
            r.frame();
            r.frame();  // the column's scroll bar follows the content of the frame before
            const SettingsView::Drawn& d = r.view->drawn();
            EXPECT_EQ(d.pane.min.x, d.card.min.x + 231) << "the sidebar's 230 and the rule";
            EXPECT_EQ(d.pane.max.x, d.card.max.x);
            const bool bare = s == SettingsSection::mini || s == SettingsSection::controllers;
            EXPECT_EQ(d.column.has_value(), !bare);
            EXPECT_EQ(mini.has_value(), s == SettingsSection::mini);
            EXPECT_EQ(controllers.has_value(), s == SettingsSection::controllers);
            // For a section with a column this picks `controllers`, which is then empty, so the
            // checks inside run for the two bare panes alone.
            if (const std::optional<SettingsView::Box>& area =
                    s == SettingsSection::mini ? mini : controllers) {
                EXPECT_EQ(area->min.x, d.pane.min.x);
                EXPECT_EQ(area->min.y, d.pane.min.y);
                EXPECT_EQ(area->max.x, d.pane.max.x);
                EXPECT_EQ(area->max.y, d.pane.max.y);
            }
            if (d.column) {
                EXPECT_EQ(d.column->min.x, d.pane.min.x + 40);
                EXPECT_EQ(d.column->min.y, d.pane.min.y + 34);
                // A pane taller than the area scrolls, and the bar takes its width from the column.
                const bool scrolls = d.column->height() + 2 * 34 > d.pane.height();
                const float bar = scrolls ? ImGui::GetStyle().ScrollbarSize : 0;
                // The bar matters in the narrow window, where 841 less the bar is under the limit;
                // in the wide one there is room to spare beside the 960.
                EXPECT_EQ(d.column->width(), std::min(c.column, d.pane.width() - 80 - bar));
            }
        }
    }
}

TEST(SettingsView, TheCloseKeyTheBackdropAndEscCloseAndTheNextOpeningStartsAfresh) {
    enum class Way { closeKey, backdrop, escape };
    for (const Way way : {Way::closeKey, Way::backdrop, Way::escape}) {
        SCOPED_TRACE(static_cast<int>(way));
        SettingsRig r;
        r.model->settingsSection.set(SettingsSection::stage);
        r.type("sta");
        // The search must hold something now, or finding it empty after the next opening would
        // prove nothing.
        ASSERT_EQ(r.view->query(), "sta");
        const SettingsView::Box card = r.view->drawn().card;
        switch (way) {
            case Way::closeKey: {
                const SettingsView::Box key = r.view->drawn().close;
                EXPECT_EQ(key.max.x, card.max.x - 12);
                EXPECT_EQ(key.min.y, card.min.y + 12);
                EXPECT_EQ(key.width(), 28);
                r.click({(key.min.x + key.max.x) / 2, (key.min.y + key.max.y) / 2});
                break;
            }
            case Way::backdrop:
                // A click on the card itself keeps the settings.
                r.click({card.max.x - 100, card.max.y - 20});
                EXPECT_TRUE(r.model->settingsOpen.get());
                // Halfway between the window's corner and the card's: the card starts at (60, 70),
                // so the click lands at (30, 35), on the backdrop.
                r.click({card.min.x / 2, card.min.y / 2});
                break;
            case Way::escape: {
                // The key goes straight to the dispatcher, not through the harness. With
                // `textInput` set, it shows that Esc closes the settings even while the search
                // field has the keyboard.
                KeyFacts esc;
                esc.code = keycode::escape;
                esc.textInput = true;  // typing in the search field
                EXPECT_EQ(dispatchKey(esc, *r.model).action, KeyAction::settingsClosed);
                break;
            }
        }
        EXPECT_FALSE(r.model->settingsOpen.get());
        // Drawn on while it fades, then opened again: the same section, an empty search.
        r.settle(0.3);
        // Opened through the model's own call this time, where the rig sets `settingsOpen`
        // directly. The section lives in the model and stays, while the query belongs to the view
        // and has to be emptied.
        r.model->openSettings();
        r.frame();
        EXPECT_EQ(r.model->settingsSection.get(), SettingsSection::stage);
        EXPECT_EQ(r.view->query(), "");
        EXPECT_EQ(r.view->drawn().rows.size(), 10u);
    }
}

}  // namespace
}  // namespace tessaron
