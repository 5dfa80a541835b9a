// The parts mounted on a controller's edges. Sockets are flat quads just outside the case that the
// shader draws as holes; the standing parts (slider, crown, knob) are built in a frame of their edge,
// z pointing out of the case, and placed by the mesh's transform.
#include <algorithm>

#include "models3d/case_fixtures.h"
#include "models3d/face_parts.h"

namespace tessaron {

namespace {

using Edge = ControllerForm::EdgePart;
using EdgeCase = Edge::Kind::Case;
using Mesh = ControllerRenderer::Mesh;
using models3d::Mat4;
using models3d::Outline;
using models3d::Surface;
using models3d::Vertices;

models3d::CV at(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    return {x, y, z, nx, ny, nz, u, v};
}

// The result becomes the mesh's style, which tells the shader which hole to draw. Crowns and knobs
// would also get 3, but buildEdgeParts never sends them this way.
float socketStyle(EdgeCase kind) {
    switch (kind) {
        case EdgeCase::jack:
            return 0;
        case EdgeCase::hole:
            return 1;
        case EdgeCase::slot:
            return 2;
        default:
            return 3;  // usb, and a slider drawn on an end
    }
}

// The frame of an edge: x along it, z out of the case, the origin at the part's centre on the edge.
Mat4 edgeFrame(Edge::Side side, float w, float h, float along, float z) {
    // On the far edge local x runs along the edge and local y points down through the case. On the
    // two ends local y runs along the edge and local x goes through the depth. All three frames
    // are plain rotations with a shift, without mirroring, so the solids keep their winding.
    switch (side) {
        case Edge::Side::top:
            return Mat4::columns({1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {along - w / 2, h / 2, z, 1});
        case Edge::Side::right:
            // On an end, the distance along is counted from the far edge: with a depth of 100, a
            // part at 20 sits at y = 50 − 20 = 30.
            return Mat4::columns({0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {w / 2, h / 2 - along, z, 1});
        case Edge::Side::left:
            break;
    }
    // The left end is handled after the switch, so that every path returns a frame. It is the
    // right end's frame turned round to point towards −x.
    return Mat4::columns({0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {-w / 2, h / 2 - along, z, 1});
}

void buildSocket(const ControllerProfile& profile, const Edge& edge, const Emit& emit) {
    const float w = static_cast<float>(profile.size.width), h = static_cast<float>(profile.size.depth);
    // The part's height is turned into model z, where the face is 0: with a body of 12, a part at
    // 6 lies at z = −6.
    const float z = static_cast<float>(edge.up - profile.form.body);
    const float hw = static_cast<float>(edge.width / 2), hh = static_cast<float>(edge.height / 2);
    const float along = static_cast<float>(edge.along);
    // The quad reaches 1 beyond the hole on each side: a hole 8 by 3 gets a quad 10 by 5. The rect
    // set below keeps the hole's own centre and half sizes, so the shader can tell the opening
    // from its surround.
    const float z0 = z - hh - 1, z1 = z + hh + 1;
    Vertices quad;
    float material = 19;
    models3d::Vec4 rect;
    ControllerRenderer::Float3 colour{0, 0, 0};
    if (edge.side == Edge::Side::top) {
        // Set 0.06 outside the case, because a quad in the plane of the wall would fight with it
        // for depth.
        const float xc = along - w / 2, y = h / 2 + 0.06f;
        const float a0 = xc - hw - 1, a1 = xc + hw + 1;
        quad = {at(a0, y, z0, 0, 1, 0, 0, 0), at(a1, y, z0, 0, 1, 0, 1, 0), at(a1, y, z1, 0, 1, 0, 1, 1),
                at(a0, y, z0, 0, 1, 0, 0, 0), at(a1, y, z1, 0, 1, 0, 1, 1), at(a0, y, z1, 0, 1, 0, 0, 1)};
        rect = {xc, z, hw, hh};
    } else {
        // An end: the left one, or the right one facing the other way.
        const float yc = h / 2 - along;
        const float sign = edge.side == Edge::Side::right ? 1.0f : -1.0f;
        const float x = sign * (w / 2 + 0.06f);
        const float a0 = yc - hw - 1, a1 = yc + hw + 1;
        // Both ends use the same vertex order, so it is the normal's sign that says which way the
        // quad faces.
        quad = {at(x, a0, z0, sign, 0, 0, 0, 0), at(x, a1, z0, sign, 0, 0, 1, 0),
                at(x, a1, z1, sign, 0, 0, 1, 1), at(x, a0, z0, sign, 0, 0, 0, 0),
                at(x, a1, z1, sign, 0, 0, 1, 1), at(x, a0, z1, sign, 0, 0, 0, 1)};
        material = 21;
        rect = {yc, z, hw, hh};
        // Only a slot on an end of a finish with ink takes the body's colour; every other socket
        // stays black, those on the far edge included.
        if (edge.kind.is == EdgeCase::slot && profile.finish.ink) colour = floats(profile.finish.body);
    }
    emit(quad, material, colour, [&](Mesh& m) {
        // Blended because the quad is larger than the hole and lies in front of the case, which
        // has to show around it.
        m.blended = true;
        m.rect = rect;
        // Half the shorter side gives fully rounded ends: 9 by 3 gets a corner of 1.5 and becomes
        // a pill, and equal sides become a circle.
        m.corner = std::min(hw, hh);
        m.style = socketStyle(edge.kind.is);
        m.dome = 0.07f;
    });
}

void buildMounted(const ControllerProfile& profile, const Edge& edge, const Emit& emit) {
    const float hw = static_cast<float>(edge.width / 2), hh = static_cast<float>(edge.height / 2);
    // Everything below is built around the local origin with z = 0 at the case's edge, so each
    // mesh must be given this transform or it would appear in the middle of the controller.
    const Mat4 place =
        edgeFrame(edge.side, static_cast<float>(profile.size.width), static_cast<float>(profile.size.depth),
                  static_cast<float>(edge.along), static_cast<float>(edge.up - profile.form.body));
    const ControllerRenderer::Float3 c = floats(edge.kind.colour);
    const float finishMetal = static_cast<float>(profile.finish.metal);
    switch (edge.kind.is) {
        case EdgeCase::slider: {
            // The track is the part's colour mixed with black, which sets it off from the thumb in
            // the plain colour.
            const ControllerRenderer::Float3 shade = floats(edge.kind.colour.mixed(RGB{}, 0.18));
            const Outline body = models3d::roundRectCorners(10, hw, hh, {hh, hh, hh, hh});
            const auto plain = [&](Mesh& m) { m.transform = place; };
            const auto thumbRough = [&](Mesh& m) {
                m.transform = place;
                m.rough = 0.42f;
            };
            // The wall starts at −0.3, inside the case, so no gap shows where the track meets the
            // edge. The cap after it uses the same 0.2 inset and 0.25 height, and the two have to
            // agree to close the solid.
            emit(models3d::wall(body, 12, {0, 0}, -0.3f, 0.25f, 0.2f, 0), 4, shade, plain);
            emit(models3d::flatCap(body, false, {0, 0}, 0.2f, 0.25f, {0, 0, hw, hh}), 5, shade, plain);
            const Outline thumb = models3d::roundRectCorners(10, 2.25f, 2.25f, {2.25f, 2.25f, 2.25f, 2.25f});
            // The thumb sits at one end of the track, 0.25 short of its tip: for a width of 10 it
            // is centred at 2.5 and spans 0.25 to 4.75.
            emit(models3d::wall(thumb, 12, {hw - 2.5f, 0}, 0, 3.5f, 0.9f, 0), 4, c, thumbRough);
            emit(models3d::flatCap(thumb, false, {hw - 2.5f, 0}, 0.9f, 3.5f, {hw - 2.5f, 0, 2.25f, 2.25f}), 5,
                 c, thumbRough);
            return;
        }
        case EdgeCase::crown: {
            // For a crown the part's height gives the radius and half its width gives how far it
            // stands out. The edge rounding is 0.3 of the radius up to 1.2: a radius of 3 gives
            // 0.9, while 5 would give 1.5 and is held at 1.2.
            const float r = hh, q = std::min(0.3f * r, 1.2f);
            const Outline round = models3d::roundRectCorners(18, r, r, {r, r, r, r});
            emit(models3d::wall(round, 12, {0, 0}, -0.5f, hw, q, 0), 6, c, [&](Mesh& m) {
                m.transform = place;
                m.rect = {0, 0, r, r};
                m.rough = 0.32f;
                m.metal = finishMetal;
                m.surface = Surface::blast;
            });
            emit(models3d::flatCap(round, false, {0, 0}, q, hw, {0, 0, r, r}), 5, c, [&](Mesh& m) {
                m.transform = place;
                m.rough = 0.3f;
                m.metal = finishMetal;
                m.surface = Surface::blast;
            });
            return;
        }
        case EdgeCase::knob: {
            const float r = hh;
            const Outline round = models3d::roundRectCorners(20, r, r, {r, r, r, r});
            const auto metal = [&](float rough) {
                // The roughness is captured by copy because it is a parameter that ends when this
                // outer lambda returns. The transform and radius are locals of the function and
                // are held by reference, so emit has to run the step before it returns.
                return [&, rough](Mesh& m) {
                    m.transform = place;
                    m.rect = {0, 0, r, r};
                    m.rough = rough;
                    // A knob is metal whatever the finish, unlike the crown, which takes the
                    // finish's value.
                    m.metal = 1;
                    m.surface = Surface::blast;
                };
            };
            emit(models3d::wall(round, 12, {0, 0}, -0.5f, hw, 0.8f, 0), 4, c, metal(0.32f));
            emit(models3d::flatCap(round, false, {0, 0}, 0.8f, hw, {0, 0, r, r}), 7, c, metal(0.36f));
            return;
        }
        default:
            return;
    }
}

}  // namespace

// Meshes come out in the order of the form's list, and each part is finished before the next
// begins.
void buildEdgeParts(const ControllerProfile& profile, const Emit& emit) {
    for (const Edge& edge : profile.form.edge) {
        switch (edge.kind.is) {
            case EdgeCase::slider:
                // A slider stands on the far edge; on the right end it shows as a flat socket, on the
                // left end not at all.
                if (edge.side == Edge::Side::top) buildMounted(profile, edge, emit);
                if (edge.side == Edge::Side::right) buildSocket(profile, edge, emit);
                break;
            // Crowns and knobs are built as solids on any of the three sides, since edgeFrame has
            // a frame for each.
            case EdgeCase::crown:
            case EdgeCase::knob:
                buildMounted(profile, edge, emit);
                break;
            default:
                buildSocket(profile, edge, emit);
                break;
        }
    }
}

}  // namespace tessaron
