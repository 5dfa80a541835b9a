// The Live deck's screen for a plugged-in controller being played: a lit glass screen showing the mini
// readout, and over it, as soon as a control of that controller is struck, the control's face. The face
// stays while the control is held and goes 1.2 seconds after it is let go (or after a strike that is not
// held); every new strike brings it back, and a pad-set notice hides it at once. Main thread, inside a kit
// frame.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "controllers/controller_profile.h"
#include "controllers/controller_watch.h"
#include "controllers/midi_control_key.h"

namespace tessaron {

class AppModel;

struct LiveScreen {
    static constexpr float kWidth = 398.4f;   // points: the glass, 332 × 1.2
    static constexpr float kHeight = 148.8f;  // 124 × 1.2
    static constexpr float kTop = 6;          // points above the glass
    static constexpr float kMargin = 12;      // points round the readout inside the glass
    static constexpr double kScale = 1.2;     // the readout's and the face's k
    static constexpr double kFaceLife = 1.2;  // seconds the face stays after a release

    AppModel& model;
    MIDIController controller;
    ControllerProfile profile;

    // The key the controller sent last; none before it sent anything.
    std::optional<MIDIControlKey> lastKey() const;
    // The strike of the last key: its pad-set key, "@" and the strike's host seconds, so that each strike
    // gives a new token; none without a key or a strike of it.
    std::optional<std::string> strikeToken() const;
    // A note while held; a control change of a part that is no knob or fader while its value is above 0;
    // never a knob or fader.
    bool isDown(MIDIControlKey key) const;
    // What the face's task is bound to: the token (empty without one), "|", and whether the key is down.
    std::string taskText() const;

    // Draws the screen at the top of min…max, centred across. `id` names its state: the token dismissed
    // (at first the one of the moment the screen shows) and the face's task.
    void show(const char* id, ImVec2 min, ImVec2 max) const;
};

}  // namespace tessaron
