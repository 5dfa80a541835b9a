// The export's playback of the stage's snapshot, frame by frame, with fake files and textures and engine
// frames made by hand: every choice is made on the CPU, so no GL context is needed.
#include "export/scene_playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/texture_files.h"

namespace tessaron {
namespace {

// What a fake file is: a video of some seconds or a still, readable or not. Files not listed are missing.
struct FakeFile {
    // The length in seconds for a video, empty for a still. Source hands it out as its duration,
    // so this field, and not the call that opened the file, makes a fake a video.
    std::optional<double> video;
    // When false, exists() still finds the file but opening it gives null, which keeps an
    // unreadable file apart from a missing one.
    bool readable = true;
};

// One call of texture(): the file and the time asked for, which shows how far the playback had
// moved a video by that frame.
struct Fetch {
    std::string path;
    double seconds = 0;
};

// Stands in for the disk and the decoders and records what the playback asks of it. The sources it
// hands out hold a reference to it, so it must outlive them: the tests declare it before the
// playback or picture that owns them.
class FakeFiles : public TextureFiles {
public:
    // Looked up by the exact path string, so a test must list a file just as its scene spells it.
    std::map<std::string, FakeFile> files;
    std::map<std::string, int> looks;  // exists() asked, by path
    std::map<std::string, int> opens;  // loadStill() or openVideo() asked, by path
    std::vector<Fetch> fetches;        // every texture asked for, in order
    // The file a texture stands for (fake textures are tokens, never drawn).
    std::map<const gl::Texture*, std::string> names;

    // Counts before it answers, so looks for missing files show up too.
    bool exists(const std::filesystem::path& path) override {
        ++looks[path.string()];
        return files.contains(path.string());
    }
    std::unique_ptr<TextureSource> loadStill(const std::filesystem::path& path) override {
        return open(path);
    }
    // Shares open() with loadStill(), so `opens` is one total for a path, whichever way it was
    // opened.
    std::unique_ptr<TextureSource> openVideo(const std::filesystem::path& path) override {
        return open(path);
    }

private:
    // A source with no picture data. Its own address serves as its texture, so two sources alive
    // at once have different textures even when they show the same file.
    class Source : public TextureSource {
    public:
        Source(FakeFiles& files, std::string path, std::optional<double> video)
            : m_files(files), m_path(std::move(path)), m_video(video) {
            // Assignment replaces an older entry, which matters when a new source is placed at the
            // address of a destroyed one.
            m_files.names[token()] = m_path;
        }
        std::optional<double> duration() const override { return m_video; }
        const gl::Texture* texture(double seconds) override {
            // Noted on every call, with no caching, so the length of `fetches` is the exact number
            // of textures asked for.
            m_files.fetches.push_back({m_path, seconds});
            return token();
        }

    private:
        // The pointer is good for comparing and as a map key. Reading through it would be
        // undefined, as no texture lives there.
        const gl::Texture* token() const { return reinterpret_cast<const gl::Texture*>(this); }
        FakeFiles& m_files;
        std::string m_path;
        std::optional<double> m_video;
    };

    std::unique_ptr<TextureSource> open(const std::filesystem::path& path) {
        // Counted before the lookup, so failed attempts are included and a test can tell whether a
        // bad file is tried again.
        ++opens[path.string()];
        const auto file = files.find(path.string());
        if (file == files.end() || !file->second.readable) return nullptr;
        return std::make_unique<Source>(*this, path.string(), file->second.video);
    }
};

// An engine frame with the two values these tests vary: the beats passed, which drive changes by
// bars, and the strength of the hit pulse, which drives changes by hits.
LiveEngine::Frame engineFrame(double beats = 0, double hit = 0) {
    LiveEngine::Frame frame = LiveEngine::Frame::empty();
    frame.beats = beats;
    // The pulses must be sized before the hit is written by index below; the others stay at 0.
    frame.pulses.assign(5, 0.0);
    frame.pulses[static_cast<std::size_t>(Pulse::hit)] = hit;
    return frame;
}

// One base card whose point across tells the stacks apart; the same card in every stack, so glides blend it.
const Uuid cardId = Uuid::random();

// Builds a stack with one card and, when a path is given, a picture source. Without a path the
// source stays as a new Stack has it.
Stack stackAt(double pointX, std::optional<std::string> picture = std::nullopt) {
    Stack stack;
    EffectLayer card(EffectKind::poppies);
    card.id = cardId;
    card.pointX = pointX;
    stack.layers.push_back(card);
    if (picture) {
        stack.source.kind = SourceKind::picture;
        stack.source.mediaPath = *picture;
    }
    return stack;
}

// A marker without a layer recalls from the "base" shelf; otherwise `layer` is the key of the
// shelf, such as "mix". The slot is not checked here, so cases can pass -1 or 8.
Marker marker(double time, std::int64_t slot, std::optional<std::string> layer = std::nullopt) {
    Marker m;
    m.id = Uuid::random();
    m.time = time;
    m.scene = slot;
    m.layer = std::move(layer);
    return m;
}

// A base shelf: slot 0 at 0.2, slot 1 at 1.0, slot 2 empty.
ExportScene markerScene(std::vector<Marker> markers) {
    // The scene opens on a point of 0, which neither saved stack has, so a recall of either slot
    // is visible. Its bar of 2 s is the glide and fade length the marker cases expect.
    ExportScene scene;
    scene.stack = stackAt(0);
    SceneShelf shelf;
    shelf.scenes[0] = SavedScene{stackAt(0.2)};
    shelf.scenes[1] = SavedScene{stackAt(1.0)};
    scene.shelves["base"] = shelf;
    scene.markers = std::move(markers);
    scene.barSeconds = 2;
    return scene;
}

// Reads the stack after any glide has been blended in, so it shows what is drawn and not the
// recall's target.
double drawnPoint(const ScenePlayback::Played& played) { return played.look.stack.layers.at(0).pointX; }

struct MarkerFrame {
    double time;
    double point;                 // the drawn card's point across
    std::optional<double> glide;  // the glide's length while it runs
    std::optional<double> fade;
};

// One playback from `start`, asked for the listed frames in order. The playback carries state from
// frame to frame, so the order matters.
struct MarkerCase {
    const char* name;
    std::vector<Marker> markers;
    bool reduceMotion;
    double start;
    std::vector<MarkerFrame> frames;
};

// A glide to slot 1 that begins at 0.5 with a 2 s bar is halfway at 1.5, so the point is 0 + 0.5 ×
// (1.0 − 0) = 0.5, and at 2.5 it has arrived. In the case of two markers, the first glide is still
// at its start, 0, when the second takes over, so 1.5 again gives 0.5. Starting from slot 0's
// finished 0.2 would give 0.6.
TEST(ScenePlaybackMarkers, RecallGlideAndReduceMotion) {
    const std::vector<MarkerCase> cases = {
        {"a marker at the start does not fire",
         {marker(1.0, 1)},
         false,
         1.0,
         {{1.0, 0, {}, {}}, {1.5, 0, {}, {}}}},
        {"a recall glides one bar and ends on the first frame at or past it",
         {marker(0.5, 1)},
         false,
         0,
         {{0, 0, {}, {}}, {0.5, 0, 2.0, {}}, {1.5, 0.5, 2.0, {}}, {2.5, 1.0, {}, {}}, {3, 1.0, {}, {}}}},
        {"two markers on one frame: the second glides from the first's stack at fraction 0",
         {marker(0.4, 0), marker(0.5, 1)},
         false,
         0,
         {{0, 0, {}, {}}, {0.5, 0, 2.0, {}}, {1.5, 0.5, 2.0, {}}}},
        {"with reduce motion the stack switches at once and the renderer fades one bar",
         {marker(0.5, 1)},
         true,
         0,
         {{0, 0, {}, {}}, {0.5, 1.0, {}, 2.0}, {1.0, 1.0, {}, {}}}},
        {"markers that name nothing do nothing",
         {marker(0.1, 1, "mix"), marker(0.2, -1), marker(0.3, 8), marker(0.4, 2)},
         false,
         0,
         {{0, 0, {}, {}}, {0.5, 0, {}, {}}}},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        ExportScene scene = markerScene(c.markers);
        scene.reduceMotion = c.reduceMotion;
        ScenePlayback playback(scene, c.start, std::nullopt, false, files);
        for (const MarkerFrame& f : c.frames) {
            SCOPED_TRACE(f.time);
            // The engine frame is silent and the step stays 0.1 even where the listed times are
            // further apart: glides are measured by the frame's time, not by adding up steps.
            const ScenePlayback::Played played = playback.play(f.time, engineFrame(), 0.1, true);
            EXPECT_NEAR(drawnPoint(played), f.point, 1e-9);
            EXPECT_EQ(played.glide, f.glide);
            EXPECT_EQ(played.fade, f.fade);
            // Cleared after each frame, so a fade seen on the next one was begun there.
            playback.clearFade();
        }
    }
}

TEST(ScenePlaybackMarkers, MediaLayerShelvesAndAMissingShelf) {
    // A marker for a layer whose shelf is missing does nothing; one for the mix shelf recalls the mix.
    FakeFiles files;
    ExportScene scene = markerScene({marker(0.5, 0, "mix"), marker(0.6, 0, "ABCDEF")});
    SceneShelf mix;
    Stack mixed = stackAt(0);
    mixed.finish.push_back(EffectLayer(EffectKind::poppies));
    mix.scenes[0] = SavedScene{mixed};
    scene.shelves["mix"] = mix;
    // Without a glide the recalled stack stands in full on the marker's own frame, so one call of
    // play() is enough to compare it.
    scene.reduceMotion = true;
    ScenePlayback playback(scene, 0, std::nullopt, false, files);
    // Both markers lie between the start and 1 s, so this one frame has to deal with both.
    const ScenePlayback::Played played = playback.play(1, engineFrame(), 0.1, true);
    EXPECT_EQ(played.look.stack.finish, mixed.finish);
    EXPECT_EQ(played.look.stack.layers, scene.stack.layers);
}

// --- Holds ---

struct HoldCase {
    const char* name;
    std::optional<int> solo;  // index into the cards below, or 3 for an id not in the stack
    bool bypass;
    // The expected switches after the hold, in the order in which the test reads them back from
    // the stack.
    std::vector<bool> on;  // base card (in the off group), media layer card, mix card
};

// One card in each place a card can sit here: the base, a media layer and the finish. A hold has
// to reach all three, and a solo in one must switch off the cards in the other two.
TEST(ScenePlaybackHolds, GroupsBypassAndSolo) {
    Stack stack;
    CardGroup off;
    off.id = Uuid::random();
    off.enabled = false;
    stack.groups.push_back(off);
    EffectLayer grouped(EffectKind::poppies), layered(EffectKind::poppies), mixed(EffectKind::poppies);
    grouped.group = off.id;
    stack.layers.push_back(grouped);
    MediaLayer media;
    media.id = Uuid::random();
    media.cards.push_back(layered);
    stack.upper.push_back(media);
    stack.finish.push_back(mixed);
    // The fourth id belongs to no card. Such a solo is ignored, so a solo whose card is gone does
    // not black out the stack.
    const std::vector<Uuid> ids = {grouped.id, layered.id, mixed.id, Uuid::random()};

    const std::vector<HoldCase> cases = {
        {"a card in a switched-off group goes off", {}, false, {false, true, true}},
        {"bypass switches every card off", {}, true, {false, false, false}},
        {"bypass wins over a solo", 1, true, {false, false, false}},
        {"a solo keeps only that card on", 1, false, {false, true, false}},
        {"a soloed card is on even in a switched-off group", 0, false, {true, false, false}},
        {"a solo not in the stack changes nothing", 3, false, {false, true, true}},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Uuid> solo = c.solo ? std::optional<Uuid>(ids[*c.solo]) : std::nullopt;
        const Stack held = StageExporter::heldStack(stack, solo, c.bypass);
        EXPECT_EQ((std::vector<bool>{held.layers[0].enabled, held.upper[0].cards[0].enabled,
                                     held.finish[0].enabled}),
                  c.on);
        // The hold is written into the cards' own switches; the groups come back as they were,
        // with the off group still off.
        EXPECT_EQ(held.groups, stack.groups);
    }
}

// The opening stack is drawn as the scene gives it, even with bypass on, so whoever builds the
// scene must have applied the hold already. A stack recalled from a shelf is held on its way in.
TEST(ScenePlaybackHolds, OnlyRecalledStacksAreHeld) {
    FakeFiles files;
    ExportScene scene = markerScene({marker(0.5, 1)});
    // The recalled stack replaces the old one at once, so the card's switch at 0.5 is the recalled
    // one's and not part of a blend.
    scene.reduceMotion = true;
    ScenePlayback playback(scene, 0, std::nullopt, true, files);
    EXPECT_TRUE(playback.play(0, engineFrame(), 0.1, true).look.stack.layers[0].enabled);
    EXPECT_FALSE(playback.play(0.5, engineFrame(), 0.1, true).look.stack.layers[0].enabled);
}

// --- Pictures ---

struct SourceCase {
    const char* name;
    std::string path;
    std::map<std::string, FakeFile> files;
    SourceKind kind;
};

// The fallback is settled in the look's kind, and the picture and its identity are null along with
// it. In the last case the file is listed and readable, so it is the path's extension that rules
// it out.
TEST(ScenePlaybackPictures, AMissingOrUnreadableSourceDrawsTheAura) {
    const std::vector<SourceCase> cases = {
        {"a still", "/p/a.png", {{"/p/a.png", {}}}, SourceKind::picture},
        {"a missing file", "/p/a.png", {}, SourceKind::aura},
        {"an unreadable file",
         "/p/a.png",
         {{"/p/a.png", FakeFile{.video = {}, .readable = false}}},
         SourceKind::aura},
        {"a file of neither kind", "/p/a.txt", {{"/p/a.txt", {}}}, SourceKind::aura},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        files.files = c.files;
        ExportScene scene;
        scene.stack = stackAt(0, c.path);
        scene.mediaURL = c.path;
        ScenePlayback playback(scene, 0, std::nullopt, false, files);
        const ScenePlayback::Played warm = playback.play(0, engineFrame(), 0.1, true);
        EXPECT_EQ(warm.look.kind, c.kind);
        EXPECT_EQ(warm.look.basePicture != nullptr, c.kind == SourceKind::picture);
        EXPECT_EQ(warm.look.basePictureIdentity != nullptr, c.kind == SourceKind::picture);
        // The last argument says whether the frame is warm. A cold frame gets no texture, even
        // though the same picture had one on the frame before.
        EXPECT_EQ(playback.play(0.1, engineFrame(), 0.1, false).look.basePicture, nullptr);
    }
}

// On its last frame before b.png the video is at 0.5. Resuming adds the frame's step to that,
// giving 0.6; restarting adds it to 0, giving 0.1.
struct ReturnCase {
    ClipPlays plays;
    double timeOnReturn;  // the video's time on the first frame after it returns
};

// Frames come every 0.1 s and a recall acts on the first frame at or past its marker: 0.25 on
// frame 3, 0.45 on frame 5 and 0.65 on frame 7.
TEST(ScenePlaybackPictures, RecallsKeepRememberAndResumeVideos) {
    // a.mp4 plays from 0; at 0.25 a recall shows it again, at 0.45 one shows b.png, at 0.65 one shows a.mp4.
    for (const ReturnCase& c : {ReturnCase{ClipPlays::resume, 0.6}, ReturnCase{ClipPlays::restart, 0.1}}) {
        SCOPED_TRACE(static_cast<int>(c.plays));
        FakeFiles files;
        files.files = {{"/v/a.mp4", {.video = 10}}, {"/v/b.png", {}}};
        ExportScene scene;
        scene.stack = stackAt(0, "/v/a.mp4");
        scene.mediaURL = "/v/a.mp4";
        ClipSettings clip;
        clip.plays = c.plays;
        scene.clips["/v/a.mp4"] = clip;
        scene.pictures = {"/v/b.png", "/v/a.mp4"};
        scene.pictureIndex = 1;
        SceneShelf shelf;
        shelf.scenes[0] = SavedScene{stackAt(0.5, "/v/a.mp4")};
        shelf.scenes[1] = SavedScene{stackAt(0.5, "/v/b.png")};
        scene.shelves["base"] = shelf;
        scene.markers = {marker(0.25, 0), marker(0.45, 1), marker(0.65, 0)};
        ScenePlayback playback(scene, 0, std::nullopt, false, files);

        std::vector<const void*> identities;
        std::vector<std::string> shown;
        for (int i = 0; i <= 8; ++i) {
            const ScenePlayback::Played played = playback.play(i * 0.1, engineFrame(), 0.1, true);
            identities.push_back(played.look.basePictureIdentity);
            // Looked up while the frame is current, since a later source could take over the
            // address and with it the name.
            shown.push_back(files.names.at(played.look.basePicture));
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"/v/a.mp4", "/v/a.mp4", "/v/a.mp4", "/v/a.mp4", "/v/a.mp4",
                                                   "/v/b.png", "/v/b.png", "/v/a.mp4", "/v/a.mp4"}));
        // The same file is kept through the first recall; every other recall opens a fresh picture.
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(identities[i], identities[0]);
        EXPECT_NE(identities[5], identities[0]);
        EXPECT_NE(identities[7], identities[5]);
        EXPECT_NE(identities[7], identities[0]);
        // Once at the start and once on the return. The recall at 0.25 shows the file already
        // playing and must not open it again, or the video would jump.
        EXPECT_EQ(files.opens["/v/a.mp4"], 2);

        std::vector<double> videoTimes;
        for (const Fetch& f : files.fetches)
            if (f.path == "/v/a.mp4") videoTimes.push_back(f.seconds);
        // Five frames before b.png and two after it. The size is checked first because the lines
        // below index into the list.
        ASSERT_EQ(videoTimes.size(), 7u);
        // The step is added before the texture is fetched, so the first frame shows 0.1 and not 0.
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(videoTimes[i], 0.1 * (i + 1), 1e-9);
        EXPECT_NEAR(videoTimes[5], c.timeOnReturn, 1e-9);
        EXPECT_NEAR(videoTimes[6], c.timeOnReturn + 0.1, 1e-9);
    }
}

// --- Automatic change ---

ExportScene pictureScene(PictureAuto automatic, std::vector<std::filesystem::path> pictures) {
    ExportScene scene;
    // The first path is read here and on the next line, before the list is moved into the scene;
    // moving it earlier would leave nothing to read.
    scene.stack = stackAt(0, pictures.at(0).string());
    scene.mediaURL = pictures.at(0);
    scene.pictures = std::move(pictures);
    scene.pictureIndex = 0;
    scene.pictureAuto = automatic;
    return scene;
}

// Beats are given apart from the time, so a case can put a bar line where it likes without
// matching the tempo.
struct AutoFrame {
    double time;
    double beats;
    double hit;
    std::optional<double> fade;  // set on exactly the frames that change the picture
};

struct AutoCase {
    const char* name;
    PictureAuto automatic;
    std::optional<double> bpm;
    std::vector<AutoFrame> frames;
};

// Bars are told by a change of the whole number of bars passed: with one bar, 4.5 and 7.9 beats
// both lie in bar 1, and 8 begins bar 2. With two bars, 4 beats is still in the first pair and 8
// starts the next. The first frame has nothing to compare with, so 4.5 changes nothing.
TEST(ScenePlaybackAutomaticChange, ByBarsAndByHits) {
    // A hit needs more than a beat since the last change: at 120 BPM, 0.45 and 0.5 are too early
    // after 0, and 0.55 is late enough. A hit refused for that does not disarm, so 0.55 fires
    // although the pulse stayed at 0.8. At 480 BPM a beat would be 0.125 s, but the floor of 0.25
    // s refuses 0.2 and lets 0.3 through. At 1 BPM, counting from −10 s, 0 is 10 s in and 51 is 61
    // s in.
    const std::vector<AutoCase> cases = {
        {"bars without a tempo never", PictureAuto::bar1, {}, {{0, 0, 0, {}}, {2, 4, 0, {}}, {4, 8, 0, {}}}},
        {"every bar at 120 BPM; the first frame only records the step",
         PictureAuto::bar1,
         120,
         {{0, 4.5, 0, {}}, {0.5, 7.9, 0, {}}, {1, 8, 0, 0.25}, {1.5, 9, 0, {}}, {2, 12.1, 0, 0.25}}},
        {"every two bars at 120 BPM",
         PictureAuto::bar2,
         120,
         {{0, 0, 0, {}}, {2, 4, 0, {}}, {4, 8, 0, 0.25}}},
        {"the fade of a slow bar is at most 0.35 s", PictureAuto::bar1, 30, {{0, 0, 0, {}}, {8, 4, 0, 0.35}}},
        {"hits change, and re-arm only below 0.35",
         PictureAuto::hits,
         120,
         {{0, 0, 0.8, 0.06},
          {0.1, 0, 0.8, {}},
          {0.7, 0, 0.5, {}},
          {0.8, 0, 0.8, {}},
          {0.9, 0, 0.3, {}},
          {1.0, 0, 0.8, 0.06}}},
        {"hits change at most once a beat",
         PictureAuto::hits,
         120,
         {{0, 0, 0.8, 0.06}, {0.1, 0, 0.1, {}}, {0.45, 0, 0.8, {}}, {0.5, 0, 0.8, {}}, {0.55, 0, 0.8, 0.06}}},
        {"a fast tempo's beat is at least 0.25 s",
         PictureAuto::hits,
         480,
         {{0, 0, 0.8, 0.06}, {0.1, 0, 0.1, {}}, {0.2, 0, 0.8, {}}, {0.3, 0, 0.8, 0.06}}},
        {"at 1 BPM or less the beat is 60 s, counted from 10 s before the song",
         PictureAuto::hits,
         1,
         {{0, 0, 0.8, {}}, {51, 0, 0.8, 0.06}, {52, 0, 0.1, {}}, {110, 0, 0.8, {}}, {112, 0, 0.8, 0.06}}},
    };
    for (const AutoCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        files.files = {{"/p/a.png", {}}, {"/p/b.png", {}}, {"/p/c.png", {}}};
        ExportScene scene = pictureScene(c.automatic, {"/p/a.png", "/p/b.png", "/p/c.png"});
        // Without a tempo the scene still carries 120 BPM and a 2 s bar, so in the first case it
        // is this flag alone that stops the changes.
        scene.hasTempo = c.bpm.has_value();
        scene.bpm = c.bpm.value_or(120);
        scene.barSeconds = 240 / scene.bpm;
        ScenePlayback playback(scene, 0, std::nullopt, false, files);
        const void* identity = nullptr;
        int changes = 0;
        for (const AutoFrame& f : c.frames) {
            SCOPED_TRACE(f.time);
            const ScenePlayback::Played played =
                playback.play(f.time, engineFrame(f.beats, f.hit), 0.1, true);
            EXPECT_EQ(played.fade, f.fade);
            // The first frame has no earlier picture to compare with. In the hits cases that
            // change at 0, the fade and the file's name below vouch for that change.
            if (identity) {
                EXPECT_EQ(played.look.basePictureIdentity != identity, f.fade.has_value());
            }
            identity = played.look.basePictureIdentity;
            if (f.fade) ++changes;
            // The pictures follow the list in order, wrapping at its end.
            EXPECT_EQ(files.names.at(played.look.basePicture),
                      (std::vector<std::string>{"/p/a.png", "/p/b.png", "/p/c.png"}[changes % 3]));
            playback.clearFade();
        }
    }
}

// From a.png the next two entries fail, so the search comes round to a.png itself and opens it
// afresh. That counts as a change, with its own fade and a new identity.
TEST(ScenePlaybackAutomaticChange, WrapsBackPastMissingFilesTryingThemOnce) {
    FakeFiles files;
    files.files = {{"/p/a.png", {}}, {"/p/bad.png", FakeFile{.video = {}, .readable = false}}};
    ExportScene scene = pictureScene(PictureAuto::bar1, {"/p/a.png", "/p/gone.png", "/p/bad.png"});
    scene.hasTempo = true;
    ScenePlayback playback(scene, 0, std::nullopt, false, files);
    std::vector<const void*> identities;
    for (int bar = 0; bar < 4; ++bar) {
        // A bar is 4 beats, so each frame after the first enters a new bar and asks for a change.
        const ScenePlayback::Played played = playback.play(bar * 2.0, engineFrame(bar * 4.0), 0.1, true);
        identities.push_back(played.look.basePictureIdentity);
        EXPECT_EQ(files.names.at(played.look.basePicture), "/p/a.png");
        EXPECT_EQ(played.fade.has_value(), bar > 0);
        playback.clearFade();
    }
    EXPECT_NE(identities[1], identities[0]);
    EXPECT_NE(identities[2], identities[1]);
    // Failures are remembered for the whole playback: three changes go past both files, yet
    // gone.png is looked for once and bad.png opened once. A missing file is dropped before any
    // attempt to open it.
    EXPECT_EQ(files.looks["/p/gone.png"], 1);
    EXPECT_EQ(files.opens["/p/gone.png"], 0);
    EXPECT_EQ(files.opens["/p/bad.png"], 1);
    // The opening picture and one for each of the three changes.
    EXPECT_EQ(files.opens["/p/a.png"], 4);
}

// The random start covers the video's length less 0.2 s, here 9.8 s, and the first frame's step of
// 0.1 is added before the fetch. With the analysis that is −3.008 + 0.1 = −2.908, which wraps to
// about 7.092 s; without it, 9.033 + 0.1 is about 9.133 s.
TEST(ScenePlaybackAutomaticChange, ARandomVideoStartsAtTheHashOfTheSongAndTheChangeCount) {
    struct Case {
        bool analysed;
        double firstTime;  // the video's time on the frame of the first change
    };
    // seed 100 s × 1000 + 7 × 3 strikes: fraction −0.30697…, 9.8 s × that + 0.1 wrapped into 0 … 10;
    // without an analysis the seed is 0: fraction 0.92169…
    for (const Case& c :
         {Case{true, 10 - 9.8 * 0.306970578210894 + 0.1}, Case{false, 9.8 * 0.9216903898159217 + 0.1}}) {
        SCOPED_TRACE(c.analysed);
        FakeFiles files;
        files.files = {{"/p/a.png", {}}, {"/p/v.mp4", {.video = 10}}};
        ExportScene scene = pictureScene(PictureAuto::hits, {"/p/a.png", "/p/v.mp4"});
        if (c.analysed) {
            auto analysis = std::make_shared<SongAnalysis>();
            analysis->duration = 100;
            analysis->strikes.resize(3);
            scene.analysis = analysis;
        }
        ScenePlayback playback(scene, 0, std::nullopt, false, files);
        // A hit on the very first frame already changes the picture, so one call brings the video
        // on.
        playback.play(0, engineFrame(0, 0.9), 0.1, true);
        ASSERT_EQ(files.fetches.back().path, "/p/v.mp4");
        EXPECT_NEAR(files.fetches.back().seconds, c.firstTime, 1e-6);
    }
}

// --- Clips ---

struct StartCase {
    const char* name;
    ClipPlays plays;
    std::optional<double> remembered;
    // From −1 to 1 in effect: the hash can be negative, so a random start may lie before the
    // window.
    double fraction;
    double time;
};

// The window is 4 s long, so random has 3.8 s to spread over. A fraction of −0.5 gives 2 − 1.9 =
// 0.1, which is outside the window and is left so here; the next advance wraps it in. Both ends of
// the window count as inside for resume, so 6 is kept while 7 falls back to 2.
TEST(ScenePlaybackClips, StartsByPlays) {
    // A 10 s video looping over 0.2 … 0.6 of it: the window is 2 … 6 s.
    const std::vector<StartCase> cases = {
        {"restart", ClipPlays::restart, 4, 0.5, 2},
        {"resume inside the window", ClipPlays::resume, 4, 0.5, 4},
        {"resume at the window's end", ClipPlays::resume, 6, 0.5, 6},
        {"resume outside the window", ClipPlays::resume, 7, 0.5, 2},
        {"resume with nothing remembered", ClipPlays::resume, {}, 0.5, 2},
        {"random leaves 0.2 s of room", ClipPlays::random, {}, 0.5, 2 + 3.8 * 0.5},
        {"random with a negative fraction", ClipPlays::random, {}, -0.5, 2 - 3.8 * 0.5},
        {"song", ClipPlays::song, 4, 0.5, 2},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        files.files = {{"/v/a.mp4", {.video = 10}}};
        std::unique_ptr<StageExporter::Picture> picture = StageExporter::openPicture("/v/a.mp4", files);
        ASSERT_TRUE(picture);
        picture->clip.start = 0.2;
        picture->clip.end = 0.6;
        picture->clip.plays = c.plays;
        // Sets the time without advancing it, so the values are exact starts with no frame's step
        // added.
        picture->startClip(std::nullopt, c.remembered, c.fraction);
        EXPECT_TRUE(picture->cameOn);
        EXPECT_NEAR(picture->time, c.time, 1e-9);
    }
}

struct AdvanceCase {
    const char* name;
    ClipPlays plays;
    double time;
    double rate;
    double songTime;
    double after;
};

// Past the end, 5.95 + 0.1 = 6.05 is 0.05 over and lands at 2.05. Before the start, 0.5 + 0.1 =
// 0.6 is 1.4 short of 2 and lands at 6 − 1.4 = 4.6. A song clip ignores its own time of 3: 7 s of
// song in a 4 s window leaves 3, so 5, and at half pace 3.5 s gives 5.5.
TEST(ScenePlaybackClips, AdvancesWrapIntoTheWindow) {
    const std::vector<AdvanceCase> cases = {
        {"one frame's time", ClipPlays::restart, 3, 1, 0, 3.1},
        {"times the pace's factor", ClipPlays::restart, 3, 2, 0, 3.2},
        {"wrapped at the window's end", ClipPlays::restart, 5.95, 1, 0, 2.05},
        {"a time before the window wraps in", ClipPlays::random, 0.5, 1, 0, 4.6},
        {"a song clip follows the song", ClipPlays::song, 3, 1, 7, 5},
        {"a song clip at its pace", ClipPlays::song, 3, 0.5, 7, 5.5},
    };
    for (const AdvanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        files.files = {{"/v/a.mp4", {.video = 10}}};
        std::unique_ptr<StageExporter::Picture> picture = StageExporter::openPicture("/v/a.mp4", files);
        picture->clip.start = 0.2;
        picture->clip.end = 0.6;
        picture->clip.plays = c.plays;
        // Set directly and without startClip(), so a case can begin at a time outside the window.
        picture->time = c.time;
        picture->advanceClip(std::nullopt, 0.1, c.rate, c.songTime);
        EXPECT_NEAR(picture->time, c.after, 1e-9);
    }
}

// The result is the stretch of video that fills one bar: at double pace a 2 s bar takes 4 s of it.
// A pace that follows the beat has no answer without a tempo, and the result is empty.
TEST(ScenePlaybackClips, ABarCountedClipUsesThePacesBar) {
    EXPECT_EQ(StageExporter::clipBarLength(VideoPace::own, std::nullopt, 2), 2.0);
    EXPECT_EQ(StageExporter::clipBarLength(VideoPace::beat, std::nullopt, 2), std::nullopt);
    EXPECT_NEAR(*StageExporter::clipBarLength(VideoPace::double_, 120, 2), 4.0, 1e-9);
}

// A media layer that shows a file at a pace given by name, with its own clip settings in the
// layer.
MediaLayer videoLayer(const std::string& path, std::string pace, ClipPlays plays = ClipPlays::restart) {
    SourceSettings source;
    source.kind = SourceKind::picture;
    source.mediaPath = path;
    MediaLayer layer(source);
    layer.pace = std::move(pace);
    layer.clip.plays = plays;
    return layer;
}

// Double pace moves the video 0.2 s a frame. The cold frames 0 and 1 move it too, so the first
// fetch, on frame 2, is at 2.254 + 3 × 0.2 = 2.854 s. If both layers advanced the shared picture,
// the step would be twice as long.
TEST(ScenePlaybackClips, LayersOnOneFileAdvanceItOnceAFrameAndFetchOnlyWhenWarm) {
    FakeFiles files;
    files.files = {{"/v/a.mp4", {.video = 10}}};
    ExportScene scene;
    scene.stack = stackAt(0);
    // The last layer is met first: its clip (random, from 0.23 of the window) and its pace (double at
    // 120 BPM) hold for both.
    scene.stack.upper = {videoLayer("/v/a.mp4", "own"), videoLayer("/v/a.mp4", "double", ClipPlays::random),
                         videoLayer("/v/gone.mp4", "own")};
    scene.hasTempo = true;
    ScenePlayback playback(scene, 0, std::nullopt, false, files);

    const double start = 9.8 * 0.23;
    const std::vector<bool> warm = {false, false, true, true};
    for (std::size_t i = 0; i < warm.size(); ++i) {
        const ScenePlayback::Played played = playback.play(i * 0.1, engineFrame(), 0.1, warm[i]);
        // The layer whose file is missing has no entry, so a warm frame holds two textures and not
        // three.
        EXPECT_EQ(played.look.layerTextures.size(), warm[i] ? 2u : 0u);
        if (warm[i]) {
            EXPECT_EQ(played.look.layerTextures.at(scene.stack.upper[0].id),
                      played.look.layerTextures.at(scene.stack.upper[1].id));
            EXPECT_NEAR(files.fetches.back().seconds, start + 0.2 * (i + 1), 1e-9);
        }
    }
    EXPECT_EQ(files.fetches.size(), 4u);  // two layers on each warm frame
    EXPECT_EQ(files.opens["/v/a.mp4"], 1);
    // Four frames ask for this layer, but the failed attempt is not repeated.
    EXPECT_EQ(files.opens["/v/gone.mp4"], 1);
}

// --- The same scene twice ---

TEST(ScenePlayback, TheSameSceneGivesTheSameFrames) {
    auto playOnce = [](std::vector<std::string>& trace) {
        FakeFiles files;
        files.files = {{"/p/a.png", {}}, {"/p/v.mp4", {.video = 10}}, {"/p/w.mp4", {.video = 4}}};
        ExportScene scene = pictureScene(PictureAuto::hits, {"/p/a.png", "/p/v.mp4", "/p/w.mp4"});
        SceneShelf shelf;
        shelf.scenes[0] = SavedScene{stackAt(0.7, "/p/w.mp4")};
        scene.shelves["base"] = shelf;
        scene.markers = {marker(0.45, 0)};
        scene.stack.upper = {videoLayer("/p/v.mp4", "own", ClipPlays::random)};
        ScenePlayback playback(scene, 0, std::nullopt, false, files);
        // Identities are addresses and differ between runs. Numbering them in order of first
        // appearance leaves something that can be compared.
        std::map<const void*, int> ordinals;
        for (int i = 0; i < 20; ++i) {
            const ScenePlayback::Played played =
                playback.play(i * 0.1, engineFrame(0, i % 7 == 0 ? 0.9 : 0.1), 0.1, true);
            // Does nothing for an identity already seen, so a picture keeps its first number for
            // the rest of the run.
            ordinals.emplace(played.look.basePictureIdentity, static_cast<int>(ordinals.size()));
            trace.push_back(std::to_string(drawnPoint(played)) + " " +
                            std::to_string(static_cast<int>(played.look.kind)) + " " +
                            std::to_string(ordinals.at(played.look.basePictureIdentity)));
            playback.clearFade();
        }
        // The fetches are added after the frames, so the order of the requests and the videos'
        // times, to six decimals, must match as well.
        for (const Fetch& f : files.fetches) trace.push_back(f.path + " " + std::to_string(f.seconds));
    };
    std::vector<std::string> first, second;
    playOnce(first);
    playOnce(second);
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace tessaron
