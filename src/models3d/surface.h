// The five scanned surface finishes a controller mesh can wear, each with a normal and a roughness scan
// in the controller kit.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tessaron::models3d {

enum class Surface { grey = 0, black = 1, rubber = 2, blast = 3, galvanized = 4 };

// Every surface, in the order of their raw values.
inline constexpr std::array<Surface, 5> kAllSurfaces = {Surface::grey, Surface::black, Surface::rubber,
                                                        Surface::blast, Surface::galvanized};

// The surface of raw value `raw` (0…4); none outside. Pure.
constexpr std::optional<Surface> surfaceFromRaw(int raw) {
    if (raw < 0 || raw > 4) return std::nullopt;
    return static_cast<Surface>(raw);
}
constexpr int rawValue(Surface surface) { return static_cast<int>(surface); }

// The base name of the surface's scans: "ctl-grey", "ctl-black", "ctl-rubber", "ctl-blast", "galv".
constexpr std::string_view resourceBaseName(Surface surface) {
    switch (surface) {
        case Surface::grey:
            return "ctl-grey";
        case Surface::black:
            return "ctl-black";
        case Surface::rubber:
            return "ctl-rubber";
        case Surface::blast:
            return "ctl-blast";
        case Surface::galvanized:
            return "galv";
    }
    return "";
}

}  // namespace tessaron::models3d
