// The rows under a video that say how it plays as a loop: "Loop" (how many bars of the song it lasts,
// or "Free", with the loop's length in seconds), the trimmer (where the loop lies in the video),
// "Plays" (where it starts each time it comes back on) and "Pace" (how fast it plays against the song).
// The media layer card shows them for a video layer, the picture list for a video picture in a compact
// form (plain labels, no inset under the trimmer). They keep only the video's length: the tempo is read
// from the model and every change goes to the host through `onChange` (a whole clip) or `onPace`. Main
// thread, inside an ImGui frame.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/clip_settings.h"

namespace tessaron {

class AppModel;

struct ClipControls {
    static constexpr float kRowHeight = 30;     // points
    static constexpr float kSpacing = 12;       // points between a row's pieces
    static constexpr float kGap = 6;            // points between the rows
    static constexpr float kInset = 26;         // points the trimmer stands in (0 when compact)
    static constexpr float kCompactLabel = 52;  // points: a compact row's label column
    static constexpr const char* kBarsHelp = "Bars need the song's tempo";
    static constexpr const char* kPaceHelp =
        "Beat plays it at the song's tempo: its own speed at 120 BPM, and still when the song stops";

    AppModel* model = nullptr;  // read for the tempo only; none: no tempo
    std::string path = {};      // the video file
    ClipSettings clip = {};
    VideoPace pace = VideoPace::own;  // the pace in force, as the host decides it
    bool compact = false;
    std::function<void(const ClipSettings&)> onChange = nullptr;
    std::function<void(VideoPace)> onPace = nullptr;

    // The video seconds one bar of the song covers at `pace`: a bar of four beats at the tempo (2 s
    // without one) at the pace's speed; none for the tempo paces without a tempo.
    static std::optional<double> clipBar(std::optional<double> bpm, VideoPace pace);
    // The clip after choosing `bars` on the Loop row. Choosing "Free" (0) on a video whose length is known
    // and above 0 ends the loop where it ended before (its window under the old count); otherwise only
    // the count changes.
    static ClipSettings withBars(const ClipSettings& clip, int bars, std::optional<double> clipBar,
                                 std::optional<double> duration);
    // "%.1f s" of the loop's length.
    static std::string lengthText(const ClipSettings& clip, std::optional<double> clipBar, double duration);
    // The Plays tabs' help for the clip's present choice.
    static std::string playsHelp(ClipPlays plays);

    // Draws the rows at the cursor across the width available. `id` names their state; the video's
    // length is asked for when they first show.
    void show(const char* id) const;
    // The length the controls `id` (in the current ID scope) know: none before the answer. For tests.
    static std::optional<double> duration(const char* id);
};

}  // namespace tessaron
