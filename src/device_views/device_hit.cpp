/*
 * Works out where points on the device's face land in a view and which part lies under the
 * pointer. The resting camera is built from the device's size and the view's aspect, and
 * projectOnFace sends points through it. rollerRect and deviceHit project two points 100 units
 * apart to get the scale, then size their targets by it. Nothing is kept between calls.
 */
#include "device_views/device_hit.h"

#include <algorithm>
#include <cmath>

namespace tessaron {
namespace {

using models3d::Mat4;
using models3d::Vec4;

std::array<float, 3> deviceHitCross(std::array<float, 3> a, std::array<float, 3> b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::array<float, 3> deviceHitNormalised(std::array<float, 3> v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero or NaN length returns the vector unchanged instead of dividing by it.
    if (!(length > 0)) return v;
    return {v[0] / length, v[1] / length, v[2] / length};
}

float deviceHitDot(std::array<float, 3> a, std::array<float, 3> b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Projection × view of the resting camera for a view of aspect `aspect`.
Mat4 restingCamera(const DeviceGeometry& geometry, double aspect) {
    const double w = geometry.size.width, h = geometry.size.height;
    // The height of the scene in view, large enough for both directions. For a 300 × 400 device at
    // aspect 0.5 the candidates are 470.4, 572 and 780; 780 wins and gives a width of 390, which
    // is 1.3 × 300.
    const double span = std::max({470.4, 1.43 * h, 1.3 * w / std::max(aspect, 0.01)});
    const float ty = static_cast<float>(-0.025 * h - 18.4);
    const double pitch = 2 * M_PI / 180;
    const std::array<float, 3> target{0, ty, 0};
    const std::array<float, 3> eye{0, ty + static_cast<float>(5000 * std::sin(pitch)),
                                   static_cast<float>(5000 * std::cos(pitch))};
    // At the eye's distance of 5000, this makes `span` fill the view's height.
    const float g = static_cast<float>(10000 / span);
    const Mat4 projection = Mat4::columns({g / static_cast<float>(aspect), 0, 0, 0}, {0, g, 0, 0},
                                          {0, 0, -6.75f, -1}, {0, 0, -31050, 0});
    return projection * lookAt(eye, target, {0, 1, 0});
}

}  // namespace

Mat4 lookAt(std::array<float, 3> eye, std::array<float, 3> target, std::array<float, 3> up) {
    // `up` must not be parallel to the viewing direction, or the cross product is zero and the
    // matrix collapses.
    const auto f = deviceHitNormalised({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
    const auto s = deviceHitNormalised(deviceHitCross(f, up));
    const auto u = deviceHitCross(s, f);
    return Mat4::columns({s[0], u[0], -f[0], 0}, {s[1], u[1], -f[1], 0}, {s[2], u[2], -f[2], 0},
                         {-deviceHitDot(s, eye), -deviceHitDot(u, eye), deviceHitDot(f, eye), 1});
}

std::array<double, 2> projectOnFace(const DeviceGeometry& geometry, std::array<double, 2> point, double width,
                                    double height) {
    const double aspect = width / std::max(height, 1.0);
    const Vec4 clip = restingCamera(geometry, aspect) *
                      Vec4{static_cast<float>(point[0]), static_cast<float>(point[1]), 17, 1};
    const double x = clip.x / clip.w, y = clip.y / clip.w;
    // Maps −1…1 to view points and flips y, which grows downward there: (0.5, 0.5) in a 400 × 300
    // view gives (300, 75).
    return {(x + 1) / 2 * width, (1 - y) / 2 * height};
}

DeviceRect rollerRect(const DeviceGeometry& geometry, double width, double height) {
    // View points per face unit: if the two points land at 200 and 380, `k` is 1.8.
    const double k = (projectOnFace(geometry, {100, 0}, width, height)[0] -
                      projectOnFace(geometry, {0, 0}, width, height)[0]) /
                     100;
    const auto c = projectOnFace(geometry, {geometry.size.width / 2, geometry.wheel[1]}, width, height);
    // From 10 units inside the right edge to 18 outside, centred on the wheel's height.
    return {c[0] - 10 * k, c[1] - 17.5 * k, 28 * k, 35 * k};
}

std::optional<DeviceHit> deviceHit(const DeviceGeometry& geometry, std::array<double, 2> p, double width,
                                   double height) {
    const double k = (projectOnFace(geometry, {100, 0}, width, height)[0] -
                      projectOnFace(geometry, {0, 0}, width, height)[0]) /
                     100;
    // Also catches NaN; without a positive scale nothing can be hit.
    if (!(k > 0)) return std::nullopt;
    // Tested first, so the crown wins where it overlaps a key or the readout.
    if (rollerRect(geometry, width, height).contains(p)) return DeviceHit{DeviceHit::Kind::roller, 0};
    if (geometry.keyY) {
        for (std::size_t i = 0; i < geometry.keyXs.size(); ++i) {
            const auto q = projectOnFace(geometry, {geometry.keyXs[i], *geometry.keyY}, width, height);
            // A square reaching 16 units each way from the key's centre, edges included; where two
            // overlap, the lower index wins.
            if (std::abs(p[0] - q[0]) <= 16 * k && std::abs(p[1] - q[1]) <= 16 * k)
                return DeviceHit{DeviceHit::Kind::key, static_cast<int>(i)};
        }
    }
    // No key under the point: the first readout screen.
    const auto screen = std::find_if(geometry.screens.begin(), geometry.screens.end(),
                                     [](const auto& s) { return s.kind == DeviceGeometry::Screen::readout; });
    if (screen != geometry.screens.end()) {
        const auto q = projectOnFace(geometry, {screen->cx, screen->cy}, width, height);
        if (std::abs(p[0] - q[0]) <= screen->hx * k && std::abs(p[1] - q[1]) <= screen->hy * k)
            return DeviceHit{DeviceHit::Kind::readout, 0};
    }
    return std::nullopt;
}

bool facesFront(float yaw) {
    // fmod keeps the sign, hence the abs: −359.5 becomes 359.5, half a degree from 360, and counts
    // as front, while 721 leaves exactly 1 and doesn't.
    const float m = std::abs(std::fmod(yaw, 360.0f));
    return m < 1 || std::abs(m - 360) < 1;
}

}  // namespace tessaron
