// The setup card: its labels, help and estimates from the model, its geometry, and the scrim, the
// buttons and Return acting on the model.
#include <gtest/gtest.h>

#include <SDL.h>

#include <limits>
#include <memory>

#include "app/app_model.h"
#include "export/export_job.h"
#include "export/export_request.h"
#include "export_sheet/export_setup_view.h"
#include "kit/values/file_size_text.h"
#include "sheet_fixture.h"

namespace tessaron {
namespace {

TEST(ExportSetup, PrimaryLabels) {
    EXPECT_EQ(primaryLabel(false, VideoKind::mp4, 1), "Export");
    EXPECT_EQ(primaryLabel(false, VideoKind::mp4, 3), "Export 3 Videos");
    EXPECT_EQ(primaryLabel(false, VideoKind::still, 1), "Export Still");
    EXPECT_EQ(primaryLabel(false, VideoKind::still, 2), "Export 2 Stills");
    EXPECT_EQ(primaryLabel(true, VideoKind::still, 2), "Add to Queue");
}

TEST(ExportSetup, Estimates) {
    const PixelSize hd{1920, 1080}, uhd{3840, 2160};
    EXPECT_EQ(outputEstimate(VideoKind::mp4, hd, 60, 30), 113'460'000);
    EXPECT_EQ(fileSizeText(outputEstimate(VideoKind::mp4, hd, 60, 30)), "113.5 MB");
    // HEVC at 1080p30 asks 12,000,000 bit/s; at 4K60 the full 90,000,000.
    EXPECT_EQ(outputEstimate(VideoKind::hevc, hd, 30, 1), (12'000'000 + 256'000) / 8);
    EXPECT_EQ(outputEstimate(VideoKind::hevc, uhd, 60, 1), (90'000'000 + 256'000) / 8);
    EXPECT_EQ(outputEstimate(VideoKind::mp4, uhd, 30, 1), (60'000'000 + 256'000) / 8);
    // A GIF's frame is 480 × 270 for a 1080p stage (the 15 s cap is the card's).
    EXPECT_EQ(outputEstimate(VideoKind::gif, hd, 20, 15), 480 * 270 * 12 * 15);
    EXPECT_EQ(outputEstimate(VideoKind::still, hd, 60, 0), 1920 * 1080 * 3 / 2);
    EXPECT_EQ(outputEstimate(VideoKind::frames, hd, 30, 2), 1920 * 1080 * 3 / 2 * 30 * 2 + 64'000);
    EXPECT_EQ(outputEstimate(VideoKind::proRes, hd, 30, 8), 147'256'000);
    // Past the 64-bit range the estimate holds at the largest value.
    EXPECT_EQ(outputEstimate(VideoKind::frames, uhd, 60, 1e12), std::numeric_limits<std::int64_t>::max());
}

TEST(ExportSetup, Layout) {
    const SetupLayout l = setupLayout(1000, 700);
    EXPECT_EQ(l.card, (SetupRect{48, 60, 904, 580}));
    EXPECT_EQ(setupLayout(2000, 1200).card, (SetupRect{380, 220, 1240, 760}));
    EXPECT_DOUBLE_EQ(l.right.width, 440);
    EXPECT_DOUBLE_EQ(l.right.x + l.right.width, 952 - 28);
    EXPECT_DOUBLE_EQ(l.stage.x, 48 + 28);
    EXPECT_DOUBLE_EQ(l.stage.width + 28 + 440, 904 - 56);
    EXPECT_DOUBLE_EQ(l.strip.y + l.strip.height, 640 - 24);
    const SetupLayout tiny = setupLayout(90, 110);
    EXPECT_EQ(tiny.card.width, 0);
    EXPECT_EQ(tiny.card.height, 0);
}

class ExportSetupViewTest : public testkit::SheetFixture {
protected:
    void frame() {
        h.frame([&] { ExportSetupView{*model, [&] { ++closes; }}.show({0, 0}, {1000, 700}); });
    }
    void click(ImVec2 at) {
        h.pointer(at, true);
        frame();
        h.pointer(at, false);
        frame();
    }
    int closes = 0;
};

TEST_F(ExportSetupViewTest, FactsFromTheModel) {
    loadSong();
    model->setExportShapes({VideoFormat::stage, VideoFormat::reel, VideoFormat::wide});
    SetupFacts f = setupFacts(*model);
    EXPECT_EQ(f.primary, "Export 3 Videos");
    EXPECT_FALSE(f.busy);
    EXPECT_EQ(f.primaryHelp, "");
    model->setExportKind(VideoKind::still);
    model->setExportShapes({VideoFormat::stage, VideoFormat::reel});
    EXPECT_EQ(setupFacts(*model).primary, "Export 2 Stills");

    // One running and two waiting.
    model->exportJob.set(std::make_shared<ExportJob>(std::vector<ExportJob::Video>{}, 60, 30.0));
    model->exportQueue.set(std::vector<ExportRequest>(2));
    f = setupFacts(*model);
    EXPECT_EQ(f.primary, "Add to Queue");
    EXPECT_EQ(f.primaryHelp, "Made after the 3 before it, behind, while you carry on");
    frame();
    EXPECT_FALSE(ExportSetupView::drawn().queue);
    model->exportJob.set(nullptr);
    model->exportQueue.set({});
    frame();
    EXPECT_TRUE(ExportSetupView::drawn().queue);

    // A GIF of a 40 s part counts 15 s; one of 0.3 s turns the buttons off, a still never.
    model->setExportKind(VideoKind::gif);
    model->setExportShapes({VideoFormat::stage});
    model->exportPart.set(ClosedRange{0.1, 0.5});
    model->exportWhat.set(ExportWhat::part);
    f = setupFacts(*model);
    EXPECT_DOUBLE_EQ(f.seconds, 15);
    EXPECT_EQ(f.rate, 20);
    model->exportPart.set(ClosedRange{0.1, 0.103});
    EXPECT_TRUE(setupFacts(*model).tooShort);
    model->setExportKind(VideoKind::still);
    EXPECT_FALSE(setupFacts(*model).tooShort);
}

TEST_F(ExportSetupViewTest, CardScrimAndReturn) {
    loadSong();
    frame();
    const ExportSetupView::Drawn& d = ExportSetupView::drawn();
    EXPECT_FLOAT_EQ(d.card.max.x - d.card.min.x, 904);
    EXPECT_FLOAT_EQ(d.card.max.y - d.card.min.y, 580);
    EXPECT_GT(d.stage.max.x - d.stage.min.x, 300);
    // A click on the card does not close it; one on the scrim does.
    click({500, 100});
    EXPECT_EQ(closes, 0);
    click({20, 20});
    EXPECT_EQ(closes, 1);

    // Return on a part too short for a GIF does nothing.
    model->setExportKind(VideoKind::gif);
    model->exportPart.set(ClosedRange{0.1, 0.103});
    model->exportWhat.set(ExportWhat::part);
    h.holdKey(SDL_SCANCODE_RETURN);
    frame();
    h.holdKey(SDL_SCANCODE_RETURN, false);
    frame();
    EXPECT_FALSE(ExportSetupView::drawn().enabled);
    ASSERT_TRUE(model->exportStage.get());
    EXPECT_EQ(model->exportStage.get()->kind, AppModel::ExportStage::Kind::setup);
    EXPECT_TRUE(model->exportQueue.get().empty());

    // With a whole song, Return asks for the export: the card leaves the setup.
    model->setExportKind(VideoKind::mp4);
    model->exportWhat.set(ExportWhat::wholeSong);
    h.holdKey(SDL_SCANCODE_RETURN);
    frame();
    h.holdKey(SDL_SCANCODE_RETURN, false);
    frame();
    EXPECT_TRUE(!model->exportStage.get() ||
                model->exportStage.get()->kind != AppModel::ExportStage::Kind::setup);
}

// Without a close action of its own, the scrim closes the setup through the model.
TEST_F(ExportSetupViewTest, TheScrimClosesTheSetup) {
    loadSong();
    auto frame = [&] { h.frame([&] { ExportSetupView{*model}.show({0, 0}, {1000, 700}); }); };
    frame();
    h.pointer({20, 20}, true);
    frame();
    h.pointer({20, 20}, false);
    frame();
    EXPECT_FALSE(model->exportStage.get());
}

}  // namespace
}  // namespace tessaron
