// The two reusable setting rows of an effect card. `LiveValueRow` is one number 0…1 that can move with
// the music: its label, a dot slider (the stored value, the value as the music moves it now and a ring
// for how far it may move), a value field to type over and a diamond that turns the music on and off.
// `ChoiceRow` is one of a few named options that can step on to the next with the music: its label, the
// options (tabs, or a few inline with the rest behind "More ›"), a flexible space and the stepping
// diamond. Neither edits anything: every change goes out through the closures its builder hands it.
// Both are 30 points high, their pieces centred and 12 points apart, the diamond in a 22-point column
// at the right edge of what the row is offered. Only while a row moves with the music does it ask the
// kit for the music frame of the moment (the app hands in AppModel::frame). Main thread, inside an
// ImGui frame.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/effect_layer.h"
#include "model/live_frame.h"

namespace tessaron {

// What the rows share.
struct SettingRowLayout {
    static constexpr float kHeight = 30;         // points
    static constexpr float kSpacing = 12;        // points between a row's pieces
    static constexpr float kField = 52;          // points: the value field's width
    static constexpr float kDiamondColumn = 22;  // points: the diamond's column, or a clear spacer
};

struct LiveValueRow {
    EffectLayer layer = {};  // the card; its pulse, feel and amount are read
    std::string title = {};  // the label, and the name the row is held under
    double value = 0;        // stored, 0…1
    bool reacts = false;     // moves with the music (the diamond is lit)
    double reach = 1;        // −1…1 of the card's amount; negative pulls the value down
    double detent = 0;
    std::function<std::string(double)> format = nullptr;
    std::function<std::optional<double>(const std::string&)> parse = nullptr;
    std::function<double(const LiveFrame&)> live = nullptr;  // the value as the music moves it
    std::string help = {};                                   // the slider's help
    std::function<void(double)> onChange = nullptr;
    std::function<void()> onReset = nullptr;
    std::function<void()> onToggle = nullptr;
    std::function<void(double)> onReach = nullptr;

    static constexpr const char* kRingHelp = ". Drag the ring to set how far the music moves it.";

    // The slider's help: `help`, with the ring sentence while the setting reacts.
    std::string sliderHelp() const;
    // The diamond's help: "Click to move this with Low", "Moves with Low. Click to hold still." or
    // "Low pulls this down. Click to hold still.".
    static std::string diamondHelp(Pulse pulse, bool reacts, double reach);
    std::string diamondHelp() const { return diamondHelp(layer.pulse, reacts, reach); }
    bool inverted() const { return reacts && reach < 0; }

    // Draws the row at the cursor across what the window offers. `id` names its state.
    void show(const char* id) const;
};

struct ChoiceRow {
    EffectLayer layer = {};  // the card; its step rate is read
    std::string title = {};  // "Blend" also brings the blend modes' detail lines
    std::vector<std::string> options = {};
    int selection = 0;                                    // the stored option
    bool steps = false;                                   // steps with the music (the diamond is lit)
    std::function<int(const LiveFrame&)> live = nullptr;  // the option shown on a frame, stepping included
    std::function<void(int)> onSelect = nullptr;          // stores an option
    std::function<void()> onToggle = nullptr;
    std::optional<int> inlineCount = std::nullopt;  // set: that many options inline, the rest in a list

    // One line per blend mode, in BlendMode order.
    static const std::array<std::string_view, 9>& blendDetails();
    // The card's step rate in words: "beat", "bar", "4 bars".
    static std::string stepWord(StepRate rate);
    // "Click to step this every bar" or "Steps to the next option every bar. Click to hold still.".
    static std::string diamondHelp(StepRate rate, bool steps);
    // The option to store when option k is clicked while `stepCount` steps have passed: the one that
    // makes k show now while stepping; k itself otherwise.
    std::int64_t stored(int k, std::int64_t stepCount) const;

    void show(const char* id) const;
};

}  // namespace tessaron
