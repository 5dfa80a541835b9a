// Finished videos that wait outlive the run: a new start after the run was lost (kill -9, a crash, a
// logout that asks nothing) offers them again; saving or letting them go leaves nothing to offer; a kept
// video whose record has gone is named on the message line; the working folder's clean-up removes only
// the scratch of writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/waiting_videos.h"
#include "export_app_fixture.h"
#include "testkit/files.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

class WaitingVideosTest : public ExportAppTest {
protected:
    fs::path work() const { return xdg.cache() / "tessaron" / "work"; }
    fs::path videos() const { return xdg.home() / "Videos"; }

    // A writer's finished file in the working folder, as an export or a recording leaves it.
    FinishedVideo written(const std::string& file, const std::string& bytes, VideoFormat shape) {
        FinishedVideo video;
        video.url = work() / file;
        std::ofstream(video.url) << bytes;
        video.format = shape;
        video.width = 1080;
        video.height = 1920;
        video.fps = 30;
        return video;
    }
    // Ends an export of `title` with these videos, as its completion does.
    void finish(const std::string& title, std::vector<FinishedVideo> list) {
        ExportRequest request;
        request.title = title;
        request.name = title;
        request.start = 10;
        request.end = 14;
        model->exportFinished(request, nullptr, std::move(list));
    }
    // The run is lost (nothing asked, nothing saved on the way out), then Tessaron starts again.
    AppModel& lostAndStarted() {
        restart();
        return begin();
    }
    static std::string contents(const fs::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The ready batches' titles, sorted: batches kept within the same second come back in either order.
    static std::vector<std::string> titles(const AppModel& m) {
        std::vector<std::string> list;
        for (const ExportBatch& batch : m.exportsReady.get()) list.push_back(batch.record.title);
        std::sort(list.begin(), list.end());
        return list;
    }
    static const ExportBatch& titled(const AppModel& m, const std::string& title) {
        for (const ExportBatch& batch : m.exportsReady.get())
            if (batch.record.title == title) return batch;
        throw std::runtime_error("no batch " + title);
    }
};

TEST_F(WaitingVideosTest, AVideoLeftWaitingIsOfferedAgainAfterTheRunIsLost) {
    begin();
    finish("Night Drive", {written("Tessaron-1.mp4", "night", VideoFormat::stage)});
    finish("Dawn", {written("Tessaron-2.mp4", "dawn stage", VideoFormat::stage),
                    written("Tessaron-3.mp4", "dawn reel", VideoFormat::reel)});
    std::ofstream(work() / "Tessaron-4.mp4") << "half a video";  // a writer at work when the run ended
    const std::vector<ExportBatch> before = model->exportsReady.get();

    AppModel& m = lostAndStarted();
    EXPECT_FALSE(fs::exists(work() / "Tessaron-4.mp4")) << "a writer's scratch still goes";
    ASSERT_EQ(titles(m), (std::vector<std::string>{"Dawn", "Night Drive"}));
    const ExportBatch& dawn = titled(m, "Dawn");
    EXPECT_EQ(dawn.id, before[1].id);
    EXPECT_EQ(dawn.record, before[1].record);
    ASSERT_EQ(dawn.videos.size(), 2u);
    EXPECT_EQ(dawn.videos[1].name, "Dawn Reel");
    EXPECT_EQ(dawn.videos[1].format, VideoFormat::reel);
    EXPECT_EQ(dawn.videos[1].height, 1920);
    EXPECT_EQ(contents(dawn.videos[1].url), "dawn reel");
    EXPECT_EQ(m.message.get(), std::nullopt) << "the header's chip offers them; nothing more to say";

    // Saving one video of a batch keeps the other for the next start; the saved one is not offered.
    m.saveFinishedVideo(dawn, std::vector<FinishedVideo>{dawn.videos[0]}, true);
    EXPECT_EQ(contents(videos() / "Dawn Stage.mp4"), "dawn stage");
    AppModel& again = lostAndStarted();
    ASSERT_EQ(titles(again), (std::vector<std::string>{"Dawn", "Night Drive"}));
    EXPECT_EQ(titled(again, "Dawn").videos.size(), 1u);

    // Saved or let go, nothing is left to offer.
    again.saveFinishedVideo(titled(again, "Dawn"), std::nullopt, true);
    again.discardBatch(titled(again, "Night Drive"), titled(again, "Night Drive").videos);
    EXPECT_TRUE(again.exportsReady.get().empty());
    EXPECT_TRUE(lostAndStarted().exportsReady.get().empty());
    EXPECT_TRUE(!fs::exists(work() / "Waiting") || fs::is_empty(work() / "Waiting"));
    EXPECT_EQ(contents(videos() / "Dawn Reel.mp4"), "dawn reel");
}

TEST_F(WaitingVideosTest, ARecordingLeftWaitingComesBackToo) {
    begin();
    ExportRecord record;
    record.title = "Tessaron Live";
    std::ofstream(work() / "Tessaron-live.mp4") << "live";
    model->recordingFinished(work() / "Tessaron-live.mp4", nullptr, "Live Set", record);
    AppModel& m = lostAndStarted();
    ASSERT_EQ(titles(m), std::vector<std::string>{"Tessaron Live"});
    EXPECT_EQ(m.exportsReady.get()[0].videos[0].name, "Live Set");
    EXPECT_EQ(contents(m.exportsReady.get()[0].videos[0].url), "live");
}

TEST_F(WaitingVideosTest, KeptVideosWithoutTheirRecordAreNamedAndKept) {
    begin();
    finish("Night Drive", {written("Tessaron-1.mp4", "night", VideoFormat::stage)});
    const fs::path kept = model->exportsReady.get()[0].videos[0].url;
    fs::remove(kept.parent_path() / "batch.json");

    AppModel& m = lostAndStarted();
    EXPECT_TRUE(m.exportsReady.get().empty());
    EXPECT_EQ(m.message.get(),
              "Unsaved videos from an earlier run are in " + kept.parent_path().string() + ".");
    EXPECT_EQ(contents(kept), "night") << "the file stays where the message says";

    // A record that no longer reads is no record either; a video whose file went leaves its batch.
    finish("Dawn", {written("Tessaron-2.mp4", "dawn", VideoFormat::stage)});
    finish("Dusk", {written("Tessaron-3.mp4", "dusk", VideoFormat::stage),
                    written("Tessaron-4.mp4", "dusk reel", VideoFormat::reel)});
    const fs::path dawn = m.exportsReady.get()[0].videos[0].url;
    std::ofstream(dawn.parent_path() / "batch.json") << "{\"videos\": [";
    fs::remove(m.exportsReady.get()[1].videos[0].url);
    AppModel& again = lostAndStarted();
    ASSERT_EQ(titles(again), std::vector<std::string>{"Dusk"});
    EXPECT_EQ(again.exportsReady.get()[0].videos.size(), 1u);
    EXPECT_EQ(again.message.get(),
              "Unsaved videos from an earlier run are in " + (work() / "Waiting").string() + ".")
        << "two folders without a record: the folder holding both is named";
}

// A save across filesystems copies first; cut off midway it leaves a hidden partial copy beside the
// target. The next start removes it, in the folder that save was writing into only, and the video still
// waits, whole.
TEST_F(WaitingVideosTest, ASaveCutOffMidwayLeavesNoPartialCopyAndTheVideoStillWaits) {
    begin();
    finish("Night Drive", {written("Tessaron-1.mp4", "night", VideoFormat::stage)});
    const fs::path elsewhere = xdg.home() / "Elsewhere";
    for (const fs::path& folder : {videos(), elsewhere}) {
        fs::create_directories(folder / ".Night Drive frames.move-Z9y8X7");
        std::ofstream(folder / ".Night Drive frames.move-Z9y8X7" / "000001.png") << "png";
        std::ofstream(folder / ".Night Drive.mp4.move-Q1w2E3") << "nig";
    }
    std::ofstream(videos() / "Night Drive.mp4.move-Q1w2E3") << "the user's own";
    WaitingVideos(work()).savingInto(videos());  // what the save notes before it moves anything

    AppModel& m = lostAndStarted();
    EXPECT_EQ(testkit::namesIn(videos()), std::vector<std::string>{"Night Drive.mp4.move-Q1w2E3"});
    EXPECT_EQ(testkit::namesIn(elsewhere).size(), 2u) << "no save was writing there";
    ASSERT_EQ(titles(m), std::vector<std::string>{"Night Drive"});
    m.saveFinishedVideo(m.exportsReady.get()[0], std::nullopt, true);
    EXPECT_EQ(contents(videos() / "Night Drive.mp4"), "night");
    for (const std::string& name : testkit::namesIn(work()))
        EXPECT_NE(name.rfind("Saving", 0), 0u) << "a save that ended leaves no note: " << name;
}

}  // namespace
}  // namespace tessaron
