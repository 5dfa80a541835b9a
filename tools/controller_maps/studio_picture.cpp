// Each light is a rounded rectangle on the sphere, placed by its azimuth (0 straight ahead, positive to
// the right) and elevation, with a soft edge and a slightly hotter centre, and a faint spill of its
// light on the walls around it. Everything is a function of the direction alone, so the map meets
// itself without a seam behind the scene.
#include "controller_maps/studio_picture.h"

#include <algorithm>
#include <cmath>

namespace tessaron::tools {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;

float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct Light {
    float azimuth;    // degrees, 0 ahead, positive to the right
    float elevation;  // degrees above the horizon
    float halfWidth;  // degrees across
    float halfHeight;
    float soft;   // degrees of the soft edge
    float peak;   // brightest channel
    float spill;  // brightness of its glow on the walls, as a share of the peak
};

constexpr Light kLights[] = {
    {30.0f, 34.0f, 24.0f, 13.0f, 3.0f, 6.5f, 0.035f},  // the broad softbox above right of the front
    {-55.0f, 12.0f, 3.5f, 28.0f, 1.5f, 4.5f, 0.03f},   // the tall strip on the left
    {105.0f, 10.0f, 14.0f, 18.0f, 2.5f, 2.6f, 0.03f},  // the box at the right side
};
constexpr float kTint[3] = {1.0f, 0.985f, 0.96f};  // the lights' warm white

// The angular offsets of direction (azimuth, elevation) from a light's centre, in degrees; across is
// measured along the circle of latitude, so it shrinks toward the poles.
void offsets(const Light& light, float azimuth, float elevation, float& across, float& up) {
    float d = azimuth - light.azimuth;
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    across = d * std::cos(elevation * kDegree);
    up = elevation - light.elevation;
}

}  // namespace

void studioLight(float x, float y, float z, float out[3]) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length <= 0.0f) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    x /= length;
    y /= length;
    z /= length;
    const float elevation = std::asin(std::clamp(y, -1.0f, 1.0f)) / kDegree;
    const float azimuth = std::atan2(x, -z) / kDegree;

    // The room: a dark floor, pale walls, a dimmer ceiling.
    const float floorShare = smooth(-0.02f, -0.18f, y);
    const float ceilingShare = smooth(0.55f, 0.8f, y);
    float room = 0.26f * (1.0f - floorShare) + 0.035f * floorShare;
    room = room * (1.0f - ceilingShare) + 0.12f * ceilingShare;
    // The wall behind the camera is a little darker than the one ahead.
    room *= 0.85f + 0.15f * std::cos(azimuth * kDegree) * (1.0f - floorShare);

    float light = 0.0f;
    float spill = 0.0f;
    for (const Light& l : kLights) {
        float across = 0.0f, up = 0.0f;
        offsets(l, azimuth, elevation, across, up);
        const float ex = smooth(l.halfWidth + l.soft, l.halfWidth - l.soft, std::fabs(across));
        const float ey = smooth(l.halfHeight + l.soft, l.halfHeight - l.soft, std::fabs(up));
        const float rx = across / l.halfWidth, ry = up / l.halfHeight;
        const float centre = 0.88f + 0.12f * std::max(0.0f, 1.0f - 0.5f * (rx * rx + ry * ry));
        light = std::max(light, l.peak * ex * ey * centre);
        const float sx = across / (2.5f * l.halfWidth + 10.0f), sy = up / (2.5f * l.halfHeight + 10.0f);
        spill += l.peak * l.spill * std::exp(-(sx * sx + sy * sy));
    }
    for (int c = 0; c < 3; ++c) out[c] = std::max(room + spill, light) * kTint[c];
}

FloatPicture studioPicture(int width, int height) {
    FloatPicture picture;
    if (width < 1 || height < 1) return picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int row = 0; row < height; ++row) {
        const float theta = (static_cast<float>(row) + 0.5f) / static_cast<float>(height) * kPi;
        for (int column = 0; column < width; ++column) {
            const float phi =
                ((static_cast<float>(column) + 0.5f) / static_cast<float>(width) - 0.5f) * 2.0f * kPi;
            const float x = std::sin(theta) * std::sin(phi);
            const float y = std::cos(theta);
            const float z = -std::sin(theta) * std::cos(phi);
            float* out = &picture.rgb[(static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(column)) *
                                      3];
            studioLight(x, y, z, out);
        }
    }
    return picture;
}

}  // namespace tessaron::tools
