// One export from the card to a ready batch with the real writers, exporter and GL: a generated song
// with the starter stack exported as a one-second mp4 that ffprobe reads back; and the card's size
// estimate against the mp4 written: the most a moving look takes, far more than a still picture needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// The H.264 stream of an mp4 as Annex B bytes, whose start codes separate its units.
std::string annexB(const std::filesystem::path& movie) {
    const std::filesystem::path raw = movie.parent_path() / "stream.h264";
    run("ffmpeg -v error -y -i '" + movie.string() + "' -map 0:v -c copy -bsf:v h264_mp4toannexb -f h264 '" +
        raw.string() + "'");
    std::ifstream in(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(raw);
    return bytes;
}

// How many filler units (type 12) the stream holds.
int fillerUnits(const std::string& stream) {
    int count = 0;
    for (std::size_t at = stream.find(std::string("\0\0\1", 3));
         at != std::string::npos && at + 3 < stream.size();
         at = stream.find(std::string("\0\0\1", 3), at + 3))
        if ((static_cast<unsigned char>(stream[at + 3]) & 0x1f) == 12) ++count;
    return count;
}

// The card's estimate is what a busy look may take: the mp4 written of the starter look stays near it (a
// second is too short for the encoder to settle on its average), and a still picture comes out far
// smaller, with no filler written to bring it up to the rate.
TEST_F(ExportEndToEndTest, TheSizeEstimateIsTheMostAMovingLookTakes) {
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

    // Exports the first second as an mp4; answers the file's bytes, the estimate for it and its stream.
    struct Written {
        std::uintmax_t bytes = 0;
        std::int64_t estimate = 0;
        std::string stream;
    };
    const auto exported = [&]() -> Written {
        model->setExportKind(VideoKind::mp4);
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
            return {};
        }
        const FinishedVideo video = model->exportsReady.get()[0].videos[0];
        Written written{std::filesystem::file_size(video.url),
                        outputEstimate(VideoKind::mp4, {video.width, video.height}, video.fps, 1.0),
                        annexB(video.url)};
        model->putDoneCardAway();
        const ExportBatch batch = model->exportsReady.get()[0];
        model->discardBatch(batch, batch.videos);
        MainQueue::shared().drain();
        return written;
    };
    const Written moving = exported();
    EXPECT_GT(moving.bytes, 0u);
    EXPECT_LT(static_cast<double>(moving.bytes), 2.0 * static_cast<double>(moving.estimate))
        << "starter look: " << moving.bytes << " bytes, estimated " << moving.estimate;
    EXPECT_EQ(fillerUnits(moving.stream), 0);

    model->showPicture(still);
    model->stack.modify([](Stack& s) { s.layers.clear(); });
    const Written picture = exported();
    EXPECT_GT(picture.bytes, 0u);
    EXPECT_LT(static_cast<double>(picture.bytes), 0.2 * static_cast<double>(picture.estimate))
        << "still picture: " << picture.bytes << " bytes, estimated " << picture.estimate;
    EXPECT_FALSE(picture.stream.empty());
    EXPECT_EQ(fillerUnits(picture.stream), 0);
}

}  // namespace
}  // namespace tessaron
