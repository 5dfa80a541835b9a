// The exporting card: its values and texts from the job, the batch and its state; the length and size of
// the shown video read from the files; the card's state kept per batch; and the actions with their keys
// acting on the model (Stop, Keep Working, Later, Save, Erase and the share menu).
#include "export_sheet/exporting_card.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "app/app_model.h"
#include "chrome/menu_anchor.h"
#include "export/export_job.h"
#include "export/stage_exporter.h"
#include "export_sheet/export_file_facts.h"
#include "kit/dropdown.h"
#include "kit/values/file_size_text.h"
#include "platform/core/main_queue.h"
#include "platform/core/modal_alert.h"
#include "platform/dbus/fake_file_manager.h"
#include "platform/dbus/mpris_peers.h"
#include "platform/dbus/session_bus.h"
#include "platform/dbus/show_in_folder.h"
#include "platform/window/draw_coverage.h"
#include "sheet_fixture.h"
#include "testkit/media_files.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

// The title is fixed while the path varies, so a file made as one.mp4 is still expected to be
// saved as Night Drive.mp4. The size defaults to 1920 × 1080 for any format: a reel made without
// explicit sizes is 16 by 9 here, which the tile positions worked out further down depend on.
FinishedVideo exportingCardVideo(std::filesystem::path url, VideoFormat format = VideoFormat::stage,
                                 VideoKind kind = VideoKind::mp4, int width = 1920, int height = 1080,
                                 int fps = 60) {
    return FinishedVideo{std::move(url), "Night Drive", format, width, height, fps, kind};
}

// Builds a batch whose record has a start only when it is not recorded. That one field decides the
// card's title: left unset the card reads Recorded, with a start it reads Exported.
ExportBatch batchOf(std::vector<FinishedVideo> videos, bool recorded = false) {
    ExportBatch b;
    b.videos = std::move(videos);
    b.record.title = "Night Drive";
    if (!recorded) b.record.start = 10;
    return b;
}

TEST(ExportCardFacts, PhaseTitlesProgressAndTheRunningSummary) {
    // An input with neither a job nor a batch counts as running; only a batch turns the card into
    // a done one. The input holds plain pointers, so each job or batch must outlive the calls that
    // read it.
    ExportCardInput in;
    ExportCardFacts f = exportCardFacts(in);
    EXPECT_TRUE(f.running);
    EXPECT_EQ(f.phaseTitle, "Exporting");
    EXPECT_EQ(f.progress, 1) << "no job: full";
    EXPECT_EQ(f.summary, "") << "running without a job: an empty line";
    EXPECT_EQ(f.counter, 0);

    // With no videos and length 0 the progress must come out as 0 instead of 0 ÷ 0, and the
    // summary falls back to the stage format's name and shape.
    ExportJob empty({}, 60, 0);
    in.job = &empty;
    in.runningTitle = "Night Drive";
    f = exportCardFacts(in);
    EXPECT_EQ(f.progress, 0) << "length 0";
    EXPECT_EQ(f.titleName, "Night Drive");
    EXPECT_EQ(f.summary, "of 0:00  \u00b7  Stage  \u00b7  16 \u00d7 9");

    // 204 seconds read as 3:24, and 102 of them done give 0.5. Two videos are listed by format
    // name alone, while the shape comes from the first one, 1920 ÷ 1080.
    ExportJob job({{VideoFormat::stage, 1920, 1080}, {VideoFormat::square, 1080, 1080}}, 60, 204);
    job.done.set(102);
    job.speed.set(2.5);
    in.job = &job;
    // The round is counted from zero: {1, 4} is shown as 2 of 4.
    in.round = {1, 4};
    f = exportCardFacts(in);
    EXPECT_DOUBLE_EQ(f.progress, 0.5);
    EXPECT_EQ(f.counter, 102);
    EXPECT_NEAR(f.aspect, 16.0 / 9, 1e-12);
    EXPECT_EQ(f.summary, "of 3:24  \u00b7  Stage + Square  \u00b7  \u00d72.5  \u00b7  2 of 4");
    // A speed of 0 drops its part of the line, separator included, and a round of one drops the
    // count. Each is optional by itself: {2, 5} below brings the count back without a speed.
    job.speed.set(0);
    in.round = {0, 1};
    EXPECT_EQ(exportCardFacts(in).summary, "of 3:24  \u00b7  Stage + Square") << "no speed, a round of one";
    in.round = {2, 5};
    EXPECT_EQ(exportCardFacts(in).summary, "of 3:24  \u00b7  Stage + Square  \u00b7  3 of 5");
    // A single video adds its pixel size after the format name, which the pair above did not.
    ExportJob one({{VideoFormat::reel, 1080, 1920}}, 60, 30);
    in.job = &one;
    in.round = {};
    EXPECT_EQ(exportCardFacts(in).summary, "of 0:30  \u00b7  Reel  \u00b7  1080 \u00d7 1920");
}

TEST(ExportCardFacts, ADoneCardDescribesItsFirstVideoOrCountsTheTickedOnes) {
    const ExportBatch recorded = batchOf({exportingCardVideo("/r.mp4")}, true);
    ExportCardInput in;
    in.batch = &recorded;
    in.shown = 7;  // out of range: the first video
    ExportCardFacts f = exportCardFacts(in);
    EXPECT_FALSE(f.running);
    EXPECT_EQ(f.phaseTitle, "Recorded");
    EXPECT_EQ(f.shownVideo->url, "/r.mp4");
    EXPECT_EQ(f.summary, "Stage  \u00b7  1920 \u00d7 1080  \u00b7  60 fps") << "no size yet";
    // The length goes to the counter and leaves the summary alone, while the size is appended to
    // it. Sizes are decimal: 84,100,000 bytes are 84.1 MB.
    in.seconds = 83;
    in.bytes = 84'100'000;
    f = exportCardFacts(in);
    EXPECT_EQ(f.counter, 83);
    EXPECT_EQ(f.summary, "Stage  \u00b7  1920 \u00d7 1080  \u00b7  60 fps  \u00b7  84.1 MB");

    // A plain mp4 is described by its frame rate alone, the other moving kinds put their name
    // before it, and a still has no rate even though 30 is passed in.
    const struct {
        VideoKind kind;
        const char* words;
    } kinds[] = {{VideoKind::mp4, "30 fps"},
                 {VideoKind::hevc, "HEVC, 30 fps"},
                 {VideoKind::proRes, "ProRes, 30 fps"},
                 {VideoKind::gif, "GIF, 30 fps"},
                 {VideoKind::still, "PNG"},
                 {VideoKind::frames, "PNG frames, 30 fps"}};
    for (const auto& k : kinds)
        EXPECT_EQ(kindWords(exportingCardVideo("/x", VideoFormat::wide, k.kind, 2, 2, 30)), k.words);

    const ExportBatch three =
        batchOf({exportingCardVideo("/a.mp4"),
                 exportingCardVideo("/b.mp4", VideoFormat::reel, VideoKind::mp4, 1080, 1920),
                 exportingCardVideo("/c.mp4", VideoFormat::square)});
    in = {};
    in.batch = &three;
    // Ticks are stored inverted, as the set of paths left out, so an empty set means everything is
    // ticked.
    in.leftOut = {"/b.mp4"};
    // The sizes are chosen so that a wrong sum shows. The reel left out would add 1 GB, and the
    // square without a known size must count as 0 without blanking the total: 50,000,000 + 0 gives
    // 50.0 MB.
    in.sizeOf = [](const FinishedVideo& v) -> std::optional<std::int64_t> {
        if (v.url == "/a.mp4") return 50'000'000;
        if (v.url == "/b.mp4") return 1'000'000'000;
        return std::nullopt;  // unknown: 0
    };
    f = exportCardFacts(in);
    EXPECT_EQ(f.phaseTitle, "Exported");
    EXPECT_TRUE(f.several);
    EXPECT_EQ(f.ticked.size(), 2u);
    EXPECT_EQ(f.summary, "2 of 3 ticked  \u00b7  50.0 MB");
}

TEST(ExportCardFacts, TheActionsTextsFollowTheTicks) {
    const ExportBatch one = batchOf({exportingCardVideo("/a.mp4")});
    ExportCardInput in;
    in.batch = &one;
    // The actions are worked out from the facts, which hold the ticks, together with the batch and
    // the name of the export folder, which ends up in the Save help.
    ExportCardActions a = exportCardActions(exportCardFacts(in), one, "Videos");
    EXPECT_EQ(a.saveLabel, "Save");
    EXPECT_EQ(a.pronoun, "it");
    EXPECT_EQ(a.saveHelp, "Into Videos, and into the Library");
    EXPECT_EQ(a.laterHelp, "Put the card away: it waits under the header's chip, to save or let go later");
    EXPECT_EQ(a.shareHelp, "Show it in the folder, or copy its path, to send it on");
    EXPECT_TRUE(a.enabled);

    const ExportBatch three =
        batchOf({exportingCardVideo("/a.mp4"), exportingCardVideo("/b.mp4", VideoFormat::reel),
                 exportingCardVideo("/c.mp4", VideoFormat::square)});
    in.batch = &three;
    // Each row gives the paths left out and what follows from them. The pronoun is singular for
    // exactly one ticked video, so zero takes "them". The picker's video is the first ticked one,
    // and the batch's first when nothing is ticked, so it exists even while the keys are disabled.
    const struct {
        std::set<std::filesystem::path> leftOut;
        const char* label;
        const char* pronoun;
        bool enabled;
        const char* picker;
    } cases[] = {
        {{}, "Save All", "them", true, "/a.mp4"},
        {{"/a.mp4"}, "Save 2 Videos", "them", true, "/b.mp4"},
        {{"/a.mp4", "/c.mp4"}, "Save 1 Video", "it", true, "/b.mp4"},
        {{"/a.mp4", "/b.mp4", "/c.mp4"}, "Save 0 Videos", "them", false, "/a.mp4"},
    };
    for (const auto& c : cases) {
        in.leftOut = c.leftOut;
        a = exportCardActions(exportCardFacts(in), three, "Videos");
        EXPECT_EQ(a.saveLabel, c.label);
        EXPECT_EQ(a.pronoun, c.pronoun) << c.label;
        EXPECT_EQ(a.enabled, c.enabled) << c.label;
        EXPECT_EQ(a.pickerVideo->url, c.picker) << c.label;
        EXPECT_EQ(a.eraseHelp, std::string("Let ") + c.pronoun + " go: deleted");
    }
    // After the loop the actions are those of the last row, with nothing ticked. A batch of
    // several therefore keeps the plural texts and the note about the ones staying here.
    EXPECT_EQ(a.saveHelp, "Into Videos, and into the Library; the ones not ticked stay here");
    EXPECT_EQ(a.laterHelp, "Put the card away: they wait under the header's chip, to save or let go later");
    EXPECT_EQ(a.shareHelp, "Show them in the folder, or copy their paths, to send them on");
}

TEST(ExportFileFacts, LengthsAndSizesReadFromTheFiles) {
    testkit::TempXdg xdg;
    const auto gif = xdg.home() / "sixty.gif";
    // Three seconds at 20 a second make 60 images. The same rate is handed to the reader below, as
    // the length is expected to be images ÷ rate.
    ASSERT_TRUE(testkit::runFfmpeg("-f lavfi -i testsrc=s=64x36:r=20:d=3 " + testkit::shellQuoted(gif)));
    ExportFileFacts::Facts f =
        ExportFileFacts::read(exportingCardVideo(gif, VideoFormat::wide, VideoKind::gif, 64, 36, 20));
    EXPECT_DOUBLE_EQ(*f.seconds, 3.0) << "60 images at 20 a second";
    EXPECT_GT(*f.bytes, 0);

    const auto frames = xdg.home() / "Night Drive frames";
    std::filesystem::create_directories(frames);
    for (int i = 1; i <= 120; ++i) {
        // Six digits, .png and the closing zero take 11 bytes, so 16 are enough.
        char name[16];
        std::snprintf(name, sizeof name, "%06d.png", i);
        std::ofstream(frames / name) << "pixels";
    }
    // The sound file counts towards the folder's size but not its length: 120 pictures ÷ 60 are
    // 2.0 seconds, and 120 × 6 bytes of "pixels" plus 5 of "sound" are 725.
    std::ofstream(frames / "Sound.m4a") << "sound";
    f = ExportFileFacts::read(exportingCardVideo(frames, VideoFormat::wide, VideoKind::frames, 64, 36, 60));
    EXPECT_DOUBLE_EQ(*f.seconds, 2.0);
    EXPECT_EQ(*f.bytes, 120 * 6 + 5);

    const auto still = xdg.home() / "still.png";
    // Three bytes of text are no real picture, yet a still must report 0 seconds and its size on
    // disk.
    std::ofstream(still) << "png";
    f = ExportFileFacts::read(exportingCardVideo(still, VideoFormat::wide, VideoKind::still));
    EXPECT_EQ(*f.seconds, 0);
    EXPECT_EQ(*f.bytes, 3);

    // Unreadable files: a GIF and a folder count 0:00, a movie has no length but its size; a missing
    // file has no size.
    const auto bad = xdg.home() / "bad";
    // The same hundred zero bytes are read once as a GIF and once as an mp4, so the difference in
    // the results comes from the kind alone: 0 seconds for the first, no length at all for the
    // second.
    std::ofstream(bad) << std::string(100, '\0');
    f = ExportFileFacts::read(exportingCardVideo(bad, VideoFormat::wide, VideoKind::gif));
    EXPECT_EQ(*f.seconds, 0);
    f = ExportFileFacts::read(exportingCardVideo(xdg.home() / "gone", VideoFormat::wide, VideoKind::frames));
    EXPECT_EQ(*f.seconds, 0);
    EXPECT_FALSE(f.bytes);
    f = ExportFileFacts::read(exportingCardVideo(bad, VideoFormat::wide, VideoKind::mp4));
    EXPECT_FALSE(f.seconds);
    EXPECT_EQ(*f.bytes, 100);

    const auto clip = xdg.home() / "clip.mp4";
    ASSERT_TRUE(testkit::makeCounterClip(clip, 2, 10));
    f = ExportFileFacts::read(exportingCardVideo(clip));
    EXPECT_NEAR(*f.seconds, 2, 0.05);
}

// Draws the whole export sheet over a real model in a 1000 × 700 window. A test sets the model's
// state, draws a frame, then sends keys or clicks and checks the model or ExportingCard::drawn(),
// the record of what was last drawn. A frame has to come first, because the positions of the keys
// are read from that record.
class ExportingCardTest : public testkit::SheetFixture {
protected:
    ExportingCardTest() : SheetFixture({1000, 700}) {}
    // The dropdown is shared by the whole process, so a menu left open by one test would still be
    // there in the next.
    ~ExportingCardTest() override {
        h.frame([] {});  // the players go
        Dropdown::shared().drop();
    }
    void frame(double seconds = testkit::KitHarness::kFrame) {
        h.frame(
            [&] {
                // The poster callback does nothing, so no pictures are made and no test waits for
                // any. The size matches the fixture's window, and the tile positions computed
                // below rely on it.
                ExportSheet{*model, [](const auto&, double, double, Thumbnails::Done) {}}.show({0, 0},
                                                                                               {1000, 700});
            },
            seconds);
    }
    // Press and release fall in separate frames, as ImGui works out clicks by comparing the mouse
    // button between frames.
    void click(ImVec2 at) {
        h.pointer(at, true);
        frame();
        h.pointer(at, false);
        frame();
    }
    void press(int scancode) {
        h.holdKey(scancode);
        frame();
        h.holdKey(scancode, false);
        frame();
    }
    // Looks a key up by the label it carries at the moment and returns the middle of its two
    // corners. The lookup throws when no key with that label was drawn, so a test has to follow
    // label changes such as Save All to Save 2 Videos.
    ImVec2 centreOf(const std::string& key) {
        const auto& k = ExportingCard::drawn().keys.at(key);
        return {(k.first.x + k.second.x) / 2, (k.first.y + k.second.y) / 2};
    }
    // Puts the batch on the card and also makes it the only one in the ready list. Later is
    // expected to clear the first and keep the second, so both have to be set. Any batch that was
    // ready before is replaced.
    void showDone(const ExportBatch& b) {
        model->exportsReady.set({b});
        model->exportStage.set(AppModel::ExportStage{AppModel::ExportStage::Kind::done, nullptr, b});
    }
    // A finished video file of the working folder's kind.
    FinishedVideo file(const std::string& name, VideoFormat format) {
        // The name is also the file's content, so its size is the name's length: "one" has 3
        // bytes, which the pixel test below looks for in the summary.
        const auto path = xdg.home() / (name + ".mp4");
        std::ofstream(path) << name;
        return exportingCardVideo(path, format);
    }
    // Sets up a job of 10 seconds and its stage, but nothing encodes: the progress stands still
    // unless a test moves it.
    void exporting() {
        auto job = std::make_shared<ExportJob>(
            std::vector<ExportJob::Video>{{VideoFormat::stage, 1920, 1080}}, 60, 10.0);
        model->exportJob.set(job);
        model->exportStage.set(
            AppModel::ExportStage{AppModel::ExportStage::Kind::exporting, job, std::nullopt});
    }
};

TEST_F(ExportingCardTest, StopCancelsTheRunningExportAndKeepWorkingPutsTheCardAway) {
    loadSong();
    exporting();
    // The exporter is only created, not started. The test watches its cancelled flag, which is all
    // that Stop has to set.
    model->exporter = std::make_shared<StageExporter>();
    frame();
    EXPECT_EQ(ExportingCard::drawn().facts.phaseTitle, "Exporting");
    EXPECT_EQ(ExportingCard::drawn().helps.at("Stop"), "Stop, and throw the frames so far away");
    press(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(model->exporter->cancelled.load()) << "Esc is Stop";
    // Cleared again so that the click on the key has to set the flag itself and cannot pass on the
    // result of Esc.
    model->exporter->cancelled.store(false);
    click(centreOf("Stop"));
    EXPECT_TRUE(model->exporter->cancelled.load());
    // The card hangs on the stage and not on the exporter: with the exporter gone it is still
    // drawn and still answers Return.
    model->exporter.reset();

    // The glass tape steps while running.
    frame();
    EXPECT_GT(ExportingCard::drawn().tapeStep, 0);
    press(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(model->exportStage.get()) << "Return is Keep Working: the card goes";
    EXPECT_TRUE(model->exportJob.get()) << "the export goes on";
}

TEST_F(ExportingCardTest, AnAlertOverTheCardTakesItsKeys) {
    // The Esc that cancels "Stop the export?" on quitting goes to the alert alone: the export goes on.
    loadSong();
    exporting();
    model->exporter = std::make_shared<StageExporter>();
    frame();
    ModalAlert::Request stop;
    stop.message = "Stop the export?";
    stop.buttons = {"Quit", "Cancel"};
    // The alert's own callback does nothing, so if the cancelled flag changes, it was the card
    // that took the key.
    ModalAlert::app().show(stop, [](ModalAlert::Answer) {});
    press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(model->exporter->cancelled.load()) << "Esc was the alert's";
    press(SDL_SCANCODE_RETURN);
    // While exporting, Return is Keep Working and would have cleared the stage. A stage still set
    // shows that the card did not see the key.
    EXPECT_TRUE(model->exportStage.get()) << "Return was the alert's";
    ModalAlert::app().answer({});
    frame();
    press(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(model->exporter->cancelled.load()) << "with the alert answered, Esc is Stop again";
    model->exporter.reset();
}

TEST_F(ExportingCardTest, ABatchOfOneSavesWithReturnAndLaterLeavesItReady) {
    loadSong();
    const ExportBatch b = batchOf({file("one", VideoFormat::stage)});
    showDone(b);
    frame();
    const ExportingCard::Drawn& d = ExportingCard::drawn();
    EXPECT_FALSE(d.tiles);
    EXPECT_EQ(d.facts.phaseTitle, "Exported");
    EXPECT_TRUE(d.keys.count("Save"));
    EXPECT_EQ(d.keys.count("Stop"), 0u);
    // Copied as a number, so that it stays the first frame's step to compare with after the next
    // frame is drawn.
    const std::int64_t step = d.tapeStep;
    EXPECT_EQ(d.tapeProgress, 1);
    // A whole second passes in this one frame, time enough for a running tape to step.
    frame(1.0);
    EXPECT_EQ(ExportingCard::drawn().tapeStep, step) << "the tape stands still once done";

    press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(model->exportStage.get()) << "Esc is Later";
    // Later takes away the card only: the batch is still in the ready list, to be opened again.
    EXPECT_EQ(model->exportsReady.get().size(), 1u);

    std::filesystem::create_directories(xdg.home() / "Out");
    model->setExportFolder(xdg.home() / "Out");
    // Later has put the card away, so the batch is shown anew before Return can save it.
    showDone(b);
    frame();
    press(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(model->exportStage.get());
    EXPECT_TRUE(std::filesystem::exists(xdg.home() / "Out" / "Night Drive.mp4"));
    EXPECT_EQ(model->message.get(), "Saved Night Drive.mp4 in Out");
}

TEST_F(ExportingCardTest, SavingTwoOfThreeLeavesTheThirdAloneUntickedAndAnotherBatchStartsFresh) {
    loadSong();
    std::filesystem::create_directories(xdg.home() / "Out");
    model->setExportFolder(xdg.home() / "Out");
    const ExportBatch b = batchOf(
        {file("a", VideoFormat::stage), file("b", VideoFormat::reel), file("c", VideoFormat::square)});
    showDone(b);
    frame();
    EXPECT_TRUE(ExportingCard::drawn().tiles);
    EXPECT_EQ(ExportingCard::drawn().actions->saveLabel, "Save All");
    // Leave the reel out: the second tile.
    const double h3 = exportTileHeight(b.videos, {780, 380});
    const float x0 = (1000 - 820) / 2.0f + 20;
    const float y0 = (700 - ExportingCard::height()) / 2 + 14 + 1 + 60 + 8;
    // Steps over the first tile, its picture plus 6 of padding on either side, then the gap of 14
    // and the second tile's own padding, to the middle of its picture: 110 + 238.7 + 32 + 119.3 =
    // 500, the middle of the window.
    const float reelX = x0 + static_cast<float>(videoAspect(b.videos[0]) * h3) + 12 + 14 + 6 +
                        static_cast<float>(videoAspect(b.videos[1]) * h3) / 2;
    click({std::round(reelX), std::round(y0 + 28 + 12 + 6 + static_cast<float>(h3) / 2)});
    frame();  // the card reads the ticks as a frame begins
    EXPECT_EQ(ExportingCard::drawn().actions->saveLabel, "Save 2 Videos");
    EXPECT_EQ(ExportingCard::drawn().facts.summary.substr(0, 15), "2 of 3 ticked  ");

    click(centreOf("Save 2 Videos"));
    // Saving only some of the videos keeps the card open, with its batch cut down to those not
    // saved.
    ASSERT_TRUE(model->exportStage.get());
    ASSERT_EQ(model->exportStage.get()->batch->videos.size(), 1u);
    frame();
    const ExportingCard::Drawn& d = ExportingCard::drawn();
    EXPECT_FALSE(d.tiles) << "the one left shows alone";
    EXPECT_EQ(d.facts.shownVideo->format, VideoFormat::reel);
    EXPECT_TRUE(d.facts.ticked.empty()) << "still left out";
    // With one video in the batch the label is the plain Save again, even though nothing is
    // ticked; the disabled state alone tells that there is nothing to act on.
    EXPECT_FALSE(d.enabled.at("Save"));
    EXPECT_FALSE(d.enabled.at("Erase"));
    EXPECT_FALSE(d.enabled.at("Share\u2026"));
    press(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(model->exportStage.get()) << "Return is inert with nothing ticked";
    // The test's own copy of the batch still lists all three, so index 1 is the reel, which must
    // still be at its first path: neither saved nor erased.
    EXPECT_TRUE(std::filesystem::exists(b.videos[1].url));

    // Another batch: a fresh card, everything ticked.
    const ExportBatch other = batchOf({file("d", VideoFormat::stage), file("e", VideoFormat::wide)});
    model->putDoneCardAway();
    showDone(other);
    frame();
    EXPECT_EQ(ExportingCard::drawn().actions->saveLabel, "Save All");
}

TEST_F(ExportingCardTest, ShareOpensAtItsKeyCopiesThePathsAndShowsTheTickedFilesInTheFileManager) {
    // The private bus has to be in place before the fake file manager starts, so that the fake
    // answers there and the desktop's real one is not called.
    ASSERT_TRUE(testkit::usePrivateSessionBus());
    FakeFileManager manager;
    // Waits until somebody owns the file manager's name on the bus. Without this, Show in Folder
    // could be sent while there is nobody to receive it.
    ASSERT_TRUE(testkit::waitFor([] {
        auto bus = SessionBus::shared();
        return bus && bus->nameOwner("org.freedesktop.FileManager1").ok();
    }));
    loadSong();
    EXPECT_FALSE(openShareMenu(MenuAnchor{}, {"/a.mp4"}, nullptr)) << "before its key was drawn: nothing";
    // The second name holds a space on purpose: the clipboard must get it as a plain path, while
    // the file manager is given a file URI.
    const ExportBatch b = batchOf({file("a", VideoFormat::stage), file("b b", VideoFormat::reel)});
    showDone(b);
    frame();
    click(centreOf("Share\u2026"));
    // The click opens the menu, and one more frame draws it, so that its rows have positions to
    // click.
    frame();
    ASSERT_TRUE(menuIsOpen());
    std::optional<MenuShown> menu = menuShown();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->titles, (std::vector<std::string>{"Show in Folder", "Copy Paths"}));
    click(menu->rowCentres[1]);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()),
              b.videos[0].url.string() + "\n" + b.videos[1].url.string());
    EXPECT_EQ(model->message.get(), std::optional<std::string>("Copied 2 paths."));
    EXPECT_EQ(copiedPathsMessage(1), "Copied the path.");
    frame();  // the menu is gone before the next press

    // A press outside the open menu closes it (the window's filter sees it first) and only that: the
    // key under it does not act.
    click(centreOf("Share\u2026"));
    frame();
    ASSERT_TRUE(menuIsOpen());
    const ImVec2 erase = centreOf("Erase");
    // The event is made by hand and passed straight to the dropdown's filter, in the place of the
    // window's event loop. The click after it is the same press arriving at the card, which must
    // not erase anything though it lands on Erase.
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = static_cast<int>(erase.x);
    press.button.y = static_cast<int>(erase.y);
    Dropdown::shared().filter(press);
    EXPECT_FALSE(menuIsOpen());
    click(erase);
    frame();
    EXPECT_TRUE(std::filesystem::exists(b.videos[0].url)) << "nothing erased";
    ASSERT_TRUE(model->exportStage.get());
    frame();

    click(centreOf("Share\u2026"));
    frame();
    menu = menuShown();
    ASSERT_TRUE(menu);
    click(menu->rowCentres[0]);
    // The request travels over the bus, so the fake receives it some time after the click.
    ASSERT_TRUE(testkit::waitFor([&] { return !manager.shown().empty(); }));
    EXPECT_EQ(manager.shown()[0], (std::vector<std::string>{fileURI(b.videos[0].url.string()),
                                                            fileURI(b.videos[1].url.string())}));
}

// Where the opaque card hides the scrim and its shadow they are not drawn: the sheet is the same, pixel
// for pixel, as with both drawn whole, exporting and done, at one and two pixels a point, in a light
// theme and while the sheet fades (when the card hides nothing), and the renderer shades the card's area
// about nine times less.
TEST_F(ExportingCardTest, WhatTheCardHidesIsLeftOutWithoutAPixelChanging) {
    // One way of drawing the sheet: finished or exporting, pixels per point, theme and the sheet's
    // opacity. The text names the case when a check fails.
    struct Case {
        const char* what;
        bool done;
        float scale;
        bool light;
        float alpha;
    };
    const Case cases[] = {
        {"exporting", false, 1, false, 1},
        {"done, two pixels a point", true, 2, false, 1},
        {"exporting, a light theme", false, 1, true, 1},
        {"done, fading", true, 1, false, 0.5f},
    };
    // Any light theme will do; the loop keeps the last one it finds, and the test stops if there
    // is none.
    const Theme* light = nullptr;
    for (const Theme* theme : Theme::all())
        if (theme->isLight) light = theme;
    ASSERT_TRUE(light);
    loadSong();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.done)
            showDone(batchOf({file("one", VideoFormat::stage)}));
        else
            exporting();
        frame();
        // The file's size is read on a worker: both pictures are drawn once it is in.
        if (c.done) {
            // If the size came in between the two pictures, the summary would differ and the
            // pixels with it, for a reason unrelated to what is hidden. The file holds "one", so
            // the text to wait for is that of 3 bytes.
            ASSERT_TRUE(testkit::eventually([&] {
                frame();
                return ExportingCard::drawn().facts.summary.find(fileSizeText(3)) != std::string::npos;
            }));
        }
        // Draws the sheet once, with or without the parts behind the card, and hands back both the
        // picture and the number of pixels shaded for it.
        const auto render = [&](bool whole, DrawCoverage& coverage) {
            gl::Image picture = h.render(
                [&] {
                    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, c.alpha);
                    ExportSheet sheet{*model, [](const auto&, double, double, Thumbnails::Done) {}};
                    sheet.drawHidden = whole;
                    sheet.show({0, 0}, {1000, 700});
                    ImGui::PopStyleVar();
                },
                c.scale, 0, c.light ? *light : Theme::dusk());
            // ImGui's draw data lasts only until the next frame begins, so it has to be measured
            // here, before the second picture is drawn.
            coverage = DrawCoverage::of(*ImGui::GetDrawData(), ImGui::GetIO().Fonts->TexID);
            return picture;
        };
        DrawCoverage wholeCoverage, coveredCoverage;
        const gl::Image whole = render(true, wholeCoverage);
        const gl::Image covered = render(false, coveredCoverage);
        // The loop below runs over the first picture's size and reads both, so unequal sizes must
        // end the test before it.
        ASSERT_EQ(covered.width, whole.width);
        ASSERT_EQ(covered.height, whole.height);
        int differing = 0;
        std::string first;
        for (int y = 0; y < whole.height; ++y)
            for (int x = 0; x < whole.width; ++x)
                if (!std::equal(whole.pixel(x, y), whole.pixel(x, y) + 4, covered.pixel(x, y)) &&
                    differing++ == 0)
                    first = std::to_string(x) + ", " + std::to_string(y);
        EXPECT_EQ(differing, 0) << "first at " << first;
        // The card's area in real pixels, cut to the window's 700 points of height. The scale
        // counts twice, once for each direction: at two pixels a point the area is four times as
        // large.
        const double card =
            ExportingCard::kWidth * std::min(ExportingCard::height(), 700.0f) * c.scale * c.scale;
        // A half transparent card lets what is behind it show, so nothing may be left out and the
        // counts must be equal. Otherwise the saving has to exceed eight card areas, which is
        // possible because layers drawn over one another are each counted; eight leaves some room
        // below the expected nine.
        if (c.alpha < 1)
            EXPECT_DOUBLE_EQ(coveredCoverage.pixels, wholeCoverage.pixels) << "the card hides nothing";
        else
            EXPECT_LT(coveredCoverage.pixels, wholeCoverage.pixels - 8 * card);
    }
}

}  // namespace
}  // namespace tessaron
