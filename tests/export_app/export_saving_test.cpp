// Where finished videos go: the export folder chosen in the folder chooser, the folders the picker
// offers, and the videos folder standing in.
#include <gtest/gtest.h>

#include "export_app_fixture.h"
#include "platform/store/defaults.h"
#include "sources/open_panel.h"

namespace tessaron {
namespace {

using Path = std::filesystem::path;

class ExportSavingTest : public ExportAppTest {
protected:
    AppModel& open() {
        AppModel& m = begin();
        m.folderPanel = [this](const OpenPanelRequest& request, std::function<void(std::vector<Path>)> done) {
            asked = request;
            done(folderChoice ? std::vector{*folderChoice} : std::vector<Path>{});
        };
        return m;
    }
    Path folder(const std::string& name) {
        Path f = xdg.home() / name;
        std::filesystem::create_directories(f);
        return f;
    }
    Path videos() const { return xdg.home() / "Videos"; }

    OpenPanelRequest asked;
    std::optional<Path> folderChoice;
};

TEST_F(ExportSavingTest, AChosenFolderComesFirstAndIsRemembered) {
    open();
    EXPECT_EQ(model->exportFolder.get(), videos());
    EXPECT_EQ(model->moviesFolder(), videos());
    EXPECT_EQ(model->recentExportFolders(), std::vector{videos()});

    model->chooseExportFolder();  // cancelled
    EXPECT_EQ(asked.title, "Where exported videos are saved");
    EXPECT_EQ(asked.acceptLabel, "Use This Folder");
    EXPECT_TRUE(asked.folders);
    EXPECT_FALSE(asked.multiple);
    EXPECT_EQ(asked.folder, videos());
    EXPECT_EQ(model->exportFolder.get(), videos());
    EXPECT_FALSE(store().contains(settings::exportFolder));

    const Path clips = folder("Clips");
    folderChoice = clips;
    model->chooseExportFolder();
    EXPECT_EQ(model->exportFolder.get(), clips);
    EXPECT_EQ(model->recentExportFolders(), (std::vector{clips, videos()}));
    EXPECT_EQ(store().get(settings::exportFolder), clips.string());
    EXPECT_EQ(store().get(settings::exportFolders), (std::vector{clips.string(), videos().string()}));

    restart();
    open();
    EXPECT_EQ(model->exportFolder.get(), clips);
    folderChoice.reset();
    model->chooseExportFolder();
    EXPECT_EQ(asked.folder, clips);
}

TEST_F(ExportSavingTest, ThePickerOffersFiveFoldersThatStillExist) {
    open();
    std::vector<Path> made;
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) made.push_back(folder(name));
    const Path gone = xdg.home() / "Gone";

    // The current folder, then the remembered ones in order; gone and repeated ones skipped; the videos
    // folder falls outside the five.
    model->exportFolder.set(made[0]);
    store().set(settings::exportFolders,
                std::vector{gone.string(), made[0].string(), made[1].string(), made[2].string(),
                            made[3].string(), made[4].string(), made[5].string()});
    EXPECT_EQ(model->recentExportFolders(), (std::vector{made[0], made[1], made[2], made[3], made[4]}));

    // Setting a folder keeps it first and the others after it, at most five, without repeating it.
    model->setExportFolder(made[3]);
    EXPECT_EQ(store().get(settings::exportFolders),
              (std::vector{made[3].string(), made[0].string(), made[1].string(), made[2].string(),
                           made[4].string()}));
    EXPECT_EQ(model->recentExportFolders(), (std::vector{made[3], made[0], made[1], made[2], made[4]}));
}

}  // namespace
}  // namespace tessaron
