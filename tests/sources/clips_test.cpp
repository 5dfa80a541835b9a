// Video clips on the central model with real media sources of a generated clip against a frozen host
// clock: the clip settings of the pictures list and their saving, the clip playback of the picture source
// and of the media layers (starts, rates, loops, remembered positions), and the automatic change of
// pictures by bars and on hits.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_model_fixture.h"
#include "platform/core/json.h"
#include "platform/media/video_player.h"
#include "platform/store/defaults.h"
#include "stage/media_source.h"
#include "testkit/media_files.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using Path = std::filesystem::path;
using testkit::drainUntil;

ClipSettings clipOf(double start, double end, ClipPlays plays, std::optional<VideoPace> pace = {},
                    int bars = 0) {
    ClipSettings clip;
    clip.start = start;
    clip.end = end;
    clip.plays = plays;
    clip.pace = pace;
    clip.bars = bars;
    return clip;
}

LiveEngine::Frame frameOf(bool playing, double beats = 0, double hit = 0) {
    LiveEngine::Frame f = LiveEngine::Frame::empty();
    f.playing = playing;
    f.beats = beats;
    f.pulses = {0, 0, 0, hit, 0};
    return f;
}

class ClipsTest : public AppModelTest {
protected:
    ~ClipsTest() override {
        // An opening ahead still under way reports back before the model goes.
        if (model) drainUntil([&] { return !model->openingNext; }, 60);
        model.reset();
        m_sources.clear();
        MainQueue::shared().drain();  // news of the players just stopped finds no source
    }
    // The ten-second clip that shows its frame number.
    Path counter() {
        const Path file = xdg.home() / "counter.mov";
        if (!std::filesystem::exists(file)) {
            EXPECT_TRUE(testkit::makeCounterClip(file));
        }
        return file;
    }
    // A small still.
    Path picture(const std::string& name) {
        const Path file = xdg.home() / name;
        EXPECT_TRUE(
            testkit::runFfmpeg("-f lavfi -i color=c=red:s=16x16 -frames:v 1 " + testkit::shellQuoted(file)));
        return file;
    }
    // An opened source of the file whose length is known.
    std::shared_ptr<MediaSource> open(const Path& file) {
        std::shared_ptr<MediaSource> source = openStageMedia(file);
        EXPECT_TRUE(source);
        if (!source) return nullptr;
        m_sources.push_back(source);
        EXPECT_TRUE(drainUntil([&] { return source->duration() > 0; }, 60));
        return source;
    }
    // Waits for the source's seek to land, then stands the playhead at `seconds` (the clock is frozen).
    static void placePlayhead(MediaSource& source, double seconds) {
        ASSERT_TRUE(drainUntil([&] { return !source.seekingTo(); }, 60));
        source.player()->seek(seconds);
        ASSERT_NEAR(source.currentTime(), seconds, 1e-9);
    }
    void setTempo(std::optional<double> bpm) {
        std::optional<SongAnalysis> song;
        if (bpm) {
            song.emplace();
            song->bpm = bpm;
        }
        model->analysis.set(song);
    }
    // A media layer showing the file.
    static MediaLayer layerOf(const Path& file, ClipSettings clip = {}, std::string pace = "own") {
        SourceSettings source;
        source.kind = SourceKind::picture;
        source.mediaPath = file.string();
        MediaLayer layer(source);
        layer.clip = clip;
        layer.pace = std::move(pace);
        return layer;
    }
    void setLayers(std::vector<MediaLayer> layers) {
        model->stack.modify([&](Stack& s) { s.upper = std::move(layers); });
    }
    void switchLayer(std::size_t at, bool on) {
        model->stack.modify([&](Stack& s) { s.upper.at(at).enabled = on; });
    }
    std::optional<nlohmann::json> storedClips() { return store().find(settings::pictureClips); }
    static void expectSeek(const MediaSource& source, double seconds) {
        ASSERT_TRUE(source.seekingTo()) << "no seek, expected one to " << seconds;
        EXPECT_NEAR(*source.seekingTo(), seconds, 1e-6);
    }

    std::vector<std::shared_ptr<MediaSource>> m_sources;
};

// ---- The settings of the pictures list ------------------------------------------------------------------

TEST_F(ClipsTest, SettingsAreWrittenWholeAndOnlyWhenTheyChange) {
    const std::string kept = (xdg.home() / "kept.mov").string();
    // One damaged record beside a good one, as an older version or a bad edit may leave it.
    store().set(settings::pictureClips,
                nlohmann::json::parse(R"({")" + kept +
                                      R"(":{"start":0.25,"end":0.75,"bars":0,"plays":"resume"},
                                       "/elsewhere/damaged.mov":{"start":"soon"}})"));
    start();
    const Path plain = xdg.home() / "sub" / ".." / "plain.mov";
    const std::string plainKey = (xdg.home() / "plain.mov").string();  // its standard path

    EXPECT_EQ(model->pictureClips.get().size(), 1u);
    EXPECT_EQ(model->clipSettings(kept), clipOf(0.25, 0.75, ClipPlays::resume));
    EXPECT_EQ(model->clipSettings(plain), clipOf(0, 1, ClipPlays::random));

    // What equals what is in force writes nothing.
    store().remove(settings::pictureClips);
    model->setClip(plain, clipOf(0, 1, ClipPlays::random));
    model->setClip(kept, clipOf(0.25, 0.75, ClipPlays::resume));
    EXPECT_EQ(storedClips(), std::nullopt);

    // A pace on a file with nothing stored stores the list's default with it, and the good record goes
    // back as it was read: without a pace.
    model->setClipPace(plain, VideoPace::beat);
    std::optional<nlohmann::json> table = storedClips();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 2u) << table->dump();
    EXPECT_EQ((*table)[plainKey]["plays"], "random");
    EXPECT_EQ((*table)[plainKey]["pace"], "beat");
    EXPECT_EQ((*table)[kept]["start"], 0.25);
    EXPECT_FALSE((*table)[kept].contains("pace"));

    store().remove(settings::pictureClips);
    model->setClipPace(plainKey, VideoPace::beat);  // the stored pace again, by another spelling
    model->setClip(plain, model->clipSettings(plain));
    EXPECT_EQ(storedClips(), std::nullopt);

    // Own is a pace of its own: settings without one change.
    model->setClipPace(kept, VideoPace::own);
    ASSERT_TRUE(storedClips());
    EXPECT_EQ((*storedClips())[kept]["pace"], "own");
    EXPECT_TRUE(model->undoSteps.get().empty());

    // Only settings without a pace take it away; the next run reads what was written.
    model->setClip(plain, clipOf(0, 1, ClipPlays::random));
    restart();
    start();
    EXPECT_EQ(model->clipSettings(plain), clipOf(0, 1, ClipPlays::random));
    EXPECT_EQ(model->clipSettings(kept), clipOf(0.25, 0.75, ClipPlays::resume, VideoPace::own));
}

// ---- The picture source ---------------------------------------------------------------------------------

TEST_F(ClipsTest, ThePictureSourceStartsItsClipWhenADifferentSourceComesOn) {
    start();
    const Path file = counter();
    ASSERT_NE(model->sourceKind(), SourceKind::picture);  // driven whatever the stage shows

    // Nothing stored: a random point of the whole video each time a source comes on, and only then.
    std::set<double> starts;
    for (int shown = 0; shown < 3; ++shown) {
        std::shared_ptr<MediaSource> source = open(file);
        model->media.set(source);
        model->stepClips(frameOf(false));
        EXPECT_EQ(source->clip, clipOf(0, 1, ClipPlays::random));
        EXPECT_EQ(source->clipBar, 2.0);  // own pace, no tempo
        ASSERT_TRUE(source->seekingTo());
        EXPECT_GE(*source->seekingTo(), 0.0);
        EXPECT_LE(*source->seekingTo(), source->duration() - 0.2);
        starts.insert(*source->seekingTo());
        placePlayhead(*source, 5.0);
        model->stepClips(frameOf(false));
        EXPECT_FALSE(source->seekingTo()) << "started again";
    }
    EXPECT_EQ(starts.size(), 3u);

    // Resume: the same file shown again continues where the old source was.
    model->setClip(file, clipOf(0.2, 0.9, ClipPlays::resume));
    std::shared_ptr<MediaSource> first = open(file);
    model->media.set(first);
    model->stepClips(frameOf(false));
    expectSeek(*first, 5.0);
    placePlayhead(*first, 2.5);
    wait(1.5);  // own pace runs without music
    model->stepClips(frameOf(false));
    EXPECT_NEAR(first->currentTime(), 4.0, 1e-6);

    std::shared_ptr<MediaSource> again = open(file);
    model->media.set(again);
    model->stepClips(frameOf(false));
    expectSeek(*again, 4.0);

    // Restart: the loop's start.
    model->setClip(file, clipOf(0.2, 0.9, ClipPlays::restart));
    std::shared_ptr<MediaSource> third = open(file);
    model->media.set(third);
    model->stepClips(frameOf(false));
    expectSeek(*third, 2.0);

    // Off the stage: the position is kept for a later resume.
    placePlayhead(*third, 4.0);
    model->media.set(nullptr);
    model->stepClips(frameOf(false));
    EXPECT_FALSE(model->clipShown);
    EXPECT_NEAR(model->clipResume.at(file.string()), 4.0, 1e-6);
}

TEST_F(ClipsTest, RatesFollowThePaceTheMusicAndTheTempo) {
    start();
    const Path file = counter();
    std::shared_ptr<MediaSource> source = open(file);
    model->media.set(source);

    struct Case {
        ClipSettings clip;
        VideoPace appPace;
        std::optional<double> bpm;
        bool playing;
        float rate;
        std::optional<double> clipBar;
    };
    const Case cases[] = {
        // Song-locked clips stand still without music whatever their pace.
        {clipOf(0, 1, ClipPlays::song, VideoPace::own), VideoPace::own, 120.0, false, 0.0f, 2.0},
        {clipOf(0, 1, ClipPlays::song, VideoPace::own), VideoPace::own, 120.0, true, 1.0f, 2.0},
        {clipOf(0, 1, ClipPlays::restart, VideoPace::own), VideoPace::beat, 120.0, false, 1.0f, 2.0},
        // Without a pace of its own the app's pace holds.
        {clipOf(0, 1, ClipPlays::restart), VideoPace::beat, 60.0, false, 0.0f, 2.0},
        {clipOf(0, 1, ClipPlays::restart), VideoPace::beat, 60.0, true, 0.5f, 2.0},
        {clipOf(0, 1, ClipPlays::restart, VideoPace::double_), VideoPace::own, 240.0, true, 4.0f, 4.0},
        // Without a tempo: own-paced bars last 2 s, tempo-paced clips stand still and count no bars.
        {clipOf(0, 1, ClipPlays::restart, VideoPace::half), VideoPace::own, std::nullopt, true, 0.0f,
         std::nullopt},
        {clipOf(0, 1, ClipPlays::restart), VideoPace::own, std::nullopt, true, 1.0f, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip.toJSON().dump() + " at " + std::to_string(c.bpm.value_or(0)));
        model->setClip(file, c.clip);
        model->setVideoPace(c.appPace);
        setTempo(c.bpm);
        model->stepClips(frameOf(c.playing));
        EXPECT_EQ(source->clip, c.clip);  // as stored, with its own pace or none
        EXPECT_EQ(source->rate(), c.rate);
        EXPECT_EQ(source->player()->rate(), c.rate);
        EXPECT_EQ(source->clipBar, c.clipBar);
    }

    // Without a tempo an own-paced clip of 4 bars loops over 8 s of video: 1 to 9 s.
    setTempo(std::nullopt);
    model->setClip(file, clipOf(0.1, 1, ClipPlays::restart, VideoPace::own, 4));
    placePlayhead(*source, 8.5);
    model->stepClips(frameOf(true));
    EXPECT_FALSE(source->seekingTo());
    placePlayhead(*source, 9.2);
    model->stepClips(frameOf(true));
    expectSeek(*source, 1.0);
}

TEST_F(ClipsTest, AVideoThatShowsNoFrameIsReportedOnce) {
    start();
    const Path file = counter();
    std::shared_ptr<MediaSource> source = open(file);
    model->media.set(source);
    model->stepClips(frameOf(false));
    EXPECT_EQ(model->message.get(), std::nullopt);

    // Its frames never asked for, the source has shown none after a while.
    now += MediaSource::noFramesAfter + 1;
    ASSERT_TRUE(source->hasNoFrames());
    model->stepClips(frameOf(false));
    EXPECT_EQ(model->message.get(), "Couldn't open counter.mov.");
    model->message.set(std::nullopt);
    model->stepClips(frameOf(false));
    EXPECT_EQ(model->message.get(), std::nullopt);
}

// ---- The media layers -----------------------------------------------------------------------------------

TEST_F(ClipsTest, SwitchedOnLayersStartTheirClipsAndTheLastOnAFileSetsIt) {
    start();
    const Path file = counter();
    std::shared_ptr<MediaSource> source = open(file);
    model->overlays[file.string()] = source;

    // A new layer's video starts at its loop's start.
    setLayers({layerOf(file, clipOf(0.3, 1, ClipPlays::restart))});
    model->stepClips(frameOf(false));
    expectSeek(*source, 3.0);
    EXPECT_EQ(model->layerClipsShown, std::set<std::string>{file.string()});

    // Two switched-on layers on one video: the later one in the list sets the clip.
    placePlayhead(*source, 6.0);
    const ClipSettings later = clipOf(0.5, 0.8, ClipPlays::restart, VideoPace::beat);
    setLayers({layerOf(file, clipOf(0.3, 1, ClipPlays::restart)), layerOf(file, later, "double"),
               layerOf(file, clipOf(0.1, 0.2, ClipPlays::restart))});
    switchLayer(2, false);
    setTempo(120);
    model->stepClips(frameOf(true));
    EXPECT_EQ(source->clip, later);
    EXPECT_EQ(source->clipBar, 4.0);  // the layer's pace, not the one inside its clip
    EXPECT_EQ(source->rate(), 2.0f);
    EXPECT_FALSE(source->seekingTo()) << "still on: no new start";

    // Switched off and on again: resume continues where it stopped, restart starts at the loop.
    setLayers({layerOf(file, clipOf(0.3, 1, ClipPlays::resume))});
    model->stepClips(frameOf(false));
    placePlayhead(*source, 6.0);
    switchLayer(0, false);
    model->stepClips(frameOf(false));
    EXPECT_NEAR(model->clipResume.at(file.string()), 6.0, 1e-6);
    EXPECT_TRUE(model->layerClipsShown.empty());
    switchLayer(0, true);
    model->stepClips(frameOf(false));
    expectSeek(*source, 6.0);

    placePlayhead(*source, 7.0);
    setLayers({layerOf(file, clipOf(0.3, 1, ClipPlays::restart))});
    switchLayer(0, false);
    model->stepClips(frameOf(false));
    switchLayer(0, true);
    model->stepClips(frameOf(false));
    expectSeek(*source, 3.0);
}

TEST_F(ClipsTest, ASwitchedOffLayerOnlyFollowsItsPace) {
    start();
    const Path file = counter();
    std::shared_ptr<MediaSource> source = open(file);
    model->overlays[file.string()] = source;
    setLayers({layerOf(file, clipOf(0, 0.3, ClipPlays::song), "beat")});
    switchLayer(0, false);
    setTempo(240);
    placePlayhead(*source, 6.0);  // outside its loop

    model->stepClips(frameOf(false));
    EXPECT_EQ(source->rate(), 0.0f);
    model->stepClips(frameOf(true));
    EXPECT_EQ(source->rate(), 2.0f);  // the beat rate whatever its plays
    EXPECT_FALSE(source->seekingTo()) << "neither started nor kept in its loop";
    EXPECT_TRUE(model->layerClipsShown.empty());
}

// ---- The automatic change of pictures ------------------------------------------------------------------

class PictureAutoTest : public ClipsTest {
protected:
    // Two pictures in the list, the first on stage, music at `bpm`, changing in `mode`.
    void begin(PictureAuto mode, std::optional<double> bpm) {
        start();
        a = picture("a.png");
        b = picture("b.png");
        model->addPictures({a, b});
        model->showPicture(a);
        model->setPictureAuto(mode);
        setTempo(bpm);
        steps = model->undoSteps.get().size();
    }
    // One drawn frame at host time `now`, then the opening ahead waited for.
    void frame(double beats, double hit = 0, bool playing = true) {
        model->stepPictureAuto(now, frameOf(playing, beats, hit));
        ASSERT_TRUE(drainUntil([&] { return !model->openingNext; }, 60));
    }
    Path shown() const { return model->media.get() ? model->media.get()->url() : Path(); }

    Path a, b;
    std::size_t steps = 0;
};

TEST_F(PictureAutoTest, BarsChangeThePictureAtEachBlockBoundary) {
    struct Case {
        PictureAuto mode;
        double bpm;
        double blockBeats;
        double fade;
    };
    for (const Case& c : {Case{PictureAuto::bar1, 120, 4, 0.25}, Case{PictureAuto::bar1, 60, 4, 0.35},
                          Case{PictureAuto::bar8, 300, 32, 0.1}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " at " + std::to_string(c.bpm));
        begin(c.mode, c.bpm);
        frame(0.5);  // the first counted frame records the block and opens the next picture ahead
        EXPECT_EQ(model->autoBlock, 0);
        ASSERT_TRUE(model->upNext);
        frame(c.blockBeats - 0.01);
        EXPECT_EQ(shown(), a);
        frame(c.blockBeats);
        EXPECT_EQ(shown(), b);
        EXPECT_EQ(model->pendingDissolve, c.fade);
        EXPECT_EQ(model->lastCut, now);
        frame(2 * c.blockBeats + 0.2);
        EXPECT_EQ(shown(), a);  // two pictures alternate
        EXPECT_EQ(model->undoSteps.get().size(), steps);
        EXPECT_EQ(model->stack.get().source.mediaPath, a.string());  // the stack keeps the shown one
        model.reset();
    }
}

TEST_F(PictureAutoTest, TheCountFollowsTheMusic) {
    begin(PictureAuto::bar1, 120);
    frame(8);
    frame(9.5);
    EXPECT_EQ(shown(), a);

    // A seek back into an earlier block changes once.
    frame(2);
    EXPECT_EQ(shown(), b);
    frame(2.5);
    EXPECT_EQ(shown(), b);

    // Stopping clears the count; starting again changes only at the next boundary.
    frame(3, 0, false);
    EXPECT_EQ(model->autoBlock, std::nullopt);
    frame(13);
    frame(14);
    EXPECT_EQ(shown(), b);
    frame(16);
    EXPECT_EQ(shown(), a);

    // Without a tempo the bars neither change nor open ahead; the count is kept.
    setTempo(std::nullopt);
    model->upNext.reset();
    frame(20);
    frame(24);
    EXPECT_EQ(shown(), a);
    EXPECT_FALSE(model->upNext);
    EXPECT_FALSE(model->openingNext);
    EXPECT_EQ(model->autoBlock, 4);

    // A picture ahead that is no longer the next one is dropped and the right one opened.
    setTempo(120);
    model->upNext = openStageMedia(a);
    frame(24.5);
    ASSERT_TRUE(model->upNext);
    EXPECT_EQ(model->upNext->url(), b);
}

TEST_F(PictureAutoTest, HitsChangeOnceABeatAndRearmWhenTheLevelFalls) {
    begin(PictureAuto::hits, 120);  // a gap of 0.5 s
    frame(0);                       // opens ahead
    now += 1;
    frame(0, 0.8);
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(model->pendingDissolve, 0.06);
    EXPECT_FALSE(model->hitArmed);

    // A second strong hit 0.4 s later, after the level fell: inside the gap.
    now += 0.2;
    frame(0, 0.2);
    EXPECT_TRUE(model->hitArmed);
    now += 0.2;
    frame(0, 0.9);
    EXPECT_EQ(shown(), b);

    // Still armed by the fall before, it changes once past the gap; then a level that stays above 0.35
    // keeps the next hit from changing, however long it lasts.
    now += 0.2;
    frame(0, 0.5);
    EXPECT_EQ(shown(), b);
    now += 1;
    frame(0, 0.9);
    EXPECT_EQ(shown(), a);
    now += 1;
    frame(0, 0.5);
    now += 1;
    frame(0, 0.9);
    EXPECT_EQ(shown(), a);

    // Without a tempo hits still change, half a second apart.
    setTempo(std::nullopt);
    frame(0, 0.1);
    frame(0, 0.9);
    EXPECT_EQ(shown(), b);
    now += 0.2;
    frame(0, 0.1);
    now += 0.2;
    frame(0, 0.9);
    EXPECT_EQ(shown(), b);
    now += 0.2;
    frame(0, 0.9);
    EXPECT_EQ(shown(), a);
    EXPECT_EQ(model->undoSteps.get().size(), steps);
}

TEST_F(PictureAutoTest, NothingChangesWithOnePictureButTheClipsStillPlay) {
    start();
    const Path file = counter();
    model->addPictures({file});
    model->showPicture(file);
    model->setPictureAuto(PictureAuto::bar1);
    setTempo(120);
    const std::shared_ptr<MediaSource> source = model->media.get();
    ASSERT_TRUE(drainUntil([&] { return source->duration() > 0; }, 60));

    // A frame without music still runs the clip playback.
    model->autoBlock = 3;
    frame(0, 0, false);
    EXPECT_EQ(model->clipShown, source);
    EXPECT_EQ(source->clip, clipOf(0, 1, ClipPlays::random));
    EXPECT_TRUE(source->seekingTo());
    EXPECT_EQ(model->autoBlock, std::nullopt);

    model->autoBlock = 3;
    frame(0);
    frame(4);
    EXPECT_EQ(model->media.get(), source);
    EXPECT_EQ(model->autoBlock, std::nullopt);
    EXPECT_FALSE(model->upNext);
    EXPECT_FALSE(model->openingNext);
}

}  // namespace
}  // namespace tessaron
