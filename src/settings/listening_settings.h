// The Listening pane: whether the stage listens instead of playing a song, to this computer's sound or
// to an audio input (and which pair of its channels), how strongly it follows what it hears, and how far
// the picture is moved earlier or later for the speakers in use; then the two ways into the desktop's
// sound settings. Everything shown is worked out from the model and its listener each frame; every
// change is a model operation. Main thread, inside the settings window's pane column.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "audio/input_choice.h"

namespace tessaron {

class AppModel;

struct ListeningSettings {
    static constexpr float kSliderWidth = 150;  // points
    static constexpr float kWordWidth = 90;     // points, the word trailing-aligned in it ("250 ms earlier")
    static constexpr float kSliderSpacing = 10;
    static constexpr float kPicture = 14;      // points: the input's picture in the dropdown's label
    static constexpr float kLabelSpacing = 6;  // points between the label's parts
    static constexpr float kMenuWidth = 320;   // points
    static constexpr double kDimmed = 0.4;     // the timing slider's opacity while not listening
    static constexpr const char* kChevron = "\u2304";

    AppModel& model;
    // The input "An input" picks when none is shown: the sound server's default input.
    std::function<std::optional<InputChoice>()> defaultInput = InputChoice::systemDefault;

    // Draws the pane at the cursor, `width` points wide, and moves the cursor below it.
    void show(float width) const;

    // Whether the pane hears an input: while listening, when the listener hears one; otherwise when an
    // input is preferred.
    static bool hearsInput(const AppModel& model);
    // The input shown: the listener's when it hears one, else the preferred input; none for neither.
    static std::optional<InputChoice> shownInput(const AppModel& model);

    // The dropdown's name of `input`: "Pick one" for none, else the device, with " · " and the pair
    // when it has one.
    static std::string inputName(const std::optional<InputChoice>& input);
    // "As heard" within 0.04 of the middle, else "Punchy" above it and "Gentle" below.
    static std::string sensitivityWord(double sensitivity);
    // The offset in whole milliseconds: "On time", "N ms earlier" or "N ms later".
    static std::string timingText(double seconds);
    // The timing row's explanation, naming the speakers (or the input) while listening when known.
    static std::string timingDetail(bool listening, const std::optional<std::string>& name);
};

}  // namespace tessaron
