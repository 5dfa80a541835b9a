// The export setup's views on the kit's harness: a model on its own temporary store whose song player
// is a fake with a 100-second song, an analysis to give it a tempo and levels, and the card set up.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/app_model.h"
#include "kit_harness.h"
#include "platform/store/defaults.h"
#include "sources/song_fakes.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

class SheetFixture : public ::testing::Test {
protected:
    explicit SheetFixture(ImVec2 display = {1000, 700}) : h(display) {
        AppServices s;
        useSongServices(s);
        s.makePlayer = [this] {
            auto p = std::make_unique<FakeSongPlayer>();
            fake = p.get();
            return std::unique_ptr<SongPlayerPort>(std::move(p));
        };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
    }
    ~SheetFixture() override {
        model.reset();
        Defaults::closeStandard();
    }

    // A current song of 100 s, loaded and paused at `time`, with the card set up.
    void loadSong(double time = 0) {
        const std::filesystem::path file = xdg.home() / "song.mp3";
        std::ofstream(file) << "x";
        model->playlist.set({file});
        model->index.set(0);
        fake->load(file);
        fake->time = time;
        model->exportStage.set(AppModel::ExportStage{});
    }
    // An analysis at `bpm` (none: no tempo) with its first beat at `offset`.
    void analyse(std::optional<double> bpm, double offset = 0) {
        SongAnalysis a;
        a.duration = 100;
        a.bpm = bpm;
        a.beatOffset = offset;
        model->analysis.set(a);
    }
    // The part from `start` to `end` seconds of the 100-second song.
    void part(double start, double end) { model->setExportPart(start / 100, end / 100); }

    TempXdg xdg;  // first made, last gone: the store lives inside it
    KitHarness h;
    std::unique_ptr<AppModel> model;
    FakeSongPlayer* fake = nullptr;
};

}  // namespace tessaron::testkit
