// The export chip and its counter screen: their texts and numbers for an export running, a round, the
// queue and ready batches, exports only waiting (no video announced), the hover's darkening and the
// click that opens the queue list lined up on the right.
#include <gtest/gtest.h>

#include "app/app_model.h"
#include "export/export_job.h"
#include "export_sheet/export_chip.h"
#include "export_sheet/export_counter_screen.h"
#include "kit/dot_digits.h"
#include "kit/dropdown.h"
#include "sheet_fixture.h"

namespace tessaron {
namespace {

using F = VideoFormat;
using Screen = ExportCounterScreen;

class ExportChipTest : public testkit::SheetFixture {
protected:
    static ExportRequest request(const std::string& title, std::vector<F> shapes = {F::stage}) {
        ExportRequest r;
        r.title = title;
        for (F shape : shapes) r.outputs.push_back({shape, {}, 0, 10});
        return r;
    }
    static ExportBatch batch(int videos) {
        ExportBatch b;
        b.videos.resize(static_cast<std::size_t>(videos));
        return b;
    }
    // Runs `title` with a job of `length` seconds of which `done` are made.
    void run(const std::string& title, std::vector<F> shapes, double length, double done) {
        model->exportRunning.set(request(title, std::move(shapes)));
        auto job = std::make_shared<ExportJob>(std::vector<ExportJob::Video>{}, 30, length);
        job->done.set(done);
        model->exportJob.set(job);
    }
};

TEST_F(ExportChipTest, OneExportRunning) {
    run("Tides", {F::stage, F::square}, 10, 4.26);
    const ExportChip::Texts t = ExportChip::texts(*model);
    EXPECT_EQ(t.first, "Tides");
    EXPECT_EQ(t.second, "Stage + Square");
    EXPECT_EQ(t.help, "Exporting Tides: click for the queue");
    EXPECT_EQ(t.value(), "Tides, Stage + Square");
    const Screen::Facts f = Screen::facts(*model);
    EXPECT_TRUE(f.running);
    EXPECT_EQ(f.number, 42);
    EXPECT_EQ(f.word, "REC");
    EXPECT_NEAR(*f.progress, 0.426, 1e-12);

    model->exportRound.set({1, 3});  // the second of three
    EXPECT_EQ(Screen::facts(*model).word, "2/3");
    model->exportRound.set({0, 1});
    EXPECT_EQ(Screen::facts(*model).word, "REC");

    // Two waiting and one finished export (of two videos) ready while it runs.
    model->exportQueue.set({request("A"), request("B")});
    model->exportsReady.set({batch(2)});
    EXPECT_EQ(ExportChip::texts(*model).second, "2 waiting  \u00b7  1 ready");
    model->exportQueue.set({});
    EXPECT_EQ(ExportChip::texts(*model).second, "1 ready");
}

TEST_F(ExportChipTest, ProgressEnds) {
    run("Tides", {F::reel}, 10, 10);
    EXPECT_EQ(Screen::facts(*model).number, 100);
    // "100" is wider than the digits' 11 columns: the field widens.
    EXPECT_GT((DotDigits{.text = "100", .columns = 11}.fieldColumns()), 11);
    run("Tides", {F::reel}, 10, 12);  // past the end: held at 100
    EXPECT_EQ(Screen::facts(*model).number, 100);
    run("Tides", {F::reel}, 0, 0);  // no length: 0 and an empty lane, its first dot blinking
    const Screen::Facts f = Screen::facts(*model);
    EXPECT_EQ(f.number, 0);
    ASSERT_TRUE(f.progress);
    EXPECT_EQ(*f.progress, 0);
}

TEST_F(ExportChipTest, NoneRunningWithVideosReady) {
    model->exportsReady.set({batch(3)});
    ExportChip::Texts t = ExportChip::texts(*model);
    EXPECT_EQ(t.first, "3 videos ready");
    EXPECT_EQ(t.second, "Save, share or let go");
    EXPECT_EQ(t.help, "Save them, share them or let them go");
    Screen::Facts f = Screen::facts(*model);
    EXPECT_EQ(f.number, 3);
    EXPECT_EQ(f.word, "READY");
    EXPECT_FALSE(f.progress);  // the whole lane
    EXPECT_FALSE(f.running);   // no dot
    model->exportsReady.set({batch(1)});
    EXPECT_EQ(ExportChip::texts(*model).first, "Video ready");
    // Ready and waiting: the videos are there to save.
    model->exportQueue.set({request("Later")});
    EXPECT_EQ(ExportChip::texts(*model).first, "Video ready");
}

// Exports queued while nothing can start, nothing ready: no video is announced.
TEST_F(ExportChipTest, OnlyWaitingAnnouncesNoVideo) {
    model->exportQueue.set({request("Dawn"), request("Dusk")});
    ASSERT_TRUE(model->hasExportActivity());
    const ExportChip::Texts t = ExportChip::texts(*model);
    EXPECT_EQ(t.first, "2 waiting");
    EXPECT_EQ(t.second, "Dawn");
    EXPECT_EQ(t.help, "Waiting: click for the queue");
    const Screen::Facts f = Screen::facts(*model);
    EXPECT_EQ(f.number, 2);
    EXPECT_EQ(f.word, "WAIT");
    ASSERT_TRUE(f.progress);  // an empty lane
    EXPECT_EQ(*f.progress, 0);
    EXPECT_FALSE(f.running);
}

TEST_F(ExportChipTest, HoverDarkensAndAClickOpensTheListOnTheRight) {
    run("Tides", {F::stage}, 10, 5);
    static bool listed = false;
    struct Hook {
        Hook() {
            ExportChip::queueList() = [](AppModel&, const Dropdown::CloseAction&) {
                listed = true;
                ImGui::Dummy({200, 80});
            };
        }
        ~Hook() { ExportChip::queueList() = ExportChip::workList; }
    } hook;
    h.windowTakesInput = true;
    const auto frame = [&](double seconds = testkit::KitHarness::kFrame) {
        h.frame(
            [&] {
                ImGui::SetCursorScreenPos({600, 20});
                ExportChip{*model}.show("chip");
            },
            seconds);
    };
    h.pointer({10, 600});
    frame();
    EXPECT_DOUBLE_EQ(ExportChip::drawn().secondMix, ExportChip::kRestMix);
    const ExportChip::Drawn drawn = ExportChip::drawn();
    const ImVec2 inGap{drawn.min.x + 140 + 10 + 6, drawn.min.y + 4};  // between the well and the lines
    h.pointer(inGap);
    frame();
    const double mid = ExportChip::drawn().secondMix;
    EXPECT_LT(mid, ExportChip::kRestMix);
    EXPECT_GT(mid, ExportChip::kHoverMix);
    frame(1.0);
    EXPECT_NEAR(ExportChip::drawn().secondMix, ExportChip::kHoverMix, 1e-6);

    h.pointer(inGap, true);
    frame();
    h.pointer(inGap, false);
    frame();
    frame();
    frame();
    EXPECT_TRUE(Dropdown::shared().isOpen());
    EXPECT_TRUE(listed);
    const std::optional<Dropdown::Rect> panel = Dropdown::shared().panel();
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->max.x, drawn.max.x, 1);  // lined up with the chip's right edge
    Dropdown::shared().close();
    frame(1.0);
}

// Until the library's queue list comes, the chip's dropdown lists the work by title, and a ready batch's
// Open brings it back to the export card after the card was put away.
TEST_F(ExportChipTest, ListsTheWorkAndOpensAReadyBatch) {
    run("Tides", {F::stage}, 10, 5);
    model->exportQueue.set({request("Dawn")});
    ExportBatch first = batch(1), second = batch(2);
    first.record.title = "Morning";
    second.record.title = "Evening";
    model->exportsReady.set({first, second});
    h.windowTakesInput = true;
    const auto frame = [&] {
        h.frame([&] {
            ImGui::SetCursorScreenPos({600, 20});
            ExportChip{*model}.show("chip");
        });
    };
    h.pointer({10, 600});
    frame();
    const ImVec2 chip{ExportChip::drawn().min.x + 20, ExportChip::drawn().min.y + 10};
    h.pointer(chip, true);
    frame();
    h.pointer(chip, false);
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_TRUE(Dropdown::shared().isOpen());
    EXPECT_EQ(ExportChip::drawn().listed, (std::vector<std::string>{"Tides", "Dawn", "Morning", "Evening"}));
    ASSERT_EQ(ExportChip::drawn().opens.size(), 2u);
    const auto [min, max] = ExportChip::drawn().opens[1];
    const ImVec2 key{(min.x + max.x) / 2, (min.y + max.y) / 2};
    h.pointer(key);
    frame();
    h.pointer(key, true);
    frame();
    h.pointer(key, false);
    frame();
    frame();
    EXPECT_FALSE(Dropdown::shared().isOpen());
    ASSERT_TRUE(model->exportStage.get());
    EXPECT_EQ(model->exportStage.get()->kind, AppModel::ExportStage::Kind::done);
    ASSERT_TRUE(model->exportStage.get()->batch);
    EXPECT_EQ(model->exportStage.get()->batch->id, second.id);
    frame();
}

}  // namespace
}  // namespace tessaron
