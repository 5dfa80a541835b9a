/*
 * Lays a grid of bars over the picture: moving waves give each grid point a level, the beat's
 * pulse scales it, and the result picks both the bar's colour and its opacity.
 */
#include "devices/render/device_stage_picture.h"

#include <algorithm>
#include <cmath>

namespace tessaron {

std::vector<DeviceStagePicture::Bar> DeviceStagePicture::bars(double w, double h) const {
    std::vector<Bar> out;
    if (h <= 2.5 || w <= 2.5 || palette.empty()) return out;
    const double t = time;
    const double beats = 2 * t;
    const double p = beats - std::floor(beats);
    const double amp = static_cast<long long>(std::floor(beats)) % 4 == 0 ? 0.28 : 0.16;
    // The pulse jumps to 1 + 2.2 × 0.28 = 1.616 on every fourth beat, 1.352 on the others, and
    // decays within the beat; at time 0 there is none.
    const double boost = t > 0 ? 1 + 2.2 * amp * std::exp(-5 * p) : 1;
    const auto n = static_cast<double>(palette.size());
    for (double y = 2.5; y < h; y += 5) {
        const double yn = y / h;
        const double c = std::cos(7 * yn - 0.5 - 0.55 * t);
        for (double x = 2.5; x < w; x += 5) {
            const double xn = x / w;
            const double a = c * 0.5 * std::sin(0.8 * t + 9 * xn + 0.7) + 0.5;
            const double level =
                std::pow(std::max(a * (0.5 * std::sin(11 * (yn + xn) + 1.4 - 1.25 * t) + 0.5), 0.0), 1.4);
            const double v = std::min(boost * level, 1.0);
            // A level of 1 gives floor(n) = n, one past the last colour, so the index is held to n
            // − 1.
            const auto index = static_cast<std::size_t>(std::min(n - 1, std::floor(v * n)));
            out.push_back(
                {x - 1.3, y - 0.7, 2.6, 1.4, palette[index], v > 0.18 ? std::min(v + 0.35, 1.0) : 0.18});
        }
    }
    return out;
}

}  // namespace tessaron
