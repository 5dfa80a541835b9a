// The clip controls: the bar length by tempo and pace, what choosing a bar count makes (and "Free" on a
// video that cannot be read), the loop's length, and the rows drawn on the kit's harness over generated
// and unreadable clips.
#include "panel/clip_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "kit/painter.h"
#include "kit/tab_path.h"
#include "kit/unavailable.h"
#include "kit_harness.h"
#include "platform/core/json.h"
#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

TEST(ClipControls, OneBarOfVideoByTempoAndPace) {
    struct Case {
        std::optional<double> bpm;
        VideoPace pace;
        std::optional<double> bar;
    };
    const std::vector<Case> cases{
        {std::nullopt, VideoPace::own, 2.0},
        {std::nullopt, VideoPace::half, std::nullopt},
        {std::nullopt, VideoPace::beat, std::nullopt},
        {std::nullopt, VideoPace::double_, std::nullopt},
        {120, VideoPace::beat, 2.0},
        {60, VideoPace::beat, 2.0},
        {300, VideoPace::double_, 3.2},
        {120, VideoPace::own, 2.0},
        {120, VideoPace::half, 1.0},
    };
    for (const Case& c : cases) {
        const std::optional<double> bar = ClipControls::clipBar(c.bpm, c.pace);
        ASSERT_EQ(bar.has_value(), c.bar.has_value()) << c.bpm.value_or(-1);
        if (bar) {
            EXPECT_NEAR(*bar, *c.bar, 1e-6) << c.bpm.value_or(-1);
        }
    }
}

TEST(ClipControls, ChoosingACount) {
    ClipSettings four;
    four.start = 0.25;
    four.end = 0.9;
    four.bars = 4;
    four.plays = ClipPlays::resume;

    // "Free" ends the loop where its four bars of 2 s ended: (5 + 8) / 20.
    const ClipSettings free = ClipControls::withBars(four, 0, 2.0, 20.0);
    EXPECT_EQ(free.bars, 0);
    EXPECT_DOUBLE_EQ(free.start, 0.25);
    EXPECT_DOUBLE_EQ(free.end, 0.65);
    EXPECT_EQ(free.plays, ClipPlays::resume);

    // Another count keeps the end; so does "Free" while the length is unknown, or is the 0 an
    // unreadable video answers (it once made the end 0 / 0, which no saved stack can hold).
    EXPECT_DOUBLE_EQ(ClipControls::withBars(four, 2, 2.0, 20.0).end, 0.9);
    for (const std::optional<double> unknown : {std::optional<double>(), std::optional<double>(0.0)}) {
        const ClipSettings kept = ClipControls::withBars(four, 0, 2.0, unknown);
        EXPECT_EQ(kept.bars, 0);
        EXPECT_DOUBLE_EQ(kept.end, 0.9);
        EXPECT_TRUE(std::isfinite(kept.toJSON()["end"].get<double>()));
    }

    EXPECT_EQ(ClipControls::lengthText(four, 2.0, 20), "8.0 s");
    EXPECT_EQ(ClipControls::lengthText(four, 2.0, 0), "0.0 s");
    EXPECT_EQ(ClipControls::playsHelp(ClipPlays::song),
              "Where the song is: scrub the song and the video goes with it");
}

// The controls 400 points wide at (10, 10), without a tempo, over a file; the host keeps what it gets.
struct ControlsRig {
    testkit::TempXdg xdg;
    testkit::KitHarness h{{440, 260}};
    std::string path;
    ClipSettings clip;
    VideoPace pace = VideoPace::own;
    std::vector<ClipSettings> handed;
    std::vector<VideoPace> paces;
    std::vector<Painter::Mark> marks;

    void draw(int n = 1) {
        for (int i = 0; i < n; ++i) {
            marks.clear();
            h.kit().setRecording(&marks);
            h.frame([&] {
                ImGui::SetCursorScreenPos({10, 10});
                ImGui::BeginChild("host", {400, 240});
                ClipControls{.path = path,
                             .clip = clip,
                             .pace = pace,
                             .onChange = [this](const ClipSettings& c) { handed.push_back(c); },
                             .onPace = [this](VideoPace p) { paces.push_back(p); }}
                    .show("clip");
                ImGui::EndChild();
            });
            h.kit().setRecording(nullptr);
        }
    }
    const Painter::Mark* text(const std::string& what) const {
        for (const Painter::Mark& m : marks)
            if (m.kind == Painter::Mark::Kind::text && m.text == what) return &m;
        return nullptr;
    }
    void click(const std::string& what) {
        const Painter::Mark* mark = text(what);
        ASSERT_NE(mark, nullptr) << what;
        const ImVec2 at = mark->centre();
        h.pointer(at);
        draw();
        h.pointer(at, true);
        draw();
        h.pointer(at, false);
        draw();
    }
    // The length the controls know, read inside a frame.
    std::optional<double> duration() {
        std::optional<double> known;
        h.frame(
            [&] {
                ImGui::BeginChild("host", {400, 240});
                known = ClipControls::duration("clip");
                ImGui::EndChild();
            },
            0);
        return known;
    }
    // Whether the Loop tabs underline a tab, read inside a frame.
    bool loopTabChosen() {
        bool chosen = false;
        h.frame(
            [&] {
                ImGui::BeginChild("host", {400, 240});
                ImGui::PushID("clip");
                ImGui::PushID("loop");
                ImGui::PushID("bars");
                chosen = TabRow::underline("tabs").has_value();
                ImGui::PopID();
                ImGui::PopID();
                ImGui::PopID();
                ImGui::EndChild();
            },
            0);
        return chosen;
    }
};

TEST(ClipControls, BarsWaitForATempoUnlessThePaceIsOwn) {
    ControlsRig rig;
    rig.path = (rig.xdg.home() / "missing.mp4").string();
    rig.clip.bars = 4;
    rig.pace = VideoPace::half;
    rig.draw(30);
    double opacity = 1;
    rig.h.frame(
        [&] {
            ImGui::BeginChild("host", {400, 240});
            ImGui::PushID("clip");
            ImGui::PushID("loop");
            opacity = Unavailable::shownOpacity("bars");
            ImGui::PopID();
            ImGui::PopID();
            ImGui::EndChild();
        },
        0);
    EXPECT_NEAR(opacity, 0.35, 1e-3);
    rig.click("2");
    EXPECT_TRUE(rig.handed.empty());

    // At its own pace a bar is 2 s: the tabs take clicks.
    rig.pace = VideoPace::own;
    rig.draw(30);
    rig.click("2");
    ASSERT_EQ(rig.handed.size(), 1u);
    EXPECT_EQ(rig.handed[0].bars, 2);
    rig.click("Beat");
    EXPECT_EQ(rig.paces, std::vector<VideoPace>{VideoPace::beat});
    rig.click("Random");
    ASSERT_EQ(rig.handed.size(), 2u);
    EXPECT_EQ(rig.handed[1].plays, ClipPlays::random);
    EXPECT_EQ(rig.handed[1].bars, 4);

    // A count the trimmer set selects none of the tabs.
    rig.clip.bars = 3;
    rig.draw(2);
    EXPECT_FALSE(rig.loopTabChosen());
    rig.clip.bars = 4;
    rig.draw(2);
    EXPECT_TRUE(rig.loopTabChosen());
}

TEST(ClipControls, AnUnreadableVideoShowsNoLengthAndFreeKeepsTheEnd) {
    ControlsRig rig;
    const std::filesystem::path broken = rig.xdg.home() / "broken.mp4";
    testkit::writeText(broken, "not a video");
    rig.path = broken.string();
    rig.clip.start = 0.25;
    rig.clip.end = 0.8;
    rig.clip.bars = 4;
    rig.draw();
    EXPECT_EQ(rig.text("0.0 s"), nullptr);  // nothing until the answer
    for (int i = 0; i < 2000 && !rig.duration(); ++i) rig.draw();
    EXPECT_EQ(rig.duration(), 0.0);
    rig.draw();
    EXPECT_NE(rig.text("0.0 s"), nullptr);
    rig.click("Free");
    ASSERT_EQ(rig.handed.size(), 1u);
    EXPECT_EQ(rig.handed[0].bars, 0);
    EXPECT_DOUBLE_EQ(rig.handed[0].end, 0.8);
}

TEST(ClipControls, AReadableVideoShowsItsLoopsLength) {
    ControlsRig rig;
    const std::filesystem::path file = rig.xdg.home() / "clip.mp4";
    ASSERT_TRUE(testkit::makeCounterClip(file, 2, 30));
    rig.path = file.string();
    rig.clip.start = 0.25;
    rig.clip.end = 0.75;
    for (int i = 0; i < 2000 && !rig.text("1.0 s"); ++i) rig.draw();
    EXPECT_NE(rig.text("1.0 s"), nullptr);
    // Two bars of 2 s, at most the whole video.
    rig.clip.bars = 2;
    rig.draw();
    EXPECT_NE(rig.text("2.0 s"), nullptr);
}

}  // namespace
}  // namespace tessaron
