// The part editor's fixture: a model of the test's own (its own XDG tree and settings store), a watch
// without a MIDI client, the kit's harness, and editors of the LPD8 and of the own controller as the
// Controllers pane makes them; drawing, recording and clicking the column.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/app_model.h"
#include "controller_settings/controller_tweaks.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "platform/core/main_queue.h"
#include "platform/store/defaults.h"
#include "testkit/app_folders.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

using Job = ControllerJob;
using Mark = Painter::Mark;

// Sets up a model on a temporary XDG tree and runs the ControllerTweaks column through a
// KitHarness, frame by frame. lpd8() and own() build an editor afresh from the shared model and
// watch. draw() wraps such a maker into a frame function, which recorded(), settled(), click() and
// clickText() then run. What the column does comes back through the recorded marks, chosen and
// shownFlags. The pointer rests at kAway between clicks, so that hovering does not alter a
// recording.
const MIDIController kLpd8{7, "LPD8 mk2", "Akai"};
const MIDIController kOwn{-1, "Tessaron", ""};
// The position Dear ImGui itself uses for a missing mouse, so no widget counts as hovered.
const ImVec2 kAway{-FLT_MAX, -FLT_MAX};
constexpr float kWidth = 330;

class TweaksFixture : public ::testing::Test {
protected:
    // The body runs once xdg is built, so the folders and the standard store are taken with the
    // temporary tree in place. The window is 660 wide, twice the column.
    TweaksFixture() : h({2 * kWidth, 900}) {
        AppServices s = testkit::folderServices(xdg);
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        h.pointer(kAway);
    }
    ~TweaksFixture() override {
        // The model goes first, then the queue is drained and the store closed. Members are
        // destroyed after this body, so xdg still stands while the store closes.
        model.reset();
        MainQueue::shared().drain();
        Defaults::closeStandard();
    }

    // The editor of the LPD8 as the pane makes it, `picked` clicked.
    ControllerTweaks lpd8(std::optional<int> picked = std::nullopt) {
        return {.model = *model,
                .watch = watch,
                .controllers = {kLpd8},
                .shownID = kLpd8.id,
                .choose = [this](std::int32_t id) { chosen.push_back(id); },
                .standard = ControllerProfile::lpd8(),
                .playing = model->liveProfile(kLpd8.id, kLpd8.name),
                .picked = picked,
                .drawn = kLpd8};
    }
    ControllerTweaks own(std::optional<int> picked = std::nullopt) {
        return {.model = *model,
                .watch = watch,
                .own = true,
                .shownID = kOwn.id,
                .standard = ControllerProfile::own(model->ownControllerFinish()),
                .playing = model->liveProfile(kOwn.id, kOwn.name),
                .picked = picked,
                .drawn = kOwn};
    }
    // The key must be one that a part of p answers, since the optional is dereferenced directly.
    static int indexOf(const ControllerProfile& p, MIDIControlKey key) { return p.partIndex(key)->index; }
    static int lpd8Index(MIDIControlKey key) { return indexOf(ControllerProfile::lpd8(), key); }
    static int firstOf(const ControllerProfile& p, ControllerPart::Kind::Case kind, bool keyed) {
        for (std::size_t i = 0; i < p.parts.size(); ++i)
            if (p.parts[i].kind.is == kind && p.parts[i].key.has_value() == keyed) return static_cast<int>(i);
        return -1;
    }
    static std::vector<std::string> titles(const std::vector<ControllerTweaks::Section>& sections) {
        std::vector<std::string> out;
        for (const auto& s : sections) out.push_back(s.title + (s.rule ? " —" : ""));
        return out;
    }
    void changeJob(MIDIControlKey key, std::optional<Job> job) {
        // The role handed to setJob comes from the standard profile, not from a job changed
        // earlier.
        const ControllerProfile p = ControllerProfile::lpd8();
        model->setJob(job, key, p.model, p.parts[static_cast<std::size_t>(lpd8Index(key))].role);
    }

    // Draws the column at the top left with its ID scope's flags in `flags`.
    std::function<void()> draw(const std::function<ControllerTweaks()>& make) {
        // make is copied and called again in each frame, so a change to the model shows in the
        // next one.
        return [this, make] {
            ImGui::SetCursorScreenPos({0, 0});
            make().show({kWidth, 0});
            shownFlags = ControllerTweaks::flags();
        };
    }
    std::vector<Mark> recorded(const std::function<void()>& d, double seconds = KitHarness::kFrame) {
        std::vector<Mark> marks;
        h.kit().setRecording(&marks);
        h.frame(d, seconds);
        // marks is a local, so the kit must let go of its address before the return.
        h.kit().setRecording(nullptr);
        return marks;
    }
    std::vector<Mark> settled(const std::function<void()>& d) {
        // One frame lasting a second lets transitions run on before the recorded frame of normal
        // length.
        h.frame(d, 1.0);
        return recorded(d);
    }
    static const Mark* text(const std::vector<Mark>& marks, const std::string& t) {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == t) return &m;
        return nullptr;
    }
    // Hover, press, release and leave get a frame each, because Dear ImGui sees a click as button
    // states that differ between frames.
    void click(ImVec2 at, const std::function<void()>& d) {
        h.pointer(at);
        h.frame(d);
        h.pointer(at, true);
        h.frame(d);
        h.pointer(at, false);
        h.frame(d);
        h.pointer(kAway);
        h.frame(d);
    }
    void clickText(const std::string& t, const std::function<void()>& d) {
        // Kept in a named vector, because m points into it.
        const std::vector<Mark> marks = settled(d);
        const Mark* m = text(marks, t);
        ASSERT_TRUE(m) << "no text " << t;
        click(m->centre(), d);
    }

    testkit::TempXdg xdg;
    KitHarness h;
    std::unique_ptr<AppModel> model;
    ControllerWatch watch{ControllerWatch::Opener{}};
    std::vector<std::int32_t> chosen;
    std::shared_ptr<ControllerTweaks::Flags> shownFlags;
};

}  // namespace tessaron::testkit
