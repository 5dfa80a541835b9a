/*
 * Builds the triangle lists of the models' shapes from two kinds of input: closed outlines in the
 * xy plane, and profiles in the xz plane stretched along y. Walls describe their section as a row
 * of entries, which sweep carries round the outline; caps are fans from the centre, and prism and
 * ringSlab join such pieces into bodies. Triangles share no vertices, so neighbouring faces can
 * have different normals at the same place. Values given per point, such as insets and roundings,
 * are matched to the outline by index, so both must come in the same order and number.
 */
#include "models3d/mesh_primitives.h"

#include <algorithm>
#include <numbers>

namespace tessaron::models3d {
namespace {

constexpr float kMeshPrimitivesPi = std::numbers::pi_v<float>;
constexpr float kQuarter = kMeshPrimitivesPi / 2;

float length(Vec2 v) { return std::hypot(v.x, v.y); }

CV vertex(float x, float y, float z, float nx, float ny, float nz, float u = 0, float v = 0) {
    return CV{x, y, z, nx, ny, nz, u, v};
}

// Appends the quad (p00, p10, p11, p00, p11, p01).
void quad(Vertices& out, const CV& p00, const CV& p10, const CV& p11, const CV& p01) {
    // The corners go round the quad, so both triangles turn the same way and share the diagonal
    // from p00 to p11.
    out.insert(out.end(), {p00, p10, p11, p00, p11, p01});
}

// Maps the rectangle to 0 to 1 with v running down from its top edge: for centre 0, hw 10 and hh
// 5, the point (-10, 5) gives (0, 0) and (10, -5) gives (1, 1). Neither half size may be zero.
std::array<float, 2> rectUV(Rect r, float x, float y) {
    return {(x - (r.cx - r.hw)) / (2 * r.hw), ((r.cy + r.hh) - y) / (2 * r.hh)};
}

float clampRadius(float r, float hw, float hh) {
    // Holds the radius 0.01 under the shorter half side and not below 0.01: 20 on half sides of 10
    // and 5 becomes 4.99, and 0 becomes 0.01, so a corner's points do not fall together.
    return std::max(std::min(r, std::min(hw, hh) - 0.01f), 0.01f);
}

// The order is top right, top left, bottom left, bottom right. The outline functions rely on it:
// corner c covers the quarter turn that starts at c × 90 degrees.
std::array<Vec2, 4> cornerCentres(float hw, float hh, const std::array<float, 4>& r) {
    return {Vec2{hw - r[0], hh - r[0]}, Vec2{-(hw - r[1]), hh - r[1]}, Vec2{-(hw - r[2]), -(hh - r[2])},
            Vec2{hw - r[3], -(hh - r[3])}};
}

// One entry of a wall's profile: how far inside the outline, at what height, and the normal's radial and
// vertical parts.
struct ProfileEntry {
    float inset, z, nr, nz;
};

// Joins neighbouring outline points and neighbouring entries with quads, so n points and e entries
// give n × (e - 1) × 6 vertices. Entries must run from bottom to top for the quads to turn the
// same way as the outline.
Vertices sweep(const Outline& outline, Vec2 centre,
               const std::function<ProfileEntry(int point, int entry)>& at, int entries) {
    Vertices out;
    const int n = static_cast<int>(outline.size());
    // One entry makes no strip, and the v coordinate below divides by entries - 1.
    if (n == 0 || entries < 2) return out;
    out.reserve(static_cast<size_t>(n) * static_cast<size_t>(entries - 1) * 6);
    // `index` wraps round to find the point but `u` does not, so the closing strip ends at u = 1
    // instead of running back to 0.
    const auto make = [&](int index, int u, int e) {
        const OutlinePoint& p = outline[static_cast<size_t>(index)];
        const ProfileEntry pe = at(index, e);
        // The inset moves the point against its outward normal, that is, into the shape.
        const Vec2 pos = p.position + centre - p.normal * pe.inset;
        float nx = p.normal.x * pe.nr, ny = p.normal.y * pe.nr, nz = pe.nz;
        const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (l > 0) nx /= l, ny /= l, nz /= l;
        return vertex(pos.x, pos.y, pe.z, nx, ny, nz, static_cast<float>(u) / static_cast<float>(n),
                      static_cast<float>(e) / static_cast<float>(entries - 1));
    };
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        for (int k = 0; k + 1 < entries; ++k) {
            quad(out, make(i, i, k), make(j, i + 1, k), make(j, i + 1, k + 1), make(i, i, k + 1));
        }
    }
    return out;
}

// The fan (middle, A', B') over the outline with each point shrunk by inset(i), at height z.
Vertices fan(const Outline& outline, Vec2 centre, const std::function<float(int)>& inset, float z, float nz,
             const std::function<std::array<float, 2>(float, float)>& uv) {
    Vertices out;
    const int n = static_cast<int>(outline.size());
    // The triangles meet at `centre`, so the outline must be such that each of its points can be
    // seen from there.
    out.reserve(static_cast<size_t>(n) * 3);
    const auto at = [&](float x, float y) {
        const auto t = uv(x, y);
        return vertex(x, y, z, 0, 0, nz, t[0], t[1]);
    };
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const OutlinePoint& a = outline[static_cast<size_t>(i)];
        const OutlinePoint& b = outline[static_cast<size_t>(j)];
        const Vec2 pa = a.position + centre - a.normal * inset(i);
        const Vec2 pb = b.position + centre - b.normal * inset(j);
        out.push_back(at(centre.x, centre.y));
        out.push_back(at(pa.x, pa.y));
        out.push_back(at(pb.x, pb.y));
    }
    return out;
}

}  // namespace

// Each corner has segments + 1 points with both ends included; 12 segments make 52 points in all.
// The straight sides arise between the last point of a corner and the first of the next, which
// have the same normal, so a side is shaded flat. `segments` must be at least 1, as the angle is
// divided by it.
Outline roundRect(int segments, float halfWidth, float halfHeight, float radius) {
    const float r = clampRadius(radius, halfWidth, halfHeight);
    const auto q = cornerCentres(halfWidth, halfHeight, {r, r, r, r});
    Outline out;
    out.reserve(4 * static_cast<size_t>(segments + 1));
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k <= segments; ++k) {
            const float a = static_cast<float>(c) * kQuarter +
                            static_cast<float>(k) / static_cast<float>(segments) * kQuarter;
            const Vec2 n{std::cos(a), std::sin(a)};
            out.push_back({q[static_cast<size_t>(c)] + n * r, n});
        }
    }
    return out;
}

// Like roundRect, but with a radius for each corner, counterclockwise from the top right, and with
// extra points on long sides, so that a value given per point can change along a side. The number
// of points therefore depends on the size as well as on `segments`.
Outline roundRectCorners(int segments, float halfWidth, float halfHeight, std::array<float, 4> radii) {
    std::array<float, 4> r{};
    for (size_t c = 0; c < 4; ++c) r[c] = clampRadius(radii[c], halfWidth, halfHeight);
    const auto q = cornerCentres(halfWidth, halfHeight, r);
    const auto point = [&](int c, int k) {
        const float a = static_cast<float>(c) * kQuarter +
                        static_cast<float>(k) / static_cast<float>(segments) * kQuarter;
        const Vec2 n{std::cos(a), std::sin(a)};
        return OutlinePoint{q[static_cast<size_t>(c)] + n * r[static_cast<size_t>(c)], n};
    };
    Outline out;
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k <= segments; ++k) out.push_back(point(c, k));
        // A copy, not a reference: the push_back calls below may move the vector's storage.
        const OutlinePoint last = out.back();
        const Vec2 first = point((c + 1) % 4, 0).position;
        // One piece for each full 8 units: a side of 40 has 5 pieces and so 4 added points, while
        // one of 15 counts as a single piece and gets none.
        const int pieces = static_cast<int>(length(first - last.position) * 0.125f);
        if (pieces >= 2) {
            for (int j = 1; j < pieces; ++j) {
                out.push_back({last.position + (first - last.position) *
                                                   (static_cast<float>(j) / static_cast<float>(pieces)),
                               last.normal});
            }
        }
    }
    return out;
}

void appendSegment(Profile& list, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const float l = length(d);
    // The normal points to the left of the direction from a to b: going up gives (-1, 0). A
    // profile must therefore run clockwise round its body for its faces to look outwards. A
    // segment without length gets a zero normal.
    const Vec2 n = l > 0 ? Vec2{-d.y / l, d.x / l} : Vec2{};
    list.push_back({a, b, n, n});
}

// Splits the arc into `count` straight pieces whose end normals lie along the radius, so the
// pieces shade as one curve; `inward` turns them towards the centre.
void appendArc(Profile& list, int count, bool inward, Vec2 centre, float radius, float startAngle,
               float endAngle) {
    const float sign = inward ? -1.0f : 1.0f;
    for (int k = 0; k < count; ++k) {
        const float alpha =
            startAngle + (endAngle - startAngle) * static_cast<float>(k) / static_cast<float>(count);
        // The same formula as for alpha, one step on, so that a piece ends exactly where the next
        // begins.
        const float beta =
            startAngle + (endAngle - startAngle) * static_cast<float>(k + 1) / static_cast<float>(count);
        const Vec2 na{std::cos(alpha), std::sin(alpha)};
        const Vec2 nb{std::cos(beta), std::sin(beta)};
        list.push_back({centre + na * radius, centre + nb * radius, na * sign, nb * sign});
    }
}

KeyProfile keyProfile(float length, float edgeRound) {
    // The cap at 3 keeps the first segment, from -3.25 up to -r, pointing upwards; otherwise its
    // normal would turn round.
    const float r = std::min(edgeRound, 3.0f);
    KeyProfile out;
    Profile& s = out.segments;
    appendSegment(s, {0, -3.25f}, {0, -r});
    // Runs from 180 to 90 degrees in ten steps round the centre (r, -r), so the fillet starts at
    // (0, -r) and ends at (r, 0), where the straight segments on either side meet it.
    const auto filletAngle = [](int k) { return kMeshPrimitivesPi - static_cast<float>(k) * kQuarter / 10; };
    const auto filletPoint = [&](float a) { return Vec2{r + r * std::cos(a), r * std::sin(a) - r}; };
    for (int k = 0; k < 10; ++k) {
        const float a0 = filletAngle(k), a1 = filletAngle(k + 1);
        s.push_back(
            {filletPoint(a0), filletPoint(a1), {std::cos(a0), std::sin(a0)}, {std::cos(a1), std::sin(a1)}});
    }
    appendSegment(s, {r, 0}, {length, 0});
    // From here the profile goes down the far end, back along the underside at -2, and round a lip
    // that reaches down to -3.6 near x = 0, closing at the first point.
    appendSegment(s, {length, 0}, {length, -2.0f});
    appendSegment(s, {length, -2.0f}, {1.2f, -2.0f});
    appendSegment(s, {1.2f, -2.0f}, {1.2f, -3.6f});
    appendSegment(s, {1.2f, -3.6f}, {0.35f, -3.6f});
    appendSegment(s, {0.35f, -3.6f}, {0, -3.25f});
    // The section is split at -2 into body and lip because extrudeAlongY fans a cap out from the
    // mean of its corners, which does not suit the bent shape as a whole.
    CapPolygon body{{0, -2.0f}, {0, -r}};
    for (int k = 0; k <= 10; ++k) body.push_back(filletPoint(filletAngle(k)));
    body.push_back({length, 0});
    body.push_back({length, -2.0f});
    out.caps = {body, {{0, -2.0f}, {1.2f, -2.0f}, {1.2f, -3.6f}, {0.35f, -3.6f}, {0, -3.25f}}};
    // Segment 0 is the front, 1 to 10 are the fillet and 11 is the top face; a segment added
    // before it would shift this index.
    out.topSegment = 11;
    return out;
}

// Lists the entries from bottom to top, the same for all outline points, and leaves the rest to
// sweep. At the ends the wall is inset by its rounding, so a cap that is to close it needs the
// same inset.
Vertices wall(const Outline& outline, int segments, Vec2 centre, float zBottom, float zTop, float topRound,
              float bottomRound) {
    std::vector<ProfileEntry> profile;
    const float n = static_cast<float>(segments);
    if (bottomRound > 0) {
        for (int k = 0; k <= segments; ++k) {
            // The angle falls from 90 degrees to 0: the first entry lies at zBottom, inset by
            // bottomRound and facing down; the last stands upright at zBottom + bottomRound.
            const float a = (n - static_cast<float>(k)) / n * kQuarter;
            profile.push_back({(1 - std::cos(a)) * bottomRound,
                               zBottom + bottomRound - std::sin(a) * bottomRound, std::cos(a), -std::sin(a)});
        }
    } else {
        profile.push_back({0, zBottom, 1, 0});
    }
    profile.push_back({0, zTop - topRound, 1, 0});
    if (topRound > 0) {
        // Starts at 1 because the entry for angle 0 was just added as the end of the straight
        // stretch. With topRound 2 and zTop 10 the arc runs from height 8 to 10 and ends with
        // inset 2.
        for (int k = 1; k <= segments; ++k) {
            const float a = static_cast<float>(k) / n * kQuarter;
            profile.push_back({(1 - std::cos(a)) * topRound, zTop - topRound + std::sin(a) * topRound,
                               std::cos(a), std::sin(a)});
        }
    }
    return sweep(
        outline, centre, [&](int, int e) { return profile[static_cast<size_t>(e)]; },
        static_cast<int>(profile.size()));
}

// A wall whose top rounding differs from point to point. The entries are stored as angles, and the
// height and inset are worked out per point; `topRounds` is read by outline index without a check,
// so it needs a value for each point.
Vertices wallVaried(const Outline& outline, const std::vector<float>& topRounds, int segments, Vec2 centre,
                    float zBottom, float zTop, float bottomRound) {
    struct Angle {
        float a;
        bool flat;
    };
    std::vector<Angle> angles;
    if (bottomRound > 0) {
        for (int k = 0; k <= 6; ++k)
            angles.push_back({-kQuarter * (1 - static_cast<float>(k) / 6) - 0.0001f, false});
    } else {
        // Marked flat because its angle 0 would otherwise be read as the start of the top arc.
        angles.push_back({0, true});
    }
    angles.push_back({0, false});
    for (int k = 1; k <= segments; ++k)
        angles.push_back({static_cast<float>(k) / static_cast<float>(segments) * kQuarter, false});
    const auto at = [&](int point, int e) {
        const Angle& g = angles[static_cast<size_t>(e)];
        if (g.flat) return ProfileEntry{0, zBottom, 1, 0};
        const float c = std::cos(g.a), s = std::sin(g.a);
        if (g.a < 0)
            return ProfileEntry{(1 - c) * bottomRound, zBottom + bottomRound + s * bottomRound, c, s};
        // With zTop 10 a point of rounding 2 goes from height 8 to 10, and one of rounding 0 has
        // its top entries together at 10.
        const float r = topRounds[static_cast<size_t>(point)];
        return ProfileEntry{(1 - c) * r, zTop - r + s * r, c, s};
    };
    return sweep(outline, centre, at, static_cast<int>(angles.size()));
}

// Facing down changes the normal alone; the order of the corners stays that of an upward cap. An
// inset equal to the wall's rounding makes the cap meet the wall's rim.
Vertices flatCap(const Outline& outline, bool facesDown, Vec2 centre, float inset, float z, Rect rect) {
    return fan(
        outline, centre, [&](int) { return inset; }, z, facesDown ? -1.0f : 1.0f,
        [&](float x, float y) { return rectUV(rect, x, y); });
}

// Given wallVaried's `topRounds` as `insets`, the cap meets that wall's upper edge at each point.
Vertices insetCap(const Outline& outline, const std::vector<float>& insets, Vec2 centre, float z, Rect rect) {
    return fan(
        outline, centre, [&](int i) { return insets[static_cast<size_t>(i)]; }, z, 1.0f,
        [&](float x, float y) { return rectUV(rect, x, y); });
}

// A hollow cap: the rim lies at rimZ and the middle `depth` lower, with a parabola between, so
// halfway out the surface is three quarters of the depth down. It needs at least one ring, since
// the radius is divided by `rings`.
Vertices dishCap(const Outline& outline, const std::vector<float>& insets, int rings, Vec2 centre, float rimZ,
                 float depth, Rect rect) {
    Vertices out;
    const int n = static_cast<int>(outline.size());
    if (n == 0) return out;
    std::vector<Vec2> q;
    for (int i = 0; i < n; ++i) {
        const OutlinePoint& p = outline[static_cast<size_t>(i)];
        // Kept relative to the centre, so that scaling by t shrinks the outline towards it.
        q.push_back(p.position - p.normal * insets[static_cast<size_t>(i)]);
    }
    const auto ring = [&](int k, int i) {
        const float t = static_cast<float>(k) / static_cast<float>(rings);
        const Vec2 qi = q[static_cast<size_t>(i)];
        const Vec2 p = centre + qi * t;
        // The lower bound keeps the divisions below defined for a point that falls on the centre.
        const float rho = std::max(length(qi), 0.001f);
        // The slope of the parabola at this distance, by which the normal leans towards the
        // middle.
        const float s = 2 * depth * t / rho;
        float nx = -s * qi.x / rho, ny = -s * qi.y / rho, nz = 1;
        const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
        nx /= l, ny /= l, nz /= l;
        const auto uv = rectUV(rect, p.x, p.y);
        return vertex(p.x, p.y, rimZ - (1 - t * t) * depth, nx, ny, nz, uv[0], uv[1]);
    };
    const auto middleUV = rectUV(rect, centre.x, centre.y);
    const CV middle = vertex(centre.x, centre.y, rimZ - depth, 0, 0, 1, middleUV[0], middleUV[1]);
    // The innermost ring is closed with triangles to the middle and the others with quads: 4 rings
    // make one fan and 3 bands.
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        out.insert(out.end(), {middle, ring(1, i), ring(1, j)});
    }
    for (int k = 1; k < rings; ++k) {
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            quad(out, ring(k, i), ring(k + 1, i), ring(k + 1, j), ring(k, j));
        }
    }
    return out;
}

Vertices prism(const Outline& outline, Vec2 centre, float zBottom, float zTop) {
    // With both roundings 0 the 12 segments have no effect; the wall is a single straight band.
    Vertices out = wall(outline, 12, centre, zBottom, zTop, 0, 0);
    // Texture coordinates come from a window of 2 × 2 units round the centre, not from the
    // outline's size: the centre gives (0.5, 0.5) and a point 1 unit to its right has u = 1.
    const auto window = [&](float x, float y) {
        return std::array<float, 2>{(x - centre.x + 1) / 2, (centre.y + 1 - y) / 2};
    };
    const auto none = [](int) { return 0.0f; };
    const Vertices top = fan(outline, centre, none, zTop, 1, window);
    const Vertices bottom = fan(outline, centre, none, zBottom, -1, window);
    out.insert(out.end(), top.begin(), top.end());
    out.insert(out.end(), bottom.begin(), bottom.end());
    return out;
}

// Pairs the two outlines by index and takes the count from `outer`, so `inner` needs the same
// number of points, starting on the same side.
Vertices ringSlab(const Outline& outer, const Outline& inner, Vec2 centre, float z0, float z1) {
    Vertices out;
    const int n = static_cast<int>(outer.size());
    if (n == 0) return out;
    for (const float z : {z0, z1}) {
        const float nz = z == z1 ? 1.0f : -1.0f;
        const auto at = [&](const Outline& o, int i) {
            const Vec2 p = o[static_cast<size_t>(i)].position + centre;
            return vertex(p.x, p.y, z, 0, 0, nz);
        };
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            quad(out, at(outer, i), at(outer, j), at(inner, j), at(inner, i));
        }
    }
    const Vertices outside = wall(outer, 12, centre, z0, z1, 0, 0);
    out.insert(out.end(), outside.begin(), outside.end());
    // The hole's wall is built like an outer one and then has its normals reversed to look into
    // the hole.
    for (CV v : wall(inner, 12, centre, z0, z1, 0, 0)) {
        v.nx = -v.nx, v.ny = -v.ny, v.nz = -v.nz;
        out.push_back(v);
    }
    return out;
}

Vertices cylinderWall(int segments, bool inward, Vec2 centre, float radius, float z0, float z1) {
    Vertices out;
    const float sign = inward ? -1.0f : 1.0f;
    // 1 for a height of 0.001 or more and less for a thinner wall, 0.5 for 0.0005, without
    // dividing by zero at height 0.
    const float vTop = (z1 - z0) / std::max(z1 - z0, 0.001f);
    const auto at = [&](float a, float z, float v) {
        const float c = std::cos(a), s = std::sin(a);
        return vertex(centre.x + radius * c, centre.y + radius * s, z, c * sign, s * sign, 0, 0, v);
    };
    for (int k = 0; k < segments; ++k) {
        const float a0 = 2 * kMeshPrimitivesPi * static_cast<float>(k) / static_cast<float>(segments);
        const float a1 = 2 * kMeshPrimitivesPi * static_cast<float>(k + 1) / static_cast<float>(segments);
        quad(out, at(a0, z0, 0), at(a1, z0, 0), at(a1, z1, vTop), at(a0, z1, vTop));
    }
    return out;
}

Vertices flatRing(bool facesUp, int segments, Vec2 centre, float innerRadius, float outerRadius, float z) {
    Vertices out;
    const float nz = facesUp ? 1.0f : -1.0f;
    const auto at = [&](float a, float r) {
        return vertex(centre.x + r * std::cos(a), centre.y + r * std::sin(a), z, 0, 0, nz);
    };
    for (int k = 0; k < segments; ++k) {
        const float a0 = 2 * kMeshPrimitivesPi * static_cast<float>(k) / static_cast<float>(segments);
        const float a1 = 2 * kMeshPrimitivesPi * static_cast<float>(k + 1) / static_cast<float>(segments);
        // With an inner radius of 0 the ring closes to a disc, and the second triangle of each
        // quad has no area.
        quad(out, at(a0, outerRadius), at(a1, outerRadius), at(a1, innerRadius), at(a0, innerRadius));
    }
    return out;
}

// The profile's second coordinate becomes z and its normals get no y part. `keep` receives the
// segment's index, so a caller can leave out a face such as keyProfile's topSegment; without it
// all segments are built. The caps do not depend on `keep`.
Vertices extrudeAlongY(bool caps, const std::function<bool(int)>& keep, const Profile& profile,
                       const std::vector<CapPolygon>& capPolygons, float xOffset, float y0, float y1) {
    Vertices out;
    for (size_t s = 0; s < profile.size(); ++s) {
        if (keep && !keep(static_cast<int>(s))) continue;
        const ProfileSegment& g = profile[s];
        const auto at = [&](Vec2 p, Vec2 n, float y) { return vertex(p.x + xOffset, y, p.y, n.x, 0, n.y); };
        quad(out, at(g.a, g.normalA, y0), at(g.b, g.normalB, y0), at(g.b, g.normalB, y1),
             at(g.a, g.normalA, y1));
    }
    if (!caps) return out;
    for (const CapPolygon& polygon : capPolygons) {
        if (polygon.empty()) continue;
        Vec2 c{};
        for (const Vec2 p : polygon) c = c + p;
        // The fan starts from the mean of the corners, so each polygon should be convex. The test
        // for an empty one above protects this division.
        c = c * (1.0f / static_cast<float>(polygon.size()));
        // Both ends use the same corners and differ in y and normal; y0 is taken as the end that
        // faces towards negative y.
        for (const auto& [y, ny] : {std::pair{y0, -1.0f}, std::pair{y1, 1.0f}}) {
            const auto at = [&](Vec2 p) { return vertex(p.x + xOffset, y, p.y, 0, ny, 0); };
            for (size_t k = 0; k < polygon.size(); ++k) {
                out.insert(out.end(), {at(c), at(polygon[k]), at(polygon[(k + 1) % polygon.size()])});
            }
        }
    }
    return out;
}

Vertices turnInward(const Vertices& vertices) {
    Vertices out = vertices;
    // The vertical part of the normal and the order of the corners stay as they are, so flat caps
    // in the list keep their facing.
    for (CV& v : out) v.nx = -v.nx, v.ny = -v.ny;
    return out;
}

}  // namespace tessaron::models3d
