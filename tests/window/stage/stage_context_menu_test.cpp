// The stage's context menu: its rows, titles, check marks and enabled states as the model stands when
// it opens, what each row does, the displays it offers, and the popup opened at a right click and chosen
// from with the pointer.
#include "window/stage/stage_context_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_model_fixture.h"
#include "kit_harness.h"
#include "testkit/media_files.h"
#include "testkit/recording_window_control.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using Path = std::filesystem::path;

std::vector<std::string> titles(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& entry : entries)
        out.push_back(entry.kind == MenuEntry::Kind::divider ? "-" : entry.title);
    return out;
}

const MenuEntry& row(const std::vector<MenuEntry>& entries, const std::string& title) {
    for (const MenuEntry& entry : entries)
        if (entry.title == title) return entry;
    static const MenuEntry none;
    ADD_FAILURE() << "no row " << title;
    return none;
}

class StageContextMenuTest : public AppModelTest {
protected:
    AppModel& begin() {
        windows.shownDisplays = {{"eDP-1#0", "eDP-1", 0, 0, 1920, 1200}};
        windows.onDisplay = "eDP-1#0";
        windows.fullScreen = true;  // the user's own: the stage expands without a change of the window
        AppServices s = services();
        s.windows = &windows;
        s.toggleRecording = [this](AppModel&) { recordCalls.push_back("toggle"); };
        s.stopRecording = [this](AppModel&) { recordCalls.push_back("stop"); };
        AppModel& m = start(std::move(s));
        m.hasStageDevice = true;
        m.welcome.set(false);
        return m;
    }
    std::vector<MenuEntry> rows() { return StageContextMenu::rows(*model); }
    Path picture(const std::string& name) {
        const Path file = xdg.home() / name;
        EXPECT_TRUE(
            testkit::runFfmpeg("-f lavfi -i color=c=red:s=16x16 -frames:v 1 " + testkit::shellQuoted(file)));
        return file;
    }

    testkit::RecordingWindowControl windows;
    std::vector<std::string> recordCalls;
};

TEST_F(StageContextMenuTest, RowsFollowTheModelAsTheMenuOpens) {
    AppModel& m = begin();
    EXPECT_EQ(titles(rows()),
              (std::vector<std::string>{"Expand Stage", "Freeze Picture", "Fade to Backdrop", "-", "Shape",
                                        "Quality", "Show On", "-", "Add Images or Videos\u2026",
                                        "Next Picture", "Reset Framing", "-", "Record Video"}));
    EXPECT_EQ(row(rows(), "Freeze Picture").checked, false);
    row(rows(), "Expand Stage").action();
    EXPECT_TRUE(m.expanded.get());
    EXPECT_EQ(rows()[0].title, "Collapse Stage");
    row(rows(), "Collapse Stage").action();
    EXPECT_FALSE(m.expanded.get());

    // The holds' rows are the holds themselves, however they came on.
    m.frozen.set(true);  // as F held down does
    EXPECT_EQ(row(rows(), "Freeze Picture").checked, true);
    row(rows(), "Freeze Picture").action();
    EXPECT_FALSE(m.frozen.get());
    row(rows(), "Fade to Backdrop").action();
    EXPECT_TRUE(m.blackout.get());
    EXPECT_EQ(row(rows(), "Fade to Backdrop").checked, true);

    // The shape and quality pickers check the value in force and set the chosen one.
    const std::vector<MenuEntry> shapes = row(rows(), "Shape").entries;
    EXPECT_EQ(titles(shapes), (std::vector<std::string>{"Window", "16:9", "4:3", "1:1", "4:5", "9:16"}));
    EXPECT_EQ(shapes[0].checked, true);
    row(shapes, "9:16").action();
    EXPECT_EQ(m.stageShape.get(), StageShape::tall);
    EXPECT_EQ(row(row(rows(), "Shape").entries, "9:16").checked, true);
    const std::vector<MenuEntry> qualities = row(rows(), "Quality").entries;
    EXPECT_EQ(titles(qualities), (std::vector<std::string>{"Full", "Lighter"}));
    row(qualities, "Lighter").action();
    EXPECT_EQ(m.quality.get(), StageQuality::lighter);

    // Recording: started through its toggle, stopped while it runs.
    row(rows(), "Record Video").action();
    m.recording.set(true);
    EXPECT_EQ(rows().back().title, "Stop Recording");
    row(rows(), "Stop Recording").action();
    EXPECT_EQ(recordCalls, (std::vector<std::string>{"toggle", "stop"}));
}

TEST_F(StageContextMenuTest, ShowOnOffersTheOtherDisplays) {
    AppModel& m = begin();
    EXPECT_EQ(titles(row(rows(), "Show On").entries), std::vector<std::string>{"This Window Only"});
    windows.shownDisplays.push_back({"HDMI-1#0", "HDMI-1", 1920, 0, 1280, 720});
    const std::vector<MenuEntry> displays = row(rows(), "Show On").entries;
    EXPECT_EQ(titles(displays), (std::vector<std::string>{"This Window Only", "HDMI-1"}));
    displays[1].action();
    EXPECT_TRUE(m.output.get());
    row(row(rows(), "Show On").entries, "This Window Only").action();
    EXPECT_FALSE(m.output.get());
}

TEST_F(StageContextMenuTest, NextPictureAndResetFramingAreEnabledByTheStage) {
    AppModel& m = begin();
    EXPECT_FALSE(row(rows(), "Next Picture").enabled) << "no pictures";
    EXPECT_FALSE(row(rows(), "Reset Framing").enabled);

    const Path a = picture("a.png");
    m.showPicture(a);
    ASSERT_EQ(m.pictures.get().size(), 1u);
    ASSERT_EQ(m.pictureIndex(), 0);
    EXPECT_FALSE(row(rows(), "Next Picture").enabled) << "its one picture is on stage";
    EXPECT_FALSE(row(rows(), "Reset Framing").enabled) << "zoom 1, no pan";

    m.setSource(2.0, 0.25, std::nullopt);
    ASSERT_EQ(m.stack.get().source.zoom, 2);
    ASSERT_TRUE(row(rows(), "Reset Framing").enabled);
    row(rows(), "Reset Framing").action();
    const SourceSettings& source = m.stack.get().source;
    EXPECT_EQ(source.zoom, 1);
    EXPECT_EQ(source.panX, 0);
    EXPECT_EQ(source.panY, 0);
    EXPECT_EQ(m.undoSteps.get().back().label, "Change Source");

    // Another source on stage: the one picture can come (Next brings it); framing is the picture's.
    m.setSource(2.0, std::nullopt, std::nullopt);
    m.setSourceKind(SourceKind::aura);
    ASSERT_EQ(m.sourceKind(), SourceKind::aura);
    EXPECT_FALSE(row(rows(), "Reset Framing").enabled) << "not a picture, whatever the stored framing";
    ASSERT_TRUE(row(rows(), "Next Picture").enabled);
    row(rows(), "Next Picture").action();
    EXPECT_TRUE(testkit::drainUntil([&] { return m.pictureIndex() == 0; }, 10));
}

// A right click opens the popup at the click; choosing a row with the pointer runs it and closes it.
TEST_F(StageContextMenuTest, ThePopupOpensWhereClickedAndRunsTheChosenRow) {
    AppModel& m = begin();
    testkit::KitHarness h{{800, 600}};
    StageContextMenu menu(m);
    menu.open({200, 150});
    h.frame([&] { menu.draw(); });
    h.frame([&] { menu.draw(); });
    ASSERT_TRUE(menu.isOpen());
    const std::optional<StageContextMenu::Box> freeze = menu.find("Freeze Picture");
    ASSERT_TRUE(freeze);
    EXPECT_NEAR(menu.find("Expand Stage")->min.y, 150, 20);
    h.pointer(freeze->centre(), true);
    h.frame([&] { menu.draw(); });
    h.pointer(freeze->centre(), false);
    h.frame([&] { menu.draw(); });
    h.frame([&] { menu.draw(); });
    EXPECT_TRUE(m.frozen.get());
    EXPECT_FALSE(menu.isOpen());
}

}  // namespace
}  // namespace tessaron
