// The stage's chips and their dropdowns on the kit's harness with a model of their own: a temporary XDG
// tree and settings store, a song player whose playing the test sets, windows over two displays (the main
// window on the first), and real picture and video files made with ffmpeg.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "kit/dropdown.h"
#include "kit_harness.h"
#include "platform/store/defaults.h"
#include "testkit/media_files.h"
#include "testkit/recording_window_control.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

class ChipsFixture : public ::testing::Test {
protected:
    using Path = std::filesystem::path;

    class Player final : public SongPlayerPort {
    public:
        bool isPlaying() const override { return false; }
    };

    ChipsFixture() : h({1000, 700}) {
        windows.shownDisplays = {{"eDP-1#0", "eDP-1", 0, 0, 1920, 1200},
                                 {"HDMI-1#0", "HDMI-1", 1920, 0, 1280, 720}};
        AppServices s;
        s.makePlayer = [] { return std::unique_ptr<SongPlayerPort>(std::make_unique<Player>()); };
        s.windows = &windows;
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        model->hasStageDevice = true;
    }
    ~ChipsFixture() override {
        Dropdown::shared().drop();
        model.reset();
        Defaults::closeStandard();
    }

    AppModel& m() { return *model; }

    // A small still of one colour, or a short playable video, in the test's home.
    Path picture(const std::string& name, const std::string& colour = "red") {
        const Path file = xdg.home() / name;
        EXPECT_TRUE(runFfmpeg("-f lavfi -i color=c=" + colour + ":s=32x16 -frames:v 1 " + shellQuoted(file)));
        return file;
    }
    Path video(const std::string& name) {
        const Path file = xdg.home() / name;
        EXPECT_TRUE(
            runFfmpeg("-f lavfi -i color=c=blue:s=16x16:d=0.5 -pix_fmt yuv420p " + shellQuoted(file)));
        return file;
    }

    // A left click at `p` as the window hands it over: the press passes the dropdown's filter first.
    void click(ImVec2 p, const std::function<void()>& draw) {
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = SDL_BUTTON_LEFT;
        down.button.x = static_cast<int>(p.x);
        down.button.y = static_cast<int>(p.y);
        Dropdown::shared().filter(down);
        h.pointer(p, false);
        h.frame(draw);
        h.pointer(p, true);
        h.frame(draw);
        h.pointer(p, false);
        h.frame(draw);
        h.frame(draw);
    }
    void frames(const std::function<void()>& draw, int n = 3) {
        for (int i = 0; i < n; ++i) h.frame(draw);
    }

    TempXdg xdg;  // first made, last gone: the store lives inside it
    KitHarness h;
    RecordingWindowControl windows;
    std::unique_ptr<AppModel> model;
};

}  // namespace tessaron::testkit
