// The model's fields and settings setters: who is told of a set, which sets write their key, and the
// rules the setters keep (shape and format in step, sync offsets, limits, refusals while recording).
#include <gtest/gtest.h>

#include "app_model_fixture.h"
#include "platform/core/json.h"

namespace tessaron {
namespace {

// How many times the field told its observers from now on.
template <class Field>
std::shared_ptr<int> counting(Field& field) {
    // Shared between the observer and the test, because the observer stays on the field after this
    // function has returned.
    auto count = std::make_shared<int>(0);
    field.observe([count] { ++*count; });
    return count;
}

TEST_F(AppModelTest, FieldsTellTheirObserversByTheirRule) {
    AppModel& m = start();
    std::shared_ptr<int> index = counting(m.index);
    // For an ordinary field a set of the equal value is silent.
    m.index.set(m.index.get());
    EXPECT_EQ(*index, 0);

    std::shared_ptr<int> analysis = counting(m.analysis);
    // The analysis tells on every set, equal or not, so two empty sets count as two.
    m.analysis.set(std::nullopt);
    m.analysis.set(std::nullopt);
    EXPECT_EQ(*analysis, 2);

    std::shared_ptr<int> undo = counting(m.undoSteps);
    // A change made in place tells once, when the function given to modify() is done.
    m.undoSteps.modify([&](std::vector<AppModel::Snapshot>& steps) {
        steps.push_back({"Change Flow", m.stack.get(), {}, {}});
    });
    EXPECT_EQ(*undo, 1);

    std::shared_ptr<int> selected = counting(m.selectedCards);
    Uuid a = Uuid::random();
    Uuid b = Uuid::random();
    m.selectedCards.set({a, b});
    // The same two cards in another order are the same selection.
    m.selectedCards.set({b, a});
    EXPECT_EQ(*selected, 1);

    std::shared_ptr<int> quality = counting(m.quality);
    m.quality.set(StageQuality::lighter);
    m.quality.set(StageQuality::lighter);
    EXPECT_EQ(*quality, 1);
}

TEST_F(AppModelTest, EqualPlaylistSetStillRefreshesTheSongTags) {
    std::string a = touch("a.mp3");
    // Stored before start(), so the model reads the playlist itself and makes the tags at
    // start-up.
    store().set(settings::playlist, std::vector<std::string>{a});
    AppModel& m = start();
    ASSERT_EQ(m.songTags.get().size(), 1u);
    // Emptied behind the playlist's back, so that tags found later must have been made by the
    // equal set.
    m.songTags.set({});
    std::shared_ptr<int> told = counting(m.playlist);
    // Observers are told by whether the value changed, but the tags are refreshed on every set.
    m.playlist.set(m.playlist.get());
    EXPECT_EQ(*told, 0);
    ASSERT_EQ(m.songTags.get().size(), 1u);
    EXPECT_EQ(m.songTags.get().begin()->second.title, "a");

    // Removing a song in place tells once and drops its tags.
    m.playlist.modify([](std::vector<AppModel::Path>& songs) { songs.clear(); });
    EXPECT_EQ(*told, 1);
    EXPECT_TRUE(m.songTags.get().empty());
}

TEST_F(AppModelTest, TheCardPreviewsSetterChangesOnlyWhatDiffers) {
    AppModel& m = start();
    std::shared_ptr<int> previews = counting(m.showsCardPreviews);
    // Removed so that any write, even one of the same value, would show.
    store().remove(settings::cardPreviews);
    m.setShowsCardPreviews(true);
    EXPECT_EQ(*previews, 0);
    EXPECT_FALSE(store().contains(settings::cardPreviews)) << "no set, so no write";
    m.setShowsCardPreviews(false);
    EXPECT_EQ(*previews, 1);
    EXPECT_EQ(store().find(settings::cardPreviews), false);
}

TEST_F(AppModelTest, CardPreviewsAndPreferredInputWriteOnEverySet) {
    AppModel& m = start();
    std::shared_ptr<int> previews = counting(m.showsCardPreviews);
    // Setting the field itself writes although nothing changed, unlike setShowsCardPreviews() in
    // the test above.
    m.showsCardPreviews.set(true);
    EXPECT_EQ(*previews, 0);
    EXPECT_EQ(store().find(settings::cardPreviews), true);

    std::shared_ptr<int> input = counting(m.preferredInput);
    m.preferredInput.set(std::nullopt);
    EXPECT_EQ(*input, 0);
    EXPECT_FALSE(store().contains(settings::listenInput));
    InputChoice mic;
    mic.uid = "mic";
    mic.device = "Mic";
    mic.channels = {1};
    mic.mic = true;
    m.preferredInput.set(mic);
    // The key is taken away between two equal sets. The second has to write it again, while
    // observers hear of the input just once.
    store().remove(settings::listenInput);
    m.preferredInput.set(mic);
    EXPECT_EQ(*input, 1);
    EXPECT_EQ(m.loadPreferredInput(), mic);
    // No preferred input is stored as a missing key, not as an empty value.
    m.preferredInput.set(std::nullopt);
    EXPECT_FALSE(store().contains(settings::listenInput));
}

TEST_F(AppModelTest, EndingTheGlideClearsThePanelCopy) {
    AppModel& m = start();
    m.panelGlide.set(m.stack.get());
    m.glidingStack.set(m.stack.get());
    EXPECT_TRUE(m.panelGlide.get());
    // The panel copy belongs to the glide and must not outlast it, or the panel would go on
    // showing a look in between.
    m.glidingStack.set(std::nullopt);
    EXPECT_FALSE(m.panelGlide.get());
}

TEST_F(AppModelTest, SceneScopeFollowsTheShownLayer) {
    AppModel& m = start();
    Uuid layer = Uuid::random();
    m.shownLayer.set(LayerRef::upper(layer));
    // The scope is the key of the scene shelf in use: a media layer's id as text, "mix" for the
    // whole look, "base" for the base.
    EXPECT_EQ(m.book.get().scope, layer.text());
    m.shownLayer.set(LayerRef::all());
    EXPECT_EQ(m.book.get().scope, "mix");
    int told = 0;
    m.book.observe([&] { ++told; });
    m.shownLayer.set(LayerRef::all());  // an equal set leaves the book alone
    EXPECT_EQ(told, 0);
    m.shownLayer.set(LayerRef::base());
    EXPECT_EQ(m.book.get().scope, "base");
    EXPECT_EQ(told, 1);
}

TEST_F(AppModelTest, StageShapeAndVideoFormatStayInStep) {
    AppModel& m = start();
    m.setVideoFormat(VideoFormat::reel);
    EXPECT_EQ(m.stageShape.get(), StageShape::tall);
    EXPECT_EQ(store().get(settings::stageShape), "tall");
    // Had this counted as a change, the format would have fallen back to "stage", as it does two
    // lines further on.
    m.setStageShape(StageShape::tall);  // the same shape: nothing changes
    EXPECT_EQ(m.videoFormat.get(), VideoFormat::reel);
    m.setStageShape(StageShape::wide);
    EXPECT_EQ(m.videoFormat.get(), VideoFormat::stage);
    EXPECT_EQ(store().get(settings::videoFormat), "stage");

    m.setVideoFormat(VideoFormat::post);
    EXPECT_EQ(m.stageShape.get(), StageShape::post);
    m.setVideoFormat(VideoFormat::stage);
    EXPECT_EQ(m.stageShape.get(), StageShape::post);  // stage leaves the shape alone

    // From here each setter must refuse: shape, format, quality and frame rate keep their values,
    // and the first two also say why.
    m.recording.set(true);
    m.setStageShape(StageShape::square);
    EXPECT_EQ(m.stageShape.get(), StageShape::post);
    EXPECT_EQ(m.message.get(), "Stop recording to change the stage's shape.");
    m.setVideoFormat(VideoFormat::wide);
    EXPECT_EQ(m.videoFormat.get(), VideoFormat::stage);
    EXPECT_EQ(m.message.get(), "Stop recording to change the format.");
    m.setVideoQuality(VideoQuality::uhd);
    m.setVideoFPS(30);
    EXPECT_EQ(m.videoQuality.get(), VideoQuality::hd);
    EXPECT_EQ(m.videoFPS.get(), 60);
    // A refused set leaves the store alone too.
    EXPECT_FALSE(store().contains(settings::videoFPS));
}

TEST_F(AppModelTest, MessagesClearAfterFourSecondsOnlyWhenUnchanged) {
    AppModel& m = start();
    m.showMessage("one");
    wait(2.0);
    m.showMessage("two");
    // 4.5 s in all: the timer of "one" ran at 4 s. That of "two" is due at 6 s, and the next wait
    // ends at 6.5 s.
    wait(2.5);
    EXPECT_EQ(m.message.get(), "two");  // the first clear found another text
    wait(2.0);
    EXPECT_FALSE(m.message.get());
}

TEST_F(AppModelTest, SyncOffsetsAreStoredPerDeviceWithinLimits) {
    AppModel& m = start();
    m.setTimingSync(0.1);  // no listener: nothing
    EXPECT_TRUE(m.listenSyncs.get().empty());

    auto listener = std::make_shared<FakeListener>();
    m.listenerBox.set(listener);
    struct Case {
        double given;
        std::optional<double> stored;
    };
    // Held to a quarter of a second either way. An offset as small as 0.003 s counts as none, so
    // its entry is removed from the table instead of stored.
    for (Case c : {Case{0.4, 0.25}, Case{-1.0, -0.25}, Case{0.1, 0.1}, Case{0.003, std::nullopt}}) {
        SCOPED_TRACE(c.given);
        m.setTimingSync(c.given);
        // The key under which the fake listener gives its device.
        auto it = m.listenSyncs.get().find("null-sink");
        EXPECT_EQ(it == m.listenSyncs.get().end() ? std::nullopt : std::optional<double>(it->second),
                  c.stored);
        // The listener gets the held value itself, so 0.003 reaches it even though it is not
        // stored.
        EXPECT_EQ(listener->sync, std::clamp(c.given, -0.25, 0.25));
        nlohmann::json stored = store().find(settings::listenSyncs).value_or(nlohmann::json());
        EXPECT_EQ(stored.contains("null-sink"), c.stored.has_value());
    }
    listener->key.reset();  // the device is not known yet
    m.setTimingSync(0.2);
    EXPECT_TRUE(m.listenSyncs.get().empty());
}

TEST_F(AppModelTest, NumericSettersKeepTheirLimits) {
    AppModel& m = start();
    auto listener = std::make_shared<FakeListener>();
    m.listenerBox.set(listener);
    m.setListenSensitivity(1.7);
    EXPECT_EQ(m.listenSensitivity.get(), 1.0);
    EXPECT_EQ(store().get(settings::listenSensitivity), 1.0);
    EXPECT_EQ(listener->sensitivity, 1.0);
    // Not a number cannot be held to a range, so the set is ignored and the last value stays.
    m.setListenSensitivity(NAN);
    EXPECT_EQ(m.listenSensitivity.get(), 1.0);

    // Of the rates tried, 30 is kept, and the others become 60 instead of being refused.
    for (auto [given, kept] : {std::pair<std::int64_t, std::int64_t>{30, 30}, {24, 60}, {60, 60}, {0, 60}}) {
        m.setVideoFPS(given);
        EXPECT_EQ(m.videoFPS.get(), kept);
        EXPECT_EQ(store().get(settings::videoFPS), kept);
    }

    // Held to 0 to 64 beats.
    for (auto [given, kept] : {std::pair<double, double>{0.0, 0.0}, {100.0, 64.0}, {-1.0, 0.0}, {8.0, 8.0}}) {
        m.setGlideBeats(given);
        EXPECT_EQ(m.glideBeats.get(), kept);
        EXPECT_EQ(store().get(settings::glideBeats), kept);
    }
    // Infinity is ignored rather than cut to 64, so the 8 of the last case remains.
    m.setGlideBeats(INFINITY);
    EXPECT_EQ(m.glideBeats.get(), 8.0);
}

TEST_F(AppModelTest, SettersWriteOnlyWhatTheyChange) {
    AppModel& m = start();
    m.setPanelHidden(false);  // unchanged: no write
    EXPECT_FALSE(store().contains(settings::panelHidden));
    m.setQuality(StageQuality::full);
    EXPECT_FALSE(store().contains(settings::stageQuality));
    m.setQuality(StageQuality::lighter);
    EXPECT_EQ(store().get(settings::stageQuality), "lighter");

    m.autoBlock = 3;
    m.setPictureAuto(PictureAuto::off);  // written always; the count starts anew
    EXPECT_EQ(store().get(settings::picturesAuto), "off");
    EXPECT_FALSE(m.autoBlock);
    m.setVideoPace(VideoPace::own);
    EXPECT_EQ(store().get(settings::videoPace), "own");
    // Written even though sound is already on at the first start, unlike the panel and the quality
    // above.
    m.setExportSound(true);
    EXPECT_EQ(store().find(settings::exportSound), true);
}

TEST_F(AppModelTest, PaletteChoicesKeepWhatIsOnScreen) {
    AppModel& m = start();
    // While the system is followed, its light or dark side picks the palette, whatever palette has
    // been chosen.
    m.systemIsLight.set(false);
    EXPECT_EQ(m.themeInUse(), "graphite");
    m.setFollowsSystem(false);  // the dark palette on screen becomes the chosen one
    EXPECT_EQ(m.themeID.get(), "graphite");
    EXPECT_EQ(store().get(settings::theme), "graphite");
    EXPECT_EQ(store().find(settings::themeFollowsSystem), false);

    m.setFollowsSystem(true);
    // An unknown name falls back to "dusk", and choosing at all, even by a bad name, ends the
    // following of the system.
    m.choosePalette("no such palette");
    EXPECT_EQ(m.themeID.get(), "dusk");
    EXPECT_FALSE(m.followsSystem.get());
    EXPECT_EQ(store().find(settings::themeFollowsSystem), false);
    m.choosePalette("paper");
    EXPECT_EQ(m.themeInUse(), "paper");
}

}  // namespace
}  // namespace tessaron
