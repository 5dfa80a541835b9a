// The export card's choices on the central model: shapes and focus, the part of the song and its steps,
// the part's loop play, and the setups remembered per song across a restart.
#include <gtest/gtest.h>

#include <cmath>

#include "app/settings_reading.h"
#include "export_app_fixture.h"
#include "platform/core/json.h"

namespace tessaron {
namespace {

using Range = AppModel::ClosedRange;

// The tests set a part as two fractions of the song and read it back through exportRange() in
// seconds. With no length given, begin() opens a song of 200 s, so the part 0.1 to 0.2 reads as 20
// to 40 s.
class ExportSettingsTest : public ExportAppTest {
protected:
    std::pair<double, double> range() const { return model->exportRange(); }
    void expectRange(double start, double end, const std::string& what) {
        EXPECT_NEAR(range().first, start, 1e-9) << what;
        EXPECT_NEAR(range().second, end, 1e-9) << what;
    }
};

TEST_F(ExportSettingsTest, ToggledShapesKeepOneAndMoveTheFocus) {
    begin();
    model->videoFormat.set(VideoFormat::reel);
    model->toggleExportShape(VideoFormat::reel);  // the last shape stays
    EXPECT_TRUE(model->exportShapes.get().empty());
    EXPECT_FALSE(store().contains(settings::exportShapes));

    // While only one shape is in use exportShapes can stay empty, with videoFormat standing for
    // it. Adding a second writes both down, the old one first, and the shape just added takes the
    // focus.
    model->toggleExportShape(VideoFormat::square);
    EXPECT_EQ(model->exportShapes.get(), (std::vector{VideoFormat::reel, VideoFormat::square}));
    EXPECT_EQ(model->exportFocus.get(), VideoFormat::square);
    model->toggleExportShape(VideoFormat::wide);
    model->toggleExportShape(VideoFormat::square);  // not the focus: the focus stays
    EXPECT_EQ(model->exportFocus.get(), VideoFormat::wide);
    model->toggleExportShape(VideoFormat::wide);  // the focus goes with its shape
    EXPECT_EQ(model->exportFocus.get(), std::nullopt);
    EXPECT_EQ(model->exportShapes.get(), std::vector{VideoFormat::reel});

    model->setExportKind(VideoKind::gif);
    model->setExportWhat(ExportWhat::loopStretch);
    // Each coordinate is held between 0 and 1 by itself: -0.5 becomes 0 and 2 becomes 1.
    model->setExportFraming(VideoFormat::reel, -0.5, 2);
    EXPECT_EQ(model->exportFramings.get().at(VideoFormat::reel), (AppModel::Point{0, 1}));
    restart();
    begin();
    EXPECT_EQ(model->exportShapes.get(), std::vector{VideoFormat::reel});
    EXPECT_EQ(model->exportKind.get(), VideoKind::gif);
    EXPECT_EQ(model->exportWhat.get(), ExportWhat::loopStretch);
}

TEST_F(ExportSettingsTest, PartsLastHalfASecondInsideTheSong) {
    struct Case {
        double length, lower, upper, wantLower, wantUpper;
    };
    // Half a second of 200 s is 0.5 / 200 = 0.0025. A part too short at the song's end grows
    // backwards, from 1.0 to 0.9975; reversed ends keep the lower one and grow forwards, from 0.3
    // to 0.3025. Songs of half a second or less, a length of 0 included, give the whole song.
    const Case cases[] = {
        {200, 0.9999, 1.0, 0.9975, 1.0},
        {200, 0.3, 0.2, 0.3, 0.3025},
        {200, 0.1, 0.5, 0.1, 0.5},
        {200, -1, 2, 0, 1},
        {0.4, 0.2, 0.3, 0, 1},
        {0.5, 0.2, 0.3, 0, 1},
        {0, 0.2, 0.3, 0, 1},
    };
    for (const Case& c : cases) {
        begin(c.length);
        const Range part = model->normalizedPart(c.lower, c.upper);
        EXPECT_NEAR(part.lower, c.wantLower, 1e-12) << c.length << " " << c.lower;
        EXPECT_NEAR(part.upper, c.wantUpper, 1e-12) << c.length << " " << c.lower;
        model.reset();
    }
}

TEST_F(ExportSettingsTest, ShiftingMovesByBarsBeatsOrSecondsWithinTheSong) {
    struct Case {
        const char* name;
        std::optional<std::optional<double>> tempo;  // none: no analysis; none inside: no tempo heard
        std::int64_t steps;
        bool fine;
        double start;
    };
    // At 120 BPM a beat lasts 0.5 s and a bar of four beats 2 s, so a part starting at 20 s goes
    // to 20.5 or 22, and two bars back to 16. Without a tempo a step is 1 s, fine or not. The part
    // keeps its 20 s, so 200 - 20 = 180 is the latest start.
    const Case cases[] = {
        {"a bar at 120 BPM", 120.0, 1, false, 22},
        {"a beat at 120 BPM", 120.0, 1, true, 20.5},
        {"back two bars", 120.0, -2, false, 16},
        {"no analysis", std::nullopt, 1, false, 21},
        {"no tempo heard", std::optional<double>(), 1, true, 21},
        {"held at the start", 120.0, -100, false, 0},
        {"held at the end", 120.0, 1000, false, 180},
        {"no steps", 120.0, 0, false, 20},
    };
    for (const Case& c : cases) {
        begin();
        // Only the outer optional is opened here: an empty inner one still reaches analysed(),
        // which gives a song that was analysed but has no tempo, a different case from no analysis
        // at all.
        if (c.tempo) analysed(*c.tempo);
        model->setExportPart(0.1, 0.2);  // 20–40 s
        model->shiftExportPart(c.steps, c.fine);
        expectRange(c.start, c.start + 20, c.name);
        model.reset();
    }

    begin();
    analysed(120);
    model->setExportWhat(ExportWhat::wholeSong);
    model->shiftExportPart(1, false);  // a whole-song part does not move
    EXPECT_EQ(model->exportWhat.get(), ExportWhat::wholeSong);
    EXPECT_EQ(model->exportPart.get(), std::nullopt);
}

TEST_F(ExportSettingsTest, ThePartPlaysInALoopOnlyWhileTheCardIsSetUp) {
    begin();
    model->setExportPart(0.1, 0.2);  // 20–40 s
    model->togglePartPlay();         // no card
    EXPECT_FALSE(model->playingPart.get());

    openCard();
    model->togglePartPlay();
    EXPECT_TRUE(model->playingPart.get());
    EXPECT_TRUE(fake->playing);
    EXPECT_EQ(fake->time, 20);

    fake->time = 30;
    model->setExportPart(0.125, 0.2);  // 25–40 s: the playhead is inside, it plays on
    EXPECT_EQ(fake->time, 30);
    model->setExportPart(0.5, 0.6);  // 100–120 s: from outside to the new start
    EXPECT_EQ(fake->time, 100);
    // The part becomes 101 to 121 s, which leaves the playhead at 100 just outside, so it jumps to
    // the new start.
    model->shiftExportPart(1, false);  // 1 s later without an analysis
    EXPECT_EQ(fake->time, 101);

    model->togglePartPlay();
    EXPECT_FALSE(model->playingPart.get());
    EXPECT_FALSE(fake->playing);
}

TEST_F(ExportSettingsTest, EachSongsSetupComesBackAfterARestart) {
    begin();
    openCard();
    model->setExportPart(0.25, 0.5);
    model->setExportFraming(VideoFormat::square, 0.2, 0.8);
    model->rememberExportSetup();
    model->setExportWhat(ExportWhat::fromHere);  // the stored choice, for songs without a setup
    restart();

    begin();
    // Focus and hover are set beforehand so that the empty values below show that applying a setup
    // clears them.
    model->setExportFocus(VideoFormat::square);
    model->setExportHover(VideoFormat::wide);
    model->applySongExportSetup();
    EXPECT_EQ(model->exportWhat.get(), ExportWhat::part);
    EXPECT_EQ(model->exportPart.get(), (Range{0.25, 0.5}));
    EXPECT_EQ(model->exportFramings.get(),
              (std::map<VideoFormat, AppModel::Point>{{VideoFormat::square, {0.2, 0.8}}}));
    EXPECT_EQ(model->exportFocus.get(), std::nullopt);
    EXPECT_EQ(model->exportHover.get(), std::nullopt);

    model->index.set(1);  // no current song: no setup, the stored choice
    model->applySongExportSetup();
    EXPECT_EQ(model->exportWhat.get(), ExportWhat::fromHere);
    EXPECT_EQ(model->exportPart.get(), std::nullopt);
    EXPECT_TRUE(model->exportFramings.get().empty());
}

TEST_F(ExportSettingsTest, StoredPartsAndFramingsAreTakenOnlyInsideTheSong) {
    struct Case {
        const char* part;
        std::optional<Range> taken;
    };
    const Case cases[] = {
        {"[0.2, 0.4]", Range{0.2, 0.4}},   {"[-1e300, 1e300]", std::nullopt}, {"[0.4, 0.2]", std::nullopt},
        {"[0.3, 0.3]", std::nullopt},      {"[0.5, 1.5]", std::nullopt},      {"[0.2]", std::nullopt},
        {"[0.1, 0.2, 0.3]", std::nullopt},
    };
    for (const Case& c : cases) {
        // The setup is keyed by the path of the song that begin() opens; under another path
        // applySongExportSetup() would find nothing for it. Of the four framings two are dropped:
        // one under a shape name that isn't taken, and one with a single number instead of a pair.
        const std::string json =
            R"({")" + touch("Night Drive.mp3") + R"(": {"what": "part", "part": )" + c.part +
            R"(, "framings": {"reel": [0.1, 0.9], "tiktok": [0.5, 0.5], "wide": [0.5], "square": [1e300, -1e300]}}})";
        store().set(settings::exportSongs, nlohmann::json::parse(json));
        begin();
        model->applySongExportSetup();
        EXPECT_EQ(model->exportPart.get(), c.taken) << c.part;
        // A refused part takes its choice with it: the export falls back to the whole song, ending
        // at 200 s, where the accepted part ends at 0.4 of 200 s, which is 80.
        EXPECT_EQ(model->exportWhat.get(), c.taken ? ExportWhat::part : ExportWhat::wholeSong) << c.part;
        EXPECT_EQ(model->exportRange().second, c.taken ? 80 : 200) << c.part;
        // A framing off the stage is held to its edge.
        EXPECT_EQ(model->exportFramings.get(),
                  (std::map<VideoFormat, AppModel::Point>{{VideoFormat::reel, {0.1, 0.9}},
                                                          {VideoFormat::square, {1, 0}}}));
        model.reset();
    }
}

TEST_F(ExportSettingsTest, OneUnreadableSetupCostsOnlyItself) {
    store().set(settings::exportSongs, nlohmann::json::parse(R"({
        "/songs/a.mp3": {"what": "part", "part": [0.1, 0.2], "framings": {}},
        "/songs/b.mp3": {"what": "part", "framings": 3},
        "/songs/c.mp3": {"framings": {"post": [0.3, 0.7]}}})"));
    begin();
    // Song b has a number in place of its framings and is dropped alone; song c, with no choice
    // and no part, still counts as readable.
    EXPECT_EQ(model->exportSongSetups.size(), 2u);
    model->rememberExportSetup();  // the next save keeps every readable setup
    restart();
    begin();
    // Two stored setups and the one just remembered for the current song make three.
    EXPECT_EQ(model->exportSongSetups.size(), 3u);
    EXPECT_EQ(model->exportSongSetups.at("/songs/a.mp3").part, (StoredPair{0.1, 0.2}));
    EXPECT_EQ(model->exportSongSetups.at("/songs/c.mp3").framings.at("post"), (StoredPair{0.3, 0.7}));
}

}  // namespace
}  // namespace tessaron
