// The song chip, the playlist and the listening notes on the kit's harness with a model of their own: a
// temporary XDG tree and settings store, the fake song player, a fake listener the test puts in, a
// microphone whose answer the test sets, and the song panel replaced by a counter.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "kit/dropdown.h"
#include "kit_harness.h"
#include "platform/store/defaults.h"
#include "sources/song_fakes.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

class ListeningFixture : public ::testing::Test {
protected:
    class Microphone final : public MicrophonePermission {
    public:
        Status status() const override { return state; }
        void request(std::function<void(bool)> answer) override { asked.push_back(std::move(answer)); }
        Status state = Status::granted;
        std::vector<std::function<void(bool)>> asked;
    };

    explicit ListeningFixture(ImVec2 display = {900, 700}) : h(display) {
        AppServices s;
        useSongServices(s);
        s.makePlayer = [this] {
            auto p = std::make_unique<FakeSongPlayer>();
            fake = p.get();
            return std::unique_ptr<SongPlayerPort>(std::move(p));
        };
        s.microphone = &microphone;
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        model->songPanel = [this](std::function<void(std::vector<std::filesystem::path>)>) { ++panels; };
    }
    ~ListeningFixture() override {
        Dropdown::shared().drop();
        model.reset();
        Defaults::closeStandard();
    }

    AppModel& m() { return *model; }

    // `count` song files in the playlist (a file name may be given twice), the song at `index` loaded.
    std::vector<std::filesystem::path> songs(const std::vector<std::string>& names, std::int64_t index = 0) {
        std::vector<std::filesystem::path> files;
        for (const std::string& name : names) {
            files.push_back(xdg.home() / name);
            std::ofstream(files.back()) << "x";
        }
        model->playlist.set(files);
        model->index.set(index);
        if (index >= 0 && index < static_cast<std::int64_t>(files.size()))
            fake->load(files[static_cast<std::size_t>(index)]);
        return files;
    }
    std::vector<std::filesystem::path> numbered(int count, std::int64_t index = 0) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back("song " + std::to_string(i + 1) + ".mp3");
        return songs(names, index);
    }
    // Listening with a fake listener in the model's box.
    FakeActiveListener& listen(std::optional<InputChoice> input = std::nullopt) {
        auto made = std::make_shared<FakeActiveListener>();
        made->heardInput = std::move(input);
        FakeActiveListener& kept = *made;
        listener = made.get();
        model->listenerBox.set(made);
        model->listening.set(true);
        return kept;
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
    Microphone microphone;
    std::unique_ptr<AppModel> model;
    FakeSongPlayer* fake = nullptr;
    FakeActiveListener* listener = nullptr;
    int panels = 0;  // song panels asked for
};

}  // namespace tessaron::testkit
