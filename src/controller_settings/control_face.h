// The face a Live screen shows for the control last struck on a plugged-in controller: what the control
// does (its title), its job's picture lit or dark, and for a dial or fader its level as a number and a
// row of 20 dots. Every length is a multiple of the scale `k`, so one design serves any screen. Drawn
// only through a `Painter`. Main thread.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "controllers/controller_job.h"
#include "controllers/controller_profile.h"
#include "controllers/controller_watch.h"
#include "controllers/midi_control_key.h"
#include "kit/theme.h"
#include "kit/values/key_glyph.h"

namespace tessaron {

class AppModel;
class Painter;

// A job's small picture: the glyph of a key for the jobs that have one, else the job's dot picture, in
// an 18 × 18 box.
struct JobPicture {
    static constexpr float kBox = 18;        // points
    static constexpr float kDotBox = 15.4f;  // the dot picture's box, centred in kBox

    ControllerJob job;
    bool on = false;  // the job is in effect now
    RGB colour = {};

    // The key glyph of freeze, blackout, bypass, the next and previous picture, play, loop and record;
    // none for every other job (the numbered ones included).
    static std::optional<KeyGlyph> keyGlyph(const ControllerJob& job);
    // Draws it in the kBox × kBox box at `topLeft`, scaled by `scale` about the box's centre; `id` keeps
    // the glyph's animation.
    void draw(Painter& painter, ImVec2 topLeft, float scale, ImGuiID id) const;
};

struct ControlFace {
    static constexpr int kMeterDots = 20;

    const AppModel& model;
    MIDIController controller;
    ControllerProfile profile;
    MIDIControlKey key;
    double k = 1;

    // What the face shows, worked out from the model and the watch.
    struct Content {
        std::optional<int> part;  // the profile's part that answers the key
        std::optional<ControllerJob> job;
        bool continuous = false;      // a knob or a fader
        std::optional<double> level;  // 0…1, only for a continuous part
        RGB colour;                   // the job's colour, else muted ink
        std::string title;
    };
    Content content(const Theme& theme) const;

    // The family's colour of the job, but ink for intensity, master, play, loop, record and pin.
    static RGB jobColour(const ControllerJob& job, const Theme& theme);
    // ", 42 percent": the level × 100 rounded (halves away from zero).
    static std::string percentText(double level);
    // The decimal of level × 100, rounded, as the face's number shows it.
    static std::string levelNumber(double level);
    // Whether meter dot i (0…19) is lit for `level`.
    static bool meterDotLit(int i, double level);
    // What a screen reader says: the title, with the percent of the level when there is one.
    std::string accessibilityLabel(const Theme& theme) const;

    // Draws the face over min…max on a black ground in `theme` (faded by ImGui's style alpha); `id`
    // keeps the job picture's animation.
    void draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme, ImGuiID id) const;
};

}  // namespace tessaron
