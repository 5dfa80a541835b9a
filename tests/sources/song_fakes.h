// Fakes of the song player and the listener for the song operations of the central model, and a
// fixture that wires them in with the real live engine.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app_model_fixture.h"
#include "sources/song_services.h"

namespace tessaron {

// Stands in for playback and listening, so the central model can be tested without sound. The
// model calls the fakes through their interfaces, while tests set public fields to script the
// answers and read other fields to see what was called. The fixture hands the player fake to the
// model when it starts and keeps a plain pointer to it. Work queued for the main thread runs when
// a test drains that queue, and an analysis can be ended by hand with a made-up result.
class FakeSongPlayer : public SongPlayer {
public:
    bool isPlaying() const override { return playing; }
    double duration() const override { return loaded.empty() ? 0 : 100; }
    // Playback stops and the time returns to 0 before the refusal check, so a refused file stops
    // the song too. A refusal leaves the earlier song in loaded and adds nothing to loads; the
    // returned text is the reason, and nullopt means success.
    std::optional<std::string> load(const std::filesystem::path& file) override {
        playing = false;
        time = 0;
        if (refused.count(file.filename().string())) {
            return std::string("no audio");
        }
        loaded = file;
        loads.push_back(file);
        return std::nullopt;
    }
    // Clears the song, which brings the duration back to 0 and makes play() fail. The time and the
    // history in loads are kept.
    void unload() override {
        playing = false;
        loaded.clear();
    }
    // Starts only with a song loaded and startable set. A failed call also clears playing, even if
    // it was true before.
    bool play() override {
        playing = !loaded.empty() && startable;
        return playing;
    }
    void pause() override { playing = false; }
    void seek(double seconds) override {
        time = seconds;
        ++seeks;
    }
    void stop() override {
        playing = false;
        time = 0;
    }
    double currentTime() override { return time; }
    double volume() const override { return level; }
    // Clamped to 0 through 1, so 1.5 is kept as 1.0 and -0.2 as 0.
    void setVolume(double value) override { level = std::clamp(value, 0.0, 1.0); }
    void setTap(Tap handler) override { tap = std::move(handler); }

    bool playing = false;
    bool startable = true;
    double level = 0.8;  // the volume
    // Nothing advances this by itself: it changes through load, seek, stop or a test's own
    // assignment.
    double time = 0;
    int seeks = 0;
    std::filesystem::path loaded;
    // Successful loads in order, repeats included, so an unchanged size shows that no song was
    // opened.
    std::vector<std::filesystem::path> loads;
    std::set<std::string> refused;  // file names that do not load
    Tap tap;                        // the recording's tap, empty when none
};

// Answers from the fields below and records calls in them. Starting and stopping change no other
// state, so a test sets conditions such as isLost or isDeaf itself.
class FakeActiveListener : public ActiveListener {
public:
    void setSensitivity(double) override {}
    std::optional<std::string> timingKey() const override { return key; }
    void setSync(double) override {}
    // Gives a default reading on each call, never nullopt, and keeps only dt; the first argument
    // is ignored.
    std::optional<LiveAnalyzer::Reading> reading(double, double dt) override {
        readings.push_back(dt);
        return LiveAnalyzer::Reading{};
    }
    bool sounding() const override { return isSounding; }
    std::optional<double> bpm() const override { return tempo; }
    std::optional<double> heardBPM() const override { return heard; }
    bool tempoFixed() const override { return fixed; }
    std::optional<BeatGrid> beatGrid() const override { return grid; }
    std::optional<std::pair<double, double>> trackProgress(double) const override { return progress; }
    std::optional<LiveTrack> track() const override { return announced; }
    std::optional<InputChoice> input() const override { return heardInput; }
    std::optional<std::string> timingName() const override { return speakers; }
    void nudgeBeat(double seconds) override { nudges.push_back(seconds); }
    // Puts the fixed value in tempo but leaves heard alone, so the release can go back to it. With
    // heard at 120, fixing 90 makes bpm() 90 while heardBPM() stays 120.
    void fixTempo(std::optional<double> beatTime, double value) override {
        fixes.push_back({beatTime, value});
        tempo = value;
        fixed = true;
    }
    void releaseFixedTempo() override {
        ++releases;
        fixed = false;
        // Returns to the heard tempo, or to none if nothing was heard.
        tempo = heard;
    }
    void publishTempo() override { ++publishes; }
    void setRecorder(std::shared_ptr<PcmRecorder> recorder) override { slot = std::move(recorder); }
    void send(MusicRemote::Command command, MusicApp app) override { sent.push_back({command, app}); }
    bool start() override { return startable; }
    void stop() override { ++stops; }
    std::optional<std::string> only() const override { return onlyApp; }
    void setOnly(std::optional<std::string> app) override { onlyApp = std::move(app); }
    bool lost() const override { return isLost; }
    bool waiting() const override { return isWaiting; }
    bool deaf() const override { return isDeaf; }
    std::vector<std::string> apps() const override { return heardApps; }
    std::shared_ptr<const MusicRemote::Picture> artwork() const override { return cover; }
    std::set<MusicApp> refused() const override { return refusing; }
    std::optional<MusicApp> remoteApp() const override { return steered; }
    void seek(double seconds) override { seeks.push_back(seconds); }

    bool isSounding = true;
    std::optional<std::string> key;  // the timing key
    std::optional<double> tempo;
    std::optional<double> heard;
    bool fixed = false;
    std::optional<BeatGrid> grid;
    std::optional<std::pair<double, double>> progress;
    std::optional<LiveTrack> announced;
    std::optional<InputChoice> heardInput;
    std::optional<std::string> speakers;  // the timing name
    std::vector<double> readings;         // dt of each reading
    std::vector<double> nudges;
    std::vector<std::pair<std::optional<double>, double>> fixes;
    int releases = 0;
    int publishes = 0;
    std::vector<std::pair<MusicRemote::Command, MusicApp>> sent;
    bool startable = true;
    int stops = 0;
    std::optional<std::string> onlyApp;
    bool isLost = false;
    bool isWaiting = false;
    bool isDeaf = false;
    std::vector<std::string> heardApps;
    std::shared_ptr<const MusicRemote::Picture> cover;
    std::set<MusicApp> refusing;      // the players that refused
    std::optional<MusicApp> steered;  // the listener's remote app
    std::vector<double> seeks;
    std::shared_ptr<PcmRecorder> slot;  // the recorder slot
};

class SongModelTest : public AppModelTest {
protected:
    AppServices songServices() {
        AppServices s = services();
        useSongServices(s);
        // Set after useSongServices so that this factory is the one in force. The lambda holds the
        // fixture's this pointer, so the fixture must outlive the services that carry it.
        s.makePlayer = [this] {
            auto p = std::make_unique<FakeSongPlayer>();
            // The address is taken before the move below empties p. The caller then owns the
            // player, and fake only observes it.
            fake = p.get();
            return std::unique_ptr<SongPlayerPort>(std::move(p));
        };
        return s;
    }
    AppModel& startSongs() { return start(songServices()); }

    // An analysis with a tempo and beat offset, and nothing else.
    static SongAnalysis analysisWith(std::optional<double> bpm, double offset = 0.25) {
        // The duration matches the 100 s that the fake player reports for a loaded song. Passing
        // nullopt as bpm gives an analysis that found no tempo.
        SongAnalysis a;
        a.duration = 100;
        a.bpm = bpm;
        a.beatOffset = offset;
        return a;
    }
    // Ends the current run at once with `result`, as the analysis queue would.
    void finishAnalysis(std::optional<SongAnalysis> result, bool play = false) {
        // Passing the current token makes the result count, since the model drops one that carries
        // an older token. There must be a current song, because currentSong() is dereferenced
        // unchecked.
        model->analysisFinished(model->analysisToken, std::move(result), *model->currentSong(), play);
    }
    // Drains the main queue until `done` holds, for work on other threads (up to 5 s).
    template <class F>
    bool drainUntil(F done) {
        // The condition is tested before each drain, so one that already holds returns at once
        // without running queued work. The limit is 500 rounds of 10 ms, plus the time the drained
        // work takes.
        for (int i = 0; i < 500 && !done(); ++i) {
            MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Asked once more because the last round's drain may have fulfilled it. The condition can
        // therefore run again after it has held, and should have no side effects.
        return done();
    }

    // Null until the model asks for its player, and valid only while that player lives.
    FakeSongPlayer* fake = nullptr;
};

}  // namespace tessaron
