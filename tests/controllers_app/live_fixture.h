// A fixture for Live mode on the central model: the fake song player and host clock, Reduce Motion and
// Shift as the test sets them, recordings counted, and controllers listed by setting the watch's fields.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sources/song_fakes.h"
#include "testkit/recording_haptics.h"

namespace tessaron {

class LiveTest : public SongModelTest {
protected:
    AppModel& begin(const std::function<void(AppServices&)>& tweak = {}) {
        AppServices s = songServices();
        s.haptics = &haptics;
        s.reduceMotion = [this] { return reduceMotion; };
        s.shiftHeld = [this] { return shift; };
        s.toggleRecording = [this](AppModel&) { ++recordStarts; };
        s.stopRecording = [this](AppModel&) { ++recordStops; };
        if (tweak) tweak(s);
        return start(std::move(s));
    }
    // Lists controllers as a scan would, with the one touched last.
    void plug(std::vector<MIDIController> controllers, std::optional<std::int32_t> last = std::nullopt) {
        model->liveWatch->controllers.set(std::move(controllers));
        model->liveWatch->lastTouched.set(last);
    }
    // A look of `count` base cards (grain, each on, mix 1) and `layers` media layers.
    void look(int count, int layers = 0) {
        Stack s;
        for (int i = 0; i < count; ++i) s.layers.push_back(EffectLayer(EffectKind::grain));
        for (int i = 0; i < layers; ++i) {
            MediaLayer layer;
            layer.id = Uuid::random();
            s.upper.push_back(layer);
        }
        model->stack.set(s);
    }
    // Saves the look into the slots (0 first) of the shelf in use.
    void saveSlots(const std::vector<std::int64_t>& slots) {
        model->book.modify([&](SceneBook& b) {
            for (std::int64_t slot : slots)
                b.shelves[b.scope].scenes[static_cast<std::size_t>(slot)] = SavedScene{model->stack.get()};
        });
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const AppModel::Snapshot& step : model->undoSteps.get()) out.push_back(step.label);
        return out;
    }

    testkit::RecordingHaptics haptics;
    bool reduceMotion = false;
    bool shift = false;
    int recordStarts = 0;
    int recordStops = 0;
};

inline const MIDIController kLpd8{7, "LPD8 mk2", "Akai"};
inline const MIDIController kApc{8, "APC mini mk2", "Akai"};
inline const MIDIController kLaunchpad{9, "Launchpad Mini MK3", "Novation"};
inline const MIDIController kUnknown{10, "Synth", ""};

}  // namespace tessaron
