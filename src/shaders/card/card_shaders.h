// The trading card's GLSL 330 shaders, embedded at build time and looked up by name: "card_blur" blurs
// a picture along one direction with a Gaussian (one pass of a separable blur), and "card_compose" lays
// the card's blurred art levels under their masks, the Cairo overlay of veil and texts over them, and
// clears everything outside the card's rounded corners. Any thread.
#pragma once

#include <string_view>

namespace tessaron::card_shaders {

// The source of the shader `name`, or an empty view when there is none.
std::string_view source(std::string_view name);

}  // namespace tessaron::card_shaders
