// The device's pieces. Sizes are points: the case is 26 deep with edges rounded to 1.4, the face at
// z 13, the back at z −13; keys rise 4.5 above the face (1.8 when pressed).
#include "devices/render/device_parts.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessaron {
namespace {

using device::Material;
using models3d::Float4;
using models3d::Vec2;

// Turns a look into the meshes, materials and pictures that make up the device, in one coordinate
// system centred on the case. planDevice takes sizes and places from the geometry and appends
// case, screens, keys, screws, scoop and crown to a list whose order is the draw order. A piece is
// pushed first and then completed through parts.back(), so its quick mesh and picture must be set
// before the next push. Neighbouring pieces are separate meshes that meet because their numbers
// agree: change a radius, height or inset on both sides of a joint.
constexpr float kDevicePartsPi = 3.14159265f;

// The dish round the crown: how far in from the side at distance rho from the axis (3.6 deep at the
// barrel's 11.5, flush at 16).
float dishX(float hw, float rho) {
    // t falls from 1 at 11.5 to 0 at 16, and squaring it lets the dish run out level with the
    // side. Halfway, at 13.75, t is 0.5 and the dish 0.9 deep.
    const float t = 1 - (rho - 11.5f) / 4.5f;
    return hw - 3.6f * t * t;
}

// How far the case reaches in z at x: the flat faces at 13, then the rounded edge.
float caseLimit(float hw, float x) {
    const float d = x - (hw - 1.4f);
    if (d <= 0) return 13;
    return 11.6f + std::sqrt(std::max(0.0f, 1.96f - d * d));
}

// The distance from the crown's axis at which the dish leaves the case in direction theta, where 0
// points along z. Towards the face and the back the case is too thin for the full 16, so the rim
// is pulled in.
float rimRadius(float hw, float theta) {
    const float c = std::abs(std::cos(theta));
    // The case reaches z 11.6 at its very side, so 16 fits once |cos theta| is at most 0.725. Past
    // this test, 16 is known to lie outside, which the bisection needs.
    if (16 * c <= caseLimit(hw, hw)) return 16;
    float lo = 11.5f, hi = 16;
    // lo stays inside the case and hi outside. At theta 0 the dish is still 1.6 deep at radius 13,
    // where the case also reaches 13, so the search closes in on 13.
    for (int i = 0; i < 40; ++i) {
        const float mid = (lo + hi) / 2;
        if (c * mid < caseLimit(hw, dishX(hw, mid)))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The outline without the points inside its straight sides (each with the same normal as the points
// either side of it): a wall swept along a straight side is flat without them.
DeviceOutline cornersOnly(const DeviceOutline& outline) {
    // Exact equality is enough because roundedOutline copies a corner's last normal to the points
    // along the side after it.
    const auto same = [](const models3d::OutlinePoint& a, const models3d::OutlinePoint& b) {
        return a.normal.x == b.normal.x && a.normal.y == b.normal.y;
    };
    DeviceOutline corners;
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i)
        if (n < 3 || !same(outline[i], outline[(i + n - 1) % n]) || !same(outline[i], outline[(i + 1) % n]))
            corners.push_back(outline[i]);
    return corners;
}

// Every `n`th step of `profile`, and always its last.
std::vector<ProfileStep> everyNth(const std::vector<ProfileStep>& profile, std::size_t n) {
    std::vector<ProfileStep> kept;
    for (std::size_t k = 0; k < profile.size(); k += n) kept.push_back(profile[k]);
    // The last step must stay, since a cap starts where the wall ends. With 34 steps and n 2 the
    // loop stops at index 32 and this adds 33. The profile must not be empty.
    if ((profile.size() - 1) % n != 0) kept.push_back(profile.back());
    return kept;
}

// The lathes' segments round the crown's axis, and the fewer of their quick meshes.
constexpr int kLatheSegments = 352;
constexpr int kQuickLatheSegments = 88;

DevicePartPlan part(DeviceMesh mesh, Material material, Float4 base, Float4 accent = {}) {
    DevicePartPlan plan;
    plan.mesh = std::move(mesh);
    plan.material = material;
    plan.base = base;
    plan.accent = accent;
    return plan;
}

// A quad at height z facing +z, uv (0, 0) at its top-left.
DeviceMesh screenQuad(const DeviceGeometry::ScreenPlace& s, float z) {
    const MV tl{s.cx - s.hx, s.cy + s.hy, z, 0, 0, 1, 0, 0};
    const MV tr{s.cx + s.hx, s.cy + s.hy, z, 0, 0, 1, 1, 0};
    const MV br{s.cx + s.hx, s.cy - s.hy, z, 0, 0, 1, 1, 1};
    const MV bl{s.cx - s.hx, s.cy - s.hy, z, 0, 0, 1, 0, 1};
    return {tl, tr, br, tl, br, bl};
}

// Places 0, 1, 3 and 4 have fixed prints; any other index shows the key chosen in the look. Dim
// ink is the default, replaced for the play key, scene digits and a lit key.
KeyPrint keyPrint(std::size_t index, const DeviceLook& look, const RGB& socketInk) {
    const Theme& F = look.finish;
    KeyPrint print;
    print.finish = F;
    print.colour = F.dimInk();
    switch (index) {
        case 0:
            print.kind = KeyPrint::Kind::playPause;
            print.progress = look.playing ? 1 : 0;
            print.colour = F.ink;
            break;
        case 1:
            print.glyph = {KeyGlyph::Kind::loop};
            break;
        case 3:
            print.glyph = KeyGlyph::view(look.layout);
            break;
        case 4:
            print.glyph = {KeyGlyph::Kind::full};
            break;
        default: {
            const MiniKey key = look.key;
            if (key == MiniKey::scene1 || key == MiniKey::scene2 || key == MiniKey::scene3 ||
                key == MiniKey::scene4) {
                print.kind = KeyPrint::Kind::digit;
                // The distance from scene1 plus one, so scene3 prints 3; this needs the four
                // enumerators to be consecutive and in order.
                print.text = std::to_string(static_cast<int>(key) - static_cast<int>(MiniKey::scene1) + 1);
                print.colour = socketInk;
                break;
            }
            print.glyph = keyGlyph(key).value_or(KeyGlyph{});
            print.on = look.keyLit;
            if (look.keyLit) {
                const bool ownLive = key == MiniKey::record && (F.id == "graphite" || F.id == "paper");
                print.colour = ownLive ? F.live : F.ink;
            }
            break;
        }
    }
    return print;
}

}  // namespace

std::vector<std::pair<float, float>> scoopRim(float hw) {
    std::vector<std::pair<float, float>> samples{{0.0f, rimRadius(hw, 0)}};
    // Splits a span while its end radii differ by more than 0.03, at most ten times over.
    // Recursion takes the left half and the loop goes on with the right, so samples come out in
    // rising angle; a span adds just its right end, as its left is already listed.
    const std::function<void(float, float, float, float, int)> refine = [&](float a0, float r0, float a1,
                                                                            float r1, int depth) {
        if (depth <= 9) {
            while (std::abs(r1 - r0) > 0.03f) {
                const float m = (a0 + a1) / 2;
                const float rm = rimRadius(hw, m);
                ++depth;
                refine(a0, r0, m, rm, depth);
                a0 = m, r0 = rm;
                if (depth >= 10) break;
            }
        }
        samples.emplace_back(a1, r1);
    };
    for (int i = 0; i < 352; ++i) {
        const float a0 = 2 * kDevicePartsPi * static_cast<float>(i) / 352;
        // The last span ends at 2π rather than going back to 0, so the seam is listed twice and
        // the dish's u can run to 1.
        const float a1 = 2 * kDevicePartsPi * static_cast<float>(i + 1) / 352;
        refine(a0, rimRadius(hw, a0), a1, rimRadius(hw, a1), 0);
    }
    return samples;
}

DevicePlan planDevice(const DeviceLook& look, const DeviceStudio& studio, bool liveStage) {
    DevicePlan plan;
    plan.geometry = DeviceGeometry(look.layout, look.stageShape);
    const DeviceGeometry& g = plan.geometry;
    const Theme& F = look.finish;
    const float hw = static_cast<float>(g.size.width / 2);
    const float hh = static_cast<float>(g.size.height / 2);
    const Float4 C = deviceColour(F.bg);
    const Float4 K = deviceColour(F.keyColour());
    const Float4 P = deviceColour(F.keyEdge());
    const Float4 S = F.isLight ? Float4{0.78f, 0.78f, 0.79f, 1} : Float4{0.7f, 0.7f, 0.71f, 1};
    const Float4 printOrange{0.9f, 0.32f, 0.11f, 1};
    const RGB socketInk = F.ink.movedTowards(F.bg, 0.38);
    std::vector<DevicePartPlan>& parts = plan.parts;

    // The case: its edge band, the face plate and the back.
    const DeviceOutline O = roundedOutline(32, hw, hh, 12);
    std::vector<ProfileStep> edge;
    // A quarter circle from the face (inset 1.4, z 13, normal along z) to the side (inset 0, z
    // 11.6, normal outward). The next loop carries on to the back, and the quads between the two
    // arcs form the flat side, where v goes from 0 to 1.
    for (int k = 0; k <= 16; ++k) {
        const float a = static_cast<float>(k) / 16 * kDevicePartsPi / 2;
        edge.push_back({(1 - std::sin(a)) * 1.4f, 11.6f + std::cos(a) * 1.4f, std::sin(a), std::cos(a), 0});
    }
    for (int k = 0; k <= 16; ++k) {
        const float a = static_cast<float>(k) / 16 * kDevicePartsPi / 2;
        edge.push_back({(1 - std::cos(a)) * 1.4f, -11.6f - std::sin(a) * 1.4f, std::cos(a), -std::sin(a), 1});
    }
    parts.push_back(part(sweepWall(O, edge, false, {}), Material::caseEdge, C));
    // Coarser in both directions, yet the profile keeps its first and last steps, so it meets the
    // same caps.
    parts.back().quick = sweepWall(cornersOnly(roundedOutline(16, hw, hh, 12)), everyNth(edge, 2), false, {});
    // The inset of 1.4 is where the edge band ends, so the two share a boundary.
    parts.push_back(part(flatCap(O, std::nullopt, {}, 1.4f, 13, 1), Material::face, C, deviceAccent(F)));
    parts.push_back(part(flatCap(O, std::nullopt, {}, 1.4f, -13, -1), Material::back, C, printOrange));
    parts.back().picture = DevicePartPlan::Picture::backPrint;

    // The screens in their pockets, under glass.
    for (const DeviceGeometry::ScreenPlace& s : g.screens) {
        const DeviceOutline Q = roundedOutline(14, s.hx, s.hy, 9);
        parts.push_back(part(sweepWall(Q, {{0, 13, 1, 0, 0}, {0, 12.1f, 1, 0, 1}}, true, {s.cx, s.cy}),
                             Material::pocket, C));
        const bool stage = s.kind == DeviceGeometry::Screen::stage;
        const float live = stage && liveStage ? 1.0f : 0.0f;
        (stage ? plan.stagePart : plan.readoutPart) = parts.size();
        // The line above took parts.size() before this push, which makes it this piece's index; a
        // push in between would leave the plan pointing at the wrong piece.
        parts.push_back(part(screenQuad(s, 12.1f), Material::screen, {}, {s.hx, s.hy, live, 0}));
        parts.back().picture = !stage      ? DevicePartPlan::Picture::readout
                               : liveStage ? DevicePartPlan::Picture::liveStage
                                           : DevicePartPlan::Picture::stageStill;
        // Raised 0.02 above the face at 13, so the two do not compete for the same depth.
        parts.push_back(part(screenQuad(s, 13.02f), Material::glass, {}, {s.hx, s.hy, 0, 0}));
        parts.back().glass = true;
    }

    // The keys, or the empty socket in the middle place.
    if (g.keyY) {
        const DeviceOutline Q = roundedOutline(12, 14, 14, 7);
        for (std::size_t i = 0; i < g.keyXs.size(); ++i) {
            const float x = g.keyXs[i];
            const Vec2 c{x, *g.keyY};
            if (i == 2 && look.key == MiniKey::none) {
                parts.push_back(part(sweepWall(Q, {{0, 13, 1, 0, 0}, {0, 11.2f, 1, 0, 1}}, true, c),
                                     Material::socketWall, C));
                parts.push_back(part(flatCap(Q, std::nullopt, c, 0, 11.2f, 1), Material::socketFloor, C,
                                     deviceColour(socketInk)));
                continue;
            }
            // The play key stays down while playing and the middle key while lit; the others never
            // go down.
            const bool pressed = (i == 0 && look.playing) || (i == 2 && look.keyLit);
            const float top = pressed ? 14.8f : 17.5f;
            const Float4 colour = pressed ? P : K;
            std::vector<ProfileStep> body = {{0, 12.5f, 1, 0, 0}, {0, top - 3, 1, 0, 0}};
            // Starts at 1 because the step at top − 3 is already listed. A raised key rounds from
            // z 14.5 with no inset to z 17.5 with inset 3, where the top cap begins.
            for (int k = 1; k <= 10; ++k) {
                const float a = static_cast<float>(k) * kDevicePartsPi / 20;
                body.push_back(
                    {(1 - std::cos(a)) * 3, top - 3 + std::sin(a) * 3, std::cos(a), std::sin(a), 0});
            }
            parts.push_back(part(sweepWall(Q, body, false, c), Material::keyBody, colour));
            parts.back().quick = sweepWall(cornersOnly(Q), everyNth(body, 2), false, c);
            // The texture spans the key's full 28 × 28 while the cap is 3 smaller all round, so
            // along its middle the cap shows 3/28 to 25/28 of the picture.
            parts.push_back(part(flatCap(Q, TextureRect{x - 14, *g.keyY - 14, 28, 28}, c, 3, top, 1),
                                 Material::keyTop, colour));
            parts.back().picture = DevicePartPlan::Picture::keyTop;
            parts.back().keyPrint = keyPrint(i, look, socketInk);
        }
    }

    // The screws, flush in their counterbores on the back.
    const DeviceOutline A = roundedOutline(16, 7.6f, 7.6f, 7.6f);
    const DeviceOutline B = roundedOutline(16, 7.9f, 7.9f, 7.9f);
    const Vec2 screws[4] = {
        {-(hw - 21), hh - 21}, {hw - 21, hh - 21}, {-(hw - 21), -(hh - 21)}, {hw - 21, -(hh - 21)}};
    const float angles[4] = {0.3f, 1.1f, 0.75f, 0.05f};
    // Stands on the counterbore's floor at −11.4 and rounds off to −12.92 with inset 0.5, matching
    // the face cap below; that leaves the head 0.08 short of the back at −13.
    std::vector<ProfileStep> head = {{0, -11.4f, 1, 0, 0}, {0, -12.42f, 1, 0, 0}};
    for (int k = 1; k <= 6; ++k) {
        const float a = static_cast<float>(k) * kDevicePartsPi / 12;
        head.push_back(
            {(1 - std::cos(a)) * 0.5f, -12.42f - std::sin(a) * 0.5f, std::cos(a), -std::sin(a), 0});
    }
    for (int i = 0; i < 4; ++i) {
        const Vec2 c = screws[i];
        parts.push_back(
            part(sweepWall(B, {{0, -13, 1, 0, 0}, {0, -11.4f, 1, 0, 1}}, true, c), Material::pocket, C));
        parts.push_back(part(flatCap(B, std::nullopt, c, 0, -11.4f, -1), Material::pocket, C));
        parts.push_back(part(sweepWall(A, head, false, c), Material::screwEdge, S));
        // A circle has no side points for cornersOnly to drop, so a coarser outline is made
        // instead: 36 points for 68.
        parts.back().quick = sweepWall(roundedOutline(8, 7.6f, 7.6f, 7.6f), everyNth(head, 2), false, c);
        parts.push_back(part(flatCap(A, std::nullopt, c, 0.5f, -12.92f, -1), Material::screwFace, S,
                             {angles[i], c.x, c.y, 7.6f}));
    }

    // The scoop round the crown.
    const float wy = g.wheel[1];
    const std::vector<std::pair<float, float>> rim = scoopRim(hw);
    DeviceMesh dish;
    dish.reserve((rim.size() - 1) * 48 * 6);
    auto dishPoint = [&](float theta, float rimR, int s, int steps) {
        // Spreads the steps between the barrel and this angle's own rim, so the last ring lands on
        // the cut edge however far in it lies.
        const float rho = 11.5f + (rimR - 11.5f) * static_cast<float>(s) / static_cast<float>(steps);
        // The derivative of dishX, 1.6 at the barrel and 0 at radius 16. Change both together, or
        // the normals no longer fit the surface.
        const float slope = 7.2f * (1 - (rho - 11.5f) / 4.5f) / 4.5f;
        const float sn = std::sin(theta), cs = std::cos(theta);
        float nx = 1, ny = -slope * sn, nz = -slope * cs;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        nx /= length, ny /= length, nz /= length;
        // v is measured against the full 16, not the local rim: at theta 0, where the rim is near
        // 13, it stops at about 0.33.
        return MV{dishX(hw, rho),      wy + rho * sn, rho * cs, nx, ny, nz, theta / (2 * kDevicePartsPi),
                  (rho - 11.5f) / 4.5f};
    };
    // Rings from the crown out to the rim, every `stride`th rim sample (and the last) round the axis.
    auto dishMesh = [&](std::size_t stride, int steps, DeviceMesh& mesh) {
        for (std::size_t q = 0; q + 1 < rim.size(); q += stride) {
            // Clamped to the last sample, so the ring closes even when the stride does not divide
            // the number of spans.
            const std::size_t next = std::min(q + stride, rim.size() - 1);
            for (int s = 0; s < steps; ++s) {
                const MV a = dishPoint(rim[q].first, rim[q].second, s, steps);
                const MV b = dishPoint(rim[next].first, rim[next].second, s, steps);
                const MV c = dishPoint(rim[next].first, rim[next].second, s + 1, steps);
                const MV d = dishPoint(rim[q].first, rim[q].second, s + 1, steps);
                mesh.insert(mesh.end(), {a, b, c, a, c, d});
            }
        }
    };
    dishMesh(1, 48, dish);
    parts.push_back(part(std::move(dish), Material::scoop, C));
    dishMesh(4, 8, parts.back().quick);

    // The crown: the scoop's floor, the stem, the barrel, its rounded top edge and the end cap.
    auto spun = [&](DevicePartPlan p) {
        p.spin = true;
        return p;
    };
    // Each lathed piece, with its quick mesh in fewer segments.
    auto lathed = [&](const std::vector<LatheRing>& rings, Material material, Float4 base) {
        DevicePartPlan p = part(lathe(rings, kLatheSegments, wy), material, base);
        p.quick = lathe(rings, kQuickLatheSegments, wy);
        return p;
    };
    // The outer radius of 11.51 reaches 0.01 past the dish's inner edge at 11.5, covering the
    // joint. This piece belongs to the case and is not spun.
    parts.push_back(lathed({{hw - 3.6f, 7, 1, 0, 0}, {hw - 3.6f, 11.51f, 1, 0, 0}}, Material::scoop, C));
    // Begins 0.5 behind the scoop's floor and ends 0.1 inside the barrel, so neither joint leaves
    // a gap.
    parts.push_back(spun(lathed({{hw - 4.1f, 7, 0, 1, 0}, {hw - 2.5f, 7, 0, 1, 1}}, Material::screwEdge, S)));
    std::vector<LatheRing> barrel = {{hw - 2.6f, 7, -1, 0, 0}, {hw - 2.6f, 11, -1, 0, 0}};
    for (int k = 1; k <= 6; ++k) {
        const float a = static_cast<float>(k) * kDevicePartsPi / 12;
        barrel.push_back(
            {hw - 2.1f - 0.5f * std::cos(a), 11 + 0.5f * std::sin(a), -std::cos(a), std::sin(a), 0});
    }
    // The rings before this one have v 0, so v changes only along the barrel's side.
    barrel.push_back({hw + 9.6f, 11.5f, 0, 1, 1});
    parts.push_back(spun(lathed(barrel, Material::crownBarrel, C)));
    std::vector<LatheRing> rounded;
    // At k 0 the ring and its normal match the barrel's end, and at k 10 the cap's edge (radius
    // 9.1 at hw + 12), so the shading runs on without a crease.
    for (int k = 0; k <= 10; ++k) {
        const float a = static_cast<float>(k) * kDevicePartsPi / 20;
        rounded.push_back({hw + 9.6f + 2.4f * std::sin(a), 9.1f + 2.4f * std::cos(a), std::sin(a),
                           std::cos(a), static_cast<float>(k) / 10});
    }
    parts.push_back(spun(lathed(rounded, Material::crownEdge, C)));
    parts.push_back(spun(lathed({{hw + 12, 9.1f, 1, 0, 0}, {hw + 12, 0, 1, 0, 1}}, Material::crownCap, C)));

    // The floor the device floats over.
    const float y = -(hh + 46);
    auto floorPoint = [y](float x, float z) { return MV{x, y, z, 0, 1, 0, 0, 0}; };
    // Kept out of `parts` and coloured from the studio, not the look.
    plan.ground = part({floorPoint(-3000, -3000), floorPoint(3000, -3000), floorPoint(3000, 3000),
                        floorPoint(-3000, -3000), floorPoint(3000, 3000), floorPoint(-3000, 3000)},
                       Material::ground, {studio.backdrop[0], studio.backdrop[1], studio.backdrop[2], 1});
    return plan;
}

}  // namespace tessaron
