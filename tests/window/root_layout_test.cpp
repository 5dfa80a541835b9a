// The main window's layout rules as plain numbers: the panel's width, the shown live controller, the
// column and stage row, the stage area, what shows, the entrance and the expanded stage's moves, the
// panel width's drag and the drag area's decision.
#include "window/root_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "window/split_handle.h"
#include "window/window_drag_area.h"

namespace tessaron {
namespace {

using Rect = RootLayout::Rect;

// The limit is the row less 493, held between 480 and 720, and the stored width is then held
// between 480 and that limit, with 560 standing for nothing stored. Beside the panel the side
// takes 32 + 9 + 32, so where neither end binds, a panel at its limit leaves the stage 420: 1200 −
// 73 − 707.
TEST(RootLayout, PanelWidthIsHeldBetween480AndTheRowsLimit) {
    const struct {
        double row;
        std::optional<double> stored;
        double shown;
    } cases[] = {
        {1500, 560, 560},          {1500, 1000, 720},  // limit 720
        {900, 560, 480},           {900, 1000, 480},   // 900 − 493 is below 480
        {1500, 300, 480},          {900, 300, 480},    //
        {1500, std::nullopt, 560}, {1200, 700, 700},   // 1200 − 493 = 707
        {1100, 700, 607},                              // the limit between the ends
    };
    // Both rules run in turn, as the limit found from the row is what holds the stored width. The
    // −1 appears only in the failure text, for nothing stored.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RootLayout::shownPanelWidth(c.stored, RootLayout::panelLimit(c.row)), c.shown)
            << "row " << c.row << " stored " << c.stored.value_or(-1);
    }
    // At 973 the row less 493 is exactly 480, the turning point. A narrower row, even a negative
    // one, still gives 480, so the limit never falls below the panel's least width.
    EXPECT_DOUBLE_EQ(RootLayout::panelLimit(973), 480);
    EXPECT_DOUBLE_EQ(RootLayout::panelLimit(-50), 480);
}

// The deck and the footer go by the controller that is shown, not by the raw selection: a selected
// id counts only while it is in the list, and otherwise the first of the list is shown.
TEST(RootLayout, TheShownControllerDecidesTheDeckAndTheFooter) {
    using Ids = std::vector<std::int32_t>;
    EXPECT_EQ(RootLayout::shownController({5, 7}, 7), 7);
    EXPECT_EQ(RootLayout::shownController({5, 7}, 9), 5) << "not in the list: the first";
    EXPECT_EQ(RootLayout::shownController({5, 7}, std::nullopt), 5);
    EXPECT_EQ(RootLayout::shownController({}, 7), std::nullopt);
    EXPECT_FALSE(RootLayout::showsOwnDeck(true, Ids{5, 7}, 7));
    // Nothing is selected, so the first id, −1, is shown, and −1 stands for the app's own
    // controller. Selecting 3 in the same list takes the own deck away again.
    EXPECT_TRUE(RootLayout::showsOwnDeck(true, Ids{-1, 3}, std::nullopt));
    EXPECT_FALSE(RootLayout::showsOwnDeck(true, Ids{-1, 3}, 3));
    EXPECT_TRUE(RootLayout::showsOwnDeck(true, Ids{}, std::nullopt)) << "no controller: the own one";
    EXPECT_FALSE(RootLayout::showsOwnDeck(false, Ids{}, std::nullopt)) << "only in Live mode";
}

// A window that starts 30 down, so a rectangle that forgets the window's origin comes out wrong.
// The header's 100 and the footer's 80 are the numbers the expected heights below are built from;
// whatever else a test needs it sets itself.
RootLayout::ColumnInput window(double width, double height) {
    RootLayout::ColumnInput in;
    in.window = {0, 30, width, height};
    in.headerHeight = 100;
    in.footerHeight = 80;
    return in;
}

// The margins of 58 leave 1440 − 116 = 1324 for the column. Downwards, the header ends at 130, a
// rule of 1 puts the row at 131, the row is 718 high, and after another rule the footer runs from
// 850 to 930, the window's bottom edge.
TEST(RootLayout, TheColumnPlacesTheStageTheHandleAndThePanel) {
    RootLayout::ColumnInput in = window(1440, 900);
    in.storedPanelWidth = 600;
    const RootLayout::Column c = RootLayout::column(in);
    EXPECT_EQ(c.header, (Rect{58, 30, 1324, 100}));
    EXPECT_EQ(c.row, (Rect{58, 131, 1324, 900 - 100 - 1 - 81}));
    EXPECT_EQ(c.footer, (Rect{58, c.row.maxY() + 1, 1324, 80}));
    EXPECT_DOUBLE_EQ(c.liveTop, 0);
    // The row of 1324 less 493 would be 831, so the upper end of 720 holds; the stored 600 lies
    // below it and is shown as it is.
    EXPECT_DOUBLE_EQ(c.panelLimit, 720);
    EXPECT_DOUBLE_EQ(c.panelShown, 600);
    // The stage takes what the side leaves: 32 + 9 + 32 + 600.
    EXPECT_EQ(c.stage, (Rect{58, 131, 1324 - 673, c.row.height}));
    // The handle stands 32 from the stage and is 28 shorter than the row at each end. The panel
    // follows after another 32 and ends at 1382, the column's right edge.
    EXPECT_EQ(c.handle, (Rect{58 + 651 + 32, 131 + 28, 9, c.row.height - 56}));
    EXPECT_EQ(c.panel, (Rect{58 + 651 + 32 + 9 + 32, 131, 600, c.row.height}));
    EXPECT_FALSE(c.deck);

    // No share is set yet, so the hidden flag alone decides: the panel gives back its 600 and the
    // 32 before it, and the stage loses only the 32 and 9 of the gap and the handle.
    in.panelHidden = true;
    const RootLayout::Column hidden = RootLayout::column(in);
    EXPECT_FALSE(hidden.panel);
    EXPECT_TRUE(hidden.handle) << "the handle stays to bring the panel back";
    EXPECT_DOUBLE_EQ(hidden.stage.width, 1324 - 41);

    // The share overrides the hidden flag, which is still set. Of the panel's 632, half is still
    // taken: 1324 − 41 − 316 = 967. The panel keeps its rectangle while some share is left, or it
    // could not be drawn fading.
    in.panelShare = 0.5;  // halfway out: the stage has half the panel's room back
    const RootLayout::Column fading = RootLayout::column(in);
    EXPECT_DOUBLE_EQ(fading.stage.width, 1324 - 41 - 0.5 * 632);
    EXPECT_TRUE(fading.panel);
}

// With the own deck the footer and its rule go, so the row grows from 718 to 799. The deck takes
// half, 399.5, as that is under 560; the stage gets 799 − 18 − 4 − 399.5 = 377.5, and the deck
// ends at the window's bottom edge, 930.
TEST(RootLayout, LiveModeTradesTheSideForTheDeck) {
    RootLayout::ColumnInput in = window(1440, 900);
    in.liveMode = true;
    in.ownDeck = true;  // no controller connected
    const RootLayout::Column own = RootLayout::column(in);
    EXPECT_FALSE(own.footer);
    EXPECT_FALSE(own.footerRule);
    EXPECT_FALSE(own.handle);
    EXPECT_FALSE(own.panel);
    EXPECT_DOUBLE_EQ(own.liveTop, 18);
    const double H = 900 - 100 - 1;
    EXPECT_DOUBLE_EQ(own.row.height, H);
    ASSERT_TRUE(own.deck);
    EXPECT_DOUBLE_EQ(own.deck->height, std::min(0.5 * H, 560.0));
    EXPECT_DOUBLE_EQ(own.stage.y, own.row.y + 18);
    EXPECT_DOUBLE_EQ(own.stage.height, H - 18 - 4 - own.deck->height);
    EXPECT_DOUBLE_EQ(own.stage.width, 1324);
    EXPECT_DOUBLE_EQ(own.deck->y, own.stage.maxY() + 4);

    // Only this flag changes. The footer comes back and the deck has a height of its own, not half
    // the row.
    in.ownDeck = false;  // a connected controller
    const RootLayout::Column controller = RootLayout::column(in);
    EXPECT_TRUE(controller.footer);
    ASSERT_TRUE(controller.deck);
    EXPECT_DOUBLE_EQ(controller.deck->height, 170.8);
}

TEST(RootLayout, NoSizeComesOutBelowZero) {
    // The first window is narrower than its two margins (116) and lower than its header, so plain
    // subtraction would go negative; the others are empty and negative from the start.
    for (const auto& [w, h] : {std::pair{100.0, 50.0}, std::pair{0.0, 0.0}, std::pair{-10.0, 300.0}}) {
        for (bool live : {false, true}) {
            RootLayout::ColumnInput in = window(w, h);
            in.liveMode = live;
            in.ownDeck = live;
            const RootLayout::Column c = RootLayout::column(in);
            // A part that isn't placed stands in as an empty rectangle and passes, so this judges
            // only the sizes of those that are.
            for (const Rect& r : {c.column, c.row, c.stage, c.handle.value_or(Rect{}),
                                  c.panel.value_or(Rect{}), c.deck.value_or(Rect{})}) {
                EXPECT_GE(r.width, 0) << w << " × " << h;
                EXPECT_GE(r.height, 0) << w << " × " << h;
            }
        }
    }
}

TEST(RootLayout, TheStageAreaFitsTheShapeIntoTheSlotOrTheWindow) {
    // Expanded in Live mode with the own deck over the stage.
    RootLayout::StageArea a = RootLayout::stageArea(1440, 900, true, true, StageShape::window, std::nullopt);
    // The deck covers the bottom 378, from 522 down. The stage keeps 40 at each side and 24 above,
    // and ends at 498, which leaves 24 above the deck too.
    EXPECT_EQ(a.deck, (StageRect{0, 900 - 378, 1440, 378}));
    EXPECT_EQ(a.fit, (StageRect{40, 24, 1360, 474}));
    EXPECT_EQ(a.layer, a.fit);
    EXPECT_DOUBLE_EQ(a.layerCorner, 10);
    EXPECT_FALSE(a.glass);
    EXPECT_EQ(a.well, (StageRect{0, 0, 1440, 900}));
    EXPECT_DOUBLE_EQ(a.wellCorner, 0);

    // Expanded otherwise: the shape's rectangle of the whole window, square, no glass.
    a = RootLayout::stageArea(1440, 900, true, false, StageShape::square, StageRect{100, 100, 300, 300});
    // The slot passed in has no say while expanded. The square takes the window's shorter side,
    // 900, and is centred: (1440 − 900) / 2 = 270.
    EXPECT_EQ(a.shape, (StageRect{270, 0, 900, 900}));
    EXPECT_EQ(a.layer, a.shape);
    EXPECT_DOUBLE_EQ(a.layerCorner, 0);
    EXPECT_FALSE(a.glass);
    EXPECT_FALSE(a.deck);
    a = RootLayout::stageArea(1440, 900, true, false, StageShape::window, std::nullopt);
    EXPECT_EQ(a.layer, (StageRect{0, 0, 1440, 900}));

    // Not expanded: fitted to the anchor, the layer inset 4 with corners 6 inside the well of corners 10.
    a = RootLayout::stageArea(1440, 900, false, true, StageShape::wide, StageRect{58, 131, 691, 600});
    EXPECT_EQ(a.shape, rect(StageShape::wide, {58, 131, 691, 600}));
    EXPECT_EQ(a.well, a.shape);
    EXPECT_DOUBLE_EQ(a.wellCorner, 10);
    EXPECT_EQ(a.layer, (StageRect{a.shape.x + 4, a.shape.y + 4, a.shape.width - 8, a.shape.height - 8}));
    EXPECT_DOUBLE_EQ(a.layerCorner, 6);
    EXPECT_TRUE(a.glass);
    EXPECT_FALSE(a.deck) << "the deck goes over the stage only while expanded";

    // No anchor (the export setup shows): the whole window.
    a = RootLayout::stageArea(1440, 900, false, false, StageShape::window, std::nullopt);
    // The inset of 4 on each side still applies, as this stage isn't expanded: 1440 − 8 and 900 −
    // 8.
    EXPECT_EQ(a.layer, (StageRect{4, 4, 1432, 892}));
    EXPECT_DOUBLE_EQ(a.layerCorner, 6);
}

TEST(RootLayout, WhatShows) {
    using Export = RootLayout::Export;
    RootLayout::ShowsInput in;
    // Everything is asked for at once and stays so to the end of the test, so whatever is missing
    // later was held back by the export or the mini player.
    in.templatesOpen = in.settingsOpen = in.exportsShelfOpen = in.welcome = in.whatsNew = true;
    RootLayout::Shows s = RootLayout::shows(in);
    EXPECT_TRUE(s.templates && s.library && s.settings && s.welcomeSheet && s.whatsNewSheet);
    EXPECT_FALSE(s.miniPlayer || s.exportSetup || s.exportSheet);

    in.exportStage = Export::setup;
    s = RootLayout::shows(in);
    EXPECT_FALSE(s.library) << "the library never covers the export";
    EXPECT_TRUE(s.exportSetup);
    EXPECT_FALSE(s.exportSheet);
    for (Export e : {Export::exporting, Export::done}) {
        in.exportStage = e;
        s = RootLayout::shows(in);
        EXPECT_FALSE(s.library);
        EXPECT_TRUE(s.exportSheet);
        EXPECT_FALSE(s.exportSetup);
    }

    // The export stage is still done from the loop's last round, which is why the export sheet is
    // expected here as well.
    in.mini = true;
    s = RootLayout::shows(in);
    EXPECT_TRUE(s.miniPlayer);
    EXPECT_FALSE(s.templates || s.library || s.settings || s.welcomeSheet) << "the mini player hides them";
    EXPECT_TRUE(s.whatsNewSheet && s.exportSheet) << "these show over the mini player";
}

// No time at all means the part hasn't been shown yet, and it then rests at its start: clear and 6
// points off its place. Otherwise the time counts from the showing, and the part's own delay is
// taken from it first.
TEST(RootLayout, TheEntranceStartsEachPartAfterItsDelay) {
    using Part = RootLayout::Part;
    for (Part part : {Part::header, Part::stage, Part::panel, Part::footer}) {
        const RootLayout::Entrance before = RootLayout::entrance(part, std::nullopt, false);
        EXPECT_DOUBLE_EQ(before.opacity, 0);
        EXPECT_DOUBLE_EQ(before.drop, 6);
        const double delay = RootLayout::entranceDelay(part);
        const RootLayout::Entrance atDelay = RootLayout::entrance(part, delay, false);
        EXPECT_DOUBLE_EQ(atDelay.opacity, 0) << "still waiting at its delay";
        const RootLayout::Entrance moving = RootLayout::entrance(part, delay + 0.05, false);
        EXPECT_GT(moving.opacity, 0);
        EXPECT_LT(moving.drop, 6);
        // Two seconds past the delay the move is over but for a small remainder, so the ends are
        // compared with a tolerance and not exactly.
        const RootLayout::Entrance done = RootLayout::entrance(part, delay + 2, false);
        EXPECT_NEAR(done.opacity, 1, 1e-6);
        EXPECT_NEAR(done.drop, 0, 1e-5);
        EXPECT_DOUBLE_EQ(RootLayout::entrance(part, std::nullopt, true).drop, 0)
            << "Reduce Motion only fades";
    }
    EXPECT_DOUBLE_EQ(RootLayout::entranceDelay(Part::header), 0);
    EXPECT_DOUBLE_EQ(RootLayout::entranceDelay(Part::stage), 0.04);
    EXPECT_DOUBLE_EQ(RootLayout::entranceDelay(Part::panel), 0.08);
    EXPECT_DOUBLE_EQ(RootLayout::entranceDelay(Part::footer), 0.12);
    // The footer is still waiting while the header has started.
    EXPECT_GT(RootLayout::entrance(Part::header, 0.1, false).opacity, 0);
    // At 0.1 s the footer is 0.02 s short of its delay of 0.12.
    EXPECT_DOUBLE_EQ(RootLayout::entrance(Part::footer, 0.1, false).opacity, 0);
}

// The header goes up and the footer down by 140, and the side goes right by the panel's width and
// 140 more: 560 + 140 = 700. With Reduce Motion nothing moves and the column's opacity goes to 0
// instead.
TEST(RootLayout, TheExpandedStageMovesThePartsOutOrFadesTheColumn) {
    RootLayout::Moves m = RootLayout::moves(true, false, 560);
    EXPECT_DOUBLE_EQ(m.header, -140);
    EXPECT_DOUBLE_EQ(m.footer, 140);
    EXPECT_DOUBLE_EQ(m.side, 700);
    EXPECT_DOUBLE_EQ(m.columnOpacity, 1);
    // The column stays opaque when it moves out, so opacity can't tell whether it takes input;
    // this flag does.
    EXPECT_FALSE(m.columnInput);
    m = RootLayout::moves(true, true, 560);
    EXPECT_DOUBLE_EQ(m.header, 0);
    EXPECT_DOUBLE_EQ(m.footer, 0);
    EXPECT_DOUBLE_EQ(m.side, 0);
    EXPECT_DOUBLE_EQ(m.columnOpacity, 0);
    m = RootLayout::moves(false, true, 560);
    EXPECT_DOUBLE_EQ(m.columnOpacity, 1);
    EXPECT_TRUE(m.columnInput);

    EXPECT_DOUBLE_EQ(RootLayout::footerTransition(true, false).delay, 0.12);
    EXPECT_DOUBLE_EQ(RootLayout::footerTransition(true, false).distance, 140);
    EXPECT_TRUE(RootLayout::footerTransition(false, true).fade);
    // The panel ends 58 short of the window's right edge, so its width and that margin take it out
    // of sight, and the gap of 32 is added.
    EXPECT_DOUBLE_EQ(RootLayout::sideTransition(true, false, 560).distance, 560 + 32 + 58);
    EXPECT_DOUBLE_EQ(RootLayout::sideTransition(true, false, 560).delay, 0.06);
    EXPECT_DOUBLE_EQ(RootLayout::sideTransition(false, false, 560).delay, 0);
    // The deck comes in at once only for this set of arguments; each of the three checks after it
    // changes a single one and loses that.
    EXPECT_TRUE(RootLayout::deckTransition(true, false, true).instantIn);
    EXPECT_FALSE(RootLayout::deckTransition(true, true, true).instantIn) << "Reduce Motion fades";
    EXPECT_FALSE(RootLayout::deckTransition(true, false, false).instantIn) << "no graphics device: fades";
    EXPECT_FALSE(RootLayout::deckTransition(false, false, true).instantIn);
}

// The width is the start's width less the pointer's way, held between 480 and the limit, so a drag
// to the left widens the panel. A hidden panel comes back only once the drag is more than 20 to
// the left, though the width is worked out before that.
TEST(PanelWidthDrag, MeasuresEveryChangeFromTheDragsStart) {
    struct Change {
        double dx;
        double width;
        bool shows;
    };
    const struct {
        const char* name;
        bool hidden;
        double shown;
        std::vector<Change> changes;
    } cases[] = {
        {"100 left", false, 600, {{-100, 700, false}}},
        {"200 left stops at the limit", false, 600, {{-200, 720, false}}},
        {"200 right stops at 480", false, 600, {{200, 480, false}}},
        {"hidden, 30 left shows it", true, 480, {{-10, 490, false}, {-30, 510, true}}},
        {"hidden, 20 left stays hidden", true, 480, {{-20, 500, false}}},
        {"hidden, right stores 480", true, 480, {{40, 480, false}}},
        {"from a clamped width", false, 720, {{-1, 720, false}, {50, 670, false}}},
    };
    for (const auto& c : cases) {
        // One drag serves all the changes of a case, so the start is kept between them: from 720,
        // a change to 50 gives 670, whatever the change before it gave.
        PanelWidthDrag drag;
        for (const Change& change : c.changes) {
            const PanelWidthDrag::Step step = drag.changed(change.dx, c.hidden, c.shown, 720);
            EXPECT_DOUBLE_EQ(step.width, change.width) << c.name << " at " << change.dx;
            EXPECT_EQ(step.showPanel, change.shows) << c.name << " at " << change.dx;
        }
    }
    // The start is taken once: a wider window mid-drag moves the limit, not the start.
    PanelWidthDrag drag;
    EXPECT_DOUBLE_EQ(drag.changed(-10, false, 600, 720).width, 610);
    // Measured from the 600 of the first change, 150 left gives 750. Taking the 650 passed here as
    // the start would give 800.
    EXPECT_DOUBLE_EQ(drag.changed(-150, false, 650, 900).width, 750);
    // Ending forgets the start, so the next change takes its own: 650 + 10 = 660.
    drag.ended();
    EXPECT_DOUBLE_EQ(drag.changed(-10, false, 650, 900).width, 660) << "a new drag starts anew";
}

// Only a count of exactly two acts as on a title bar; one or three clicks drag at whatever height.
// For two, the place comes before the setting: at 200 down nothing happens even with "minimize",
// while 96 still counts as near the top. A setting it doesn't know, such as "lower", toggles the
// maximised state, as no setting does.
TEST(WindowDragArea, DecidesByClickCountPlaceAndSetting) {
    using Action = WindowDragArea::Action;
    const struct {
        int count;
        double fromTop;
        std::optional<std::string> setting;
        Action action;
    } cases[] = {
        {2, 50, "minimize", Action::minimise},
        {2, 50, "none", Action::none},
        {2, 50, std::nullopt, Action::toggleMaximised},
        {2, 50, "toggle-maximize", Action::toggleMaximised},
        {2, 50, "lower", Action::toggleMaximised},
        {2, 96, "minimize", Action::minimise},
        {2, 200, std::nullopt, Action::none},  // neither maximise nor drag
        {2, 200, "minimize", Action::none},
        {1, 50, "minimize", Action::drag},
        {1, 400, std::nullopt, Action::drag},
        {3, 50, std::nullopt, Action::drag},
        {3, 400, "none", Action::drag},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowDragArea::decide(c.count, c.fromTop, c.setting), c.action)
            << c.count << " clicks at " << c.fromTop << " with " << c.setting.value_or("(none)");
    }
}

}  // namespace
}  // namespace tessaron
