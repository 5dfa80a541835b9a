// One export from the card to a ready batch with the real writers, exporter and GL: a generated song
// with the starter stack exported as a one-second mp4 that ffprobe reads back.
#include <gtest/gtest.h>

#include <variant>

#include "export/export_test_frames.h"
#include "export_app_fixture.h"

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

}  // namespace
}  // namespace tessaron
