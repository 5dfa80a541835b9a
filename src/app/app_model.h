// AppModel: the one central state of Tessaron. Made once at launch, it lives for the whole run; every view
// reads it, every user action is a call of one of its operations, and the stage asks it for the frame of
// the moment. This header holds its fields with their notification rule, the settings setters and the
// start-up; the operations of stack editing, songs and listening, export and controllers are further
// member definitions in editing/, sources/, export/ and controllers/.
//
// Fields: a tracked field is an Observable (observable.h): `model.index.get()` reads it,
// `model.index.set(2)` sets it and tells its observers only when the value differs, `modify` changes it in
// place and always tells them. Fields marked "always" tell their observers on every set. Untracked fields
// are plain members: working state that only the model's operations use.
//
// Main thread only: every read, write and notification happens there. Work done elsewhere comes back
// through the main queue and carries a token (analysisToken, noticeToken, savingToken, volumeToken).
//
// Index
//   [SECTION] Types held by the model
//   [SECTION] Construction and start-up
//   [SECTION] Songs and the song's analysis
//   [SECTION] Message line, the look and its pictures
//   [SECTION] Panel, palette, tempo taps and holds
//   [SECTION] Scenes and glides
//   [SECTION] Undo, notices and saving
//   [SECTION] Engines, listening and recording
//   [SECTION] Stage shape, output display and the views over the window
//   [SECTION] Live mode and controllers
//   [SECTION] Templates, window state and the frame
//   [SECTION] Mini player and its device
//   [SECTION] Cards, presets and learned links
//   [SECTION] Stack editing
//   [SECTION] Recording and export
//   [SECTION] Listening settings and inputs
//   [SECTION] Settings setters
//   [SECTION] Operations of later subsystems that start-up calls
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_choices.h"
#include "app/app_ports.h"
#include "app/app_services.h"
#include "app/observable.h"
#include "audio/input_choice.h"
#include "audio/music_remote.h"
#include "audio/song_analysis.h"
#include "audio/song_tags.h"
#include "controllers/controller_lights.h"
#include "controllers/controller_profile.h"
#include "controllers/midi_message.h"
#include "controllers/pad_look.h"
#include "editing/card_drop_target.h"
#include "editing/point_handle.h"
#include "export/tape_style.h"
#include "export/video_format.h"
#include "model/clip_settings.h"
#include "model/effect_layer.h"
#include "model/effect_preset.h"
#include "model/layer_ref.h"
#include "model/scene_book.h"
#include "model/scene_glide.h"
#include "model/stack.h"
#include "model/template.h"
#include "platform/core/folders.h"
#include "platform/core/json_fwd.h"
#include "platform/core/main_queue.h"
#include "platform/core/uuid.h"
#include "platform/window/window_control.h"
#include "stage/live_engine.h"
#include "stage/stage_shape.h"

namespace tessaron {

class ActiveListener;
class Defaults;
class StageExporter;
class StageOutput;
class StageRecorder;
struct OpenPanelRequest;
struct SavePanelRequest;
struct Theme;
namespace gl {
class Texture;
}

class AppModel final {
public:
    // ===============================================================================================
    // [SECTION] Types held by the model

    using Path = std::filesystem::path;  // a file's path (the platform's file URL)

    // How a card arrives in the panel, kept per card for its arrival animation.
    enum class Arrival { added, returned };

    // One undo step: its label, the stack, every scene shelf, and the palette only for the step made
    // when a template is applied.
    struct Snapshot {
        struct Palette {
            std::string themeID;
            bool followsSystem = true;
        };
        std::string label;
        Stack stack;
        std::map<std::string, SceneShelf> shelves;
        std::optional<Palette> palette;
    };

    // A crossfade between two scenes of a shelf.
    struct Crossfade {
        std::string shelf;
        std::optional<std::int64_t> a;
        std::optional<std::int64_t> b;
        double position = 0;  // 0…1
        friend bool operator==(const Crossfade&, const Crossfade&) = default;
    };

    // What a held key or pad holds.
    struct HeldKey {
        enum class Kind { pad, freeze, blackout, compare };
        Kind kind = Kind::freeze;
        std::int32_t controller = 0;  // for pad
        std::uint8_t note = 0;        // for pad
    };

    // The export card on show: setting up, exporting (with its job) or done (with its batch).
    struct ExportStage {
        enum class Kind { setup, exporting, done };
        Kind kind = Kind::setup;
        std::shared_ptr<ExportJob> job;
        std::optional<ExportBatch> batch;
    };

    // A point 0…1 in each axis (the framing of an export shape).
    using Point = tessaron::UnitPoint;

    // A window frame in points.
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    // A chosen part of the song, as fractions 0…1 of its length (lower ≤ upper).
    using ClosedRange = tessaron::ClosedRange;

    // A handle to the model that does not keep it alive: deferred work and installed handlers hold one
    // and do nothing once the model is gone. Main thread.
    class Weak {
    public:
        AppModel* lock() const { return m_life.expired() ? nullptr : m_model; }

    private:
        friend class AppModel;
        Weak(AppModel* model, std::weak_ptr<void> life) : m_model(model), m_life(std::move(life)) {}
        AppModel* m_model;
        std::weak_ptr<void> m_life;
    };

    // The lower-cased file extensions taken as songs.
    static const std::set<std::string>& songExtensions();

    // ===============================================================================================
    // [SECTION] Construction and start-up

    // Builds the model from the stored settings and the saved look, in the fixed start-up order: the
    // settings and loaders first, then the body (clean-up of the working folder, the stage settings, the
    // first-run test with What's New and Welcome, the palette and card tabs, the stack with the shown
    // layer and scope, the deferred MIDI input, the source picture and the picture list, the playlist with
    // the song to open, the appearance watch, the mini devices, the input watch and the deferred start of
    // listening). Never fails: every missing or unusable stored value gives its fallback. `services`
    // supplies the engines and loaders of other subsystems (inert first-launch ones by default).
    // Main thread.
    explicit AppModel(Defaults& defaults, AppServices services = {});
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    Weak weak() { return Weak(this, m_life); }
    Defaults& defaults() { return m_defaults; }
    AppServices& services() { return m_services; }

    // ===============================================================================================
    // [SECTION] Songs and the song's analysis

    // The songs of the playlist in play order. Every set (also an equal one) and every in-place change
    // then refreshes the song tags.
    Observable<std::vector<Path>> playlist;
    Observable<std::int64_t> index{0};      // the current song in `playlist`; outside it means no song
    std::vector<std::string> songsAway;     // stored playlist paths missing at start-up
    std::vector<std::string> picturesAway;  // stored picture paths missing at start-up
    Observable<std::map<Path, SongTags>> songTags;  // kept only for songs in `playlist`
    Observable<bool> loop{false};
    Observable<double> loopStart{0.0};                       // fraction 0…1 of the song
    Observable<double> loopEnd{1.0};                         // fraction 0…1 of the song
    AlwaysObservable<std::optional<SongAnalysis>> analysis;  // with the song's tempo fix applied
    Observable<bool> analyzing{false};
    Observable<double> analysisProgress{0.0};  // 0…1
    bool loopSeekPending = false;              // a jump back to the loop start is queued

    // ---- Playlist, song analysis, tempo fixes and the clock (defined in sources/) ----------------------
    // The song player, engine and listener act only when they are the fuller ports of sources/song_ports.h
    // (SongPlayer, StageClock, ActiveListener); useSongServices() puts them into the services.

    // The open panel for songs: shows a panel and hands the chosen paths (none when cancelled) to its
    // argument on the main thread. Empty: the desktop's own panel. Tests put a fake here.
    std::function<void(std::function<void(std::vector<Path>)>)> songPanel;
    // Run after each fresh step of the clock: the loop region's jump back to its start. Empty: nothing.
    std::function<void()> wrapLoop;
    std::set<Path> songTagsAsked;                       // songs whose own tags were asked for
    std::shared_ptr<const SongAnalysis> stageAnalysis;  // `analysis` as the engine reads it
    std::uint64_t stageAnalysisVersion = 0;             // the version of `analysis` it was made from

    // Sorts opened or dropped files and folders: songs join the playlist (the first new one opens when
    // nothing plays or is analysed), pictures and videos join the picture list. Folders are walked off
    // the main thread; the rest happens when the walk is done. Main thread.
    void openFiles(const std::vector<Path>& paths);
    // The second half of openFiles, once folders are expanded. `capped`: the walk stopped at its cap.
    void openGathered(const std::vector<Path>& files, bool capped);
    // Shows the open panel for songs; the chosen files go to openFiles.
    void pickSongs();
    // The song-loading half of loadSong (wired as the openSong service): stops the player, forgets the
    // last song's analysis, opens the file and starts its analysis. `play` starts it once analysed.
    void openSong(std::int64_t at, bool play);
    // The player's end of the song: repeat, next song, or back to the start of the last one.
    void songEnded();
    // Takes the song at `at` out of the playlist; the current song's removal opens its neighbour.
    void removeSong(std::int64_t at);
    // The current song's path; none when `index` lies outside the playlist.
    std::optional<std::string> currentSong() const;
    // The credit line under the title: the song's artist, or while listening the heard track's artist
    // and player ("on Spotify"); none when unknown.
    std::optional<std::string> songCredit() const;
    // Asks once per song for its own tags (read off the main thread), stored while the song is listed.
    void loadSongTags();
    // Adds pictures and videos not listed yet (compared as normalised paths) to `pictures` and saves the
    // list. Returns the position of the first added one; none when all were listed.
    std::optional<std::int64_t> addPictures(const std::vector<Path>& files);

    // The analysis run of a song on the analysis queue; progress and result come back with the token.
    void analyseSong(const Path& song, const Uuid& token, bool play);
    void analysisProgressed(const Uuid& token, double fraction);
    void analysisFinished(const Uuid& token, std::optional<SongAnalysis> result, const Path& song, bool play);
    // `analysis` from `heard` with the current song's tempo fix, when it has a usable one.
    void applyTempoFix();
    // After an analysis: a pending export-again of that song is done, opening the export card when the
    // analysis succeeded.
    void exportAgainCheck(const Path& song, bool succeeded);
    // Stores [bpm, offset] as the current song's fix, writes the fixes and applies them.
    void saveTempoFix(double bpm, double offset);
    // One tap of the tap tempo.
    void tapTempo();
    // Moves the beat `seconds` later (earlier when negative).
    void nudgeBeat(double seconds);
    // Halves or doubles the tempo (any factor); nothing when the result leaves 30…300 BPM.
    void scaleTempo(double factor);
    // Sets the tempo, brought to 0.1 BPM and held within 30…300; a value that is not finite is refused.
    void setTempo(double bpm);
    // Back to the heard tempo.
    void clearTempoFix();
    std::optional<double> heardBPM() const;
    bool tempoFixed() const;

    // The frame of the moment `now` (seconds since the reference date, referenceSeconds()): the engine's
    // stored frame within its reuse window, else a fresh step followed by wrapLoop.
    LiveEngine::Frame frame(double now);
    // The tempo in use now, the beat position now, the live analyser's clock and the progress of the
    // track heard from another player; each none when unknown.
    std::optional<double> currentBPM() const;
    std::optional<double> beatNow() const;
    std::optional<double> liveClock() const;
    std::optional<std::pair<double, double>> listenProgress() const;

    // ===============================================================================================
    // [SECTION] Message line, the look and its pictures

    Observable<std::optional<std::string>> message;        // hints and refusals
    Observable<Stack> stack;                               // the look being played and edited
    AlwaysObservable<std::shared_ptr<MediaSource>> media;  // the stage source's picture or video
    Observable<std::vector<Path>> pictures;
    Observable<PictureAuto> pictureAuto{PictureAuto::off};
    Observable<VideoPace> videoPace{VideoPace::own};
    std::map<std::string, std::shared_ptr<MediaSource>> overlays;  // media layers' sources by path
    std::shared_ptr<MediaSource> upNext;                           // the next picture, opened ahead
    std::optional<Path> openingNext;
    std::set<Path> unopenable;
    Observable<std::map<std::string, ClipSettings>> pictureClips;  // by the video's path
    std::map<std::string, double> clipResume;                      // seconds, by path
    std::shared_ptr<MediaSource> clipShown;
    std::set<std::string> layerClipsShown;
    std::optional<std::int64_t> autoBlock;  // none restarts the count of the automatic change
    double lastCut = 0;                     // seconds, time of the last picture change
    bool hitArmed = true;

    // ---- The picture list and the picture on stage (sources/app_model_pictures.cpp) -------------------
    // Files are compared by their lexically normal paths, the form `pictures` and `unopenable` keep.
    // Main thread.

    // Opens the file (on this thread) and puts it on stage as one step "Change Picture", listing it
    // first; the stack's source becomes a picture of the path as given. A file that does not open shows
    // "Couldn't open " + its name + "." for 4 s and joins `unopenable` (which a file leaves when it
    // opens), changing nothing else.
    void showPicture(Path file);
    // The position in `pictures` of the picture on stage; none unless the source on stage is a picture
    // with a file open that the list holds.
    std::optional<std::int64_t> pictureIndex() const;
    // Takes the entry at `at` out (nothing outside the list), saves the list and drops `upNext`; the
    // picture on stage taken out gives way to its neighbour, or to the Aura when the list is empty.
    void removePicture(std::int64_t at);
    // Moves the entries at `from` before the entry at `to` (positions before the move; moved entries
    // keep their order), saves the list and drops `upNext`.
    void movePictures(const std::set<std::int64_t>& from, std::int64_t to);
    // One step "Back to Aura": no picture open and the source's path cleared; a picture source becomes
    // the Aura, other kinds stay. Nothing with no picture open and no path.
    void backToAura();
    // Writes the list under its key, then the paths missing since start-up that it lacks.
    void savePictures();
    // The picture after the one on stage (the first when none of the list is on stage), wrapping and
    // passing over files that failed ahead; none with fewer than two pictures.
    std::optional<Path> nextPictureURL() const;
    // Opens the next picture ahead on a worker; its result comes back to nextPictureOpened. Nothing
    // when there is none, it is being opened already or it failed before.
    void preloadNext();
    // The end of an opening ahead: clears its mark, remembers a failure, and offers the source as
    // `upNext` while the file is still the next picture.
    void nextPictureOpened(const Path& file, std::shared_ptr<MediaSource> opened);
    // The automatic change: swaps `upNext` onto the stage with a cross-fade of `fade` seconds, at host
    // time `now`, and opens the following one. Records no step and leaves the stack as it is. Nothing
    // unless `upNext` is the next picture.
    void cutToNext(double fade, double now);

    // ---- Video clips and the automatic picture change (sources/app_model_clips.cpp) -------------------
    // Main thread.

    // The stored clip settings of a pictures-list video (by its standard path), else the list's default:
    // the whole video, starting at a random point, at the app's pace.
    ClipSettings clipSettings(const Path& file) const;
    // Stores the settings for the file and writes the whole table, only when they differ from
    // clipSettings(file). No undo step.
    void setClip(const Path& file, const ClipSettings& settings);
    // The file's settings with `pace` as their own pace, stored as setClip does.
    void setClipPace(const Path& file, VideoPace pace);
    // The clip playback of one drawn frame: the picture source's video and the media layers' videos get
    // their clip, bar length and rate, start when they come on and are kept in their loop; positions of
    // clips that go off are remembered for a resume.
    void stepClips(const LiveEngine::Frame& frame);
    // Once per drawn stage frame, right after the frame was made, `now` in host seconds: the clip
    // playback, then the automatic change of pictures by bars or hits, opening the next one ahead.
    void stepPictureAuto(double now, const LiveEngine::Frame& frame);
    std::weak_ptr<MediaSource> reportedNoFrames;  // the picture video already reported as unplayable

    // ===============================================================================================
    // [SECTION] Panel, palette, tempo taps and holds

    Observable<std::set<Uuid>> expandedLayers;      // cards open in the panel
    Observable<std::optional<Uuid>> expandedLayer;  // the card in focus
    Observable<std::optional<std::vector<Uuid>>> previewOrder;
    Observable<bool> expanded{false};  // the stage fills the window
    Observable<std::string> themeID{std::string("dusk")};
    Observable<bool> followsSystem{true};
    Observable<bool> systemIsLight{false};
    Observable<std::int64_t> tempoTouches{0};
    Observable<std::optional<double>> lastTap;  // wall-clock seconds
    Observable<std::map<Uuid, Arrival>> arrivals;
    Observable<std::map<Uuid, CardTab>> cardTabs;
    Observable<bool> frozen{false};
    Observable<bool> blackout{false};
    Observable<bool> bypass{false};
    Observable<std::optional<Uuid>> soloLayer;              // the card heard alone
    std::optional<SongAnalysis> heard;                      // before tempo fixes
    std::map<std::string, std::vector<double>> tempoFixes;  // song path → [bpm, beat offset]
    std::vector<double> taps;                               // seconds, at most 8
    Observable<bool> songTempoFixed{false};

    // ===============================================================================================
    // [SECTION] Scenes and glides

    AlwaysObservable<SceneBook> book;
    Observable<std::optional<std::int64_t>> armedScene;
    Observable<double> armedFrom{0.0};  // beats
    std::string armedShelf = "base";
    Observable<double> armedUntil{0.0};  // beats
    Observable<std::optional<std::int64_t>> flashScene;
    std::optional<SceneGlide> glide;
    Hooked<std::optional<Stack>> glidingStack;  // setting none also clears `panelGlide`
    Observable<std::optional<Stack>> panelGlide;
    double panelGlideAt = 0;                // host seconds
    std::optional<double> pendingDissolve;  // seconds
    double lastMarkerTime = 0;              // song seconds

    // ---- Scenes, the frame step and the song's time line (app/app_model_scenes.cpp, _markers.cpp) ---
    // All main thread. Slots are indexes 0…7 of a shelf; the user counts them from 1.

    // Saves the look into `slot` of the shelf in use and makes it current, with the step "Save Scene n"
    // (empty slot) or "Save Over Scene n" and its notice (another filled slot); none over the current
    // slot. Ends a glide or blend where it stands, drops an armed switch, writes the book at once, taps
    // and flashes the slot for 0.22 s. Nothing for a slot outside the shelf.
    void saveScene(std::int64_t slot);
    // Switches the shelf in use to a filled slot on the next whole beat (at least 0.15 beat away), or at
    // once without a glide when no beat is known. Records "Switch to Scene n" (key "scene") unless the
    // slot is current. Nothing for an empty or missing slot.
    void switchToScene(std::int64_t slot);
    // Recalls a slot of a shelf (the shelf in use when none): takes that card list from the scene, makes
    // the slot current (the book is written at once) and glides (`glides`, Reduce Motion off, glideBeats
    // above 0), dissolves (Reduce Motion) or cuts to the new look, then repairs the panel. False, and
    // nothing changes, for a missing shelf, an empty or missing slot or a media layer that is gone.
    bool applyScene(std::int64_t slot, bool glides, std::optional<std::string> shelfKey = std::nullopt);
    // Empties a filled slot of the shelf in use, with the step "Clear Scene n", a tap and the notice.
    void clearScene(std::int64_t slot);
    // Shows the blend at `position` (0…1) of slots a and b of a shelf; the near end becomes the stack
    // and the current slot, and at either end the blend ends there. No undo step.
    void blendScenes(std::int64_t a, std::int64_t b, const std::string& shelfKey, double position);
    // Adds a marker of the current slot at the song's time while it plays, replacing markers within a
    // beat (0.5 s without a tempo); the book is written at once.
    void pinSceneAtPlayhead();
    // The per-frame step at host time `now` (seconds): fires an armed switch on its beat, advances and
    // ends a glide, follows markers, keeps the export part's preview inside the part.
    void stepSceneArming(double now);
    // Recalls, with a glide, the scenes of markers the song passed since the last frame.
    void followMarkers();
    // The loop region's jump back to its start, queued once just before its end (wrapLoop runs it).
    void keepInLoop();
    // The running glide's length in seconds, or for a blend glideBeats at the tempo (at least 0.25 s);
    // none when nothing glides.
    std::optional<double> glideSeconds() const;
    // Whether the side panel shows (not hidden, expanded, Live or mini).
    bool panelOnScreen() const;
    // One beat at the tempo in use in seconds; 0.5 without a tempo.
    double oneBeat() const;

    // Stores a song's markers in time order (no entry when empty); `save` writes the book at once.
    void setMarkers(std::vector<Marker> markers, const std::string& song, bool save);
    // Moves a marker of the current song to `time` (limited to the song) without writing the book.
    void moveMarker(const Uuid& id, double time);
    // Ends a marker's drag: markers within a beat of it go; the book is written.
    void dropMarker(const Uuid& id);
    // Removes a marker of the current song, writes the book and taps.
    void removeMarker(const Uuid& id);
    // Moves one edge of the loop region to `fraction` (0…1); an edge onto, past or within 0.002 of the
    // other clears the region and answers true.
    bool moveLoopEdge(bool end, double fraction);
    // The whole song again: loopStart 0, loopEnd 1 (`loop` stays).
    void resetLoop();
    // Whether a loop region narrower than the song is set.
    bool loopRegionSet() const;
    // The nearest bar line (fraction, bar number), or an end of the song when that is nearer (0 with
    // the least number, 1 with the greatest); none without a tempo or a song.
    std::optional<std::pair<double, std::int64_t>> snapToBar(double fraction) const;
    // The nearest beat (fraction, beat number), never an end; none without a tempo or a song.
    std::optional<std::pair<double, std::int64_t>> snapToBeat(double fraction) const;
    // The stretch of the song an export covers, in seconds.
    std::pair<double, double> exportRange() const;

    // ===============================================================================================
    // [SECTION] Undo, notices and saving

    AlwaysObservable<std::vector<Snapshot>> undoSteps;  // oldest first
    AlwaysObservable<std::vector<Snapshot>> redoSteps;
    std::optional<std::pair<std::string, double>> lastEdit;  // coalescing key, host seconds
    Observable<std::optional<std::string>> notice;
    Observable<std::optional<double>> noticeSince;  // wall-clock seconds
    Uuid noticeToken = Uuid::random();
    Observable<std::optional<std::int64_t>> savingInto;
    Uuid savingToken = Uuid::random();

    // ---- Undo steps and saving of the look (defined in app/app_model_undo.cpp) ------------------------
    // Every edit of the look calls, in this order: pushUndo, flashSavingInto, the change of `stack`,
    // stackDidChange. All main thread.

    // Records one undo step before an edit. A running glide or blend first ends where it stands (the
    // look on stage becomes `stack`). An edit with the same `key` as the last one less than 1.0 s (host
    // clock) after it only renews that time: a drag is one step. Otherwise a snapshot under `label` (with
    // the palette when `palette`) is appended, the oldest of more than 100 dropped, the redo steps
    // emptied and the notice cleared; `lastEdit` becomes (key, now), or none without a key.
    void pushUndo(std::string label, std::optional<std::string> key = std::nullopt, bool palette = false);
    // Marks the current slot of the shelf in use as being written for 1.2 s (a later mark extends it);
    // nothing without such a shelf or current slot. Saves nothing.
    void flashSavingInto();
    // After every change of the stack: ends a glide or blend, writes the stack into the current slot of
    // every shelf (one change of `book`) and re-arms the delayed save.
    void stackDidChange();
    // Cancels the armed save and arms a new one 0.4 s from now that runs saveLater.
    void armSave();
    // The body of the delayed save: writes the stack, then the scene book. Leaves `pendingSave` set.
    void saveLater();
    // At quit: when a save was armed in this run (run or not), cancels it and writes at once.
    void flushPendingSave();
    // The number of filled scene slots over every shelf.
    std::int64_t savedSceneCount() const;

    // A snapshot of the present look (`stack`, not the gliding one) and every shelf, with the palette
    // when `palette`.
    Snapshot makeSnapshot(std::string label, bool palette) const;
    // Undo and redo: move the last step of one history to the other (as a snapshot of the present under
    // the same label) and restore it. Nothing when the history is empty.
    void undo();
    void redo();
    void stepHistory(AlwaysObservable<std::vector<Snapshot>>& from,
                     AlwaysObservable<std::vector<Snapshot>>& to);
    // Puts a step back: clears the arming, the notice, the saving mark and `lastEdit`, restores the
    // shelves (not markers nor scope), the palette when the step has one, the media source and the
    // stack, repairs the panel, marks cards that came back as returned and calls stackDidChange.
    void restore(const Snapshot& step);
    // Brings the panel's open cards and shown layer in line with a replaced stack. The card in focus,
    // when gone, becomes none after a recall (`afterRecall`), else another open card or none.
    void repairPanel(bool afterRecall);
    // Marks a card's arrival for the panel's animation; the mark goes 1.0 s later unless replaced by the
    // other kind.
    void markArrivals(const Uuid& card, Arrival arrival);

    // ---- Notices, the palette, holds and the stage picture (app/app_model_notices.cpp) --------------

    // Shows `text` as the notice (noticeSince: wall clock) and clears it 6.0 s later unless a newer
    // notice (even with the same text) came meanwhile.
    void showNotice(std::string text);
    // The palette in use: Theme::named(themeInUse()).
    const Theme& theme() const;
    // The compare hold; turning it on explains it on the message line.
    void setComparing(bool on);
    // Turns freeze, blackout, bypass and compare off, telling only those that were on.
    void releaseHolds();
    // Keeps `media` in line with `source`: the same path keeps the open source (a video plays on); a
    // picture source whose file exists opens a new one; anything else drops it.
    void syncMediaSource(const SourceSettings& source);

    // ===============================================================================================
    // [SECTION] Engines, listening and recording

    const std::unique_ptr<SongPlayerPort> player;  // made once, never replaced
    const std::unique_ptr<LiveEnginePort> live;    // made once, never replaced
    Observable<bool> listening{false};
    Observable<bool> listenIntro{false};
    Observable<std::optional<InputChoice>> inputIntro;
    AlwaysObservable<std::shared_ptr<ListenerPort>> listenerBox;
    Observable<bool> recording{false};
    std::shared_ptr<StageRecorder> recorder;  // the running recording's writer; set exactly while recording
    std::pair<std::int64_t, std::int64_t> stagePixels{0, 0};
    Uuid analysisToken = Uuid::random();
    std::optional<MainQueue::Token> pendingSave;
    std::shared_ptr<void> appearanceObservation;

    // ---- What plays, the song's volume and the input (app/app_model_listening_input.cpp) -------------
    // The values are worked out on every read. Main thread.

    // The title line of what plays: while listening the heard track's title, else "Live from " + what
    // is heard; otherwise the current song's title; none with no song.
    std::optional<std::string> playingTitle() const;
    // Whether the listened music plays: false when not listening; while listening true, unless a music
    // app takes transport commands and announces a track, whose playing flag then answers.
    bool listeningPlays() const;
    // The stage's size in pixels for its shape: `stagePixels` for the window's shape or a width below 1,
    // else that width and the height from the shape's aspect (rounded half away, at least 2).
    std::pair<std::int64_t, std::int64_t> stagePixelSize() const;
    // The sync offset in seconds of the sound device in use (its entry in `listenSyncs`); 0 without a
    // listener that knows its device or without an entry.
    double listenSync() const;
    // The name of the sound device in use, that the sync offset is kept "for"; none without a listener
    // that knows it.
    std::optional<std::string> timingName() const;

    // Chooses the input to listen to. None: forget the preferred input, and a listener on an input goes
    // back to the sound of all apps. An input while not listening becomes the preferred input once the
    // microphone permission is granted (asked first when not yet decided); refused, the message says so
    // and the preferred input stays. An input while listening is listened to, unless it is heard already.
    void chooseInput(std::optional<InputChoice> input);
    // ---- Listening: starting, switching and stopping (sources/app_model_listening.cpp) ---------------
    // While listening the stage follows the live sound: of this computer, of one application, or of an
    // audio input. Main thread; the input scan and the permission answers come back on the main queue
    // and do nothing once the model has gone.

    // What the listening views show: sound arrives (also when not listening); listening but quiet;
    // the microphone permission is missing for the input heard; the input heard has gone.
    enum class ListenState { hearing, quiet, notAllowed, unplugged };

    // Starts listening (nothing when already on). The first start ever only shows the listening note
    // (`listenIntro`), except in the mini player. Listens to the preferred input when the microphone
    // is allowed, else (or when the input fails) to this computer's sound; when that fails too the
    // message says so and nothing changes. On success the song pauses, the armed scene, the tempo taps
    // and the message clear, the engine starts afresh, and "on" and "explained" are stored.
    void startListening();
    // Stops listening (nothing when off), stores "off" and leaves the song paused.
    void stopListening();
    // Replaces the listener by one of `input` (none: this computer's sound, limited to `app` when one is
    // given). When the new one cannot start the message says so and the old one keeps running.
    void restartListening(std::optional<InputChoice> input, std::optional<std::string> app);
    // A listener of `input` (none: this computer's sound) with the sensitivity in use, reporting its
    // device changes and refusals to the model; not started.
    std::shared_ptr<ActiveListener> makeListener(std::optional<InputChoice> input);
    // Listens to one application by its name, or with none to every one; a listener on an input goes
    // back to this computer's sound and the preferred input is forgotten. Nothing while not listening.
    void listenToApp(std::optional<std::string> app);
    // Listens to an input, after asking for the microphone when that is not decided yet; refused, the
    // message says so. Only while listening.
    void listenToInput(const InputChoice& input);
    // The input rows of the listen menu: nothing while not listening or for the input heard already;
    // before the microphone is decided only the input note shows (`inputIntro`).
    void switchToInput(const InputChoice& input);
    // The answer to the microphone question of listenToInput; nothing once listening has stopped.
    void inputAnswered(bool granted, const InputChoice& input);
    // Scans the audio inputs off the main thread and replaces `inputChoices` when the list changed.
    void refreshInputs();
    // Gives the listener the sync offset stored for its sound device (0 when none is stored).
    void applyListenSync(ActiveListener& listener);
    // A player refused to be steered: the message says so.
    void automationRefused(MusicApp app);

    // ---- Listening: its state and what is heard (sources/app_model_listening.cpp) -------------------
    // Worked out from the listener on every read; each has its value for no listener.
    ListenState listenState() const;
    bool listenLost() const;                        // false
    bool listenSounding() const;                    // false
    bool listenWaiting() const;                     // false
    bool listenDeaf() const;                        // false
    std::optional<std::string> listenOnly() const;  // none
    std::vector<std::string> listenApps() const;    // empty
    // The cover of the announced track, only while a track is heard; null.
    std::shared_ptr<const MusicRemote::Picture> listenArtwork() const;
    // The player that takes transport commands, unless it refused; none.
    std::optional<MusicApp> remoteApp() const;
    // What is heard, in a few words: the input's name, the one application, the applications playing
    // ("A", "A and B", "3 apps"), else "this computer".
    std::string heardDescription() const;
    // Moves the heard player to `fraction` (held to 0…1) of its track; nothing without track progress
    // or for a player that cannot be steered.
    void seekListened(double fraction);

    // Steps the song player's volume by `step` (a fraction of full volume, the result held to 0…1) and
    // shows the volume overlay until 1.4 s after the last step; crossing a tenth taps. Nothing while
    // listening or for a step of 0.
    void nudgeVolume(double step);
    // The end of the volume overlay scheduled by nudgeVolume: hides it when `token` is still the last
    // step's (`volumeToken`).
    void hideVolumeOverlay(const Uuid& token);

    // ===============================================================================================
    // [SECTION] Stage shape, output display and the views over the window

    Observable<StageShape> stageShape{StageShape::window};
    AlwaysObservable<std::shared_ptr<StageOutput>> output;  // the output display while it is open
    Observable<std::optional<std::int64_t>> previewScene;
    AlwaysObservable<std::optional<WhatsNew>> whatsNew;
    Observable<bool> welcome{false};
    Observable<bool> settingsOpen{false};
    Observable<SettingsSection> settingsSection{SettingsSection::general};

    // ===============================================================================================
    // [SECTION] Live mode and controllers

    Observable<bool> liveMode{false};
    Observable<bool> liveLeaving{false};
    Observable<bool> liveIntro{false};
    std::optional<MainQueue::Token> liveClosing;
    Observable<double> liveIntensity{1.0};
    Observable<double> liveMaster{1.0};
    const std::unique_ptr<ControllerWatch> liveWatch;  // made once, never replaced
    Observable<PadSetBook> padBook;
    Observable<std::optional<PadSetShown>> padSetShown;
    Observable<std::optional<std::string>> controllerFocus;
    Observable<std::map<std::string, std::map<std::string, std::string>>> controllerKeyboard;
    std::function<void(const KeyEvent&)> padKeyListener;
    std::map<std::uint16_t, HeldKey> heldKeys;
    std::map<std::int32_t, std::map<MIDIControlKey, ControllerLights::Look>> liveLit;
    std::optional<MainQueue::Token> liveLightTimer;
    std::optional<std::pair<double, bool>> liveRun;  // (start, host seconds; off: a power-off)

    // The own controller's look (controllers/app_model_own_look.cpp). Main thread.
    // The finish it is drawn in: the chosen finish when the catalogue holds it, else the palette in use
    // when it is Paper, Graphite or Dusk, else Paper on a light palette and Graphite on a dark one.
    Theme ownControllerFinish() const;
    // Choose a finish by id (none: follow the palette); stored at once, nothing when unchanged.
    void setControllerFinish(const std::optional<std::string>& id);
    // Choose the readout of its screen (none: no choice); stored at once, nothing when unchanged.
    void setControllerFace(std::optional<MiniFace> face);

    // ---- Screens of devices and controllers (controllers/app_model_screen_rate.cpp) --------------------
    // Redraws a second of every device and controller screen: 15 while the song or the listened music
    // plays, 2 outside Live mode otherwise; in Live mode 15 while a notice, a message or a pad-set notice
    // stands, else 2. Reads through the fields' observers. Main thread.
    double screenFrameRate() const;

    // ---- Pad sets (controllers/app_model_pad_sets.cpp) -------------------------------------------------
    // A model is a profile's model ("LPD8 MK2"), a part is given by its MIDI key. Every change of
    // `padBook` is made as a whole value and saved at once. Main thread.

    // The model's sets in book order.
    std::vector<PadSet> padSets(const std::string& model) const;
    // The model's chosen set; none while it plays by its default roles.
    std::optional<PadSet> chosenPadSet(const std::string& model) const;
    // Chooses a set of the model (none: the default pad set) and makes every light be sent again.
    // Nothing when it is chosen already or the id names no set of that model.
    void choosePadSet(const std::optional<Uuid>& id, const std::string& model);
    // Appends an empty set named "My pad set" (made unique) and chooses it.
    PadSet newPadSet(const std::string& model);
    // Inserts a copy of the set right after it, named like it (made unique), and chooses it; without
    // such a set, an empty one named as newPadSet names one, appended.
    PadSet duplicatePadSet(const std::optional<Uuid>& source, const std::string& model);
    // Removes a set; its model, when it had chosen it, plays by the default pad set again.
    void removePadSet(const Uuid& id);
    // Renames a set to the name trimmed and cut to 40 characters, made unique among its model's other
    // sets. Nothing for a blank name, the same name or an unknown id.
    void renamePadSet(const Uuid& id, const std::string& name);
    // The name when no other set of the model has it (case aside) and it is not "default"; else its base
    // (without a trailing number) followed by " 2", " 3", … whichever is free first.
    std::string uniquePadSetName(const std::string& name, const std::string& model,
                                 const std::optional<Uuid>& leaveOut = std::nullopt) const;
    // Steps to the model's next set (after the last, the default pad set), taps, and shows the step in
    // `padSetShown` for 1.6 s; a model without sets gets a message instead.
    void nextPadSet(const std::string& model);
    // What a part does in the model's chosen set: `defaultRole` is its role before any set is laid on.
    // Back to the default role removes the entry; none over a default role stores an explicit none.
    // On the default pad set the first change makes (and chooses) a new set. The part's light is sent
    // again.
    void setJob(const std::optional<ControllerJob>& job, MIDIControlKey part, const std::string& model,
                const std::optional<ControllerJob>& defaultRole);
    // Puts one entry of the chosen set's jobs (none: removes it), making a set first on the default pad
    // set.
    void putPadSetJob(const std::optional<PadSet::Chosen>& entry, MIDIControlKey part,
                      const std::string& model);
    // Empties the jobs of the model's chosen set, which stays chosen; nothing on the default pad set.
    void emptyChosenPadSet(const std::string& model);
    // Empties the chosen set, sends every light again and drops the model's computer keys.
    void resetController(const std::string& model);
    // Makes the lights be sent again: all of them, or those of one part on every controller.
    void forgetLights();
    void forgetLight(MIDIControlKey part);

    // ---- Computer keys for pads (controllers/app_model_pad_keys.cpp) -----------------------------------
    // Main thread.

    // The model's computer keys in effect: its default keys with the user's changes.
    std::map<std::string, std::string> padKeys(const std::string& model) const;
    // Gives the part a computer key (none clears it), taking the key away from any other pad of the
    // model, and stores the changes from the default keys.
    void setComputerKey(const std::optional<std::string>& key, MIDIControlKey part, const std::string& model);
    // In Live mode (not while leaving it), a key that plays a note pad of the controller in use presses
    // it (velocity 0.8; a repeat does nothing more) and a release releases it. True when the key was
    // taken.
    bool liveKeyDown(const KeyEvent& event);
    // Lets go of what the held key holds: a pad, freeze, blackout or compare; also after Live mode ended.
    // False when the key held nothing.
    bool liveKeyUp(std::uint16_t code);
    // Releases a pad of a controller as if its note had ended.
    void releasePad(std::int32_t controller, std::uint8_t note);

    // ---- Live-mode look-ups (controllers/app_model_live_lookups.cpp) -----------------------------------
    // Worked out afresh at every call. Main thread.

    // The profile a controller plays by: its known model's, else the own controller's in its finish,
    // with the model's chosen pad set laid on.
    ControllerProfile liveProfile(std::int32_t id, const std::string& name) const;
    // The same, made once per controller and kept while the pad sets and the own controller's finish
    // stay as they are: what every incoming event plays by.
    std::shared_ptr<const ControllerProfile> playedProfile(std::int32_t id, const std::string& name) const;
    // The controller touched last, else the first listed, else the own controller (-1, "Tessaron").
    MIDIController controllerInUse() const;
    // Card n (from 1) of the list shown in the panel; none outside it.
    std::optional<EffectLayer> liveCard(std::int64_t n) const;
    // Layer n of the stack: 2 is the first picture or video layer; none for 1 and beyond the last.
    std::optional<MediaLayer> liveLayer(std::int64_t n) const;

    // ---- Jobs in effect (controllers/app_model_jobs_in_effect.cpp) -------------------------------------
    // Main thread.

    // The parts (by index) whose job is doing something now: the scene on stage, a card that is on, a
    // hold that holds, … Knobs and faders never are.
    std::set<int> partsInEffect(const ControllerProfile& profile) const;
    // True for a scene part whose slot of the current shelf holds no scene.
    bool isEmptySceneSlot(const ControllerPart& part) const;
    // The scene parts to draw specially: empty slots, and the armed scene with how far its wait has gone
    // at the present beat (at least 0.02). Reads the frame of the moment.
    std::map<int, PadLook> armedScenePads(const ControllerProfile& profile);
    // True while the listener hears a player that takes transport commands, has not refused them and
    // announces a paused track: then a play part is not in effect.
    bool listenedTrackPaused() const;

    // ---- Live mode's controller events (controllers/app_model_live_events.cpp) ------------------------
    // Main thread.

    // One event of the controller watch (its onEvent while Live mode runs): the part of the controller's
    // play profile that answers `key` performs its job. Outside Live mode, for a key no part answers or a
    // part without a job, nothing. While the settings or the templates are open, presses and dial moves
    // are dropped but releases pass, so a hold held meanwhile lets go. `value` is 0…1.
    void controllerEvent(std::int32_t id, MIDIControlKey key, bool down, double value);
    // Whether a part with a job on some listed controller answers the message (any channel); the learned
    // links leave such a message alone in Live mode.
    bool liveModeClaims(const MIDIMessage& received) const;

    // ---- Performing controller jobs (controllers/app_model_live_jobs.cpp) -----------------------------
    // Main thread.

    // The glide lengths a dial chooses from, in beats (0 cuts).
    static constexpr std::array<double, 6> glideLengths{0, 1, 2, 4, 8, 16};
    // The words for a glide length: "a beat", "two beats", "a bar", "two bars", else whole bars ("4 bars").
    static std::string glideLengthText(double beats);
    // Does what a part's job asks: `pressed` is false for a release; `continuous` marks a knob or fader
    // (which always reports pressed); `value` is 0…1. A number outside what it counts does nothing.
    void performControllerJob(const ControllerJob& job, bool pressed, bool continuous, double value);
    // The pin job: the current scene pinned at the song's time with "Scene n pinned at m:ss", or the
    // message saying why it cannot be.
    void pinFromController();

    // ---- Crossfade, scene sweep and dial positions (controllers/app_model_crossfade.cpp) -------------
    // Main thread.

    // Whether the play profile of the controller in use has a part whose job is the crossfade.
    bool crossfadeOnController() const;
    // Puts the slot's scene on side B while the crossfade stands below the middle, else on side A, and
    // says which way to turn. The stage changes at the next move.
    void pickCrossfadeScene(std::int64_t slot);
    // The crossfade dial moved to `value` (0…1): blends the two sides, or says which side is missing.
    void moveCrossfade(double value);
    // The sweep dial moved to `value` (0…1): blends through the shelf's saved scenes in slot order.
    void sweepScenes(double value);
    // Where the dial of a continuous job stands now, 0…1; none for a job no dial shows.
    std::optional<double> dialValue(const ControllerJob& job) const;

    // ---- Live mode's run (controllers/app_model_live_mode.cpp) -----------------------------------------
    // Main thread. Timers are main-queue tasks: the light tick every 0.05 s (less often when frames are
    // fewer: the tick works from elapsed time), the pending close, the explanation's delay.

    // Enters Live mode (leaving the mini player first; the first time ever, the explanation follows
    // 0.62 s later, 0.3 s under Reduce Motion) or starts leaving it (the lights sweep off and `liveMode`
    // turns false 0.56 s later; at once under Reduce Motion). Entering while leaving cancels the close.
    // The present state again does nothing.
    void setLiveMode(bool on);
    // Hands controller events to controllerEvent, opens the watch, lights everything afresh from a
    // power-on 0.62 s ahead (none under Reduce Motion), starts the light tick and sets the own
    // controller's dials 70 and 71 to the master and the intensity without an event.
    void startLiveMode();
    // Stops performing events and lets go of the holds; then the lights sweep off (`animated` with a
    // controller lit) or the run ends at once.
    void stopLiveMode(bool animated);
    // Ends the run: no sweep, no tick, every lit controller dark, the watch closed.
    void endLiveMode();
    // Leaves Live mode at once, without its closing sweep (the window turns into the mini player).
    void leaveLiveModeAtOnce();

    // ---- Controller lights (controllers/app_model_live_lights.cpp) -------------------------------------
    // Main thread.

    // One light tick: the look of every lit part of each listed APC mini or Launchpad Mini (dark, dim
    // with a job, on while its job is in effect, brightest while struck) with the power-on or power-off
    // sweep laid over it; only looks that changed are sent, in one message list per controller.
    void liveTick();
    // Turns every controller lit since Live mode started dark and forgets what was lit.
    void darkenControllerLights();

    // ===============================================================================================
    // [SECTION] Templates, window state and the frame

    Observable<bool> templatesOpen{false};
    Observable<std::vector<Template>> templates;
    const std::unique_ptr<TemplatePreviewsPort> templatePreviews;  // made once, never replaced
    Observable<std::optional<std::string>> templateFocus;
    Observable<bool> panelHidden{false};
    std::optional<LiveEngineFrame> lastFrame;
    bool enteredFullScreen = false;
    bool expandWhenFull = false;
    bool leavingFullScreen = false;
    std::optional<std::string> outputScreenNumber;  // the identity of the display showing the output
    std::vector<std::shared_ptr<void>> stageObservers;
    Observable<double> glideBeats{4.0};  // beats; NaN always counts as a change
    Observable<std::optional<Crossfade>> crossfade;
    std::map<Uuid, std::pair<double, double>> heldPoints;
    std::map<Uuid, std::pair<int, double>> heldValues;  // (parameter, value 0…1)

    // ---- Templates on stage (app/app_model_templates.cpp) ---------------------------------------------
    // Main thread.

    // Puts the template on stage as one step "Use " + its name: fresh ids; its source, unless it was made
    // for the user's own picture or (takeSource off) a picture is on stage, which then stays (else a
    // plain aura); its palette when `palette`; its scenes replacing the user's when `scenes` (the book
    // written at once), else the user's kept with no current slot. Shows the mix when the look has media
    // layers or mix cards, opens the first base card, closes the templates and shows "Using " + its name.
    void applyTemplate(const Template& chosen, bool palette, bool scenes, bool takeSource);
    // Asks for a name (the title of what plays + " look", else "My look") and saves the look, its scenes
    // and the palette showing as one of the user's templates; Cancel saves nothing.
    void saveAsTemplate();
    // The save itself under `name`; a failed write shows "Couldn't save the template." and changes
    // nothing; otherwise the list is read again and the message says where it went.
    void saveTemplateNamed(std::string name);
    // Imports template files as the user's and opens the templates on the first one; a file that cannot
    // be read or saved ends in a message.
    void openTemplateFile(const std::vector<Path>& files);

    // ===============================================================================================
    // [SECTION] Mini player and its device

    Observable<bool> mini{false};
    Observable<MiniLayout> miniLayout{MiniLayout::portrait};
    Observable<std::optional<std::string>> miniFinish;
    Observable<std::optional<std::string>> controllerFinish;
    Observable<std::optional<MiniFace>> controllerFace;
    Observable<MiniFace> miniFace{MiniFace::meters};
    Observable<MiniKey> miniKey{MiniKey::none};
    Observable<bool> miniFloats{true};
    Observable<bool> miniAllSpaces{true};
    Observable<bool> miniFades{false};
    Observable<bool> miniTimeLeft{false};
    Observable<std::vector<MiniDevice>> devices;
    Observable<Uuid> deviceID{Uuid::random()};
    bool applyingDevice = false;
    Observable<double> miniScaleShown{1.0};
    double miniScale = 1.0;  // 1.0…2.0
    std::optional<Rect> fullFrame;
    std::optional<Rect> miniFrame;
    bool placingMini = false;
    std::optional<std::uint32_t> fullCollection;  // the full window's collection flags
    bool hasStageDevice = false;  // the window's stage has a GL device (the output display needs one)
    Observable<bool> volumeShowing{false};
    Uuid volumeToken = Uuid::random();

    // ---- The mini player (app/app_model_mini.cpp) -------------------------------------------------------
    // The one main window turns into the mini player and back. Window operations act on the visible main
    // window (mainWindow) and quietly do nothing without one. Frames are the window host's: y grows
    // downward and (x, y) is the top-left corner. All main thread.

    // Which main window mainWindow looks for.
    enum class WindowTest { visible, minimised };
    // The main window when it passes the test; none without a window host or when it does not.
    WindowControl* mainWindow(WindowTest test = WindowTest::visible) const;
    // Turns the main window into the mini player (true) or back. Nothing when `mini` already has that
    // value or there is no main window; refused with a message while the export card shows or the
    // window is in full screen. Entering ends Live mode, the expanded stage, the settings and templates,
    // closes the exports shelf (resuming the song it paused), floats the window as set, takes its border
    // away and places it: the first time with its top-right corner at the full window's, later at the
    // last mini window's top-left corner. Leaving gives back the border, level, workspaces, size limits
    // and the full window's frame, pulled onto the screen.
    void setMini(bool on);
    // The state change of entering: mini on, the stage not expanded, settings and templates closed.
    void enterMiniState();
    // Sizes the mini window from its layout, the stage's shape and miniScale (shrunk to fit the usable
    // area, miniScale unchanged) and places it at (x, top), or keeping its own top-left corner, or with
    // its top-right corner there (`anchorRight`), pulled onto the screen; its size limits go to half and
    // twice its size at scale 1. Nothing unless the mini player shows, nor while a placement runs.
    void placeMiniWindow(double x, double top, bool keepTopLeft, bool anchorRight);
    // `frame` moved onto the usable area of the window's display (unchanged without one); the size stays.
    // A frame larger than the area sits at its left or top edge.
    Rect clampToVisibleFrame(Rect frame) const;
    // After a hand resize of the mini window: the scale from its width (held to 1…2) is stored and the
    // window snaps to it.
    void miniResizeEnded();
    // The mini window's outline as the mini player last reported it (points of the window's content).
    std::vector<WindowControl::RoundedRect> miniOutline;
    // Re-applies the mini window's outline 0.05 s and again 0.45 s later, while the mini player is on;
    // nothing otherwise.
    void refreshMiniWindow();
    // Cuts the mini window to miniOutline now, while the mini player shows.
    void applyMiniShape();
    // Performs the mini player's key.
    void pressMiniKey();

    // The mini player's settings: each sets its field and writes its key. Layout and scale (limited to
    // 1…2) re-place the mini window; finish, face, key, layout and scale also go into the chosen device;
    // floating and all workspaces apply to the mini window while it shows. Setting the layout it already
    // has does nothing at all. Main thread.
    void setMiniFinish(std::optional<std::string> finish);
    void setMiniFace(MiniFace face);
    void setMiniKey(MiniKey key);
    void setMiniLayout(MiniLayout layout);
    void setMiniScale(double scale);
    void setMiniFloats(bool on);
    void setMiniAllSpaces(bool on);
    void setMiniFades(bool on);
    void setMiniTimeLeft(bool on);
    // Whether the mini player's key shows lit: freeze, blackout, bypass, record and listen while their
    // state is on; the other keys never.
    bool miniKeyLit() const;
    // The mini window's level: 0 (normal) unless it floats, then 3, or 26 (above the output display's
    // window, 25) while the output display is open. The window host keeps a window above 0 on top.
    int miniWindowLevel() const;
    // The mini window's collection flags: the full window's kept ones plus all workspaces (1) and
    // full-screen auxiliary (256) as set; none when none were kept. Only bit 0 means something here.
    std::optional<std::uint32_t> miniCollection() const;
    // Apply the level and the collection's workspaces to the visible main window.
    void applyMiniWindowLevel();
    void applyMiniCollection();
    // Whether the mini player shows: `mini` and a visible main window.
    bool miniShows() const;

    // ---- The devices (devices/app_model_devices.cpp) -----------------------------------------------------
    // The chosen device and the mini settings move together: choosing copies the device into the settings
    // (under applyingDevice) and each mini setter copies the settings back. Every change of the list is
    // saved at once. An id that is not in the list makes an operation do nothing. All main thread.

    // Start-up: the stored list (an element that does not read is dropped, its text kept aside first) and
    // the stored choice (else the first device); with no device stored, one made from the mini settings
    // on the stored finish, or the palette in use when it is a finish, else Graphite, not yet saved. Then
    // the chosen device is applied to the mini settings.
    void loadMiniDevices();
    // Writes the list (kept as it was when it cannot be encoded) and the chosen id.
    void saveMiniDevices();
    // A new, unsaved device from the mini settings on `finish`, else the mini finish, else Graphite; named
    // after its finish ("Device" for an unknown one).
    MiniDevice deviceFromMiniSettings(const std::optional<std::string>& finish) const;
    // The chosen device; the first when none is chosen; one from the mini settings when there are none.
    MiniDevice device() const;
    // Makes the device the mini player: its id is stored and its values applied. Nothing for the chosen.
    void chooseDevice(const Uuid& id);
    // Appends a copy of the current device on the first device finish no device wears (else the first
    // finish of the catalogue, else the current one), named after its finish, and chooses it.
    void addDevice();
    // Inserts a copy with a free name right after the device and chooses it.
    void duplicateDevice(const Uuid& id);
    // Removes the device unless it is the last one; when it was chosen, the one that followed it (or the
    // new last) is chosen.
    void removeDevice(const Uuid& id);
    // A typed name, trimmed and cut to 40 characters, is kept as typed; a blank one gives the device its
    // finish's name back, made free among the others.
    void renameDevice(const Uuid& id, std::string_view text);
    // Writes the mini settings into the chosen device (the finish only when the mini player does not
    // follow the palette; an unnamed device's name follows its finish). Nothing while a device is being
    // applied, and nothing written when nothing changed.
    void storeMiniSettingsInDevice();

    // ---- Play / Pause and the picture list (app/app_model_mini.cpp) -------------------------------------

    // Play / Pause of what is heard. Nothing while the exports shelf shows without the export card.
    // Listening: play/pause goes to the music app that takes transport commands, else listening stops.
    // Otherwise: no song asks for songs, a song being analysed does nothing, else the player plays or
    // pauses.
    void playPause();
    // Shows the next (+1) or previous (−1) picture of the list, wrapping and passing over `unopenable`
    // files (when every one is, the one the step meets first); with none of the list on stage, forward
    // shows the first and back the last. Nothing with an empty list.
    void stepPicture(std::int64_t step);
    // Shows the list's picture at `at`; nothing outside the list. A file that is gone sets the message
    // "<name> isn't there any more." (kept until replaced) and stays listed.
    void showPictureAtIndex(std::int64_t at);

    // ---- Full screen, the views over the window and the displays (app/app_model_window.cpp) -----------
    // All main thread.

    // Expands the stage (true) or collapses it, with the window's full screen: expanding a windowed
    // window asks for full screen and the stage expands once the window is in it; collapsing an
    // expansion that entered full screen leaves it 0.36 s later, unless the stage expanded again; in
    // the user's own full screen the window stays as it is. Without a window only `expanded` changes.
    void setExpanded(bool on);
    // Opens the settings, at `section` when one is given (else the pane shown last), after leaving the
    // mini player and the expanded stage and closing the exports shelf. Refused while the export card
    // shows.
    void openSettings(std::optional<SettingsSection> section = std::nullopt);
    // Closes the settings; the section shown stays for the next opening. Main thread.
    void closeSettings();
    // Opens the templates with the built-in templates followed by the user's, read again now, after
    // leaving the mini player and the expanded stage and closing the settings and the exports shelf.
    // Refused while the export card shows.
    void openTemplates();
    // Closes the exports shelf; the song plays again when opening the shelf had paused it.
    void closeExportsShelf();
    // Installs the handlers of the window host's notices once (a second call installs nothing): the
    // displays changed, the main window's full screen entered, about to be left and left, and the end
    // of a live resize. The close of the main window and the end of the run come from the application
    // (windowWillClose, appWillTerminate).
    void observeWindow();
    void windowDidEnterFullScreen(WindowControl::Window window);
    void windowWillExitFullScreen(WindowControl::Window window);
    void windowDidEndLiveResize(WindowControl::Window window);
    void windowDidExitFullScreen(WindowControl::Window window);
    // The main window closes: the mini player only turns off, the window left as it is.
    void windowWillClose(WindowControl::Window window);
    // The run ends, whether after the quit check or without asking (SIGTERM or SIGHUP at a logout): the
    // waiting save is written, the exports stop and their partial files go, a recording still going is
    // stopped and its video kept waiting (a few seconds at most for its file to close), then the
    // controllers' lights go off. Ready videos stay kept for the next start.
    void appWillTerminate();
    // The identity of a display (see WindowControl::Display::id).
    static std::string screenNumber(const WindowControl::Display& display);
    // The displays offered for the output display: all but the visible main window's; all when there
    // is no visible main window or it is on no display.
    std::vector<WindowControl::Display> otherScreens() const;
    // The displays changed: an open output display follows its display, or closes with a message when
    // its display is gone or the main window now stands on it.
    void screensChanged();

    // ---- The output display (app/app_model_mini.cpp) ---------------------------------------------------

    // Closes the output display when one is open, then opens it over `display` when one is given and the
    // stage has a GL device (the window filled with the palette's stage colour); a display the window
    // host does not know leaves it closed. While the mini player shows, its level again. Main thread.
    void setOutputScreen(std::optional<WindowControl::Display> display);
    // Whether the output display is open on `display`.
    bool outputScreenIsCurrent(const WindowControl::Display& display) const;

    // ===============================================================================================
    // [SECTION] Cards, presets and learned links

    Observable<StageQuality> quality{StageQuality::full};
    Observable<LayerRef> shownLayer;  // a change moves the scene book's scope along
    Observable<std::optional<EffectLayer>> copiedEffect;
    Observable<std::vector<EffectPreset>> myPresets;
    Observable<std::set<Uuid>> selectedCards;
    Observable<std::optional<Uuid>> hoveredCard;
    Observable<bool> comparing{false};
    Observable<std::vector<ControlMapping>> mappings;
    Observable<std::optional<ControlMapping::Action>> learning;
    std::unique_ptr<MIDIInput> midi;             // made once, by startMIDIInput
    std::map<Uuid, std::uint32_t> cardPreviews;  // GL texture names
    Observable<bool> showsCardPreviews{true};    // every set (also an equal one) writes its key
    Observable<std::optional<std::string>> layerFlash;
    std::optional<MainQueue::Token> layerFlashTask;

    // ---- Effect presets on cards (editing/app_model_presets.cpp) ---------------------------------------
    // Adding, applying and shuffling are steps of the look; the user's presets are stored whole after
    // each save or delete and are not undone. A card or preset that is not there ends the operation
    // silently. All main thread.

    // The presets offered for a kind: the built-in ones, then the user's of that kind in saved order.
    std::vector<EffectPreset> presets(EffectKind kind) const;
    // The preset as a new card (new id, on) at the end of the shown list ("Add " + its name, a step of
    // its own), opened with the focus. Nothing when the shown list is gone.
    void addPreset(const EffectPreset& preset);
    // Lays the preset over the card, which keeps its id, on/off and point ("<name> (Kind)", folding with
    // the card's other edits). Nothing for a card of another kind.
    void applyPreset(const EffectPreset& preset, const Uuid& card);
    // Asks for the preset's name in the alert ("Save as Preset", the field filled with "My Kind", "Save"
    // and "Cancel"); Save keeps it (keepPreset), anything else keeps nothing.
    void savePreset(const Uuid& card);
    // The end of savePreset: the card, looked up again, turned on and without its group, joins
    // `myPresets` under a new id and the name typed (trimmed; blank gives "My Kind"); the list is stored
    // and the message says where to find it. Nothing when the card has gone meanwhile.
    void keepPreset(const Uuid& card, std::string_view typed);
    // Removes one of the user's presets (by id) and stores the list; nothing for a built-in one.
    void deletePreset(const EffectPreset& preset);
    // New settings at random ("Shuffle (Kind)", folding with the card's other edits): each value that is
    // one of the kind's parameters takes a random choice (0…1 in equal steps; 0 for a single choice) or
    // a number in 0.1…0.9. Reactions, mix, blend, point and colours stay.
    void shuffleCard(const Uuid& card);
    // One shuffled position for a parameter of this scale: for n choices r / (n − 1) with r drawn from
    // 0…n − 1 (0 for fewer than two), else a number drawn from 0.1…0.9. Never the same sequence twice.
    static double shuffledValue(const ParamScale& scale);

    // ---- Learned key and MIDI links (editing/app_model_links.cpp) ---------------------------------------
    // A link ties a trigger to an action (controllers/control_mapping.h). Learning takes the next trigger
    // for `learning`; a new link replaces every link with its trigger or its action, and the list is
    // stored after every change. All main thread.

    // Takes `trigger` for the action being learned and says so ("Knob 74 → Glow on and off"). A setting
    // or mix follows only a control change: anything else is refused with a message and learning stays.
    // Nothing when nothing is being learned.
    void learnTrigger(const ControlMapping::Trigger& trigger);
    // A key's character, whatever the modifiers. While learning it is taken (the application's own keys
    // are refused with a message) and the answer is true. Otherwise the links of that key are carried
    // out as presses, in stored order, and the answer is whether there was one; the application's own
    // keys are never looked up.
    bool learnKey(std::string_view character);
    // Carries out an action: `press` for a key or note (switches flip; settings and mixes ignore it),
    // else a control change's `value` 0…1 (switches on at 0.5 and above). A target that is gone: nothing.
    void performLink(const ControlMapping::Action& action, double value, bool press);
    // Removes every link of the action and stores the list. No step.
    void forgetMappings(const ControlMapping::Action& action);
    // The words for an action: "Glow on and off", "Glow Spread", "Layer 2 in and out", "Layer 2's Mix";
    // for a target that is gone "An effect on and off", "A setting", "A layer in and out".
    std::string mappingLabel(const ControlMapping::Action& action) const;
    // "Layer " + the media layer's place in `upper` + 2; "A layer" when it is gone.
    std::string linkLayerName(const Uuid& layer) const;

    // ===============================================================================================
    // [SECTION] Stack editing
    // Every edit of the look, in one convention: find what is edited, change a copy, and only when the
    // copy differs record the step (pushUndo with a label and a folding key), mark the slot being
    // written, write the stack in one observed change and call stackDidChange. An edit that finds
    // nothing, or changes nothing, leaves no trace. All main thread.

    // ---- Card edits (editing/app_model_card_edits.cpp) ------------------------------------------------
    // A card is named by its id wherever it lives (base, a media layer, the mix). `name` is the setting
    // name the caller passes: the step is then "name (Kind)", else "Change Kind". All edits of one card
    // fold under the key "layer " + its id. No setter clamps its value.

    using CardChange = std::function<void(EffectLayer&)>;
    // The one edit of a card: `change` works on a copy, which replaces the card when it differs.
    void editCard(const Uuid& id, std::optional<std::string> name, const CardChange& change);
    // The whole card becomes `card` (its id stays the edited card's key).
    void replaceCard(const Uuid& id, const EffectLayer& card, std::optional<std::string> name = std::nullopt);
    // The parameter value at place `at`; nothing for a place outside `values`.
    void setCardValue(const Uuid& id, std::int64_t at, double value,
                      std::optional<std::string> name = std::nullopt);
    void setCardEnabled(const Uuid& id, bool on, std::optional<std::string> name = std::nullopt);
    void toggleCard(const Uuid& id, std::optional<std::string> name = std::nullopt);
    void setPrintColour(const Uuid& id, PrintColour value, std::optional<std::string> name = std::nullopt);
    void setMade(const Uuid& id, Made value, std::optional<std::string> name = std::nullopt);
    void setMix(const Uuid& id, double value, std::optional<std::string> name = std::nullopt);
    void resetMix(const Uuid& id, std::optional<std::string> name = std::nullopt);  // mix 1.0
    void toggleMixReacts(const Uuid& id, std::optional<std::string> name = std::nullopt);
    void setMixReach(const Uuid& id, double value, std::optional<std::string> name = std::nullopt);
    // The blend mode numbered `number` (0 normal … 8 softLight); any other number gives normal.
    void setBlend(const Uuid& id, std::int64_t number, std::optional<std::string> name = std::nullopt);
    void toggleBlendSteps(const Uuid& id, std::optional<std::string> name = std::nullopt);
    void setRegion(const Uuid& id, Region value, std::optional<std::string> name = std::nullopt);
    void setSpread(const Uuid& id, double value, std::optional<std::string> name = std::nullopt);
    void resetSpread(const Uuid& id, std::optional<std::string> name = std::nullopt);  // spread 0.5
    void toggleSpreadReacts(const Uuid& id, std::optional<std::string> name = std::nullopt);
    void setSpreadReach(const Uuid& id, double value, std::optional<std::string> name = std::nullopt);
    void setPulse(const Uuid& id, Pulse value, std::optional<std::string> name = std::nullopt);
    void setFeel(const Uuid& id, Feel value, std::optional<std::string> name = std::nullopt);
    void setStep(const Uuid& id, StepRate value, std::optional<std::string> name = std::nullopt);
    void setSpeed(const Uuid& id, double value, std::optional<std::string> name = std::nullopt);
    void resetSpeed(const Uuid& id, std::optional<std::string> name = std::nullopt);  // speed 0.5
    void toggleSpeedReacts(const Uuid& id, std::optional<std::string> name = std::nullopt);
    void setRhythm(const Uuid& id, Rhythm value, std::optional<std::string> name = std::nullopt);
    // A grown card's start; `grownBy` is raised to the least the start allows (EffectLayer::waitFraction).
    void setStart(const Uuid& id, double value, std::optional<std::string> name = std::nullopt);
    // A grown card's grownBy; below the least the present start allows, the start moves back to the
    // start that allows exactly this value. One step either way.
    void setGrownBy(const Uuid& id, double value, std::optional<std::string> name = std::nullopt);
    void setAmount(const Uuid& id, double value, std::optional<std::string> name = std::nullopt);
    // The card's point, each axis 0…1.
    void setPoint(const Uuid& id, double x, double y, std::optional<std::string> name = std::nullopt);
    // The print colours (red, green, blue 0…1); none gives the colour back to the card's scheme.
    using Colour = std::optional<std::vector<double>>;
    void setInkColour(const Uuid& id, Colour colour, std::optional<std::string> name = std::nullopt);
    void setInk2Colour(const Uuid& id, Colour colour, std::optional<std::string> name = std::nullopt);
    void setPaperColour(const Uuid& id, Colour colour, std::optional<std::string> name = std::nullopt);
    // Solos the card, or ends its solo. No undo step, nothing saved.
    void toggleSolo(const Uuid& id);

    // ---- Media layer edits (editing/app_model_media_edits.cpp) -----------------------------------------
    // A media layer of `stack.upper`, named by its id. The step takes the caller's whole label (each
    // setter's default is the label its callers use) and folds under "media layer " + the id. The
    // layer's cards are edited as cards, never here. Groups are left as they are. No setter clamps.

    using MediaLayerChange = std::function<void(MediaLayer&)>;
    // The one edit of a media layer: `change` works on a copy, which replaces the layer when it differs.
    void editMediaLayer(const Uuid& id, std::string label, const MediaLayerChange& change);
    void setMediaSource(const Uuid& id, SourceKind kind, std::string label = "Change Layer");
    void setMediaHue(const Uuid& id, double hue, std::string label = "Change Layer");
    void setMediaSourceScale(const Uuid& id, double scale, std::string label = "Change Layer");
    void setMediaFit(const Uuid& id, std::int64_t fit, std::string label = "Change Layer");
    void setMediaClip(const Uuid& id, const ClipSettings& clip, std::string label = "Change Video Loop");
    void setMediaPace(const Uuid& id, VideoPace pace, std::string label = "Change Layer");
    // "Turn Layer Off" for a layer that is on, else "Turn Layer On".
    void toggleMediaLayer(const Uuid& id);
    // "Turn Layer On" or "Turn Layer Off" by the value.
    void setMediaEnabled(const Uuid& id, bool on);
    // The blend mode numbered `number` (0 normal … 8 softLight); any other number gives screen.
    void setMediaBlend(const Uuid& id, std::int64_t number, std::string label = "Change Blend");
    void resetMediaMix(const Uuid& id, std::string label = "Change Mix");  // mix 1.0
    void changeMediaMix(const Uuid& id, double mix, std::string label = "Change Mix");
    void setMediaMixPush(const Uuid& id, double push, std::string label = "Change Mix");
    void toggleMediaMixReacts(const Uuid& id, std::string label = "Change Mix");
    void setMediaMixPulse(const Uuid& id, Pulse pulse, std::string label = "Change Mix");

    // ---- Adding, removing and moving media layers (editing/app_model_media_layers.cpp) --------------

    // Adding a media layer is refused, silently, at this many.
    static constexpr std::size_t maxMediaLayers = Stack::maxUpperLayers;

    // The open panel for media layers' files: shows a panel for the request and hands the chosen paths
    // (none when cancelled) to its second argument on the main thread. Empty: the desktop's own panel.
    // Tests put a fake here.
    std::function<void(const OpenPanelRequest&, std::function<void(std::vector<Path>)>)> mediaPanel;
    // Files of media layers that exist but did not open, with their size (bytes) and modification time
    // then: they are tried again only once either changes.
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> overlayFailures;

    // Asks for one picture or video with `prompt` on the panel's button; `chosen` gets the file later, or
    // none when the panel was cancelled (never when the model has gone).
    void pickMediaFile(std::string prompt, std::function<void(std::optional<Path>)> chosen);
    // Below the limit, asks for a file ("Add layer") and adds it as a picture layer when it comes.
    void addLayerButton();
    // Adds a picture layer for the file; nothing at the limit or for a file neither picture nor video.
    void addPictureLayer(const Path& file);
    // Adds an aura, ground or 3D layer (an aura's hue a third on from the last aura); nothing at the
    // limit or for the picture kind.
    void addMediaLayer(SourceKind kind);
    // The undoable append ("Add Layer") both adds share; the new layer is shown.
    void appendMediaLayer(MediaLayer layer);
    // Removes the media layer with its scene shelf ("Remove Layer", the notice "Removed " + its title);
    // its cards leave the open, focused and soloed cards, and the panel falls back to the mix or base.
    void removeMediaLayer(const Uuid& id);
    // Exchanges the media layer with the one `offset` places away ("Move Layer"); nothing past either end.
    void moveMediaLayer(const Uuid& id, std::int64_t offset);
    // Asks for another file for the media layer ("Use") and points it there when it is a picture or a
    // video; anything else, or a cancelled panel, changes nothing.
    void changeLayerMedia(const Uuid& id);
    // Points the media layer at the file: a picture source with that path, its other settings kept.
    void setMediaFile(const Uuid& id, const Path& file, std::string label = "Change Layer Media");
    // The present frame of a media layer's picture or video, opening the file on first use (kept in
    // `overlays`); null for other kinds, without a path, or when the file is missing or does not open.
    // Opening prunes `overlays` to the files the stack and the current shelf's scenes use.
    const gl::Texture* overlayTexture(const SourceSettings& source);

    // ---- The shown layer (editing/app_model_layers.cpp) ------------------------------------------------

    // The panel's layers in order: base alone while the stack has no media layer and no mix card, else
    // base, each media layer in `upper`'s order, then the mix.
    std::vector<LayerRef> layerRefs() const;
    // Shows `layer` in the panel: empties the selection, moves the focus to the first open card of that
    // layer (none when it has none open; no focus stays none) and flashes its name. Nothing for a layer
    // the stack lacks or the layer already shown.
    void openLayer(const LayerRef& layer);
    // Opens the layer `step` places away in layerRefs(), wrapping at both ends; nothing with one layer.
    void stepShownLayer(std::int64_t step);
    // Shows the shown layer's name in `layerFlash` for 1.6 s; a newer flash restarts the time.
    void flashShownLayer();
    // The setter of `layerFlash` (observers told only on a change).
    void flashLayer(std::optional<std::string> text);

    // ---- Card tabs (editing/app_model_card_tabs.cpp) ---------------------------------------------------

    // Remembers the tab open on a card and writes the table of the cards still in the stack whole under
    // its key; `cardTabs` keeps the tabs of removed cards for the run. No undo step.
    void setCardTab(CardTab tab, const Uuid& id);
    // Whether a grown card comes before the card in its own list; false for a card no list holds.
    bool hasGrownBefore(const Uuid& id) const;

    // ---- Removing, moving and dropping cards (editing/app_model_card_moves.cpp) -------------------------

    // Removes the card from its list ("Remove Kind", the notice "Removed Kind"), tidies the groups by
    // layer and repairs the panel: a shown layer that is gone (or a mix with nothing to show) gives base,
    // the card leaves the open cards, the focus moves to another open card or none, its solo ends.
    void removeCard(const Uuid& id);
    // Exchanges the card with the one `offset` places away in its list ("Move Kind"); nothing past
    // either end. Groups stay as they are.
    void moveCard(const Uuid& id, std::int64_t offset);
    // moveCard of the card in focus, wherever it lives; nothing without one.
    void moveExpandedCard(std::int64_t offset);
    // A group holds only where two or more of its cards share one of the panel's layers: elsewhere its
    // cards leave it. Then every CardGroup no card carries is dropped (always one change of `stack`).
    void pruneGroupsByLayer();
    // The end of a drag in the panel: the card's list in `order` (ids of other lists skipped, cards not
    // named kept after the named in their old order), the card in `slotGroup` (joining or leaving with
    // its notice), one step "Move Kind". Clears `previewOrder` on every call; records nothing when
    // neither the order nor the card's group changes.
    void dropCard(const std::vector<Uuid>& order, const Uuid& id, std::optional<Uuid> slotGroup);
    // ---- Open cards, stage handles and what the stage draws (editing/app_model_stage_cards.cpp) --------

    // Opens every card of the shown layer (folding the others), keeping a set card in focus, else
    // focusing the layer's first card; false folds every card and clears the focus.
    void toggleExpanded(bool open);
    // Opens a closed card and puts it in focus; closes an open one, the focus passing to another open
    // card (or none) when it was the one in focus.
    void toggleCardOpen(const Uuid& id);
    // The shown layer's card in focus whatever its kind, else its first open card of a handle kind.
    std::optional<EffectLayer> focusedEffect() const;

    using PointHandle = tessaron::PointHandle;
    // The handles of the shown layer's live cards in the stored stack, the one in focus last.
    std::vector<PointHandle> pointHandles() const;
    PointHandle makePointHandle(const EffectLayer& card, const std::optional<Uuid>& focus) const;
    // Whether the card is heard: never under bypass; only the soloed card while a card of the stack is
    // soloed; otherwise its own switch.
    bool cardIsLive(const EffectLayer& card) const;
    // A drag's working point and value, each held to 0…1 (not a number gives 0); the stored stack is
    // untouched until the drag ends.
    void holdPoint(const Uuid& id, double x, double y);
    void holdValue(const Uuid& id, std::int64_t param, double value);
    // Ends a ring drag: the held value becomes one step "Change " + the setting's name. Nothing when
    // nothing is held.
    void setSetting(const Uuid& id);

    // The source kind on stage (the gliding stack's during a glide); a picture source with nothing
    // loaded is the aura.
    SourceKind sourceKind() const;
    // The stored source's title: the loaded file's name, "3D · " + the look, "Ground" or "Aura".
    std::string sourceTitle() const;
    // The undoable change of the source's kind ("Change Source"); a picture source with nothing loaded
    // opens the picture chooser instead.
    void setSourceKind(SourceKind kind);
    // Opens the picture chooser.
    void pickPictures();

    // ---- Source edits and framing (editing/app_model_source_edits.cpp) ---------------------------------

    using SourceChange = std::function<void(SourceSettings&)>;
    // The one edit of the stack's source: `change` works on a copy, which replaces the source as a step
    // "Change Source" (folding under "source") when it differs. Moves no point.
    void editSource(const SourceChange& change);
    // Sets the framing values given, zoom held to 1…4 and pans to −1…1 (a NaN is ignored), as a step
    // "Change Source" when they change; then the base cards' points follow the picture.
    void setSource(std::optional<double> zoom, std::optional<double> panX, std::optional<double> panY);
    // The whole picture again: zoom 1, no pan.
    void resetFraming();
    // After a framing change from `before` to `after`: moves each point-carrying base card's point so it
    // stays on the same spot of the picture, held to 0…1 (x, then y, each one change of `stack`), then
    // stackDidChange. No step of its own. Nothing without a picture on stage of a known size or a known
    // stage size.
    void pinPointsToPicture(const SourceSettings& before, const SourceSettings& after);

    // The stack the stage draws, never the stored one. Pure, asked every frame.
    // The performed stack: the gliding stack or the stack, each card list through stageCards.
    Stack stageStack() const;
    // One card list with switched-off groups, the drag's preview order, held points and values, solo
    // and bypass applied.
    std::vector<EffectLayer> stageCards(std::vector<EffectLayer> cards) const;
    // Whether the stage shows the shown layer on its own.
    bool isolatedLayer() const;
    Stack isolatedStack(Stack stack) const;
    // The stage view's stack: isolation and the compare hold over stageStack.
    Stack stackToDraw() const;

    // ---- Layer names (editing/app_model_layer_names.cpp) -----------------------------------------------

    // "Layer 1 · " + baseSourceTitle() for base; "Layer n · " + the media layer's title, numbered on
    // from 2 in `upper`'s order ("Layer" for a media layer the stack lacks); "Mix" for the mix.
    std::string layerName(const LayerRef& layer) const;
    // The base source's title: the loaded picture's or video's file name without its extension for a
    // picture source with `media` loaded, else the kind's title ("Picture" while nothing is loaded).
    std::string baseSourceTitle() const;

    // ---- Card actions (editing/app_model_card_actions.cpp) ----------------------------------------------
    // What the card's menu, the Effects menu and the panel do to a card as a whole. Each action is one
    // step of its own (no folding key) except a reset, which folds with the card's other edits. A card,
    // list or copy that is not there ends the action before its step: no step, no line.

    // How many cards a list holds and how many of them are on; zero for a media layer the stack lacks.
    struct CardCount {
        std::int64_t all = 0;
        std::int64_t on = 0;
        friend bool operator==(const CardCount&, const CardCount&) = default;
    };
    CardCount layerCards(const LayerRef& layer) const;
    // Every card of the list on or off, grouped cards too ("Turn All Effects On" / "… Off"); nothing
    // when all already are (an empty list included).
    void setAllEffects(bool on, const LayerRef& layer);
    // The card back to a new card of its kind, keeping its id and on/off and leaving its group: the
    // edit "Reset (Kind)", folding with the card's other edits.
    void resetCard(const Uuid& id);
    // A copy with a new id ("Duplicate Kind"): without `position` just under the card, in its group;
    // with one at that place of the list (held to 0…count), in `group`. The copy of an open card opens
    // with the focus; otherwise its arrival is only marked.
    void duplicateCard(const Uuid& id, std::optional<std::int64_t> position = std::nullopt,
                       std::optional<Uuid> group = std::nullopt);
    // Opens the card with the focus and marks it as just added.
    void openNewCard(const EffectLayer& card);
    // Whether `layer`'s list takes one card more: a list holds at most Stack::maxCardsPerList and the
    // whole look Stack::maxCards (a card `moving` from another list leaves the look's count as it is),
    // as many as a stored look may hold and still be read. When full, the message line says so.
    bool roomForCard(const LayerRef& layer, bool moving = false);
    // Appends a copy with a new id and no group to `target` ("Copy Kind to <list>", with its notice);
    // the copy is neither opened nor marked. The card's own list is a target like any other.
    void copyCard(const Uuid& id, const LayerRef& target);
    // Moves the card, id kept, out of its group to the end of `target` ("Move Kind to <list>", with its
    // notice); its solo ends unless `target` is the shown list. Nothing onto its own list.
    void moveCardToLayer(const Uuid& id, const LayerRef& target);
    // Holds the card as it is for pasting and says so on the message line. No step.
    void copyEffect(const Uuid& id);
    // Inserts the held card with a new id and no group into the shown list, just after the card in
    // focus when the shown list holds it, else at its end ("Paste Kind"), and opens it. The held card
    // stays for the next paste.
    void pasteCard();
    // The shown list's card in focus; none without a focus or when the focus lies in another list.
    std::optional<EffectLayer> expandedCard() const;
    // The card the Effects menu acts on: the shown list's card under the pointer, else expandedCard().
    std::optional<EffectLayer> commandCard() const;

    // ---- Adding an effect (app/app_model_add_effect.cpp) -----------------------------------------------

    // Appends a new card of `kind` to the shown list ("Add Kind"), opens it with the focus and marks it
    // as just added. Nothing for a shown list the stack lacks.
    void addEffect(EffectKind kind);

    // ---- Card groups (editing/app_model_card_groups.cpp) -----------------------------------------------
    // Making, joining, leaving and dissolving groups, and the group's own fields. A new group has a new
    // id, is on, at mix 1.0 and unfolded. Field setters take the caller's label and fold under
    // "group " + the group's id.

    // Groups the card with the one below it ("Group"): into the card's group, else the lower card's,
    // else a new group "Upper + Lower". Nothing for the last card of a list.
    void groupWithCardBelow(const Uuid& id);
    // Picks or unpicks the card; only cards of the shown list stay picked. No step.
    void toggleSelected(const Uuid& id);
    // Gathers the picked cards of the shown list, in their order, into a new group where the first of
    // them stood ("Group", the notice "Grouped n effects"); needs two.
    void groupSelected();
    // The drop of a held card ("Group"): onto a group's header it becomes the group's first card; onto
    // a card it follows that card into the card's group, or into `pending` (else a new group) when the
    // card has none. Only within the dragged card's list; the card itself is no target.
    void groupCards(const Uuid& id, const CardDropTarget& target,
                    std::optional<CardGroup> pending = std::nullopt);
    // The card on its own again ("Leave Group"); nothing for a card in no group.
    void leaveGroup(const Uuid& id);
    // Every card of the group on its own and the group gone ("Ungroup"). The step is recorded even when
    // no such group is left, since the header that asked may be older than the stack.
    void ungroup(const Uuid& group);
    void setGroupMix(const Uuid& group, std::string label, double mix);
    void resetGroupMix(const Uuid& group, std::string label);  // mix 1.0
    void setGroupEnabled(const Uuid& group, std::string label, bool on);
    void toggleGroupEnabled(const Uuid& group, std::string label);
    void toggleGroupFolded(const Uuid& group, std::string label);
    void setGroupName(const Uuid& group, std::string label, std::string name);
    // Asks for the group's new name in an alert ("Rename Group", the field holding the name; "Rename",
    // "Cancel"). On "Rename" the trimmed text becomes the name through setGroupName ("Rename Group");
    // a blank text, a cancel or a group gone by the answer changes nothing.
    void renameGroup(const Uuid& group);

    // ===============================================================================================
    // [SECTION] Recording and export

    Observable<VideoFormat> videoFormat{VideoFormat::stage};
    Observable<VideoQuality> videoQuality{VideoQuality::hd};
    Observable<std::int64_t> videoFPS{60};
    AlwaysObservable<std::optional<ExportStage>> exportStage;  // the export card on show
    AlwaysObservable<std::vector<ExportRequest>> exportQueue;
    AlwaysObservable<std::shared_ptr<ExportJob>> exportJob;
    AlwaysObservable<std::optional<ExportRequest>> exportRunning;
    AlwaysObservable<std::vector<ExportBatch>> exportsReady;
    AlwaysObservable<std::pair<std::int64_t, std::int64_t>> exportRound;  // (done, total)
    AlwaysObservable<std::vector<ExportRecord>> exportShelf;
    Observable<bool> exportsShelfOpen{false};
    std::optional<Path> exportAgainSong;
    Observable<bool> playingPart{false};
    Observable<ExportWhat> exportWhat{ExportWhat::wholeSong};
    Observable<bool> exportSound{true};
    Observable<std::vector<VideoFormat>> exportShapes;
    Observable<std::map<VideoFormat, Point>> exportFramings;
    Observable<VideoKind> exportKind{VideoKind::mp4};
    Observable<std::optional<VideoFormat>> exportFocus;
    Observable<std::optional<VideoFormat>> exportHover;
    std::shared_ptr<StageExporter> exporter;              // the running exporter; its cancelled flag stops it
    std::optional<std::pair<double, bool>> exportResume;  // (song seconds, was playing)
    Observable<std::optional<ClosedRange>> exportPart;    // fractions 0…1 of the song
    std::map<std::string, ExportSongSetup> exportSongSetups;
    bool libraryResume = false;
    Observable<Path> exportFolder;

    // ---- Export settings and the part of the song (export/app_model_export_settings.cpp) -------------
    // The setters tell observers only of a real change and store what the settings keep at once. The
    // part, the framings, the focus and the hover belong to the card of the current song. Main thread.

    void setExportKind(VideoKind kind);
    void setExportWhat(ExportWhat what);
    void setExportShapes(std::vector<VideoFormat> shapes);
    // Adds the shape (it takes the focus) or removes it (a removed focus is cleared); the last shape
    // stays. An empty list counts as [videoFormat].
    void toggleExportShape(VideoFormat shape);
    // The shape's framing point, each axis held to 0…1; kept with the song's setup, not stored here.
    void setExportFraming(VideoFormat shape, double x, double y);
    void setExportFocus(std::optional<VideoFormat> shape);
    void setExportHover(std::optional<VideoFormat> shape);
    // A part of at least half a second inside the song, from fractions 0…1 of it; the whole song for a
    // song of half a second or less (or none loaded).
    ClosedRange normalizedPart(double lower, double upper) const;
    // Chooses the part (normalised) and the choice `part`; a part playing in a loop jumps to the new
    // start when the playhead is outside it.
    void setExportPart(double lower, double upper);
    // Moves the part by `steps` bars (beats when `fine`) of the tempo in use, 2 s (0.5 s) without one, or
    // 1 s when the analysis has no tempo; held inside the song. Nothing for a whole-song part.
    void shiftExportPart(std::int64_t steps, bool fine);
    // Plays the part in a loop from its start, or stops it. Only while the card is set up.
    void togglePartPlay();
    // The stored per-song setups, read song by song: a setup that does not read costs only itself.
    std::map<std::string, ExportSongSetup> loadExportSongSetups() const;
    // Writes `exportSongSetups` whole under its key.
    void saveExportSongSetups();
    // Keeps the current song's choice of part, its part and its framings, and stores them.
    void rememberExportSetup();
    // Loads the current song's setup into the settings as the card opens: a stored part is taken only
    // when it is two finite increasing fractions within 0…1.
    void applySongExportSetup();

    // ---- Export requests and the queue (export/app_model_export_requests.cpp) -------------------------
    // Main thread.

    // One output per chosen shape (videoFormat alone when none is chosen) over the export's stretch.
    std::vector<ExportOutput> exportOutputs() const;
    // The request for the present choices with a snapshot of the stage; none without a song, while
    // listening or analysing, for a song of no length, or when an output (other than a still's) would
    // last under 0.5 s.
    std::optional<ExportRequest> makeExportRequest();
    // Export with an idle queue: starts the export, the card shows its progress and the song pauses.
    // Hands over to enqueueExport while an export runs or waits.
    void queueExport();
    // Export behind a busy queue: closes the card, gives the song back and tells where it waits.
    void enqueueExport();
    // Appends the request to the queue (a new run of the queue when it was idle) and asks for a start.
    void appendExport(ExportRequest request);
    // Gives the song back as the card found it: position, and playing or paused. Nothing to give back:
    // nothing.
    void resumeAfterExport();
    // The default name of a recording or export: what plays and the present date and time.
    std::string videoName() const;

    // ---- Saving finished videos and the export folders (export/app_model_export_saving.cpp) -----------
    // Main thread.

    // Saves the given videos of a ready batch (all of them when none are given) into the export folder,
    // the videos folder standing in (and becoming the export folder) when it has gone. Names never
    // replace anything: "Song.mp4", then "Song 2.mp4", …; a frames folder is "Song frames". The saved
    // videos enter the library as one new record and leave their batch; a video whose move failed stays
    // in it. Unless `quiet`, the message line says what happened. Returns how many were not saved.
    std::size_t saveFinishedVideo(ExportBatch batch, std::optional<std::vector<FinishedVideo>> videos,
                                  bool quiet);
    // Asks where one video goes in the save panel and puts it there, replacing the file the user chose
    // only once the video is safely beside it; it then enters the library and leaves its batch. A failed
    // move says so and changes nothing; a cancel changes nothing; the export folder stays.
    void saveVideoAs(FinishedVideo video, ExportBatch batch);
    // Deletes the files of the given videos (failures ignored) and takes them out of the batch.
    void discardBatch(ExportBatch batch, std::vector<FinishedVideo> videos);
    // Takes videos (by file) out of a ready batch; an emptied batch is dropped. The export card showing
    // the batch shows what is left. Nothing for an unknown batch.
    void removeFromBatch(const std::vector<FinishedVideo>& videos, const Uuid& batch);
    // Forgets a ready batch; the export card showing it closes.
    void dropBatch(const Uuid& batch);

    // The folder chooser and the save panel: each shows its panel and hands the choice (none when
    // cancelled) to its second argument on the main thread. Empty: the desktop's own. Tests put fakes here.
    std::function<void(const OpenPanelRequest&, std::function<void(std::vector<Path>)>)> folderPanel;
    std::function<void(const SavePanelRequest&, std::function<void(std::optional<Path>)>)> savePanel;
    // Asks for a new export folder ("Where exported videos are saved", "Use This Folder") and makes the
    // chosen one the export folder. A cancel changes nothing.
    void chooseExportFolder();
    // Makes `folder` the export folder and stores it first among the remembered folders (at most five).
    void setExportFolder(const Path& folder);
    // What the folder picker offers: the export folder, the remembered folders that still exist, the
    // videos folder when none of them is it; at most five.
    std::vector<Path> recentExportFolders() const;
    // The user's videos folder (the services' when given). It may not exist yet.
    Path moviesFolder() const;

    // ---- The library's records (export/app_model_export_library.cpp) ---------------------------------
    // Each change of `exportShelf` is written to "Exports.json" at once. Main thread.

    // Puts a saved export's record first in the library with the next tape number: one above the
    // highest number given (never past the largest integer), else the count of records plus one.
    // Whether the library was written (when not, the message line has said so).
    bool recordExport(ExportRecord record);
    // Points the record's video saved at `oldPath` at `file` (with a new bookmark); nothing, and nothing
    // written, when the record or such a video is not there.
    void relinkExport(const Uuid& record, const std::string& oldPath, const Path& file);
    // The cover design of a record's tape; nothing for an unknown record.
    void setTapeStyle(const Uuid& record, TapeStyle style);
    // Takes the record out of the library; its files stay where they are.
    void eraseExport(const Uuid& record);
    // Sets the export card up as the record was made and opens it for the record's song: at once for the
    // current song once analysed, else after the song has loaded (unplayed) and been analysed. Nothing
    // for a record without a song; refused with a message for a song that is gone, while recording and
    // while listening.
    void exportAgain(const ExportRecord& record);
    // Opens the exports shelf, leaving the mini player and the expanded stage and closing the settings
    // and templates; a playing song pauses until the shelf closes. Nothing while the export card shows
    // or the shelf is open.
    void openExportsShelf();

    // ---- Running the export queue (export/app_model_export_run.cpp) -----------------------------------
    // Main thread.

    // Starts the first waiting request unless an export or a recording runs: its writers, crops, drawing
    // size, spans, renderer, job and exporter, then the exporter's thread. A request that cannot start is
    // dropped with "Couldn't start the export of T." and the next one is tried.
    void startExportJob();
    // The end of one export (the exporter's completion): the videos named and waiting as a batch, or none
    // when the export failed or was cancelled; then the next waiting request starts.
    void exportFinished(const ExportRequest& request, const std::shared_ptr<StageExporter>& finished,
                        std::optional<std::vector<FinishedVideo>> videos);
    // Takes a waiting request out of the queue; the running export is not touched.
    void removeQueuedExport(const Uuid& id);
    // Swaps a waiting request with its neighbour `offset` places away (−1 earlier, +1 later); nothing when
    // that place lies outside the queue.
    void moveQueuedExport(const Uuid& id, std::int64_t offset);
    // Closes the card from its setup: the song's choices are kept, the part's loop stops and the song is
    // given back as the card found it. Nothing in another stage.
    void closeExportSetup();

    // ---- Live recording (export/app_model_recording.cpp) ----------------------------------------------
    // The stage as drawn, with the sound heard, into an mp4 in the working folder; the finished file
    // waits as a ready batch like an export's. Main thread; the recorder's completion comes back on the
    // main queue and does nothing once the model has gone.

    // The record key: stops the recording running, else starts one. Refused on the message line while
    // an export runs ("The export's still going: record once it's done."), while the export card shows
    // ("Put the export card away first.") and when no recorder can be made ("Couldn't start recording.").
    // A paused song (not listening, not analysing) starts playing.
    void toggleRecording();
    // Ends the recording: the writer finishes on its own queue and recordingFinished follows. Nothing
    // when nothing records.
    void stopRecording();
    // Points the recording's sound at what is heard: the listener's recorder slot while listening, else
    // a tap on the song player; with no recording, empties the slot and removes the tap.
    void setRecordingTap();
    // The recorder's completion: the file becomes a ready batch (shown on the card when none shows), or
    // "Nothing was recorded." / "The recording failed: " + the writer's text; then the export queue goes
    // on. `url` none: no file.
    void recordingFinished(std::optional<Path> url, const std::shared_ptr<StageRecorder>& finished,
                           std::string name, ExportRecord record);
    // The library record of a recording stopped now: what plays, its scene, its song; sound on.
    ExportRecord recordingRecord() const;
    std::vector<std::shared_ptr<StageRecorder>> recordersFinishing;  // stopped, their files not yet closed

    // ---- The quit check (export/app_model_quit_check.cpp) ---------------------------------------------
    // Asked before the run ends. With nothing unsaved and no export waiting or running: now. Otherwise an
    // alert asks (unsaved videos first, else the exports) and the answer is later: `reply` then gets true
    // (quit: every ready batch saved when asked, or let go with "Quit Without Saving", the exports
    // stopped) or false (stay) on the main thread.
    // A recording running or finishing counts as a video: it is stopped and the check runs once its batch
    // is ready. A "Save and Quit" that leaves a video unsaved stays, saying "Couldn't save the video.".
    TerminateReply quitCheck(std::function<void(bool quit)> reply);
    // Stops the exports for the end of the run: the running export is cancelled and its thread met, the
    // files its writers made are removed, and the queue is emptied.
    void stopExportsForQuit();
    std::function<void()> quitAfterRecording;  // the check waiting for a stopped recording's batch
    bool quitAsking = false;                   // the quit alert shows, or waits for a recording

    // ---- The export card (export/app_model_export_card.cpp) ------------------------------------------
    // Main thread. The model only sets `exportStage`; how the card changes on screen is the views' affair.

    // Opens the card in its setup for the current song, pausing it and remembering where it was.
    // Refused with a message while recording ("Stop recording first."), while listening ("Exporting needs
    // a song, not this computer's sound.") and without an analysed song ("Add a song to export a video of
    // it."). Nothing while a card shows.
    void openExport();
    void showExportSetup();
    void showExporting(std::shared_ptr<ExportJob> job);
    // Closes the exporting card; the export goes on and the song is given back.
    void hideExportCard();
    // Shows the running export when no card shows (closing the exports shelf).
    void showRunningExport();
    // Shows the ready batch with that id when no card shows (closing the exports shelf); nothing when it
    // is no longer ready.
    void showReadyBatch(const Uuid& id);
    // Closes the done card; its batch stays ready.
    void putDoneCardAway();
    // Stops the running export: sets its exporter's cancelled flag, nothing else (nothing without one).
    // The exporter then removes its files and its end closes the card showing it, silently.
    void cancelRunningExport();
    // Export work behind a closed card: an export running, requests waiting or batches ready.
    bool hasExportActivity() const;

    // ===============================================================================================
    // [SECTION] Listening settings and inputs

    Observable<double> listenSensitivity{0.5};              // 0…1
    Observable<std::map<std::string, double>> listenSyncs;  // seconds by timing key
    Observable<std::vector<InputChoice>> inputChoices;
    std::shared_ptr<void> inputsWatch;
    Observable<std::optional<InputChoice>> preferredInput;  // every set writes its key

    // ===============================================================================================
    // [SECTION] Settings setters
    // Each changes its field and writes its key at once. Main thread.

    // Hides or shows the side panel; nothing (no write) when unchanged.
    void setPanelHidden(bool hidden);
    // Turns the automatic palette on or off. Turning it off keeps the palette on screen as the chosen one.
    void setFollowsSystem(bool on);
    // Chooses a built-in palette by id (an unknown id chooses "dusk") and stops following the system.
    void choosePalette(std::string_view id);
    // The id of the palette in use: the chosen one, or while following the system "paper" (light) or
    // "graphite" (dark).
    std::string themeInUse() const;
    // Changes the stage's shape, and drops a recording format that no longer matches back to stage.
    // Refused with a message while recording.
    void setStageShape(StageShape shape);
    // Changes the stage quality; nothing when unchanged.
    void setQuality(StageQuality value);
    // Turns the closed cards' previews on or off; nothing when unchanged.
    void setShowsCardPreviews(bool on);
    // Changes the automatic picture change; its count starts anew.
    void setPictureAuto(PictureAuto value);
    void setVideoPace(VideoPace value);
    // Changes the recording format and moves the stage to its shape; refused with a message while
    // recording.
    void setVideoFormat(VideoFormat format);
    // Ignored while recording.
    void setVideoQuality(VideoQuality value);
    // Frames a second of recordings and exports: 30 or 60 (anything else is taken as 60). Ignored while
    // recording.
    void setVideoFPS(std::int64_t fps);
    void setExportSound(bool on);
    // Listening sensitivity, limited to 0…1 (NaN gives the fallback 0.5); passed on to the listener.
    void setListenSensitivity(double value);
    // Stores the sync offset of the sound device in use, limited to −0.25…0.25 s; an offset under 5 ms
    // removes the device's entry. Nothing without a listener that knows its device. NaN counts as 0.
    void setTimingSync(double seconds);
    // Glide length between scenes in beats, 0…64 (0 cuts); a value that is not finite is refused.
    void setGlideBeats(double beats);
    // Shows `text` on the message line and clears it 4 s later when it still shows the same text.
    void showMessage(std::string text);
    // Writes `preferredInput` under its key, or removes the key when it is none.
    void savePreferredInput();
    // The stored clip settings of videos, read entry by entry: an entry that does not decode is dropped,
    // the others kept; empty when missing or not a table.
    std::map<std::string, ClipSettings> loadPictureClips() const;
    // The stored preferred input; none when missing or undecodable.
    std::optional<InputChoice> loadPreferredInput() const;
    // The stored mini scale, limited to 1.0…2.0; 1.0 when missing or not a number.
    double loadMiniScale() const;

    // The stage shape that a recording format asks for; none for stage (the stage's own shape).
    static std::optional<StageShape> stageShapeFor(VideoFormat format);

    // ===============================================================================================
    // [SECTION] Operations of later subsystems that start-up calls
    // Their first forms here do what start-up relies on; their own subsystems complete them.

    // Opens the playlist song at `index` (nothing outside the playlist): makes it current and saves the
    // playlist and its index. `play` starts it once loaded.
    void loadSong(std::int64_t index, bool play);
    // Saves the playlist and its index: the playlist's paths, then the paths missing since start-up.
    void savePlaylist();
    // At the end of the song.
    void songFinished();
    // Fills `songTags` for the playlist's songs not read yet (a title from the file name) and drops the
    // entries of songs no longer in the playlist.
    void refreshSongTags();
    // The cached tags of a song, else its cleaned file name with no artist.
    SongTags songTagsFor(const Path& song) const;
    // After every set of `shownLayer`: when the value changed, the scene book's scope follows the shown list.
    void shownLayerChanged(const LayerRef& previous);
    // Makes the MIDI input of learned links once, and has it pass every message to handleMIDIMessage
    // while the model lives (controllers/app_model_midi_input.cpp).
    void startMIDIInput();
    // One message of the MIDI input, on the main queue (editing/app_model_links.cpp): while learning its
    // note or controller is offered to learnTrigger; otherwise, unless Live mode claims it, every link
    // of that trigger is carried out in stored order (a note as a press, a control change's value / 127).
    void handleMIDIMessage(const MIDIMessage& received);
    // Removes the items named "Tessaron-…" from the private working folder (never following links, and
    // not while another Tessaron holds the folder). Failures are ignored. Finished videos kept waiting
    // (WaitingVideos) are not among them: start-up offers them again as ready batches, and the partial
    // copies of saves an earlier run left unfinished are removed here.
    void cleanTemporaryFolder();

    // ---- Small services of the application shell (defined in app/app_model_shell.cpp) ----------------

    // The next (+1) or previous (−1) song of the playlist, wrapping at both ends, opened and played;
    // nothing with an empty playlist. While listening, the next (step ≥ 1) or previous track command
    // goes to the player that takes them instead, and nothing happens without one. Main thread.
    void skipSong(std::int64_t step);
    // Closes the exports shelf at once. Answers whether the song is to play again (opening the shelf
    // had paused it); false when the shelf was closed. Main thread.
    bool hideExportsShelf();
    // The desktop's sound settings in place of the system's privacy pages: opens pavucontrol on its
    // input devices (microphone) or its recording streams (the computer's sound) where it is installed;
    // nothing otherwise. Main thread.
    void openMicrophoneSettings();
    void openScreenRecordingSettings();

private:
    void readSettings();
    void startUp();
    void chooseAndOpenSong(const std::vector<std::string>& stored, const std::vector<std::string>& existing);
    // Copies a device's finish, face, key, layout and scale into the mini settings through their setters.
    void applyDevice(const MiniDevice& device);

    Defaults& m_defaults;
    AppServices m_services;
    std::optional<WorkFolder> m_workFolder;                   // held for the run
    std::optional<std::filesystem::path> m_bookKeptAt;        // the stored scene book did not read: its copy
    std::vector<std::pair<std::string, Json>> m_unreadable;   // stored records that did not decode
    std::shared_ptr<void> m_life = std::make_shared<int>(0);  // expires with the model (see Weak)
    // The token of the analysis start-up began for the song it restored, paused. While only that run
    // goes on, nothing is about to play, so a song opened then (one a file manager hands over at launch)
    // is opened at once rather than only joining the playlist.
    std::optional<Uuid> m_restoredAnalysisToken;

    // Files start-up would not read (no plain file, too large), as the message names them.
    std::vector<std::string> m_refusedAtStart;
    // What the start said of stored data it could not read; a song opening later leaves it shown.
    std::optional<std::string> m_startNotice;
    // Arms the scene switch for the next whole beat after `beat`, at least a few hundredths away.
    void armFrom(double beat);
    struct PlayedProfiles {
        std::string finish;      // the own controller's finish they were made in
        std::uint64_t pads = 0;  // padBook's version they were made from
        std::map<std::pair<std::int32_t, std::string>, std::shared_ptr<const ControllerProfile>> made;
    };
    mutable PlayedProfiles m_playedProfiles;  // see playedProfile()
};

}  // namespace tessaron
