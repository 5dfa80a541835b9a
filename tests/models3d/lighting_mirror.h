// A CPU mirror of the controller shader's lighting steps that the tests compare the GPU with: the tone
// curve, a softbox's reflection, a dot picture's bit and the studio's env, written from their
// definitions with nothing shared with the shader.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace tessaron::models3d::mirror {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector must not be zero: the division would give infinity and the product NaN.
inline Vec3 normalise(Vec3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// The edges may be given in falling order, which the softboxes use to get 1 inside and 0 outside.
// Equal edges would divide by zero.
inline double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

inline Vec3 neutral(Vec3 c) {
    const double x = std::min({c.x, c.y, c.z});
    // Both branches meet at 0.04 when x is 0.08, so the curve has no jump there.
    const double offset = x < 0.08 ? x - 6.25 * x * x : 0.04;
    c = c - Vec3{offset, offset, offset};
    const double peak = std::max({c.x, c.y, c.z});
    if (peak < 0.76) return c;
    // Peaks from 0.76 up are squeezed below 1. A grey of 1.04 loses 0.04, peaks at 1.0 and comes
    // out as 1 - 0.0576 / 0.48 = 0.88.
    const double newPeak = 1 - 0.24 * 0.24 / (peak + 0.24 - 0.76);
    c = c * (newPeak / peak);
    const double g = 1 - 1 / (0.15 * (peak - newPeak) + 1);
    // The further the peak was pulled down, the more the colour moves towards white of the same
    // peak.
    return c + (Vec3{newPeak, newPeak, newPeak} - c) * g;
}

// One softbox: centre and brightness, facing and fall, half extents (mm).
inline double nearBox(Vec3 p, Vec3 r, double roughness, Vec3 centre, double brightness, Vec3 facing,
                      double fall, double sizeX, double sizeY) {
    if (brightness <= 0) return 0;
    const Vec3 n = normalise(facing);
    const double rn = dot(r, n);
    // The ray has to run against the facing direction. This also keeps the division below away
    // from zero.
    if (rn > -0.001) return 0;
    const double t = dot(centre - p, n) / rn;
    if (t <= 0) return 0;
    // For a box facing nearly straight up or down the cross product shrinks towards zero, so a
    // fixed axis is used.
    const Vec3 e1 = std::fabs(n.y) > 0.95 ? Vec3{1, 0, 0} : normalise(cross({0, 1, 0}, n));
    const Vec3 e2 = cross(n, e1);
    const Vec3 hit = p + r * t - centre;
    const double qx = dot(hit, e1), qy = dot(hit, e2);
    // The blur grows with distance and with roughness squared: roughness 0.5 at t = 100 gives 0.25
    // × 100 × 1.6 + 6 = 46.
    const double b = roughness * roughness * t * 1.6 + 6.0;
    const double mx = smoothstep(sizeX + b, sizeX - b, std::fabs(qx)) * sizeX / (sizeX + 0.5 * b);
    const double my = smoothstep(sizeY + b, sizeY - b, std::fabs(qy)) * sizeY / (sizeY + 0.5 * b);
    // With fall 1 the light runs from nothing at the lower edge to full at the upper one; with
    // fall 0 it is even.
    const double profile = (1 - fall) + fall * std::clamp(qy / sizeY * 0.5 + 0.5, 0.0, 1.0);
    return brightness * mx * my * profile;
}

inline bool glyphBit(const std::array<std::uint32_t, 12>& rows, int columns, int row, int column) {
    // Column 0 is the highest bit used: with 5 columns it is bit 4. The row must be below 12 and
    // the column below columns.
    return ((rows[static_cast<std::size_t>(row)] >> (columns - 1 - column)) & 1u) != 0;
}

inline double panel(Vec3 r, Vec3 c, Vec3 tu, Vec3 tv, double sx, double sy, double soft, double fall) {
    const double d = dot(r, c);
    if (d <= 0) return 0;
    // Dividing by d projects the ray onto the plane one unit along c, so sizes here are slopes,
    // not lengths.
    const double qx = dot(r, tu) / d, qy = dot(r, tv) / d;
    const double e =
        smoothstep(sx + soft, sx - soft, std::fabs(qx)) * smoothstep(sy + soft, sy - soft, std::fabs(qy));
    return e * (1 + (0.35 - 1) * fall * (qy / sy * 0.5 + 0.5));
}

// env(r, roughness) for roughness ≥ 0 over a studio given as a function of map coordinates (u, v).
inline Vec3 env(Vec3 r, double roughness, const std::function<Vec3(double, double)>& studio) {
    // The shift makes u run from about -0.065 to 0.935, so the studio function must accept values
    // below 0.
    const double u = 0.5 + std::atan2(r.x, -r.z) / 6.2831853 - 0.065;
    const double v = std::acos(std::clamp(r.y, -1.0, 1.0)) / 3.1415927;
    const Vec3 c = studio(u, v);
    // Taken from the uncapped colour. Bright lamps in the map count at 0.4 and the rest at 1.05,
    // with a smooth change between 1.8 and 9.
    const double lights = smoothstep(1.8, 9.0, std::max({c.x, c.y, c.z}));
    const Vec3 key = normalise({0.18, 0.6, 0.78});
    const Vec3 ku = normalise(cross({0, 1, 0}, key));
    const Vec3 kv = cross(key, ku);
    const double box = panel(r, key, ku, kv, 0.9, 0.38, 0.08 + 0.3 * roughness, 1.0);
    const double front =
        panel(r, {0, 0.12, 0.99}, {1, 0, 0}, normalise({0, 0.99, -0.12}), 1.4, 0.9, 0.35, 0.6);
    const Vec3 captured{std::min(c.x, 40.0), std::min(c.y, 40.0), std::min(c.z, 40.0)};
    return captured * (0.4 * lights + 1.05 * (1 - lights)) +
           Vec3{1.0, 0.99, 0.97} * (1.8 * box + 0.4 * front);
}

// Inverts env's mapping except for its shift of 0.065: (0.5, 0.5) gives (0, 0, -1), which env
// looks up at u = 0.435.
inline Vec3 uvDir(double u, double v) {
    const double theta = v * 3.1415927, phi = (u - 0.5) * 6.2831853;
    return {std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi)};
}

}  // namespace tessaron::models3d::mirror
