// The notes that explain listening before it starts. `ListenNote` comes the first times listening to
// this computer is asked for, until the user once chooses "Listen" in it; `InputNote` comes when an input
// is chosen before the microphone question was ever asked. Both hang under the song chip in the frame of
// the window's notes, and "Listen" (or Return) goes on while "Not now" (or a click beside the note, or
// Escape) only puts the note away. `ListenIntro` shows `ListenNote` as a card over the darkened
// expanded stage. Each is driven by its flag in the model (`listenIntro`, `inputIntro`), which every way
// of closing clears. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "audio/input_choice.h"
#include "window/stage/stage_view.h"

namespace tessaron {

class AppModel;

struct ListenNote {
    static constexpr float kWidth = 280;  // points
    static constexpr const char* kTitle = "Listen to this computer";
    static constexpr const char* kText =
        "The stage moves to whatever this computer plays: Spotify, a music player, a browser, anything.";
    static constexpr const char* kSmall =
        "Your desktop may ask once to let Tessaron hear it. Nothing is kept unless you record.";

    // "Listen": the note goes, the choice is remembered for good, and listening starts.
    static void listen(AppModel& model);
    // "Not now", a click beside the note or Escape: the note goes; the next start shows it again.
    static void dismiss(AppModel& model);

    // Draws the inside at the cursor within `inner` points and answers its height; its buttons act on
    // the model. Return chooses "Listen".
    static float body(AppModel& model, float inner);
    // Hangs the note under the point `tip` (its arrow's tip), handling its dismissal.
    static void present(AppModel& model, ImVec2 tip);

    // Where the note and its buttons were drawn in this frame, for tests.
    struct Shown {
        ImVec2 min, max;
        ImVec2 listen, notNow;  // the buttons' centres
    };
    static std::optional<Shown> shown();
};

struct InputNote {
    // "Listen to " and the input ("an input" without one): its device, and " · " with its pair.
    static std::string title(const std::optional<InputChoice>& choice);
    // Whether the note shows the microphone (no choice, or a microphone) rather than the input jack.
    static bool showsMicrophone(const std::optional<InputChoice>& choice);

    // "Listen": the note goes and, when it held an input, that input is listened to.
    static void listen(AppModel& model);
    // "Not now", a click beside it or Escape: the note goes; what was heard goes on.
    static void dismiss(AppModel& model);

    static float body(AppModel& model, float inner);
    static void present(AppModel& model, ImVec2 tip);
    static std::optional<ListenNote::Shown> shown();
};

struct ListenIntro {
    // Darkens `box` and shows ListenNote as a card in its middle; a click on the dark or Escape puts it
    // away.
    static void show(AppModel& model, StageBox box);
    // Where the card and its buttons were drawn in this frame, for tests.
    static std::optional<ListenNote::Shown> shown();
};

}  // namespace tessaron
