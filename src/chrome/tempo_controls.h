// `TempoControls`: beside the tempo number, the pair of keys that nudge the beat 10 ms earlier ("‹") or
// later ("›") and the "Tap" key of tap tempo. Each press is one call of the model, which counts the
// touch and moves the beat. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <optional>

namespace tessaron {

class AppModel;

struct TempoControls {
    static constexpr float kKey = 28;         // points: a nudge key's side and the tap key's height
    static constexpr float kPairSpacing = 4;  // between the two nudge keys
    static constexpr float kSpacing = 12;     // from the pair to the tap key (6, and 6 more)
    static constexpr float kTapPadding = 12;  // each side of "Tap"
    static constexpr double kNudge = 0.01;    // seconds a press moves the beat

    static constexpr const char* kGroupLabel = "Nudge the beat";  // the pair's accessibility group
    static constexpr const char* kEarlierHelp = "Nudge the beat earlier (,)";
    static constexpr const char* kLaterHelp = "Nudge the beat later (.)";
    static constexpr const char* kTapHelp =
        "Tap along with the beat. While the song plays, your taps set where it lands too.";

    // Draws the keys at the cursor, centred on one line. `id` names their state.
    void show(AppModel& model, const char* id) const;
    // The row's size in points.
    static ImVec2 size();

    // Where the keys were last drawn, for tests (points).
    struct Shown {
        ImVec2 earlierMin, earlierMax;
        ImVec2 laterMin, laterMax;
        ImVec2 tapMin, tapMax;
    };
    static std::optional<Shown> lastShown();
};

}  // namespace tessaron
