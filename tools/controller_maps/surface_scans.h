// The surface scans of the controller models' finishes, drawn rather than scanned: for each finish a
// tangent-space normal map (a channel value v encodes the component 2v − 1) made from a tiling height
// field, and a roughness map read from its red channel; for galvanized steel also its colour. Every
// scan tiles seamlessly. The grains are noise on a repeating lattice; galvanized steel is a field of
// Worley cells, its spangles, each a facet of its own tilt, roughness and tone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaron::tools {

// 8-bit RGB, 3 bytes a pixel, row by row from the top-left.
struct BytePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The scans' names, each written as "<name>.jpg": "ctl-grey-normal", "ctl-grey-rough", … "plastic-rough"
// for the seven finishes ("ctl-grey", "ctl-black", "ctl-rubber", "ctl-blast", "galv", and the mini
// player device's "brushed" and "plastic"), then "galv-color".
std::vector<std::string> surfaceScanNames();

// The scan `name` at `size` × `size` pixels; an empty picture for a name not in surfaceScanNames().
// Pure.
BytePicture surfaceScan(std::string_view name, int size);

}  // namespace tessaron::tools
