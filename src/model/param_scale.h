// How a parameter's position (always 0 … 1, where its slider stands) reads to the user and is typed
// back: a count, a length in pixels, an angle, one of a few choices, a percentage or a signed amount.
// Constant data and pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaron {

struct ParamScale {
    enum class Kind { count, pixels, degrees, options, percent, bipolar };

    Kind kind = Kind::percent;
    double lo = 0;                     // count, pixels: the value at position 0
    double hi = 0;                     // count, pixels: the value at position 1; degrees: the maximum
    std::vector<std::string> choices;  // options: the choices in order

    static ParamScale count(double lo, double hi) { return {Kind::count, lo, hi, {}}; }
    static ParamScale pixels(double lo, double hi) { return {Kind::pixels, lo, hi, {}}; }
    static ParamScale degrees(double max) { return {Kind::degrees, 0, max, {}}; }
    static ParamScale options(std::vector<std::string> choices) {
        return {Kind::options, 0, 0, std::move(choices)};
    }
    static ParamScale percent() { return {Kind::percent, 0, 0, {}}; }
    static ParamScale bipolar() { return {Kind::bipolar, 0, 0, {}}; }

    bool isOptions() const { return kind == Kind::options; }

    // The text the user sees at position t (clamped to 0 … 1 first): "38", "12 px", "45°", a choice,
    // "35%", "+20" / "0" / "-35".
    std::string text(double t) const;

    // The position of typed text ("35 %", "12px", "−50", "135°"), clamped to 0 … 1; none for text that is
    // not a finite number, and always none for a choice.
    std::optional<double> position(std::string_view typed) const;

    // The choice at position t among n choices (n ≥ 1): round((n − 1) × t), halves away from zero,
    // clamped to 0 … n − 1. A position that is not a number selects the first choice.
    static int optionIndex(int n, double t);

    friend bool operator==(const ParamScale&, const ParamScale&) = default;
};

// One parameter of an effect kind.
struct ParamSpec {
    std::string name;  // the label of its row on the card
    ParamScale scale;
    double initial = 0;  // the position a new card starts with, 0 … 1
};

}  // namespace tessaron
