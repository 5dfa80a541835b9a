// The movie kinds count the average bit rates the movie writer aims at, so the estimate is the most a busy
// look takes (a quiet one comes out smaller); the others count bytes per pixel.
#include "export/export_estimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaron {

namespace {

// `bytes` as a whole number, held at the largest 64-bit value past it; 0 for none or less.
std::int64_t held(double bytes) {
    constexpr double top = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (!(bytes > 0)) return 0;
    if (bytes >= top) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(bytes);
}

}  // namespace

std::int64_t outputEstimate(VideoKind kind, PixelSize size, std::int64_t rate, double seconds) {
    double w = size.width, h = size.height;
    if (kind == VideoKind::gif) {
        const double s = std::min(gifLongSide / std::max({w, h, 1.0}), 1.0);
        w = std::max(2 * std::round(w * s / 2), 2.0);
        h = std::max(2 * std::round(h * s / 2), 2.0);
    }
    const double p = w * h;
    const double r = static_cast<double>(rate);
    const double t = std::max(0.0, seconds);
    switch (kind) {
        case VideoKind::mp4:
        case VideoKind::hevc: {
            const bool big = std::max(w, h) > 1920;
            std::int64_t b = big ? (r <= 30 ? 60'000'000 : 90'000'000) : (r <= 30 ? 20'000'000 : 30'000'000);
            if (kind == VideoKind::hevc && !big) b = b * 3 / 5;
            return held((static_cast<double>(b) + 256000) * 0.125 * t);
        }
        case VideoKind::proRes:
            return held((147'000'000.0 * p / 2'073'600 * r / 30 + 256000) * 0.125 * t);
        case VideoKind::gif:
            // 20 frames a second of about 0.6 bytes a pixel: what the dithered frames of a moving look
            // take (a still picture alone takes far less).
            return held(p * 12 * t);
        case VideoKind::still:
            return held(p * 1.5);
        case VideoKind::frames:
            return held(p * 1.5 * r * t + 32000 * t);
    }
    return 0;
}

}  // namespace tessaron
