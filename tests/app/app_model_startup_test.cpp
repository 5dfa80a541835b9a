// Start-up of the central model: the first-launch state, the fallbacks of stored values, the playlist and
// pictures rebuilt from the paths that still exist, the look with its shown layer, the deferred MIDI
// input, every setting coming back after a restart, and damaged stored data that never stops start-up.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>

#include "app/settings_reading.h"
#include "app_model_fixture.h"
#include "controllers/control_mapping.h"
#include "export/export_record.h"
#include "platform/core/folders.h"
#include "platform/core/guarded_file.h"
#include "platform/core/json.h"
#include "platform/core/unreadable.h"
#include "testkit/files.h"

namespace tessaron {
namespace {

using Json = nlohmann::json;

// Stores any JSON under a key's name, as an older or damaged store might hold it.
template <class Key>
void storeRaw(Defaults& d, const Key& key, const Json& value) {
    // The key's name is wrapped in an untyped JSON key, so a value of the wrong type gets in. A
    // failed assertion here leaves just this helper, not the test that called it.
    ASSERT_TRUE(d.set(JsonKey{key.name}, value).ok());
}

// The starter look: its cards are made anew (fresh ids) on every call.
bool isStarter(const Stack& stack) {
    // Two starter looks are not equal because of their ids, so the kinds of the cards are compared
    // one by one, then the source. Upper layers or finish cards rule a look out at once.
    Stack starter = Stack::starter();
    if (stack.layers.size() != starter.layers.size() || !stack.upper.empty() || !stack.finish.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < stack.layers.size(); ++i) {
        if (stack.layers[i].kind != starter.layers[i].kind) {
            return false;
        }
    }
    return stack.source == starter.source;
}

TEST_F(AppModelTest, FreshStoreGivesTheFirstLaunchState) {
    bool firstRunSeen = false;
    AppServices s = services();
    // Stands in for the release notes: none on a first run, so the test can see both the flag
    // passed in and its effect.
    s.whatsNewOnLaunch = [&](bool firstRun) {
        firstRunSeen = firstRun;
        return firstRun ? std::nullopt : std::optional<WhatsNew>(WhatsNew{"1.0"});
    };
    AppModel& m = start(std::move(s));

    EXPECT_TRUE(firstRunSeen);
    EXPECT_FALSE(m.panelHidden.get());
    EXPECT_EQ(m.glideBeats.get(), 4.0);
    EXPECT_EQ(m.miniLayout.get(), MiniLayout::portrait);
    EXPECT_EQ(m.miniFace.get(), MiniFace::meters);
    EXPECT_EQ(m.miniKey.get(), MiniKey::none);
    EXPECT_TRUE(m.miniFloats.get());
    EXPECT_TRUE(m.miniAllSpaces.get());
    EXPECT_FALSE(m.miniFades.get());
    EXPECT_FALSE(m.miniTimeLeft.get());
    EXPECT_EQ(m.miniScale, 1.0);
    EXPECT_EQ(m.miniScaleShown.get(), 1.0);
    // The system's palette decides this one, although the stored choice checked below is "dusk".
    EXPECT_EQ(m.miniFinish.get(), "graphite");  // the first device's, after the palette in use
    EXPECT_FALSE(m.controllerFinish.get());
    EXPECT_FALSE(m.controllerFace.get());
    EXPECT_TRUE(m.showsCardPreviews.get());
    EXPECT_TRUE(m.exportShapes.get().empty());
    EXPECT_EQ(m.exportKind.get(), VideoKind::mp4);
    EXPECT_EQ(m.videoQuality.get(), VideoQuality::hd);
    EXPECT_EQ(m.videoFPS.get(), 60);
    EXPECT_EQ(m.exportWhat.get(), ExportWhat::wholeSong);
    EXPECT_TRUE(m.exportSound.get());
    EXPECT_EQ(m.exportFolder.get(), xdg.home() / "Videos");
    EXPECT_EQ(m.listenSensitivity.get(), 0.5);
    EXPECT_TRUE(m.listenSyncs.get().empty());
    EXPECT_FALSE(m.preferredInput.get());
    EXPECT_EQ(m.stageShape.get(), StageShape::window);
    EXPECT_EQ(m.quality.get(), StageQuality::full);
    EXPECT_EQ(m.videoFormat.get(), VideoFormat::stage);
    EXPECT_EQ(m.pictureAuto.get(), PictureAuto::off);
    EXPECT_EQ(m.videoPace.get(), VideoPace::own);
    EXPECT_EQ(m.themeID.get(), "dusk");
    EXPECT_TRUE(m.followsSystem.get());
    EXPECT_TRUE(m.cardTabs.get().empty());
    EXPECT_TRUE(isStarter(m.stack.get()));
    EXPECT_EQ(m.shownLayer.get(), LayerRef::base());
    EXPECT_EQ(m.book.get().scope, "base");
    ASSERT_FALSE(m.stack.get().layers.empty());
    // The first card starts opened, and both the single field and the set of opened cards have to
    // name it.
    EXPECT_EQ(m.expandedLayer.get(), m.stack.get().layers.front().id);
    EXPECT_EQ(m.expandedLayers.get(), std::set<Uuid>{m.stack.get().layers.front().id});
    EXPECT_TRUE(m.book.get().shelves.empty());
    EXPECT_TRUE(m.myPresets.get().empty());
    EXPECT_TRUE(m.mappings.get().empty());
    EXPECT_TRUE(m.tempoFixes.empty());
    EXPECT_TRUE(m.pictures.get().empty());
    EXPECT_TRUE(m.playlist.get().empty());
    EXPECT_FALSE(m.media.get());
    EXPECT_TRUE(m.welcome.get());
    EXPECT_FALSE(m.whatsNew.get());
    EXPECT_FALSE(m.listening.get());
    EXPECT_FALSE(m.message.get());
    EXPECT_EQ(m.templates.get(), Template::builtIn());
    ASSERT_EQ(m.devices.get().size(), 1u);
    EXPECT_EQ(m.devices.get()[0].id, m.deviceID.get());

    // Start-up itself wrote none of the keys it read.
    EXPECT_FALSE(store().contains(settings::cardPreviews));
    EXPECT_FALSE(store().contains(settings::listenInput));
    EXPECT_FALSE(store().contains(settings::theme));
}

TEST_F(AppModelTest, WhatsNewShowsOnALaterRunUnlessWelcomeIsStillDue) {
    // A stored theme marks this as a later run. The Welcome has not been seen, though, and it goes
    // first.
    store().set(settings::theme, "paper");
    AppServices s = services();
    s.whatsNewOnLaunch = [](bool firstRun) {
        return firstRun ? std::nullopt : std::optional<WhatsNew>(WhatsNew{"1.0"});
    };
    // The services are passed as a copy, so the same set can start the second model below.
    AppModel& m = start(s);
    EXPECT_TRUE(m.welcome.get());
    EXPECT_FALSE(m.whatsNew.get());

    restart();
    // The store lasts through restart(), so this and the theme are what the second start finds.
    store().set(settings::welcomeSeen, true);
    AppModel& again = start(s);
    EXPECT_FALSE(again.welcome.get());
    ASSERT_TRUE(again.whatsNew.get());
    EXPECT_EQ(again.whatsNew.get()->version, "1.0");
}

// A run is the first when neither a theme nor the Welcome's having been seen is stored: a stored
// playlist alone does not make a run a later one, a Welcome seen does.
TEST_F(AppModelTest, TheFirstRunIsWithoutAThemeAndWithoutTheWelcomeSeen) {
    const struct {
        bool theme, welcomeSeen, playlist;
        bool first;
    } cases[] = {{false, false, false, true},
                 {false, false, true, true},
                 {false, true, false, false},
                 {true, false, false, false},
                 {true, true, true, false}};
    for (const auto& c : cases) {
        if (c.theme) store().set(settings::theme, "paper");
        if (c.welcomeSeen) store().set(settings::welcomeSeen, true);
        if (c.playlist) store().set(settings::playlist, std::vector<std::string>{touch("song.mp3")});
        // Optional, so that a callback that was never called differs from one told false.
        std::optional<bool> counted, launched;
        AppServices s = services();
        s.startDiscoveryCount = [&](bool firstRun) { counted = firstRun; };
        s.whatsNewOnLaunch = [&](bool firstRun) {
            launched = firstRun;
            return std::optional<WhatsNew>();
        };
        start(s);
        EXPECT_EQ(counted, c.first) << c.theme << c.welcomeSeen << c.playlist;
        EXPECT_EQ(launched, c.first) << c.theme << c.welcomeSeen << c.playlist;
        restart();
        // The keys would otherwise carry over into the next case.
        store().remove(settings::theme);
        store().remove(settings::welcomeSeen);
        store().remove(settings::playlist);
    }
}

// The notes of an update met while the Welcome is still due are stored as seen at launch, so they open
// once the Welcome closes rather than never.
TEST_F(AppModelTest, TheLaunchsNotesOpenAfterTheWelcome) {
    store().set(settings::theme, "paper");
    store().set(settings::whatsNewSeen, "1.4");
    AppServices s = services();
    // The real rule with a fixed version, 1.5, against the 1.4 stored above.
    s.whatsNewOnLaunch = [this](bool firstRun) { return WhatsNew::onLaunch(firstRun, store(), "1.5"); };
    AppModel& m = start(s);
    EXPECT_TRUE(m.welcome.get());
    EXPECT_FALSE(m.whatsNew.get());
    EXPECT_EQ(store().find(settings::whatsNewSeen), "1.5");
    // The model held the notes back at launch, and closing the Welcome is what brings them out.
    m.welcome.set(false);
    ASSERT_TRUE(m.whatsNew.get());
    EXPECT_EQ(m.whatsNew.get()->version, "1.5");

    // Once shown they are gone: the Welcome brought back later brings no notes after it.
    m.whatsNew.set(std::nullopt);
    m.welcome.set(true);
    m.welcome.set(false);
    EXPECT_FALSE(m.whatsNew.get());
}

TEST_F(AppModelTest, PlaylistSkipsMissingSongsAndOpensTheNextOneThatExists) {
    struct Case {
        std::int64_t storedIndex;
        bool cExists;
        std::int64_t opened;  // in the playlist of existing songs
    };
    // A is there, B is missing, C depends on the case. Index 1 names B, so the next song there is,
    // C, opens; it stands at 1 once B is left out. Index 7 is held to the end of the list, which
    // gives C, or A when C is missing; -3 is held to the start.
    const Case cases[] = {{1, true, 1}, {7, true, 1}, {7, false, 0}, {-3, true, 0}, {2, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.storedIndex << (c.cExists ? "" : ", C missing"));
        std::string a = touch("a.mp3");
        std::string b = (xdg.home() / "b.mp3").string();
        std::string cPath = (xdg.home() / "c.mp3").string();
        // The home folder is kept between the cases, so C from the last one has to go first.
        std::filesystem::remove(cPath);
        if (c.cExists) {
            touch("c.mp3");
        }
        store().set(settings::playlist, std::vector<std::string>{a, b, cPath});
        store().set(settings::playlistIndex, c.storedIndex);
        std::optional<std::int64_t> loaded;
        AppServices s = services();
        s.openSong = [&](AppModel&, std::int64_t at, bool play) {
            loaded = at;
            // Start-up puts the song in place without playing it.
            EXPECT_FALSE(play);
        };
        AppModel& m = start(s);

        std::vector<AppModel::Path> expected{a};
        if (c.cExists) {
            expected.push_back(cPath);
        }
        EXPECT_EQ(m.playlist.get(), expected);
        EXPECT_EQ(loaded, c.opened);
        // The callback stands in for opening the song and does not touch the model, so start-up
        // itself must have set the index.
        EXPECT_EQ(m.index.get(), c.opened);
        EXPECT_EQ(m.songsAway.front(), b);
        EXPECT_EQ(m.songTags.get().size(), expected.size());
        // Opening the song saved the list: the existing songs first, the missing ones kept after them.
        std::vector<std::string> saved{a};
        if (c.cExists) {
            saved.push_back(cPath);
        }
        saved.push_back(b);
        if (!c.cExists) {
            saved.push_back(cPath);
        }
        EXPECT_EQ(store().get(settings::playlist), saved);
        // The index is saved to match the list saved beside it. Keeping the old number with the
        // new order would point at another song.
        EXPECT_EQ(store().get(settings::playlistIndex), c.opened);
        restart();
    }
}

// A damaged playlist may name a pipe or a link to a device: neither is opened (either would stop
// start-up for good); both stay stored, after the songs, like missing ones.
TEST_F(AppModelTest, PlaylistEntriesThatAreNoPlainFilesAreNotOpened) {
    // Opening a pipe to read waits until someone writes to it, and /dev/zero has no end. Their
    // names end like those of songs, so the name cannot be what tells them apart.
    std::string pipe = (xdg.home() / "song.mp3").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string zero = (xdg.home() / "zero.wav").string();
    std::filesystem::create_symlink("/dev/zero", zero);
    std::string song = touch("real.mp3");
    store().set(settings::playlist, std::vector<std::string>{pipe, zero, song});
    std::optional<std::int64_t> loaded;
    AppServices s = services();
    s.openSong = [&](AppModel&, std::int64_t at, bool) { loaded = at; };
    AppModel& m = start(s);
    EXPECT_EQ(m.playlist.get(), std::vector<AppModel::Path>{song});
    // The plain file was third in the stored list and is the first of those kept.
    EXPECT_EQ(loaded, 0);
    // Both keep their stored order here, so they can be saved again behind the songs.
    EXPECT_EQ(m.songsAway, (std::vector<std::string>{pipe, zero}));
}

// A list with an entry that is no text keeps its other entries, and a copy of it is kept aside first.
TEST_F(AppModelTest, AListWithADamagedEntryKeepsTheRestAndACopy) {
    const std::string song = touch("a.mp3"), other = touch("b.mp3"), picture = touch("p.png");
    // A number among the songs and an object among the pictures; the entries around them are
    // sound.
    storeRaw(store(), settings::playlist, Json::array({song, 5, other}));
    storeRaw(store(), settings::pictures, Json::array({Json::object(), picture}));
    AppModel& m = start();
    EXPECT_EQ(m.playlist.get(), (std::vector<AppModel::Path>{song, other}));
    EXPECT_EQ(m.pictures.get(), std::vector<AppModel::Path>{picture});
    ASSERT_TRUE(m.message.get());
    EXPECT_NE(m.message.get()->find("Your saved settings couldn't be read"), std::string::npos);
    // The copies hold each stored list whole, good entries included, so nothing has to be pieced
    // together later.
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(xdg.data() / "tessaron" / "Unreadable")) {
        std::string text;
        ASSERT_TRUE(readFile(entry.path(), text).ok());
        const Json back = Json::parse(text);
        EXPECT_TRUE(back == Json::array({song, 5, other}) || back == Json::array({Json::object(), picture}));
        ++kept;
    }
    EXPECT_EQ(kept, 2);
}

TEST_F(AppModelTest, NoExistingSongOpensNothing) {
    store().set(settings::playlist, std::vector<std::string>{(xdg.home() / "gone.mp3").string()});
    bool opened = false;
    AppServices s = services();
    s.openSong = [&](AppModel&, std::int64_t, bool) { opened = true; };
    AppModel& m = start(s);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(m.playlist.get().empty());
    EXPECT_EQ(m.songsAway.size(), 1u);
    // No song was opened, so nothing was saved: the path stays for a time when the file is back.
    EXPECT_EQ(store().get(settings::playlist).size(), 1u);  // nothing saved over it
}

TEST_F(AppModelTest, StoredValuesFallBackOrAreLimited) {
    Defaults& d = store();
    // Names are matched with their case, so neither this nor "UHD" below is known and both
    // settings fall back.
    storeRaw(d, settings::stageQuality, "Lighter");
    storeRaw(d, settings::videoQuality, "UHD");
    storeRaw(d, settings::videoFormat, "tiktok");
    // The unknown name is dropped from this list, although the same text stored as the single
    // video format reads as "reel". A shape named twice stays twice.
    storeRaw(d, settings::exportShapes, Json::array({"wide", "tiktok", "wide"}));
    storeRaw(d, settings::glideBeats, "8");
    storeRaw(d, settings::videoFPS, "30");
    // Numbers beyond a limit are held to it instead of falling back: 1.7 becomes 1 here, and 5
    // becomes 2 for the scale below.
    storeRaw(d, settings::listenSensitivity, 1.7);
    storeRaw(d, settings::miniScale, 5);
    storeRaw(d, settings::miniFloats, false);
    storeRaw(d, settings::controllerFace, "Tape");
    storeRaw(d, settings::miniFace, "Tape");
    storeRaw(d, settings::miniKey, "scene5");
    storeRaw(d, settings::stageShape, "round");
    storeRaw(d, settings::picturesAuto, "bar16");
    storeRaw(d, settings::videoPace, "beat");
    storeRaw(d, settings::exportWhat, "part");
    storeRaw(d, settings::exportKind, "gif");
    // One text among the numbers.
    storeRaw(d, settings::listenSyncs, Json{{"a", 0.1}, {"b", "0.2"}});
    storeRaw(d, settings::tempo, Json{{"/s.mp3", {120.0, 0.5}}});
    storeRaw(d, settings::controllerKeyboard, Json{{"EP-133", {{"36", "a"}}}});
    // A path to a folder that does not exist, so the export folder goes back to Videos in the home
    // folder.
    storeRaw(d, settings::exportFolder, (xdg.home() / "missing").string());
    AppModel& m = start();

    EXPECT_EQ(m.quality.get(), StageQuality::full);
    EXPECT_EQ(m.videoQuality.get(), VideoQuality::hd);
    EXPECT_EQ(m.videoFormat.get(), VideoFormat::reel);
    EXPECT_EQ(m.exportShapes.get(), (std::vector<VideoFormat>{VideoFormat::wide, VideoFormat::wide}));
    EXPECT_EQ(m.glideBeats.get(), 4.0);  // a number stored as text is no number
    EXPECT_EQ(m.videoFPS.get(), 60);
    EXPECT_EQ(m.listenSensitivity.get(), 1.0);
    EXPECT_EQ(m.miniScale, 2.0);
    EXPECT_FALSE(m.miniFloats.get());
    EXPECT_FALSE(m.controllerFace.get());
    EXPECT_EQ(m.miniFace.get(), MiniFace::meters);
    EXPECT_EQ(m.miniKey.get(), MiniKey::none);
    EXPECT_EQ(m.stageShape.get(), StageShape::window);
    EXPECT_EQ(m.pictureAuto.get(), PictureAuto::off);
    EXPECT_EQ(m.videoPace.get(), VideoPace::beat);
    EXPECT_EQ(m.exportWhat.get(), ExportWhat::part);
    EXPECT_EQ(m.exportKind.get(), VideoKind::gif);
    EXPECT_TRUE(m.listenSyncs.get().empty());  // one value of another type drops the table
    EXPECT_EQ(m.tempoFixes.at("/s.mp3"), (std::vector<double>{120.0, 0.5}));
    EXPECT_EQ(m.controllerKeyboard.get().at("EP-133").at("36"), "a");
    EXPECT_EQ(m.exportFolder.get(), xdg.home() / "Videos");
}

TEST_F(AppModelTest, OneDamagedTempoFixCostsNoOtherSong) {
    // Unlike the table of sync offsets, this one is read entry by entry, so "/b.mp3" drops out
    // alone.
    storeRaw(store(), settings::tempo,
             Json{{"/a.mp3", {128.0, 0.25}}, {"/b.mp3", "junk"}, {"/c.mp3", {90.0, 0.0}}});
    AppModel& m = start(services());
    EXPECT_EQ(m.tempoFixes.size(), 2u);
    EXPECT_EQ(m.tempoFixes.at("/a.mp3"), (std::vector<double>{128.0, 0.25}));
    EXPECT_EQ(m.tempoFixes.at("/c.mp3"), (std::vector<double>{90.0, 0.0}));
}

TEST_F(AppModelTest, StoredNumbersAreKeptWithinTheirLimits) {
    struct Case {
        Json glide;
        double glideRead;
        Json fps;
        std::int64_t fpsRead;
        Json sync;
        double syncRead;
    };
    // Whole numbers and fractions are both read, so 60.0 is a frame rate and 0 a glide length.
    // Glide beats are held to 0 to 64 and sync offsets to a quarter of a second either way; a
    // frame rate of 24 or -60 becomes 60.
    const Case cases[] = {
        {0, 0.0, 30, 30, 0.1, 0.1},
        {0.5, 0.5, 60.0, 60, -0.2, -0.2},
        {1000, 64.0, 24, 60, 3.0, 0.25},
        {-2, 0.0, -60, 60, -9, -0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.glide << " " << c.fps << " " << c.sync);
        storeRaw(store(), settings::glideBeats, c.glide);
        storeRaw(store(), settings::videoFPS, c.fps);
        storeRaw(store(), settings::listenSyncs, Json{{"dev", c.sync}});
        AppModel& m = start();
        EXPECT_EQ(m.glideBeats.get(), c.glideRead);
        EXPECT_EQ(m.videoFPS.get(), c.fpsRead);
        EXPECT_EQ(m.listenSyncs.get().at("dev"), c.syncRead);
        // The next case writes over the same three keys, so no removal is needed.
        restart();
    }
}

TEST_F(AppModelTest, FlagsReadOnlyJsonBooleansAndOtherwiseTheirFallback) {
    struct Case {
        Json stored;
        bool hidden;  // fallback false
        bool floats;  // fallback true
    };
    // Each value goes into two flags with opposite fallbacks. That tells a value read as false
    // from one not read at all: 0 gives false and true, so it was not read, while a real false
    // gives false twice.
    const Case cases[] = {
        {true, true, true}, {false, false, false}, {1, false, true},
        {0, false, true},   {"true", false, true}, {"NO", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        storeRaw(store(), settings::panelHidden, c.stored);
        storeRaw(store(), settings::miniFloats, c.stored);
        AppModel& m = start();
        EXPECT_EQ(m.panelHidden.get(), c.hidden);
        EXPECT_EQ(m.miniFloats.get(), c.floats);
        restart();
    }
}

TEST_F(AppModelTest, CardTabsKeepOnlyCardIdsWithKnownTabs) {
    // A valid id. The first table holds it beside an entry with a bad id and one whose tab name is
    // written in the wrong case.
    Uuid card = Uuid::random();
    storeRaw(store(), settings::cardTabs,
             Json{{card.text(), "Music"}, {"not-an-id", "Shape"}, {Uuid::random().text(), "music"}});
    EXPECT_EQ(start().cardTabs.get(), (std::map<Uuid, CardTab>{{card, CardTab::music}}));
    restart();
    // An entry that is not text empties the whole table, the good card included, whereas an
    // unknown name above cost just its own entry.
    storeRaw(store(), settings::cardTabs, Json{{card.text(), "Music"}, {Uuid::random().text(), 3}});
    EXPECT_TRUE(start().cardTabs.get().empty());
}

TEST_F(AppModelTest, LookWithMediaLayerOpensOnTheMixAndScopeFollows) {
    Stack look = Stack::starter();
    // A layer above the base makes the opening view the whole mix instead of the base.
    look.upper.push_back(MediaLayer(SourceSettings{}));
    store().set(settings::stack, nlohmann::json(look.toJSON()));
    AppModel& m = start();
    EXPECT_EQ(m.stack.get(), look);
    EXPECT_EQ(m.shownLayer.get(), LayerRef::all());
    // The scene shelf follows from the shown layer, at start-up as well as on a later change.
    EXPECT_EQ(m.book.get().scope, "mix");
}

TEST_F(AppModelTest, UnreadableLookAndScenesAreKeptAsideOnceWithOneMessage) {
    // Valid JSON, so the store takes it, but not a look: the layers have to be a list.
    Json damaged{{"layers", "not a list"}};
    store().set(settings::stack, damaged);
    store().set(settings::scenes, Json::array({1, 2}));
    // The damaged values stay in the store, so the second start finds them again. It has to give
    // the same message without making more copies.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("start " + std::to_string(run + 1));
        AppModel& m = start();
        EXPECT_TRUE(isStarter(m.stack.get()));
        ASSERT_TRUE(m.message.get());
        EXPECT_NE(m.message.get()->find("Your saved look and scenes couldn't be read"), std::string::npos);
        EXPECT_NE(m.message.get()->find("A copy is kept in"), std::string::npos);

        int kept = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(xdg.data() / "tessaron" / "Unreadable")) {
            ++kept;
            std::string text;
            ASSERT_TRUE(readFile(entry.path(), text).ok());
            Json back = Json::parse(text);
            // The listing has no fixed order, so each file may be either of the two values.
            EXPECT_TRUE(back == damaged || back == Json::array({1, 2})) << entry.path();
        }
        EXPECT_EQ(kept, 2) << "one copy per value, however often it is found";
        restart();
    }
}

// Writes a row past every check of the store, as a damaged or hostile file would hold it.
void putRaw(const std::filesystem::path& file, std::string_view key, const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* put = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO defaults (key, value) VALUES (?1, ?2)", -1, &put,
                                 nullptr),
              SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the buffers need not outlive
    // the binding.
    sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(put, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    // An insert gives back no rows, so a single step has to finish it.
    EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
    sqlite3_finalize(put);
    sqlite3_close(db);
}

// A look nested 70,000 levels deep used to overflow the stack at every start; a presets list that is
// not JSON vanished. Both now start on what they replace, kept aside, with one message.
TEST_F(AppModelTest, DamagedStoredValuesNeverStopStartUp) {
    // Serves twice: the store's file and table now exist for putRaw(), and there is a sound value
    // that must come through unharmed.
    store().set(settings::theme, "paper");
    restart();
    // An empty list of layers beside an unknown key that holds the nesting: 70,000 opened objects,
    // a 0 in the middle, then as many closing braces. It is well-formed, so the depth alone is
    // what has to be refused.
    const std::string deep = "{\"layers\": [], \"zz\": " + []() {
        std::string open, close;
        for (int i = 0; i < 70000; ++i) open += "{\"a\":";
        return open + "0" + std::string(70000, '}');
    }() + "}";
    putRaw(Defaults::standardPath(), settings::stack.name, deep);
    // Cut off in the middle of a key, so it does not parse at all.
    putRaw(Defaults::standardPath(), settings::presets.name, R"([{"id": "halftone.mine", "na)");

    AppModel& m = start();
    EXPECT_TRUE(isStarter(m.stack.get()));
    EXPECT_TRUE(m.myPresets.get().empty());
    // Damage to two rows costs just those two.
    EXPECT_EQ(m.themeID.get(), "paper");
    ASSERT_TRUE(m.message.get());
    EXPECT_EQ(*m.message.get(),
              "Your saved look and presets couldn't be read, so Tessaron started without "
              "them. A copy is kept in " +
                  (xdg.data() / "tessaron" / "Unreadable").string() + ".");
    std::size_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(xdg.data() / "tessaron" / "Unreadable")) {
        std::string text;
        ASSERT_TRUE(readFile(entry.path(), text).ok());
        // Compared as raw text, since neither value can be trusted to parse: the copies must match
        // byte for byte.
        EXPECT_TRUE(text == deep || text == R"([{"id": "halftone.mine", "na)") << entry.path();
        ++kept;
    }
    EXPECT_EQ(kept, 2u);
}

TEST_F(AppModelTest, SaysSoWhenNoCopyOfUnreadableDataCouldBeKept) {
    store().set(settings::stack, Json{{"layers", "not a list"}});
    restart();
    // Both a look and a table of tempos are damaged, so the message has to name "look and
    // settings" together.
    putRaw(Defaults::standardPath(), settings::tempo.name, "{\"/a.mp3\": [120,");
    ASSERT_TRUE(makeFolders(xdg.data() / "tessaron").ok());
    // A plain file where the folder should be, so the folder cannot be made and no copy can be
    // written.
    ASSERT_TRUE(writeFileAtomically(xdg.data() / "tessaron" / "Unreadable", "in the way").ok());
    AppModel& m = start();
    ASSERT_TRUE(m.message.get());
    EXPECT_NE(m.message.get()->find("Your saved look and settings couldn't be read, so Tessaron started "
                                    "without them, and no copy could be kept in"),
              std::string::npos)
        << *m.message.get();
    // The two endings of the message exclude each other; it must not promise a copy that is not
    // there.
    EXPECT_EQ(m.message.get()->find("A copy is kept"), std::string::npos);
}

// A save killed midway leaves a hidden temporary beside its file (a template, the export library, a kept
// copy of unreadable data): start-up removes them, unless another Tessaron runs (it may be writing that
// very file). The files themselves stay.
TEST_F(AppModelTest, StartUpRemovesHalfWrittenSavesWhenNoOtherTessaronRuns) {
    ASSERT_TRUE(makeFolders(dataFolder()).ok());
    // A finished file next to one of the leftovers, to show that the clean-up goes by the
    // temporary's name and not by the folder.
    ASSERT_TRUE(writeFileAtomically(dataFolder() / "Exports.json", "[]").ok());
    // One leftover for each of the three places, each named with a leading dot, the name of its
    // file, and ".tmp-" with six more characters.
    const std::vector<std::filesystem::path> leftovers = {
        Template::folder() / ("." + Uuid::random().text() + ".tessaron.tmp-q1W2e3"),
        dataFolder() / ".Exports.json.tmp-Ab3dE9",
        unreadableFolder() / ".look-20260101-120000.json.tmp-zZ09aa",
    };
    for (const std::filesystem::path& leftover : leftovers) {
        // The folders of templates and unreadable copies are not there yet in a fresh home.
        ASSERT_TRUE(makeFolders(leftover.parent_path()).ok());
        ASSERT_TRUE(writeFileAtomically(leftover, "{\"id\": \"half").ok());
    }
    {
        // An open work folder stands for another running copy of the app. It is held until the end
        // of this block, so the start inside it must leave the leftovers alone.
        std::optional<WorkFolder> other = WorkFolder::open(xdg.cache() / "tessaron" / "work", false);
        ASSERT_TRUE(other);
        start();
        for (const std::filesystem::path& leftover : leftovers)
            EXPECT_TRUE(std::filesystem::exists(leftover));
        restart();
    }
    // The other one is closed by now, and the same files are removed.
    start();
    for (const std::filesystem::path& leftover : leftovers)
        EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;
    EXPECT_TRUE(std::filesystem::exists(dataFolder() / "Exports.json"));
}

// A store that cannot be opened (here: a named pipe in its place, which used to hang start-up) is left
// as it is; Tessaron starts on the standard settings and says so.
TEST_F(AppModelTest, AStoreThatCannotBeOpenedStartsOnStandardSettings) {
    // The path alone is asked for here. mkfifo() fails if something is already there, so the store
    // must not have been opened earlier in the test.
    const std::filesystem::path file = Defaults::standardPath();
    ASSERT_TRUE(makeFolders(file.parent_path()).ok());
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    AppModel& m = start();
    EXPECT_TRUE(isStarter(m.stack.get()));
    ASSERT_TRUE(m.message.get());
    EXPECT_EQ(*m.message.get(), "Tessaron couldn't open its settings at " + file.string() +
                                    ", so it started with the standard settings and keeps changes only "
                                    "until it quits.");
    // The pipe was neither replaced nor moved aside, unlike a damaged plain file.
    EXPECT_TRUE(std::filesystem::is_fifo(file));
}

// A store damaged past reading is moved aside for a fresh one, and the window says where it went.
TEST_F(AppModelTest, ADamagedStoreIsKeptAsideAndSaidSo) {
    const std::filesystem::path file = Defaults::standardPath();
    ASSERT_TRUE(makeFolders(file.parent_path()).ok());
    // Filled with one repeated byte, which is no database.
    ASSERT_TRUE(writeFileAtomically(file, std::string(8192, '\x5a')).ok());
    AppModel& m = start();
    // The store itself says where the old file went, and the message has to name that same place.
    const std::filesystem::path kept = store().movedAside();
    // Stops here if nothing was moved, because the checks below need a path.
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(std::filesystem::exists(kept));
    ASSERT_TRUE(m.message.get());
    EXPECT_EQ(*m.message.get(),
              "Tessaron's settings couldn't be read, so it started with the standard "
              "settings. The old file is kept at " +
                  kept.string() + ".");
}

TEST_F(AppModelTest, MissingSourcePictureIsNotOpenedNorListed) {
    std::string kept = touch("kept.png");
    Stack look = Stack::starter();
    look.source.kind = SourceKind::picture;
    // The look names a picture that was never made.
    look.source.mediaPath = (xdg.home() / "deleted.png").string();
    store().set(settings::stack, nlohmann::json(look.toJSON()));
    store().set(settings::pictures, std::vector<std::string>{kept, (xdg.home() / "gone.png").string()});
    int opened = 0;
    AppServices s = services();
    // Counts the calls: the missing file must be noticed before anything tries to open it.
    s.openMedia = [&](const std::filesystem::path&) {
        ++opened;
        return std::shared_ptr<MediaSource>();
    };
    AppModel& m = start(s);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(m.media.get());
    EXPECT_EQ(m.pictures.get(), std::vector<AppModel::Path>{kept});
    // The missing list entry is remembered apart from the shown ones, as missing songs are. The
    // look's own picture is not added to it.
    EXPECT_EQ(m.picturesAway, std::vector<std::string>{(xdg.home() / "gone.png").string()});
}

// The look's picture or the export library may be a named pipe, a link to a device or a file far too
// large (a template can store any path as the look's picture): start-up opens none of them, shows the
// window's model and names the file once, and the start after it does the same rather than hang.
TEST_F(AppModelTest, SpecialFilesAreRefusedAndNamedOnceAtEveryStart) {
    namespace fs = std::filesystem;
    const fs::path library = dataFolder() / "Exports.json";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool isLibrary;
        std::string named;
    };
    // Makes the special file at the path a case asks for. A pipe would block a reader, and the
    // device below would feed it without end.
    const auto fifo = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
    const auto zero = [](const fs::path& p) { fs::create_symlink("/dev/zero", p); };
    const Case cases[] = {
        {"pipe.png", fifo, false, "pipe.png"},
        {"zero.heic", zero, false, "zero.heic"},
        {"huge.jpg",
         [](const fs::path& p) {
             // The stream is a temporary, so the file is closed before it is resized. Growing it
             // sets the size without writing the contents, to one byte over the limit for
             // pictures.
             std::ofstream(p) << "x";
             fs::resize_file(p, guardedByteLimit(GuardedKind::picture) + 1);
         },
         false, "huge.jpg"},
        {"Exports.json", fifo, true, library.string()},
        {"Exports.json", zero, true, library.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The library has one fixed place. A picture may lie anywhere, and the look below is what
        // points to it.
        const fs::path file = c.isLibrary ? library : xdg.home() / c.name;
        fs::create_directories(file.parent_path());
        c.make(file);
        if (!c.isLibrary) {
            Stack look = Stack::starter();
            look.source.kind = SourceKind::picture;
            look.source.mediaPath = file.string();
            store().set(settings::stack, nlohmann::json(look.toJSON()));
        }
        // The second start reads the same stored look or library again and must get through it in
        // the same way.
        for (int run = 0; run < 2; ++run) {
            AppServices s = services();
            // The real loader, which reports a refused file through its argument.
            s.loadExportShelf = [](fs::path* refused) { return ExportRecord::load(refused); };
            AppModel& m = start(s);
            EXPECT_FALSE(m.media.get());
            // A picture is named by its file name, the library by its full path.
            EXPECT_EQ(m.message.get(), "Couldn't open " + c.named + ".");
            restart();
        }
        // Removing a link takes away the link and not the device behind it. The stored look goes
        // too, or the next case would still name this picture.
        fs::remove(file);
        store().remove(settings::stack);
    }
}

// Stored lists and tables read entry by entry keep what reads, and what did not (a preset of a kind a newer
// version made, a link on channel 300, a pad set's unknown job, a keyboard entry of the wrong type) is
// copied aside before any save can drop it; the start says so once.
TEST_F(AppModelTest, EntriesThatDoNotDecodeAreKeptAsideAndSaidOnce) {
    // Made by the app's own code so that it is sure to read. The copy after it differs in id and
    // kind, and the unknown kind is what spoils it.
    Json preset = EffectPreset::make("Mine", {}, EffectKind::grain).toJSON();
    preset["mine"] = true;
    Json newer = preset;
    newer["id"] = "future.mine";
    newer["kind"] = "aKindFromLater";
    // This link and the next differ in id, channel and note. Channel 300 lies outside what MIDI
    // has, which is 16 channels.
    const std::string goodLink =
        R"({"id":"11111111-2222-3333-4444-555555555555","trigger":{"note":{"channel":0,"note":36}},)"
        R"("action":{"cardOn":{"_0":"3f2504e0-4f89-41d3-9a0c-0305e82c3301"}}})";
    const std::string farLink =
        R"({"id":"11111111-2222-3333-4444-555555555556","trigger":{"note":{"channel":300,"note":1}},)"
        R"("action":{"cardOn":{"_0":"3f2504e0-4f89-41d3-9a0c-0305e82c3301"}}})";
    struct Case {
        const char* what;
        std::string_view key;
        std::string stored;
        // Says how many entries the model took in. Each case stores one that reads and one that
        // does not, so the count expected is one.
        std::function<std::size_t(const AppModel&)> readCount;
        std::size_t reads;
    };
    const Case cases[] = {
        {"presets", settings::presets.name, Json::array({preset, newer}).dump(),
         [](const AppModel& m) { return m.myPresets.get().size(); }, 1},
        {"links", settings::mappings.name, "[" + goodLink + "," + farLink + "]",
         [](const AppModel& m) { return m.mappings.get().size(); }, 1},
        {"pad sets", settings::controllerPadSets.name,
         R"([{"name":"A","model":"M","jobs":{"n36":{},"n37":{"job":{"aJobFromLater":{}}}}}])",
         [](const AppModel& m) { return m.padBook.get().sets.at(0).jobs.size(); }, 1},
        {"keyboard", settings::controllerKeyboard.name, R"({"LPD8 mk2":{"n36":"q"},"APC mini mk2":{"n1":5}})",
         [](const AppModel& m) { return m.controllerKeyboard.get().size(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store().set(JsonKey{c.key}, nlohmann::json::parse(c.stored)).ok());
        restart();
        AppServices s = services();
        // Links are loaded through a service, so the real loader is passed in to read the stored
        // value.
        s.loadMappings = [] { return ControlMapping::loadAll(Defaults::standard()); };
        AppModel& m = start(s);
        EXPECT_EQ(c.readCount(m), c.reads);
        ASSERT_TRUE(m.message.get());
        EXPECT_NE(m.message.get()->find("couldn't be read"), std::string::npos) << *m.message.get();
        const auto kept = std::find_if(store().unreadable().begin(), store().unreadable().end(),
                                       [&](const UnreadableValue& u) { return u.key == c.key; });
        // Checked before the iterator is used: the value must be listed under its own key.
        ASSERT_NE(kept, store().unreadable().end());
        // The copy holds the whole stored value, with the good entry as well as the bad. Both
        // sides are parsed first, so spacing and key order do not matter.
        EXPECT_EQ(nlohmann::json::parse(testkit::readWhole(kept->keptAt)), nlohmann::json::parse(c.stored));
        store().remove(JsonKey{c.key});
        restart();
    }
}

// A look of more cards than a list holds, or than a whole look holds, would take minutes to draw at every
// start: it is kept aside and the start shows the starter look with the one message.
TEST_F(AppModelTest, ALookBeyondItsBoundsIsKeptAside) {
    struct Case {
        const char* what;
        std::size_t base, finish;
    };
    // The first look has one card too many in a single list. The second fills the base list just
    // to its bound and puts the rest in the finish, which makes maxCards + 1 in all: every look
    // over the total, even without a base list that is too long, has to be refused.
    const Case cases[] = {
        {"a list past its bound", Stack::maxCardsPerList + 1, 0},
        {"a look past its bound", Stack::maxCardsPerList, Stack::maxCards - Stack::maxCardsPerList + 1},
    };
    for (const Case& c : cases) {
        Stack many = Stack::starter();
        // Emptied so that the counts below are exact and not on top of the starter's cards.
        many.layers.clear();
        for (std::size_t i = 0; i < c.base; ++i) many.layers.push_back(EffectLayer(EffectKind::grain));
        for (std::size_t i = 0; i < c.finish; ++i) many.finish.push_back(EffectLayer(EffectKind::crt));
        ASSERT_TRUE(store().set(settings::stack, nlohmann::json(many.toJSON())).ok()) << c.what;
        restart();
        AppModel& m = start();
        EXPECT_TRUE(isStarter(m.stack.get())) << c.what;
        ASSERT_TRUE(m.message.get()) << c.what;
        EXPECT_NE(m.message.get()->find("Your saved look couldn't be read"), std::string::npos) << c.what;
        std::error_code error;
        // With an error code a missing folder gives an empty listing instead of an exception, so a
        // copy that was not made fails the check below with a count of 0.
        const auto copies = std::distance(std::filesystem::directory_iterator(unreadableFolder(), error),
                                          std::filesystem::directory_iterator());
        EXPECT_EQ(copies, 1) << c.what;
        // Both cases count the copies, so the first one's must not be there for the second.
        std::filesystem::remove_all(unreadableFolder(), error);
        store().remove(settings::stack);
        restart();
    }
}

TEST_F(AppModelTest, MidiInputStartsLaterOnlyForMidiLinks) {
    struct Case {
        ControlMapping::Trigger::Kind kind;
        bool starts;
    };
    // A key link needs no MIDI device, so none is opened for it; control and note links do.
    for (const Case& c :
         {Case{ControlMapping::Trigger::Kind::key, false}, Case{ControlMapping::Trigger::Kind::control, true},
          Case{ControlMapping::Trigger::Kind::note, true}}) {
        int made = 0;
        AppServices s = services();
        s.loadMappings = [&] {
            ControlMapping link;
            link.trigger.kind = c.kind;
            return std::vector<ControlMapping>{link};
        };
        s.makeMidiInput = [&](AppModel&) {
            ++made;
            return std::make_unique<MIDIInput>(nullptr);
        };
        AppModel& m = start(s);
        EXPECT_EQ(made, 0);  // deferred to the main queue
        // Runs the work that start-up put off, which is where the input is made if a link calls
        // for it.
        MainQueue::shared().drain();
        EXPECT_EQ(made, c.starts ? 1 : 0);
        EXPECT_EQ(m.midi != nullptr, c.starts);
        // For the key link this call makes the input; for the other two it must find the one
        // already there. In every case the total is one.
        m.startMIDIInput();  // made once
        EXPECT_EQ(made, 1);
        // Its messages go to the model while it lives, and nowhere after.
        ASSERT_TRUE(m.midi->onMessage);
        // A copy of the handler, so that it can still be called after the input and the model are
        // gone.
        const auto onMessage = m.midi->onMessage;
        onMessage(MIDIMessage::note(0, 36, 100));
        restart();
        // Comes from a device that outlived its model, so to speak: the handler must notice that
        // the model has gone rather than reach into it.
        onMessage(MIDIMessage::note(0, 36, 100));
    }
}

TEST_F(AppModelTest, ListeningRestartsLaterOnlyWhenOnAndExplained) {
    // Listening was left on in both runs. Without the explanation having been seen it must stay
    // off.
    for (bool explained : {false, true}) {
        store().set(settings::listenOn, true);
        store().set(settings::listenExplained, explained);
        int started = 0;
        AppServices s = services();
        s.startListening = [&](AppModel&) { ++started; };
        start(s);
        // The start of listening is put off to the main queue, so nothing could be counted before
        // this.
        MainQueue::shared().drain();
        EXPECT_EQ(started, explained ? 1 : 0);
        restart();
    }
}

TEST_F(AppModelTest, DeferredWorkDoesNothingOnceTheModelIsGone) {
    store().set(settings::listenOn, true);
    store().set(settings::listenExplained, true);
    int started = 0;
    AppServices s = services();
    s.startListening = [&](AppModel&) { ++started; };
    start(s);
    // The model goes while its work is still queued. The queue keeps the work, so it has to check
    // for the model when it runs.
    model.reset();
    MainQueue::shared().drain();
    EXPECT_EQ(started, 0);
}

TEST_F(AppModelTest, StartUpRemovesOnlyTessaronLeftoversOfTheWorkingFolder) {
    std::filesystem::path work = xdg.cache() / "tessaron" / "work";
    std::filesystem::create_directories(work);
    // The clean-up goes by the beginning of the name, with its case: this file goes, and the one
    // spelt with a small letter stays.
    std::ofstream(work / "Tessaron-export.mp4") << "x";
    std::ofstream(work / "tessaron-lower.mp4") << "x";
    // The right name in another folder, which the clean-up must not touch.
    std::ofstream(xdg.home() / "Tessaron-outside.mp4") << "x";
    start();
    EXPECT_FALSE(std::filesystem::exists(work / "Tessaron-export.mp4"));
    EXPECT_TRUE(std::filesystem::exists(work / "tessaron-lower.mp4"));
    EXPECT_TRUE(std::filesystem::exists(xdg.home() / "Tessaron-outside.mp4"));
}

TEST_F(AppModelTest, EverySettingComesBackAfterARestart) {
    AppModel& m = start();
    FakeListener* listener = nullptr;
    {
        auto fake = std::make_shared<FakeListener>();
        // A plain pointer for checking the listener later; the model's box holds the share that
        // keeps it alive.
        listener = fake.get();
        m.listenerBox.set(fake);
    }
    m.setPanelHidden(true);
    m.setGlideBeats(2.5);
    m.choosePalette("night");
    m.setVideoFormat(VideoFormat::post);  // also moves the stage to post
    m.setQuality(StageQuality::lighter);
    m.setPictureAuto(PictureAuto::bar4);
    m.setVideoPace(VideoPace::half);
    m.setVideoQuality(VideoQuality::uhd);
    m.setVideoFPS(30);
    m.setExportSound(false);
    m.setListenSensitivity(0.8);
    // Stored for the listener's device, so a listener has to be in place before this call.
    m.setTimingSync(0.1);
    // Set on the field itself, which writes its own key, like the preferred input below.
    m.showsCardPreviews.set(false);
    InputChoice input;
    input.uid = "alsa_input.usb";
    input.device = "USB Mic";
    input.channels = {1};
    input.mic = true;
    m.preferredInput.set(input);
    ClipSettings clip;
    clip.start = 0.25;
    clip.bars = 2;
    m.pictureClips.set({{"/v.mp4", clip}});
    // Written by hand beside the field, so for the clips this test covers the reading back and not
    // the saving.
    m.defaults().set(settings::pictureClips, nlohmann::json(Json{{"/v.mp4", clip.toJSON()}}));
    // Checked before the restart, after which the pointer may no longer be good.
    ASSERT_EQ(listener->sync, 0.1);

    restart();
    AppModel& again = start();
    EXPECT_TRUE(again.panelHidden.get());
    EXPECT_EQ(again.glideBeats.get(), 2.5);
    EXPECT_EQ(again.themeID.get(), "night");
    // Not set directly above: choosing a palette is what ended the following of the system.
    EXPECT_FALSE(again.followsSystem.get());
    EXPECT_EQ(again.videoFormat.get(), VideoFormat::post);
    // Came with the video format; the stage shape was not set on its own.
    EXPECT_EQ(again.stageShape.get(), StageShape::post);
    EXPECT_EQ(again.quality.get(), StageQuality::lighter);
    EXPECT_EQ(again.pictureAuto.get(), PictureAuto::bar4);
    EXPECT_EQ(again.videoPace.get(), VideoPace::half);
    EXPECT_EQ(again.videoQuality.get(), VideoQuality::uhd);
    EXPECT_EQ(again.videoFPS.get(), 30);
    EXPECT_FALSE(again.exportSound.get());
    EXPECT_EQ(again.listenSensitivity.get(), 0.8);
    EXPECT_EQ(again.listenSyncs.get(), (std::map<std::string, double>{{"null-sink", 0.1}}));
    EXPECT_FALSE(again.showsCardPreviews.get());
    EXPECT_EQ(again.preferredInput.get(), input);
    EXPECT_EQ(again.pictureClips.get().at("/v.mp4"), clip);
}

}  // namespace
}  // namespace tessaron
