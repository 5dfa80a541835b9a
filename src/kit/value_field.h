// Numbers the user may type over: `ValueField` shows a value as text in a small slot of fixed width;
// clicking it turns the slot into a text field, whose entry is parsed and handed to the owner on Return or
// when the field loses the keyboard, and dropped on Escape. Given the value as a number with a formatter,
// the slot shows a `CountingText`, which counts through the numbers in between when the value changes.
// Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

#include "kit/spring.h"

namespace tessaron {

// Where content sits in a slot that offers it more room.
struct Alignment {
    enum class Horizontal { leading, centre, trailing };
    enum class Vertical { top, centre, bottom };

    Horizontal horizontal = Horizontal::centre;
    Vertical vertical = Vertical::centre;

    static constexpr Alignment leading() { return {Horizontal::leading, Vertical::centre}; }
    static constexpr Alignment centre() { return {Horizontal::centre, Vertical::centre}; }
    static constexpr Alignment trailing() { return {Horizontal::trailing, Vertical::centre}; }
    static constexpr Alignment topLeading() { return {Horizontal::leading, Vertical::top}; }

    friend bool operator==(const Alignment&, const Alignment&) = default;
};

// A formatted number that counts: given a spring, a change of `value` moves the number shown along it
// and every frame shows `format` of the number in between.
struct CountingText {
    double value = 0;
    std::function<std::string(double)> format = nullptr;

    // The text of this frame for the view `id`: `format` of the number shown, which jumps to `value`
    // without a spring, on the view's first frame and for a number that is not finite.
    std::string frameText(ImGuiID id, std::optional<Spring> spring = std::nullopt) const;
    // Draws that text at the cursor in the current font and text colour.
    void show(const char* id, std::optional<Spring> spring = std::nullopt) const;
};

struct ValueField {
    static constexpr const char* kHelp = "Click to type a value";

    std::string text = {};  // the value as the owner formats it; also the faint placeholder while typing
    // The typed text as a value; none (or a number that is not finite) refuses the entry.
    std::function<std::optional<double>(const std::string&)> parse = nullptr;
    std::function<void(double)> onCommit = nullptr;  // an accepted value
    float width = 48;                                // points
    Alignment alignment = Alignment::trailing();     // in the slot; typing is leading only for `leading`
    std::optional<double> value = std::nullopt;      // with `format`: shown as a CountingText
    std::function<std::string(double)> format = nullptr;

    // Draws the slot at the cursor and handles its clicks and typing. `id` names its state.
    void show(const char* id) const;
    // Whether the field `id` (in the current ID scope) is open for typing. For tests.
    static bool editing(const char* id);
};

}  // namespace tessaron
