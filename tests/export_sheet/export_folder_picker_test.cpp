// The export folder picker: its help and save row by the batch, the menu's folders (the current one first
// and alone checked, at most five, read once per opening), a long name cut in the middle, and rows that
// close the menu before they act.
#include "export_sheet/export_folder_picker.h"

#include <gtest/gtest.h>

#include "app/app_model.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "sheet_fixture.h"

namespace tessaron {
namespace {

// Only the format varies; the path, title and 1080 × 1920 size stay the same whatever the format.
FinishedVideo video(VideoFormat format) { return FinishedVideo{"/w/a.mp4", "Song", format, 1080, 1920, 60}; }

// The batch's count picks the wording: one video gives "it" and a plain save row, while three give
// "them" and a row naming the format of the video passed in.
TEST(ExportFolderPicker, HelpAndSaveRowByTheBatch) {
    EXPECT_EQ(folderPickerHelp(1, "/home/u/Videos"), "Where Save puts it: /home/u/Videos");
    EXPECT_EQ(saveAsTitle(1, video(VideoFormat::reel)), "Save As\u2026");
    EXPECT_EQ(folderPickerHelp(3, "/home/u/Videos"), "Where Save puts them: /home/u/Videos");
    EXPECT_EQ(saveAsTitle(3, video(VideoFormat::reel)), "Save Reel As\u2026");
}

class ExportFolderPickerView : public testkit::SheetFixture {
protected:
    // The dropdown is shared between tests, so a menu left open is dropped here, while the batch
    // and the fixture's model still exist.
    ~ExportFolderPickerView() override { Dropdown::shared().drop(); }
    void frame() {
        h.frame([&] {
            ImGui::SetCursorScreenPos({600, 100});
            ExportFolderPicker{*model, batch, batch.videos.front()}.show("picker");
        });
    }
    // Press and release each get their own frame, so the picker sees the button go down and then
    // up.
    void click(ImVec2 at) {
        h.pointer(at, true);
        frame();
        h.pointer(at, false);
        frame();
    }
    std::filesystem::path folder(const std::string& name) {
        const auto path = xdg.home() / name;
        std::filesystem::create_directories(path);
        return path;
    }

    ExportBatch batch{Uuid::random(), {video(VideoFormat::reel)}, {}};
};

TEST_F(ExportFolderPickerView, TheMenuOffersTheRecentFoldersCurrentFirstAndEveryRowClosesItFirst) {
    // Six folders against a limit of five. Setting Three again puts it ahead of Six, the last one
    // set before it, so row 0 is Three and row 1 is Six.
    std::vector<std::filesystem::path> folders;
    for (const char* name : {"One", "Two", "Three", "Four", "Five", "Six"}) {
        folders.push_back(folder(name));
        model->setExportFolder(folders.back());
    }
    model->setExportFolder(folders[2]);
    frame();
    // The count carries on from earlier frames, so the test compares the difference. The frames
    // drawn after the click must not add further reads.
    const int reads = ExportFolderPicker::menu().folderReads;
    click({610, 114});
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_TRUE(Dropdown::shared().isOpen());
    const ExportFolderPicker::Menu& menu = ExportFolderPicker::menu();
    EXPECT_EQ(menu.folderReads, reads + 1) << "read once for the opening";
    ASSERT_EQ(menu.titles.size(), 5u + 2);
    EXPECT_EQ(menu.titles[0], "Three");
    EXPECT_EQ(menu.helps[0], folders[2].string());
    EXPECT_EQ(menu.checked, (std::vector<bool>{true, false, false, false, false, false, false}));
    EXPECT_EQ(menu.titles[5], "Choose Folder\u2026");
    EXPECT_EQ(menu.titles[6], "Save As\u2026");

    // A folder row: the menu closes, then the folder is the current one.
    click(menu.centres[1]);
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_EQ(model->exportFolder.get(), folders[5]);
}

TEST_F(ExportFolderPickerView, ALongNameIsCutInTheMiddleWithinItsWidth) {
    const auto longName = folder("A folder with a very long name for the videos of the evening");
    model->setExportFolder(longName);
    const FontFace ui = Font::ui13();
    std::string cut;
    h.frame([&] { cut = middleTruncated(ui, longName.filename().string(), ExportFolderPicker::kMaxName); });
    EXPECT_NE(cut.find("\u2026"), std::string::npos);
    EXPECT_EQ(cut.substr(0, 2), "A ");
    EXPECT_EQ(cut.substr(cut.size() - 3), "ing");
    float width = 0;
    h.frame([&] { width = ExportFolderPicker{*model, batch, batch.videos.front()}.size().x; });
    // Apart from the name, capped at kMaxName, the picker's width may add up to 62 at most.
    EXPECT_LE(width, 10 + 16 + 7 + ExportFolderPicker::kMaxName + 7 + 12 + 10);
}

}  // namespace
}  // namespace tessaron
