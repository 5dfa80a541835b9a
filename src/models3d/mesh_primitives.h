// The toolbox every controller solid is made with: 2D outline makers, profile makers and surface builders
// that turn outlines, profiles and a few numbers into non-indexed triangle lists of CV vertices. All pure.
// Units are model millimetres, z up, the case's top face at z = 0. Every quad is six vertices in the order
// (p00, p10, p11, p00, p11, p01), the first index running along the outline (or around the axis), the
// second across it. Normals are per vertex, never averaged.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "models3d/controller_shader_records.h"

namespace tessaron::models3d {

struct Vec2 {
    float x = 0, y = 0;
    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr bool operator==(Vec2 a, Vec2 b) = default;
};

// A point of a closed outline, counter-clockwise seen from +z; the normal (unit) points out of the shape.
struct OutlinePoint {
    Vec2 position;
    Vec2 normal;
};
using Outline = std::vector<OutlinePoint>;

// One piece of a cross-section in a vertical plane (first coordinate along x, second along z).
struct ProfileSegment {
    Vec2 a, b;
    Vec2 normalA, normalB;
};
using Profile = std::vector<ProfileSegment>;
using CapPolygon = std::vector<Vec2>;
using Vertices = std::vector<CV>;

// A rectangle (cx, cy, half width, half height) that a cap's texture coordinates map onto the unit square.
struct Rect {
    float cx = 0, cy = 0, hw = 1, hh = 1;
};

// A rounded rectangle centred on the origin with one corner radius, clamped to 0.01…min(hw, hh) − 0.01:
// 4·(segments + 1) points, none on the straight edges.
Outline roundRect(int segments, float halfWidth, float halfHeight, float radius);
// The same with a radius per corner (+x+y, −x+y, −x−y, +x−y), straight edges split in pieces of about 8.
Outline roundRectCorners(int segments, float halfWidth, float halfHeight, std::array<float, 4> radii);

// Appends a straight segment from a to b, its normal the direction turned a quarter counter-clockwise.
void appendSegment(Profile& list, Vec2 a, Vec2 b);
// Appends `count` segments along the arc about `centre` from angle a0 to a1, normals radial (negated
// when inward).
void appendArc(Profile& list, int count, bool inward, Vec2 centre, float radius, float startAngle,
               float endAngle);

// A key lever's cross-section in (x, z): its segments, its two cap polygons (body and lip) and the index
// of its top segment.
struct KeyProfile {
    Profile segments;
    std::vector<CapPolygon> caps;
    int topSegment = 11;
};
KeyProfile keyProfile(float length, float edgeRound);

// The side wall swept along `outline`, with optional quarter-circle fillets of `segments` steps at top and
// bottom. Sweep coordinates (v 0 at the foot, 1 at the top).
Vertices wall(const Outline& outline, int segments, Vec2 centre, float zBottom, float zTop, float topRound,
              float bottomRound);
// The same wall with a top round-over of its own radius at every outline point.
Vertices wallVaried(const Outline& outline, const std::vector<float>& topRounds, int segments, Vec2 centre,
                    float zBottom, float zTop, float bottomRound);
// A flat fan filling the outline shrunk by `inset` at height z; rectangle coordinates from `rect`.
Vertices flatCap(const Outline& outline, bool facesDown, Vec2 centre, float inset, float z, Rect rect);
// An upward flat fan filling the outline shrunk point by point.
Vertices insetCap(const Outline& outline, const std::vector<float>& insets, Vec2 centre, float z, Rect rect);
// A concave paraboloid dish of `rings` rings filling the shrunk outline, its middle `depth` below rimZ.
Vertices dishCap(const Outline& outline, const std::vector<float>& insets, int rings, Vec2 centre, float rimZ,
                 float depth, Rect rect);
// Straight walls plus top and bottom fans (fixed-window coordinates).
Vertices prism(const Outline& outline, Vec2 centre, float zBottom, float zTop);
// A flat ring between two outlines (paired by index) with both faces and both walls.
Vertices ringSlab(const Outline& outer, const Outline& inner, Vec2 centre, float z0, float z1);
// The side of a cylinder.
Vertices cylinderWall(int segments, bool inward, Vec2 centre, float radius, float z0, float z1);
// A flat annulus (a disc when the inner radius is tiny).
Vertices flatRing(bool facesUp, int segments, Vec2 centre, float innerRadius, float outerRadius, float z);
// A profile in the xz plane pulled along y from y0 to y1; segments `keep` rejects are left out; caps fill
// each cap polygon at both ends when asked.
Vertices extrudeAlongY(bool caps, const std::function<bool(int)>& keep, const Profile& profile,
                       const std::vector<CapPolygon>& capPolygons, float xOffset, float y0, float y1);
// A copy with nx and ny negated: an outward wall becomes the lining of a hole.
Vertices turnInward(const Vertices& vertices);

}  // namespace tessaron::models3d
