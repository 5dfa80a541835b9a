// The device's mesh generators.
#include "devices/render/device_mesh.h"

#include <cmath>
#include <utility>

namespace tessaron {
namespace {

using models3d::Vec2;

// Builds triangle meshes as plain vertex lists from outlines, cross-sections and rings, and
// rewinds them on request. roundedOutline makes the closed loop that sweepWall extrudes through a
// profile and flatCap fills as a fan, both wrapping from the last point to the first; lathe works
// from rings instead. Winding does not follow the normals here (a cap facing down is wound like
// one facing up), so a caller who wants to cull must pass the mesh through facingOut, which can
// refuse it.
constexpr float kDeviceMeshPi = 3.1415925f;

// Scales the normal to unit length, so callers may pass its parts in any proportion; a zero normal
// stays zero instead of dividing by zero.
MV vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0) nx /= length, ny /= length, nz /= length;
    return {x, y, z, nx, ny, nz, u, v};
}

}  // namespace

DeviceOutline roundedOutline(int n, float hw, float hh, float r) {
    DeviceOutline outline;
    if (n < 1) return outline;
    const Vec2 centres[4] = {
        {hw - r, hh - r}, {-(hw - r), hh - r}, {-(hw - r), -(hh - r)}, {hw - r, -(hh - r)}};
    const float starts[4] = {0, kDeviceMeshPi / 2, kDeviceMeshPi, 3 * kDeviceMeshPi / 2};
    auto cornerPoint = [&](int corner, int i) {
        const float a = starts[corner] + static_cast<float>(i) / static_cast<float>(n) * kDeviceMeshPi / 2;
        const Vec2 normal{std::cos(a), std::sin(a)};
        return models3d::OutlinePoint{centres[corner] + normal * r, normal};
    };
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= n; ++i) outline.push_back(cornerPoint(corner, i));
        // Copied, not referenced: the pushes below may move the vector's storage.
        const models3d::OutlinePoint last = outline.back();
        const Vec2 next = cornerPoint((corner + 1) % 4, 0).position;
        const Vec2 side = next - last.position;
        // Rounds down, so steps are 6 points or longer. A side of 14 gives 2 steps and one point
        // halfway, at 7; a side under 12 gets none.
        const int steps = static_cast<int>(std::sqrt(side.x * side.x + side.y * side.y) / 6);
        for (int j = 1; steps >= 2 && j < steps; ++j)
            outline.push_back(
                {last.position + side * (static_cast<float>(j) / static_cast<float>(steps)), last.normal});
    }
    return outline;
}

DeviceMesh sweepWall(const DeviceOutline& outline, const std::vector<ProfileStep>& profile, bool inward,
                     Vec2 offset) {
    DeviceMesh mesh;
    if (outline.empty() || profile.size() < 2) return mesh;
    const std::size_t count = outline.size();
    // Flips only the xy part of the normal; nz, the positions and the winding stay as they are.
    const float s = inward ? -1.0f : 1.0f;
    mesh.reserve(6 * count * (profile.size() - 1));
    auto at = [&](std::size_t i, std::size_t k, float u) {
        const models3d::OutlinePoint& o = outline[i % count];
        const ProfileStep& p = profile[k];
        const Vec2 point = o.position + offset - o.normal * p.inset;
        return vertex(point.x, point.y, p.z, s * o.normal.x * p.weight, s * o.normal.y * p.weight, p.nz, u,
                      p.v);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const float u0 = static_cast<float>(i) / static_cast<float>(count);
        // u is taken from the unwrapped index although the position wraps: with 4 points the last
        // quad runs from 0.75 to 1, not back to 0.
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(count);
        for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
            const MV a = at(i, k, u0), b = at(i + 1, k, u1), c = at(i + 1, k + 1, u1), d = at(i, k + 1, u0);
            mesh.insert(mesh.end(), {a, b, c, a, c, d});
        }
    }
    return mesh;
}

DeviceMesh flatCap(const DeviceOutline& outline, const std::optional<TextureRect>& rect, Vec2 centre,
                   float inset, float z, float nz) {
    DeviceMesh mesh;
    mesh.reserve(3 * outline.size());
    auto at = [&](Vec2 p) {
        float u = p.x, v = p.y;
        if (rect) {
            u = (p.x - rect->x) / rect->width;
            // Measured down from the rectangle's top edge: with y 0 and height 28, a point at y 25
            // gets 3 / 28, about 0.107.
            v = (rect->y + rect->height - p.y) / rect->height;
        }
        return MV{p.x, p.y, z, 0, 0, nz, u, v};
    };
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const models3d::OutlinePoint& a = outline[i];
        const models3d::OutlinePoint& b = outline[(i + 1) % outline.size()];
        mesh.push_back(at(centre));
        // `centre` shifts the outline as well as placing the hub, so outlines are given about the
        // origin.
        mesh.push_back(at(a.position + centre - a.normal * inset));
        mesh.push_back(at(b.position + centre - b.normal * inset));
    }
    return mesh;
}

DeviceMesh lathe(const std::vector<LatheRing>& rings, int N, float cy) {
    DeviceMesh mesh;
    if (rings.size() < 2 || N < 1) return mesh;
    mesh.reserve(6 * static_cast<std::size_t>(N) * (rings.size() - 1));
    auto at = [&](const LatheRing& ring, int i) {
        // The modulo puts the end of the last segment exactly on angle 0, leaving no crack, while
        // u still reaches 1.
        const float t = 2 * kDeviceMeshPi * static_cast<float>(i % N) / static_cast<float>(N);
        const float sn = std::sin(t), cs = std::cos(t);
        return vertex(ring.x, cy + ring.r * sn, ring.r * cs, ring.axial, ring.radial * sn, ring.radial * cs,
                      static_cast<float>(i) / static_cast<float>(N), ring.v);
    };
    for (std::size_t q = 0; q + 1 < rings.size(); ++q) {
        for (int i = 0; i < N; ++i) {
            const MV a0 = at(rings[q], i), a1 = at(rings[q], i + 1);
            const MV b0 = at(rings[q + 1], i), b1 = at(rings[q + 1], i + 1);
            mesh.insert(mesh.end(), {a0, a1, b1, a0, b1, b0});
        }
    }
    return mesh;
}

std::optional<DeviceMesh> facingOut(const DeviceMesh& mesh) {
    DeviceMesh wound = mesh;
    for (std::size_t i = 0; i + 2 < wound.size(); i += 3) {
        const MV& a = wound[i];
        const MV& b = wound[i + 1];
        const MV& c = wound[i + 2];
        const float ux = b.px - a.px, uy = b.py - a.py, uz = b.pz - a.pz;
        const float vx = c.px - a.px, vy = c.py - a.py, vz = c.pz - a.pz;
        const float gx = uy * vz - uz * vy, gy = uz * vx - ux * vz, gz = ux * vy - uy * vx;
        const float nx = a.nx + b.nx + c.nx, ny = a.ny + b.ny + c.ny, nz = a.nz + b.nz + c.nz;
        const float area = std::sqrt(gx * gx + gy * gy + gz * gz);
        if (area < 1e-6f) continue;
        const float along = gx * nx + gy * ny + gz * nz;
        // along / (area × normal length) is the cosine between the face and its summed normals.
        // Below 0.05, within about 3 degrees of edge-on, the whole mesh is refused.
        if (std::abs(along) < 0.05f * area * std::sqrt(nx * nx + ny * ny + nz * nz)) return std::nullopt;
        // Whole vertices change places, so each keeps its normal and uv. For (0, 0), (1, 0), (0,
        // 1) with normals along −z, `along` is −3 and the last two swap.
        if (along < 0) std::swap(wound[i + 1], wound[i + 2]);
    }
    return wound;
}

}  // namespace tessaron
