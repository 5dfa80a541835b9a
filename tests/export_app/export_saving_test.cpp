// Where finished videos go: saved into the export folder under names that replace nothing, saved one by
// one where the user picks, or let go, with their batches and the card following; the export folder
// chosen in the folder chooser, the folders the picker offers, and the videos folder standing in.
#include <gtest/gtest.h>

#include <fstream>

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

    // A finished video waiting in the working folder: a file with the kind's extension, or for frames a
    // folder with one frame.
    FinishedVideo finished(const std::string& name, VideoKind kind = VideoKind::mp4,
                           VideoFormat format = VideoFormat::stage) {
        const Path work = xdg.cache() / "tessaron" / "work";
        std::filesystem::create_directories(work);
        const char* extension = kind == VideoKind::mp4 ? ".mp4" : kind == VideoKind::gif ? ".gif" : "";
        FinishedVideo v;
        v.url = work / ("Tessaron-" + Uuid::random().text() + extension);
        v.name = name;
        v.format = format;
        v.width = 1920;
        v.height = 1080;
        v.fps = 30;
        v.kind = kind;
        if (kind == VideoKind::frames) {
            std::filesystem::create_directories(v.url);
            std::ofstream(v.url / "000000.png") << name;
        } else {
            std::ofstream(v.url) << name;
        }
        return v;
    }
    // A ready batch of `videos`, shown on the card when `onCard`.
    ExportBatch ready(std::vector<FinishedVideo> videos, bool onCard = false) {
        ExportBatch b;
        b.videos = std::move(videos);
        b.record.title = "Night Drive";
        b.record.song = song;
        b.record.kind = "mp4";
        model->exportsReady.modify([&](std::vector<ExportBatch>& list) { list.push_back(b); });
        if (onCard) {
            AppModel::ExportStage card;
            card.kind = AppModel::ExportStage::Kind::done;
            card.batch = b;
            model->exportStage.set(card);
        }
        return b;
    }
    // Every message shown from now on, in order.
    void recordMessages() {
        model->message.observe([this] {
            if (model->message.get()) messages.push_back(*model->message.get());
        });
    }
    static std::string contents(const Path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    OpenPanelRequest asked;
    std::optional<Path> folderChoice;
    std::vector<std::string> messages;
};

TEST_F(ExportSavingTest, SavingNeverReplacesAFileAndRecordsWhatWasSaved) {
    open();
    recordMessages();
    std::filesystem::create_directories(videos());
    std::ofstream(videos() / "Night Drive.mp4") << "old";
    std::ofstream(videos() / "Night Drive 2.mp4") << "older";
    const FinishedVideo movie = finished("Night Drive", VideoKind::mp4, VideoFormat::square);
    const ExportBatch batch = ready({movie});

    EXPECT_EQ(model->saveFinishedVideo(batch, std::nullopt, false), 0u);
    EXPECT_EQ(contents(videos() / "Night Drive 3.mp4"), "Night Drive");
    EXPECT_EQ(contents(videos() / "Night Drive.mp4"), "old");
    EXPECT_FALSE(std::filesystem::exists(movie.url));
    EXPECT_EQ(messages, std::vector<std::string>{"Saved Night Drive 3.mp4 in Videos"});
    EXPECT_TRUE(model->exportsReady.get().empty());

    ASSERT_EQ(model->exportShelf.get().size(), 1u);
    const ExportRecord& record = model->exportShelf.get()[0];
    EXPECT_NE(record.id, batch.record.id);
    EXPECT_EQ(record.number, 1);
    EXPECT_EQ(record.title, "Night Drive");
    ASSERT_EQ(record.videos.size(), 1u);
    EXPECT_EQ(record.videos[0].path, (videos() / "Night Drive 3.mp4").string());
    EXPECT_EQ(record.videos[0].format, "square");
    EXPECT_EQ(record.videos[0].width, 1920);
    EXPECT_EQ(record.videos[0].fps, 30);
    EXPECT_TRUE(record.videos[0].bookmark);
    EXPECT_EQ(ExportRecord::load(), model->exportShelf.get());

    // Frames go as a folder named after the video; a long title is cut on a character so that the name
    // fits the file system, its ending kept.
    const std::string longTitle = std::string(249, 'a') + "\u00e9\u00e9\u00e9";
    const FinishedVideo frames = finished("Night Drive", VideoKind::frames);
    const FinishedVideo longOne = finished(longTitle);
    const FinishedVideo longFrames = finished(longTitle, VideoKind::frames);
    EXPECT_EQ(model->saveFinishedVideo(ready({frames, longOne, longFrames}), std::nullopt, false), 0u);
    EXPECT_EQ(contents(videos() / "Night Drive frames" / "000000.png"), "Night Drive");
    EXPECT_EQ(messages.back(), "Saved 3 videos in Videos");
    const std::string cutOne = std::string(249, 'a') + "\u00e9.mp4";
    const std::string cutFrames = std::string(248, 'a') + " frames";
    EXPECT_EQ(contents(videos() / cutOne), longTitle);
    EXPECT_TRUE(std::filesystem::is_directory(videos() / cutFrames));
    // Saving the long one again counts on without growing past the limit.
    EXPECT_EQ(model->saveFinishedVideo(ready({finished(longTitle)}), std::nullopt, true), 0u);
    EXPECT_TRUE(std::filesystem::exists(videos() / (std::string(249, 'a') + " 2.mp4")));
    EXPECT_EQ(model->exportShelf.get().size(), 3u);

    // A title from a song's tags is a plain, visible file name: no leading dots, no signs that turn
    // the name's end around.
    EXPECT_EQ(model->saveFinishedVideo(ready({finished("..hid/\u202Etxt.exe")}), std::nullopt, false), 0u);
    EXPECT_EQ(contents(videos() / "--hid-txt.exe.mp4"), "..hid/\u202Etxt.exe");
}

TEST_F(ExportSavingTest, PartsOfABatchLeaveItAndTheCardFollows) {
    open();
    recordMessages();
    const FinishedVideo a = finished("Night Drive Stage"), b = finished("Night Drive Reel"),
                        c = finished("Night Drive Square");
    const ExportBatch batch = ready({a, b, c}, true);
    const ExportBatch other = ready({finished("Other")});

    model->saveFinishedVideo(batch, std::vector{a, b}, false);
    ASSERT_EQ(model->exportsReady.get().size(), 2u);
    EXPECT_EQ(model->exportsReady.get()[0].videos, std::vector{c});
    ASSERT_TRUE(model->exportStage.get());
    EXPECT_EQ(model->exportStage.get()->batch->videos, std::vector{c});
    // The videos folder, not made yet, is made without a word.
    EXPECT_EQ(messages, std::vector<std::string>{"Saved 2 videos in Videos"});

    model->saveFinishedVideo(model->exportsReady.get()[0], std::nullopt, false);
    EXPECT_FALSE(model->exportStage.get());
    EXPECT_EQ(model->exportsReady.get(), std::vector{other});
    EXPECT_TRUE(std::filesystem::exists(videos() / "Night Drive Square.mp4"));

    // Two saves of one batch are two records, each with an id of its own: erasing one keeps the other.
    ASSERT_EQ(model->exportShelf.get().size(), 2u);
    EXPECT_NE(model->exportShelf.get()[0].id, model->exportShelf.get()[1].id);
    model->eraseExport(model->exportShelf.get()[0].id);
    EXPECT_EQ(model->exportShelf.get().size(), 1u);

    // Letting a video go deletes its file; the card, showing nothing of the batch, stays as it is.
    model->exportStage.set(AppModel::ExportStage{});
    const FinishedVideo frames = finished("Frames", VideoKind::frames);
    const ExportBatch last = ready({frames, finished("Gif", VideoKind::gif)});
    model->discardBatch(last, {frames});
    EXPECT_FALSE(std::filesystem::exists(frames.url));
    EXPECT_EQ(model->exportsReady.get().back().videos.size(), 1u);
    model->discardBatch(last, model->exportsReady.get().back().videos);
    EXPECT_EQ(model->exportsReady.get(), std::vector{other});
    EXPECT_TRUE(model->exportStage.get());
    model->dropBatch(other.id);
    EXPECT_TRUE(model->exportsReady.get().empty());
}

TEST_F(ExportSavingTest, AFailedMoveKeepsTheVideoInItsBatch) {
    open();
    const FinishedVideo kept = finished("Kept"), lost = finished("Lost");
    std::filesystem::remove(lost.url);
    const ExportBatch batch = ready({kept, lost}, true);

    EXPECT_EQ(model->saveFinishedVideo(batch, std::nullopt, false), 1u);
    EXPECT_EQ(model->message.get(), "Saved Kept.mp4 in Videos");
    EXPECT_EQ(model->exportsReady.get()[0].videos, std::vector{lost});
    EXPECT_EQ(model->exportStage.get()->batch->videos, std::vector{lost});
    ASSERT_EQ(model->exportShelf.get().size(), 1u);
    EXPECT_EQ(model->exportShelf.get()[0].videos.size(), 1u);

    // Nothing saved: no record, the message says so (unless quiet).
    model->message.set(std::nullopt);
    EXPECT_EQ(model->saveFinishedVideo(model->exportsReady.get()[0], std::nullopt, true), 1u);
    EXPECT_EQ(model->message.get(), std::nullopt);
    EXPECT_EQ(model->saveFinishedVideo(model->exportsReady.get()[0], std::nullopt, false), 1u);
    EXPECT_EQ(model->message.get(), "Couldn't save the video.");
    EXPECT_EQ(model->exportShelf.get().size(), 1u);
    EXPECT_EQ(model->exportsReady.get().size(), 1u);
}

TEST_F(ExportSavingTest, ASavedVideoTheLibraryCannotKeepSaysBoth) {
    open();
    model->savePanel = [&](const SavePanelRequest&, std::function<void(std::optional<Path>)> done) {
        done(folder("Mine") / "Chosen.mp4");
    };
    // A folder in the library file's place: nothing can be written there.
    std::filesystem::create_directories(*ExportRecord::storeURL() / "in the way");
    const std::string unsaved = ". " + std::string(ExportRecord::unsavedMessage);

    EXPECT_EQ(model->saveFinishedVideo(ready({finished("Night Drive")}), std::nullopt, false), 0u);
    EXPECT_TRUE(std::filesystem::exists(videos() / "Night Drive.mp4"));
    EXPECT_EQ(model->message.get(), "Saved Night Drive.mp4 in Videos" + unsaved);
    EXPECT_EQ(model->saveFinishedVideo(ready({finished("A"), finished("B")}), std::nullopt, false), 0u);
    EXPECT_EQ(model->message.get(), "Saved 2 videos in Videos" + unsaved);

    const FinishedVideo movie = finished("Night Drive");
    model->saveVideoAs(movie, ready({movie}));
    EXPECT_EQ(model->message.get(), "Saved Chosen.mp4" + unsaved);
    // The records are kept for this run.
    EXPECT_EQ(model->exportShelf.get().size(), 3u);
}

TEST_F(ExportSavingTest, AFolderThatHasGoneGivesWayToTheVideosFolder) {
    for (bool quiet : {false, true}) {
        open();
        recordMessages();
        const Path clips = folder("Clips");
        model->setExportFolder(clips);
        std::filesystem::remove(clips);
        EXPECT_EQ(model->saveFinishedVideo(ready({finished("Night Drive")}), std::nullopt, quiet), 0u);
        EXPECT_TRUE(std::filesystem::exists(videos() / "Night Drive.mp4")) << quiet;
        EXPECT_EQ(model->exportFolder.get(), videos()) << quiet;
        EXPECT_EQ(store().get(settings::exportFolder), videos().string()) << quiet;
        EXPECT_EQ(store().get(settings::exportFolders)[0], videos().string()) << quiet;
        if (quiet) {
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_EQ(messages, (std::vector<std::string>{"Clips isn't there any more: saving in Videos.",
                                                          "Saved Night Drive.mp4 in Videos"}));
        }
        model.reset();
        messages.clear();
        std::filesystem::remove_all(videos());
    }
}

TEST_F(ExportSavingTest, SaveAsReplacesOnlyTheChosenFile) {
    open();
    std::optional<SavePanelRequest> shown;
    std::optional<Path> place;
    model->savePanel = [&](const SavePanelRequest& request, std::function<void(std::optional<Path>)> done) {
        shown = request;
        done(place);
    };
    const Path clips = folder("Clips");
    model->setExportFolder(clips);
    const Path chosen = folder("Mine") / "Chosen.mp4";
    std::ofstream(chosen) << "the user's";
    const FinishedVideo movie = finished("Night Drive", VideoKind::mp4, VideoFormat::reel);
    const FinishedVideo gone = finished("Gone");
    std::filesystem::remove(gone.url);
    const ExportBatch batch = ready({movie, gone}, true);

    model->saveVideoAs(movie, batch);  // cancelled
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->folder, clips);
    EXPECT_EQ(shown->name, "Night Drive.mp4");
    EXPECT_EQ(shown->patterns, (std::vector<std::string>{"*.mp4", "*.MP4"}));
    EXPECT_TRUE(std::filesystem::exists(movie.url));
    EXPECT_EQ(model->exportsReady.get()[0].videos.size(), 2u);
    EXPECT_TRUE(model->exportShelf.get().empty());

    // A move that fails leaves the user's file as it was.
    place = chosen;
    model->saveVideoAs(gone, batch);
    EXPECT_EQ(model->message.get(), "Couldn't save the video.");
    EXPECT_EQ(contents(chosen), "the user's");
    EXPECT_EQ(model->exportsReady.get()[0].videos.size(), 2u);

    model->saveVideoAs(movie, batch);
    EXPECT_EQ(contents(chosen), "Night Drive");
    EXPECT_EQ(model->message.get(), "Saved Chosen.mp4");
    EXPECT_EQ(model->exportsReady.get()[0].videos, std::vector{gone});
    EXPECT_EQ(model->exportStage.get()->batch->videos, std::vector{gone});
    ASSERT_EQ(model->exportShelf.get().size(), 1u);
    EXPECT_EQ(model->exportShelf.get()[0].videos[0].path, chosen.string());
    EXPECT_EQ(model->exportShelf.get()[0].videos[0].format, "reel");
    EXPECT_EQ(model->exportFolder.get(), clips);
    std::vector<Path> left;
    for (const auto& entry : std::filesystem::directory_iterator(chosen.parent_path())) left.push_back(entry);
    EXPECT_EQ(left, std::vector{chosen});  // nothing hidden left behind

    // Frames replace a folder of that name: the old folder goes once the new one is in place.
    const Path framesPlace = chosen.parent_path() / "Night Drive frames";
    std::filesystem::create_directories(framesPlace / "old");
    place = framesPlace;
    const FinishedVideo frames = finished("Night Drive", VideoKind::frames);
    model->saveVideoAs(frames, ready({frames}));
    EXPECT_EQ(shown->name, "Night Drive frames");
    EXPECT_TRUE(shown->patterns.empty());
    EXPECT_FALSE(std::filesystem::exists(framesPlace / "old"));
    EXPECT_EQ(contents(framesPlace / "000000.png"), "Night Drive");
    left.clear();
    for (const auto& entry : std::filesystem::directory_iterator(chosen.parent_path())) left.push_back(entry);
    EXPECT_EQ(left.size(), 2u);
}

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
