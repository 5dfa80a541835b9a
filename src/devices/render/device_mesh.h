// The four generators every mesh of the mini player device is made from, in points: a rounded-rectangle
// outline, a wall swept along an outline through a cross-section, a flat cap filling an outline and a
// surface of revolution about the crown's axis. Each gives a plain triangle list, three vertices a
// triangle, no index buffer; the renderer draws a frame at rest without culling, so winding carries no
// meaning there (a turning frame culls the faces turned away, wound by facingOut). All pure.
#pragma once

#include <optional>
#include <vector>

#include "models3d/controller_shader_records.h"
#include "models3d/mesh_primitives.h"

namespace tessaron {

// The device's vertex: position, unit normal, texture coordinate; eight floats, 32 bytes. The same
// record the controller meshes use, so the kit's vertex buffers serve both.
using MV = models3d::CV;
using DeviceMesh = std::vector<MV>;

// A closed outline: points counter-clockwise seen from +z with their outward unit normals.
using DeviceOutline = models3d::Outline;

// A step of a wall's cross-section: the point lies `inset` in from the outline at height `z`; its normal
// is the outline normal times `weight` with `nz` along z; `v` the texture coordinate across the wall.
struct ProfileStep {
    float inset = 0, z = 0, weight = 0, nz = 0, v = 0;
};

// A ring of a surface of revolution: a circle of radius `r` at `x` along the axis; its normal has `axial`
// along the axis and `radial` away from it.
struct LatheRing {
    float x = 0, r = 0, axial = 0, radial = 0, v = 0;
};

// A rectangle for a cap's texture coordinates: its lower-left corner and size.
struct TextureRect {
    float x = 0, y = 0, width = 1, height = 1;
};

// A rounded rectangle of half extents hw × hh with corners of radius r, `n` segments a corner, plus a
// point every 6 points or so along each straight side. A radius equal to both half extents gives a
// circle of 4(n + 1) points, each corner's last point repeating the next corner's first.
DeviceOutline roundedOutline(int n, float hw, float hh, float r);

// The wall swept along `outline` (moved by `offset`) through `profile`: 6 × points × (steps − 1)
// vertices; none for an empty outline or fewer than two steps. `inward` turns the normals inside.
DeviceMesh sweepWall(const DeviceOutline& outline, const std::vector<ProfileStep>& profile, bool inward,
                     models3d::Vec2 offset);

// A fan from `centre` over the outline shrunk by `inset`, at height z facing (0, 0, nz): 3 × points
// vertices. With `rect` the texture runs over it, v growing downward; else each vertex's uv is its xy.
DeviceMesh flatCap(const DeviceOutline& outline, const std::optional<TextureRect>& rect,
                   models3d::Vec2 centre, float inset, float z, float nz);

// The surface through `rings` turned about the line y = cy, z = 0 in N segments: angle 0 points along +z,
// growing toward +y. 6 × N × (rings − 1) vertices; none for fewer than two rings or no segments.
DeviceMesh lathe(const std::vector<LatheRing>& rings, int N, float cy);

// `mesh` with each triangle wound counter-clockwise as seen from the side its vertices' normals point to,
// so that a frame may cull the faces turned away; none when some triangle of area lies edge-on to its
// normals, so that which side it shows cannot be told. Triangles without area are kept as they are.
std::optional<DeviceMesh> facingOut(const DeviceMesh& mesh);

}  // namespace tessaron
