// The central model for the footer's views: its own temporary XDG tree and settings store, the fake song
// player with a 100-second song loaded, and the kit's harness whose clock also drives the main queue.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "kit_harness.h"
#include "platform/store/defaults.h"
#include "sources/song_fakes.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

class FooterFixture : public ::testing::Test {
protected:
    explicit FooterFixture(ImVec2 display = {1200, 160}) : h(display) { start(); }
    ~FooterFixture() override {
        model.reset();
        Defaults::closeStandard();
    }

    void start() {
        AppServices s;
        useSongServices(s);
        s.makePlayer = [this] {
            auto p = std::make_unique<FakeSongPlayer>();
            fake = p.get();
            return std::unique_ptr<SongPlayerPort>(std::move(p));
        };
        s.remoteApp = [this](const AppModel&) { return steered; };
        s.toggleRecording = [this](AppModel&) { calls.push_back("toggleRecording"); };
        s.stopRecording = [this](AppModel&) { calls.push_back("stopRecording"); };
        s.openExport = [this](AppModel&) { calls.push_back("openExport"); };
        s.toggleExportsShelf = [this](AppModel&) { calls.push_back("toggleExportsShelf"); };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
    }
    // Ends the run and starts a new one on the same store, read back from disk.
    void restart() {
        model.reset();
        xdg.restartStore();
        start();
    }
    // A current song of 100 s, loaded and paused at `time`.
    std::string loadSong(double time = 0) {
        const std::filesystem::path file = xdg.home() / "song.mp3";
        std::ofstream(file) << "x";
        model->playlist.set({file});
        model->index.set(0);
        fake->load(file);
        fake->time = time;
        return file.string();
    }
    // An analysis at `bpm` with its first beat at 0, so beats and bars fall on whole multiples.
    void analyse(double bpm) {
        SongAnalysis a;
        a.duration = 100;
        a.bpm = bpm;
        a.beatOffset = 0;
        model->analysis.set(a);
    }
    // Listening, with a listener that announces `progress` (none: an input with no track).
    FakeActiveListener& listen(std::optional<std::pair<double, double>> progress) {
        auto listener = std::make_shared<FakeActiveListener>();
        listener->progress = progress;
        listener->grid = ActiveListener::BeatGrid{std::nullopt, std::nullopt, 0, 0, 83.5};
        FakeActiveListener& ref = *listener;
        model->listenerBox.set(listener);
        model->listening.set(true);
        return ref;
    }

    TempXdg xdg;  // first made, last gone: the store lives inside it
    KitHarness h;
    std::unique_ptr<AppModel> model;
    FakeSongPlayer* fake = nullptr;
    std::optional<MusicApp> steered;
    std::vector<std::string> calls;
};

}  // namespace tessaron::testkit
