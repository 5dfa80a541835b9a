// One export from the card to a ready batch with the real writers, exporter and GL: a generated song
// with the starter stack exported as a one-second mp4 that ffprobe reads back; and the card's size
// estimate against the mp4 written, for the starter look and for a still picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

#include "export/export_estimate.h"
#include "export/export_test_frames.h"
#include "export_app_fixture.h"
#include "platform/core/json.h"

namespace tessaron {
namespace {

class ExportEndToEndTest : public ExportAppTest {};

TEST_F(ExportEndToEndTest, AnMp4ExportEndsAsAReadyBatchThatPlays) {
    gl::ContextError error;
    // The window's context in the application: what the export's renderer is made under.
    std::unique_ptr<gl::OffscreenContext> context = gl::OffscreenContext::create(&error);
    ASSERT_TRUE(context) << error.message();
    adjust = [](AppServices& s) { s.startExportJob = startModelExportJob; };
    begin(3);
    const std::filesystem::path wav = xdg.home() / "Tone.wav";
    run("sox -r 44100 -n -c 2 '" + wav.string() + "' synth 3 sine 220 vol 0.5");
    SongAnalysis::Outcome analysed = SongAnalysis::analyse(wav, [](double) {});
    ASSERT_TRUE(std::holds_alternative<SongAnalysis>(analysed));
    model->playlist.set({wav.string()});
    fake->loaded = wav;
    model->analysis.set(std::get<SongAnalysis>(analysed));
    model->stagePixels = {320, 180};
    model->setVideoFPS(30);
    model->setExportKind(VideoKind::mp4);

    model->openExport();
    model->setExportPart(0, 1.0 / 3);
    model->queueExport();
    ASSERT_TRUE(model->exportJob.get()) << model->message.get().value_or("");
    ASSERT_EQ(model->exportStage.get()->kind, AppModel::ExportStage::Kind::exporting);
    // Drawing under a software renderer with the sanitizers takes its time.
    for (int i = 0; i < 12000 && model->exportJob.get(); ++i) {
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(model->exportJob.get());

    ASSERT_EQ(model->exportsReady.get().size(), 1u) << model->message.get().value_or("");
    const ExportBatch& batch = model->exportsReady.get()[0];
    ASSERT_EQ(model->exportStage.get()->kind, AppModel::ExportStage::Kind::done);
    ASSERT_EQ(batch.videos.size(), 1u);
    EXPECT_EQ(batch.record.levels->size(), 48u);
    const Json probed = probe(batch.videos[0].url);
    const Json* video = stream(probed, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*video)["nb_read_frames"], "30");
    EXPECT_TRUE(stream(probed, "audio"));
    std::filesystem::remove(batch.videos[0].url);
}

// The card's estimate stays within a factor of two of the mp4 written, for a moving look (the starter
// stack) and a still picture alone: the writer keeps to the bit rate the estimate counts.
TEST_F(ExportEndToEndTest, TheSizeEstimateIsNearTheFileWritten) {
    gl::ContextError error;
    std::unique_ptr<gl::OffscreenContext> context = gl::OffscreenContext::create(&error);
    ASSERT_TRUE(context) << error.message();
    adjust = [](AppServices& s) { s.startExportJob = startModelExportJob; };
    begin(3);
    const std::filesystem::path wav = xdg.home() / "Tone.wav";
    run("sox -r 44100 -n -c 2 '" + wav.string() + "' synth 3 sine 220 vol 0.5");
    const std::filesystem::path still = xdg.home() / "Still.png";
    run("ffmpeg -v error -y -f lavfi -i testsrc2=s=1280x720 -frames:v 1 '" + still.string() + "'");
    SongAnalysis::Outcome analysed = SongAnalysis::analyse(wav, [](double) {});
    ASSERT_TRUE(std::holds_alternative<SongAnalysis>(analysed));
    model->playlist.set({wav.string()});
    fake->loaded = wav;
    model->analysis.set(std::get<SongAnalysis>(analysed));
    model->stagePixels = {320, 180};
    model->setVideoFPS(30);

    // Exports the first second as `kind`; answers the file's bytes and the estimate for it.
    const auto exported = [&](VideoKind kind) -> std::pair<std::uintmax_t, std::int64_t> {
        model->setExportKind(kind);
        model->openExport();
        model->setExportPart(0, 1.0 / 3);
        model->queueExport();
        EXPECT_TRUE(model->exportJob.get()) << model->message.get().value_or("");
        for (int i = 0; i < 12000 && model->exportJob.get(); ++i) {
            MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (model->exportsReady.get().size() != 1 || model->exportsReady.get()[0].videos.size() != 1) {
            ADD_FAILURE() << "no video: " << model->message.get().value_or("");
            return {0, 0};
        }
        const FinishedVideo video = model->exportsReady.get()[0].videos[0];
        const std::uintmax_t bytes = std::filesystem::file_size(video.url);
        const std::int64_t estimate = outputEstimate(kind, {video.width, video.height}, video.fps, 1.0);
        model->putDoneCardAway();
        const ExportBatch batch = model->exportsReady.get()[0];
        model->discardBatch(batch, batch.videos);
        MainQueue::shared().drain();
        return {bytes, estimate};
    };
    const auto near = [](std::pair<std::uintmax_t, std::int64_t> sizes, const char* what) {
        const double ratio = static_cast<double>(sizes.first) / static_cast<double>(sizes.second);
        EXPECT_GT(ratio, 0.5) << what << ": " << sizes.first << " bytes, estimated " << sizes.second;
        EXPECT_LT(ratio, 2.0) << what << ": " << sizes.first << " bytes, estimated " << sizes.second;
    };
    near(exported(VideoKind::mp4), "starter look");
    model->showPicture(still);
    model->stack.modify([](Stack& s) { s.layers.clear(); });
    near(exported(VideoKind::mp4), "still picture");
}

}  // namespace
}  // namespace tessaron
