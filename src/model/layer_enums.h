// The small enumerations that effect cards, media layers and sources store, each by its case's number
// from 0: what part of the sound a setting follows, how it feels, how often it steps, how a layer is
// blended, where a card applies, what grown shapes are made of, where print inks come from, and how
// motion keeps time. Every list here is in case order, the order the views list them in too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/json_fwd.h"

namespace tessaron {

// The part of the sound a setting follows; the number indexes the live frame's pulse levels.
enum class Pulse { low, mid, high, hit, beat };

// How a setting rises and falls with its pulse (float swells, punch hits, snap jumps and holds); the
// number indexes the live frame's felt levels.
enum class Feel { float_, punch, snap };

// How often a reacting choice setting (or a stepping blend) moves on: every 1, 4 or 16 beats.
enum class StepRate { beat, bar, fourBars };

// How a card or media layer is laid over what lies under it; stepping blends follow this order.
enum class BlendMode { normal, screen, multiply, overlay, add, lighten, darken, difference, softLight };

// Where a card's effect applies; `grown` is where the grown cards before it have grown.
enum class Region { all, lights, shadows, center, grown };

// What a grown kind's shapes are made of.
enum class Made { ink, picture, window, glass };

// Where a print kind takes its ink and paper.
enum class PrintColour { palette, picture, pick };

// How motion runs: on its own, or in steps landing on each beat or bar.
enum class Rhythm { free, beat, bar };

// Beats per step: 1, 4 or 16.
int beats(StepRate rate);

// The pulse's name as the views show it: "Low", "Mid", "High", "Hit", "Beat".
std::string_view title(Pulse pulse);

// The blend mode's name as the views show it: "Normal", "Screen", …, "Soft light".
std::string_view title(BlendMode mode);

// The blend mode with stored number `number`, or none outside 0 … 8 (negative numbers included).
std::optional<BlendMode> blendModeFromNumber(std::int64_t number);

template <>
struct JsonEnum<Pulse> {
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 5> names{"low", "mid", "high", "hit", "beat"};
};
template <>
struct JsonEnum<Feel> {
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 3> names{"float", "punch", "snap"};
};
template <>
struct JsonEnum<StepRate> {
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 3> names{"beat", "bar", "fourBars"};
};
template <>
struct JsonEnum<BlendMode> {
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 9> names{
        "normal", "screen", "multiply", "overlay", "add", "lighten", "darken", "difference", "softLight"};
};
template <>
struct JsonEnum<Region> {
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 5> names{"all", "lights", "shadows", "center", "grown"};
};
template <>
struct JsonEnum<Made> {
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 4> names{"ink", "picture", "window", "glass"};
};
template <>
struct JsonEnum<PrintColour> {
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 3> names{"palette", "picture", "pick"};
};
template <>
struct JsonEnum<Rhythm> {
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 3> names{"free", "beat", "bar"};
};

}  // namespace tessaron
