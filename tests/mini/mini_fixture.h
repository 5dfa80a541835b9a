// The central model for the mini player's views: its own temporary XDG tree and settings store, the fake
// song player (a loaded song is 100 seconds long), the kit's harness whose clock also drives the main
// queue, and the music of the moment handed to the kit by the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "platform/store/defaults.h"
#include "sources/song_fakes.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

class MiniFixture : public ::testing::Test {
protected:
    // `more` adds to the model's services (a window host, say).
    explicit MiniFixture(ImVec2 display = {420, 200}, const std::function<void(AppServices&)>& more = nullptr)
        : h(display) {
        AppServices s;
        useSongServices(s);
        if (more) more(s);
        s.makePlayer = [this] {
            auto p = std::make_unique<FakeSongPlayer>();
            fake = p.get();
            return std::unique_ptr<SongPlayerPort>(std::move(p));
        };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        // Never the desktop's own song panel in a test.
        model->songPanel = [](std::function<void(std::vector<std::filesystem::path>)>) {};
        h.kit().setMusicFrame([this](double) { return music; });
    }
    ~MiniFixture() override {
        h.kit().setMusicFrame(nullptr);
        model.reset();
        Defaults::closeStandard();
    }

    // A current song of 100 s, loaded and paused at `time`.
    void loadSong(double time = 0) {
        const std::filesystem::path file = xdg.home() / "song.mp3";
        std::ofstream(file) << "x";
        model->playlist.set({file});
        model->index.set(0);
        fake->load(file);
        fake->time = time;
    }
    // Listening, with a listener that announces `progress` (none: no track known).
    FakeActiveListener& listen(std::optional<std::pair<double, double>> progress) {
        auto listener = std::make_shared<FakeActiveListener>();
        listener->progress = progress;
        listener->grid = ActiveListener::BeatGrid{std::nullopt, std::nullopt, 0, 0, 83.5};
        FakeActiveListener& ref = *listener;
        model->listenerBox.set(listener);
        model->listening.set(true);
        return ref;
    }
    // One frame whose marks are recorded.
    std::vector<Painter::Mark> recorded(const std::function<void()>& draw,
                                        double seconds = KitHarness::kFrame) {
        std::vector<Painter::Mark> marks;
        h.kit().setRecording(&marks);
        h.frame(draw, seconds);
        h.kit().setRecording(nullptr);
        return marks;
    }

    TempXdg xdg;  // first made, last gone: the store lives inside it
    KitHarness h;
    std::unique_ptr<AppModel> model;
    FakeSongPlayer* fake = nullptr;
    LiveEngine::Frame music = LiveEngine::Frame::empty();
};

// The texts among `marks`.
inline std::vector<std::string> textsOf(const std::vector<Painter::Mark>& marks) {
    std::vector<std::string> texts;
    for (const Painter::Mark& m : marks)
        if (m.kind == Painter::Mark::Kind::text) texts.push_back(m.text);
    return texts;
}

inline bool hasText(const std::vector<Painter::Mark>& marks, const std::string& text) {
    for (const Painter::Mark& m : marks)
        if (m.kind == Painter::Mark::Kind::text && m.text == text) return true;
    return false;
}

// Circles of `diameter` (within 0.01 point) in `colour` among `marks`.
inline int circlesOf(const std::vector<Painter::Mark>& marks, float diameter, const RGB& colour) {
    int n = 0;
    for (const Painter::Mark& m : marks)
        if (m.kind == Painter::Mark::Kind::circle && std::abs((m.max.x - m.min.x) - diameter) < 0.01f &&
            m.colour == colour)
            ++n;
    return n;
}

}  // namespace tessaron::testkit
