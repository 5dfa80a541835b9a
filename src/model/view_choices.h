// View choices that engines and the kit's plain pictures read too: the mini player's layout and the open
// tab of an effect card. Each is stored by raw name; a name that matches no case gives the caller's
// fixed fallback.
#pragma once

#include <array>
#include <string_view>

#include "platform/core/json.h"

namespace tessaron {

// The mini player's layouts.
enum class MiniLayout { portrait, landscape, stage, player };

// The tab open on an effect card; stored as "Shape", "Layer" and "Music".
enum class CardTab { shape, layer, music };

template <>
struct JsonEnum<MiniLayout> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 4> names{"portrait", "landscape", "stage", "player"};
};

template <>
struct JsonEnum<CardTab> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 3> names{"Shape", "Layer", "Music"};
};

}  // namespace tessaron
