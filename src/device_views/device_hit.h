// Where the pointer lands on the mini player device: the resting camera the device faces front under,
// a face point projected into the view, the crown's rectangle, and what a click hits (a key, the readout
// screen or the crown). Plain geometry: points in view points with the origin at the top left.
#pragma once

#include <array>
#include <optional>

#include "devices/render/device_geometry.h"
#include "models3d/mat4.h"

namespace tessaron {

struct DeviceRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool contains(std::array<double, 2> p) const {
        return p[0] >= x && p[0] <= x + width && p[1] >= y && p[1] <= y + height;
    }
};

// What a click on the device hits.
struct DeviceHit {
    enum class Kind { key, readout, roller };
    Kind kind = Kind::key;
    int key = 0;  // the key's index from the left, for a key
    friend bool operator==(const DeviceHit&, const DeviceHit&) = default;
};

// A right-handed view matrix looking from `eye` at `target` with `up` upward.
models3d::Mat4 lookAt(std::array<float, 3> eye, std::array<float, 3> target, std::array<float, 3> up);
// The face point (x, y) on the key tops' plane (z = 17) in a view of `width` × `height` points, seen by
// the resting camera.
std::array<double, 2> projectOnFace(const DeviceGeometry& geometry, std::array<double, 2> point, double width,
                                    double height);
// The crown's rectangle on the device's right edge.
DeviceRect rollerRect(const DeviceGeometry& geometry, double width, double height);
// What point `p` hits: the crown, a key, the first readout screen, or nothing.
std::optional<DeviceHit> deviceHit(const DeviceGeometry& geometry, std::array<double, 2> p, double width,
                                   double height);
// Whether the device at `yaw` degrees faces front: within 1° of a whole turn.
bool facesFront(float yaw);

}  // namespace tessaron
