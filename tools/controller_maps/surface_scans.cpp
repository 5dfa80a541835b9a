// The noise lives on lattices whose period divides the picture, so every octave wraps at the edges;
// slopes are taken across the wrapped neighbours for the same reason.
#include "controller_maps/surface_scans.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tessaron::tools {
namespace {

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float unit(std::uint32_t h) { return static_cast<float>(h >> 8) / 16777216.0f; }  // 0…1

int wrap(int i, int period) { return ((i % period) + period) % period; }

// Smooth value noise over a lattice of `period` × `period` cells covering 0…1 in x and y.
float valueNoise(float x, float y, int period, std::uint32_t seed) {
    const float fx = x * static_cast<float>(period), fy = y * static_cast<float>(period);
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    const float wx = tx * tx * (3 - 2 * tx), wy = ty * ty * (3 - 2 * ty);
    auto at = [&](int i, int j) {
        return unit(hash(static_cast<std::uint32_t>(wrap(i, period)),
                         static_cast<std::uint32_t>(wrap(j, period)), seed));
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * wx) * (1 - wy) + (c + (d - c) * wx) * wy;
}

// Octaves of value noise, each of twice the lattice and half the strength of the one before; 0…1.
float grain(float x, float y, int period, int octaves, std::uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * valueNoise(x, y, period << o, seed + static_cast<std::uint32_t>(o) * 101u);
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

// The spangles of galvanized steel: the Worley cells of one feature point in each of `cells` × `cells`
// squares. Gives the nearest point's cell and how far inside its cell the position lies (the gap to
// the second nearest point, in picture widths).
struct Cell {
    std::uint32_t id = 0;
    float edge = 0;
};
Cell worley(float x, float y, int cells, std::uint32_t seed) {
    const float fx = x * static_cast<float>(cells), fy = y * static_cast<float>(cells);
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float first = 1e9f, second = 1e9f;
    std::uint32_t id = 0;
    for (int j = iy - 1; j <= iy + 1; ++j) {
        for (int i = ix - 1; i <= ix + 1; ++i) {
            const auto ci = static_cast<std::uint32_t>(wrap(i, cells)),
                       cj = static_cast<std::uint32_t>(wrap(j, cells));
            const float px = static_cast<float>(i) + unit(hash(ci, cj, seed));
            const float py = static_cast<float>(j) + unit(hash(ci, cj, seed + 7u));
            const float d = std::hypot(px - fx, py - fy);
            if (d < first) {
                second = first;
                first = d;
                id = cj * static_cast<std::uint32_t>(cells) + ci;
            } else if (d < second) {
                second = d;
            }
        }
    }
    return {id, (second - first) / static_cast<float>(cells)};
}

constexpr int kSpangles = 7;
constexpr std::uint32_t kGalvanizedSeed = 9001u;

struct Finish {
    const char* name;
    std::uint32_t seed;
    int period;  // lattice cells across the scan
    int octaves;
    float relief;     // slope of the normals per unit of height per pixel
    float roughBase;  // roughness where the grain is lowest, and how much it adds at its highest
    float roughSpread;
};

constexpr Finish kFinishes[] = {
    {"ctl-grey", 11u, 24, 4, 5.0f, 0.45f, 0.35f},
    {"ctl-black", 23u, 32, 4, 5.0f, 0.40f, 0.35f},
    {"ctl-rubber", 37u, 12, 5, 8.0f, 0.62f, 0.30f},
    {"ctl-blast", 41u, 64, 3, 3.5f, 0.50f, 0.30f},
    // The mini player device's bead-blasted aluminium and its moulded key plastic.
    {"brushed", 53u, 48, 3, 3.0f, 0.40f, 0.35f},
    {"plastic", 61u, 16, 4, 2.5f, 0.45f, 0.40f},
};

// The height of a finish's grain at (x, y) in 0…1 across the scan.
float height(std::string_view finish, float x, float y) {
    if (finish == "galv") return 0.15f * grain(x, y, 96, 2, 77u);
    for (const Finish& f : kFinishes)
        if (finish == f.name) return grain(x, y, f.period, f.octaves, f.seed);
    return 0;
}

// Galvanized steel's spangles are facets, each tilted its own way: the slope (x, y) the facet adds to
// the grain's at (x, y), kept apart from the height so that the step between facets draws no ridge.
std::array<float, 2> facetTilt(std::string_view finish, float x, float y) {
    if (finish != "galv") return {0.0f, 0.0f};
    const Cell cell = worley(x, y, kSpangles, kGalvanizedSeed);
    return {0.5f * (unit(hash(cell.id, 1u, kGalvanizedSeed)) - 0.5f),
            0.5f * (unit(hash(cell.id, 2u, kGalvanizedSeed)) - 0.5f)};
}

std::uint8_t byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

BytePicture blank(int size) {
    BytePicture picture;
    picture.width = picture.height = size;
    picture.rgb.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3, 0);
    return picture;
}

// Heights over the whole scan, so slopes can read neighbours across the wrap.
std::vector<float> heights(std::string_view finish, int size) {
    std::vector<float> h(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            h[static_cast<std::size_t>(row * size + column)] =
                height(finish, (static_cast<float>(column) + 0.5f) / static_cast<float>(size),
                       (static_cast<float>(row) + 0.5f) / static_cast<float>(size));
    return h;
}

BytePicture normalMap(std::string_view finish, float relief, int size) {
    const std::vector<float> h = heights(finish, size);
    BytePicture picture = blank(size);
    auto at = [&](int column, int row) {
        return h[static_cast<std::size_t>(wrap(row, size) * size + wrap(column, size))];
    };
    const float scale = relief * static_cast<float>(size) / 256.0f;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            // Rows run down the picture and the tangent's y up it.
            const std::array<float, 2> tilt =
                facetTilt(finish, (static_cast<float>(column) + 0.5f) / static_cast<float>(size),
                          (static_cast<float>(row) + 0.5f) / static_cast<float>(size));
            float nx = -(at(column + 1, row) - at(column - 1, row)) * scale - tilt[0];
            float ny = (at(column, row + 1) - at(column, row - 1)) * scale + tilt[1];
            float nz = 1.0f;
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= length, ny /= length, nz /= length;
            std::uint8_t* out = &picture.rgb[static_cast<std::size_t>(row * size + column) * 3];
            out[0] = byte(nx * 0.5f + 0.5f);
            out[1] = byte(ny * 0.5f + 0.5f);
            out[2] = byte(nz * 0.5f + 0.5f);
        }
    }
    return picture;
}

BytePicture roughnessMap(std::string_view finish, int size) {
    BytePicture picture = blank(size);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const float x = (static_cast<float>(column) + 0.5f) / static_cast<float>(size);
            const float y = (static_cast<float>(row) + 0.5f) / static_cast<float>(size);
            float r = 0.5f;
            if (finish == "galv") {
                const Cell cell = worley(x, y, kSpangles, kGalvanizedSeed);
                r = 0.25f + 0.45f * unit(hash(cell.id, 3u, kGalvanizedSeed)) + 0.1f * grain(x, y, 64, 2, 5u);
            } else {
                for (const Finish& f : kFinishes)
                    if (finish == f.name)
                        r = f.roughBase + f.roughSpread * grain(x, y, f.period * 2, 3, f.seed + 500u);
            }
            std::uint8_t* out = &picture.rgb[static_cast<std::size_t>(row * size + column) * 3];
            out[0] = out[1] = out[2] = byte(r);
        }
    }
    return picture;
}

BytePicture galvanizedColour(int size) {
    BytePicture picture = blank(size);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const float x = (static_cast<float>(column) + 0.5f) / static_cast<float>(size);
            const float y = (static_cast<float>(row) + 0.5f) / static_cast<float>(size);
            const Cell cell = worley(x, y, kSpangles, kGalvanizedSeed);
            // Each spangle its own tone of zinc, a thin darker seam where spangles meet, a fine mottle.
            float tone = 0.58f + 0.22f * unit(hash(cell.id, 4u, kGalvanizedSeed));
            tone *= 0.82f + 0.18f * std::min(1.0f, cell.edge * static_cast<float>(size) / 2.5f);
            tone *= 0.94f + 0.06f * grain(x, y, 48, 3, 13u);
            std::uint8_t* out = &picture.rgb[static_cast<std::size_t>(row * size + column) * 3];
            out[0] = byte(tone * 0.97f);
            out[1] = byte(tone * 0.99f);
            out[2] = byte(tone * 1.02f);
        }
    }
    return picture;
}

}  // namespace

std::vector<std::string> surfaceScanNames() {
    std::vector<std::string> names;
    for (const char* finish :
         {"ctl-grey", "ctl-black", "ctl-rubber", "ctl-blast", "galv", "brushed", "plastic"}) {
        names.push_back(std::string(finish) + "-normal");
        names.push_back(std::string(finish) + "-rough");
    }
    names.emplace_back("galv-color");
    return names;
}

BytePicture surfaceScan(std::string_view name, int size) {
    if (size < 1) return {};
    if (name == "galv-color") return galvanizedColour(size);
    for (std::string_view kind : {std::string_view("-normal"), std::string_view("-rough")}) {
        if (!name.ends_with(kind)) continue;
        const std::string_view finish = name.substr(0, name.size() - kind.size());
        float relief = 0;
        if (finish == "galv") relief = 4.0f;
        for (const Finish& f : kFinishes)
            if (finish == f.name) relief = f.relief;
        if (relief == 0) return {};
        return kind == "-normal" ? normalMap(finish, relief, size) : roughnessMap(finish, size);
    }
    return {};
}

}  // namespace tessaron::tools
