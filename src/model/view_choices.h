// View choices that engines and the kit's plain pictures read too: the mini player's layout, readout face
// and programmable key, and the open tab of an effect card. Each is stored by raw name; a name that
// matches no case gives the caller's fixed fallback.
#pragma once

#include <array>
#include <string_view>

#include "platform/core/json_fwd.h"

namespace tessaron {

// The mini player's layouts: which screens and keys the device has and how they stand.
enum class MiniLayout { portrait, landscape, stage, player };

// What the mini player's readout shows (also the own controller's screen).
enum class MiniFace { meters, spectrum, tape, clock };

// What the mini player's one programmable key does.
enum class MiniKey {
    none,
    previous,
    next,
    freeze,
    blackout,
    bypass,
    record,
    listen,
    scene1,
    scene2,
    scene3,
    scene4
};

// The titles shown in menus, pickers, help texts and cards ("Stage Only", "Spectrum", "Scene 1"); the
// raw names stay as stored ("stage").
std::string_view title(MiniLayout layout);
std::string_view title(MiniFace face);
std::string_view title(MiniKey key);

// The tab open on an effect card; stored as "Shape", "Layer" and "Music".
enum class CardTab { shape, layer, music };

template <>
struct JsonEnum<MiniLayout> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 4> names{"portrait", "landscape", "stage", "player"};
};

template <>
struct JsonEnum<MiniFace> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 4> names{"meters", "spectrum", "tape", "clock"};
};

template <>
struct JsonEnum<MiniKey> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 12> names{"none",     "previous", "next",   "freeze",
                                                            "blackout", "bypass",   "record", "listen",
                                                            "scene1",   "scene2",   "scene3", "scene4"};
};

template <>
struct JsonEnum<CardTab> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 3> names{"Shape", "Layer", "Music"};
};

}  // namespace tessaron
