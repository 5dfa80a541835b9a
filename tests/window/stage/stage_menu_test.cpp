// The stage chip, its menu and the plain menu row: the chip's label with and without an output display,
// the menu's dots, every pick closing it, the note without other displays, and the row's geometry.
#include "window/stage/stage_chip.h"

#include <gtest/gtest.h>

#include "cards/menu_row.h"
#include "chips_fixture.h"
#include "kit/fonts.h"
#include "stage/stage_output.h"

namespace tessaron {
namespace {

// Drives the stage chip and its menu with simulated clicks and frames, then checks both what was
// drawn and what changed in the model. open() clicks the chip where draw() puts it, and row() then
// finds a row's centre in the last drawn menu, so a row can be clicked only after open(). dots()
// asks the row builders directly and needs no drawing. The last test leaves the chip aside and
// reads the paint marks of bare menu rows.
class StageMenuTest : public testkit::ChipsFixture {
protected:
    void draw() {
        ImGui::SetCursorScreenPos({600, 20});
        StageChip::show(m());
    }
    // Opens the menu by clicking the chip's button.
    void open() {
        const FontFace face = Font::ui13();
        // Starts from the left edge that draw() uses and adds the measured label, so the target
        // follows the font's width.
        const float button = 600 + face.measure("Stage").x + 14 + 10;
        click({button, 34}, [&] { draw(); });
        frames([&] { draw(); }, 6);
        ASSERT_TRUE(Dropdown::shared().isOpen());
        ASSERT_TRUE(StageMenu::lastDrawn());
    }
    std::map<std::string, bool> dots() {
        // Both groups share one map keyed by title, so a title found in both would keep only the
        // state of its later row.
        std::map<std::string, bool> out;
        for (const auto& rows : {StageMenu::shapeRows(m()), StageMenu::showOnRows(m())})
            for (const StageMenu::Row& row : rows) out[row.title] = row.checked;
        return out;
    }
    ImVec2 row(const std::string& title) {
        for (const auto& [name, centre] : StageMenu::lastDrawn()->rows)
            if (name == title) return centre;
        // The failure is not fatal: the caller goes on with the point (0, 0).
        ADD_FAILURE() << "no row " << title;
        return {};
    }
};

TEST_F(StageMenuTest, LabelAndDotsFollowTheShapeAndTheOutput) {
    m().setStageShape(StageShape::post);
    EXPECT_EQ(StageChip::shapeLabel(m()), "4:5");
    std::map<std::string, bool> d = dots();
    EXPECT_TRUE(d["4:5"]);
    EXPECT_TRUE(d["This window only"]);
    EXPECT_FALSE(d["HDMI-1"]);
    // One dot for the shape and one for where the stage shows.
    EXPECT_EQ(std::count_if(d.begin(), d.end(), [](const auto& e) { return e.second; }), 2);

    m().setOutputScreen(windows.shownDisplays[1]);
    ASSERT_TRUE(m().output.get());
    EXPECT_EQ(StageChip::shapeLabel(m()), "4:5 \u00b7 HDMI-1");
    d = dots();
    EXPECT_TRUE(d["HDMI-1"]);
    EXPECT_FALSE(d["This window only"]);
    // Uses count() because [] would insert a missing title as false, which looks the same as an
    // unchecked row.
    EXPECT_FALSE(d.count("eDP-1")) << "the main window's own display is not offered";
}

// Every pick closes the menu before it acts: a shape moves the chip, which would leave the menu behind.
TEST_F(StageMenuTest, EveryPickClosesTheMenuBeforeItActs) {
    open();
    click(row("16:9"), [&] { draw(); });
    EXPECT_EQ(m().stageShape.get(), StageShape::wide);
    EXPECT_FALSE(Dropdown::shared().isOpen());
    frames([&] { draw(); }, 30);  // past the reopening guard
    open();

    // A display row closes the menu before the stage is shown there.
    std::vector<bool> openWhenShown;
    // Notes whether the menu is open at the very moment the output is set. The single false
    // expected below therefore proves both the order and that the output was set just once.
    const auto token = m().output.observe([&] {
        if (m().output.get()) openWhenShown.push_back(Dropdown::shared().isOpen());
    });
    click(row("HDMI-1"), [&] { draw(); });
    // Dropped here so that the later pick, which clears the output, no longer reaches this
    // observer.
    m().output.forget(token);
    EXPECT_EQ(openWhenShown, std::vector<bool>{false});
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_EQ(windows.outputOn, "HDMI-1#0");

    frames([&] { draw(); }, 30);  // past the reopening guard
    open();
    // The shape picked earlier is still in force, so the label joins both picks.
    EXPECT_EQ(StageChip::shapeLabel(m()), "16:9 \u00b7 HDMI-1");
    EXPECT_FALSE(StageMenu::lastDrawn()->note);
    click(row("This window only"), [&] { draw(); });
    EXPECT_FALSE(m().output.get());
    EXPECT_FALSE(Dropdown::shared().isOpen());
}

TEST_F(StageMenuTest, OneDisplayGivesTheNoteAndNoDisplayRows) {
    // Keeps only the first display, which leaves no other one to offer.
    windows.shownDisplays.resize(1);
    open();
    EXPECT_TRUE(StageMenu::lastDrawn()->note);
    std::vector<std::string> titles;
    for (const auto& [name, centre] : StageMenu::lastDrawn()->rows) titles.push_back(name);
    // Comparing whole vectors checks the order as well as the titles.
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Window", "16:9", "4:3", "1:1", "4:5", "9:16", "This window only"}));
    EXPECT_FLOAT_EQ(StageMenu::lastDrawn()->max.x - StageMenu::lastDrawn()->min.x, StageMenu::kWidth);
}

TEST_F(StageMenuTest, PlainRowsAre28HighAndADotPlaceIndentsTheTitleBy12) {
    std::vector<Painter::Mark> marks;
    std::vector<MenuRow::Result> results;
    h.kit().setRecording(&marks);
    h.frame([&] {
        // Rows start at 10, 50 and 90; the step of 40 exceeds the row height of 28, so they never
        // overlap.
        float y = 10;
        // An empty optional means no dot place, false a place without a visible dot, and true a
        // dot.
        for (std::optional<bool> dot :
             {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
            ImGui::SetCursorScreenPos({10, y});
            results.push_back(MenuRow{.title = "Row", .keys = "Ctrl+K", .plain = true, .dot = dot}.show(
                dot ? (*dot ? "on" : "off") : "none", 200));
            y += 40;
        }
    });
    h.kit().setRecording(nullptr);
    std::vector<float> titleX;
    int dots = 0;
    for (const Painter::Mark& mark : marks) {
        if (mark.kind == Painter::Mark::Kind::text && mark.text == "Row") titleX.push_back(mark.min.x);
        // A circle with zero opacity does not count, so only the checked row may add one.
        if (mark.kind == Painter::Mark::Kind::circle && mark.opacity > 0) ++dots;
    }
    ASSERT_EQ(titleX.size(), 3u);
    EXPECT_FLOAT_EQ(titleX[0], 10 + 14);
    // The title moves from 24 to 36 for an unchecked dot just as for a checked one, so toggling
    // does not shift it.
    EXPECT_FLOAT_EQ(titleX[1], titleX[0] + 12);
    EXPECT_FLOAT_EQ(titleX[2], titleX[0] + 12);
    EXPECT_EQ(dots, 1);
    for (const MenuRow::Result& r : results) EXPECT_FLOAT_EQ(r.height, 28);
}

}  // namespace
}  // namespace tessaron
