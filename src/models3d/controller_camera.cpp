// The controller renderer's geometry: the camera and the fit of the model into the view, where each mesh
// sits for the frame, the light's matrix for the shadow map, and picking a part or a point of the screen.
// Clip depth runs 0 at the near plane to 1 at the far plane here; the lit frame remaps it at upload.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "models3d/controller_renderer.h"

namespace tessaron {

using models3d::Mat4;
using models3d::Vec4;

// Gauss-Jordan elimination on the matrix with the identity written beside it: the steps that turn
// the left half into the identity turn the right half into the inverse. It works in doubles,
// because the camera's large distances would cost floats too much precision.
std::optional<Mat4> Mat4::inverse() const {
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = at(r, c);
            a[r][c + 4] = r == c ? 1 : 0;
        }
    }
    for (int c = 0; c < 4; ++c) {
        // The largest remaining entry of the column becomes the divisor, which keeps rounding
        // errors small and copes with a zero on the diagonal.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
        }
        // If even the largest entry is nearly zero the matrix has no usable inverse, and callers
        // must handle the empty result.
        if (std::abs(a[pivot][c]) < 1e-12) return std::nullopt;
        if (pivot != c) std::swap(a[pivot], a[c]);
        // Copied first, since the loop overwrites a[c][c] while the rest of the row still needs
        // the old value. The factor f below is copied for the same reason.
        const double d = a[c][c];
        for (double& v : a[c]) v /= d;
        // Clears the column above the pivot as well as below, so no back substitution is needed.
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Mat4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out.at(r, c) = static_cast<float>(a[r][c + 4]);
    }
    return out;
}

namespace {

constexpr float kDegree = std::numbers::pi_v<float> / 180;

struct Size {
    float w, h;
};

Size profileSize(const std::optional<ControllerProfile>& profile) {
    if (!profile) return {200, 120};
    return {static_cast<float>(profile->size.width), static_cast<float>(profile->size.depth)};
}

// Projection × view for a profile of longer side m: 24° vertical field, camera at 12m on +z.
Mat4 projectionView(float m, float aspect) {
    const float d = 12 * m;
    // The 800 either side of the origin leaves room for the model at any turn. For m = 240, d is
    // 2880 and the range 2080 to 3680; for small models the near plane stops at 10 so that it
    // stays in front of the camera.
    const float nearZ = std::max(d - 800, 10.0f), farZ = d + 800;
    const float ys = 1 / std::tan(12 * kDegree);
    // The last column entries give depth 0 at the near plane and 1 at the far plane after
    // division: at z = -farZ the result is farZ with w also farZ.
    Mat4 p = Mat4::columns({ys / aspect, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, farZ / (nearZ - farZ), -1},
                           {0, 0, nearZ * farZ / (nearZ - farZ), 0});
    return p * Mat4::translation(0, 0, -d);
}

Vec4 divided(Vec4 v) { return {v.x / v.w, v.y / v.w, v.z / v.w, 1}; }

// The ray under a view point meets the model plane z = `plane`; the point in profile coordinates.
std::optional<std::array<float, 2>> profilePoint(const ControllerRenderer::CameraFrame& frame,
                                                 std::array<float, 2> point, float width, float height,
                                                 float plane, Size size) {
    // Inverting the whole chain, the model's turn included, gives the ray directly in model space,
    // where the plane is simply a constant z.
    const auto inv = (frame.viewProjection * frame.model).inverse();
    if (!inv) return std::nullopt;
    // Maps the view to -1…1. The y is not flipped, so points must be given with y growing upwards
    // from the bottom edge.
    const float nx = 2 * point[0] / width - 1, ny = 2 * point[1] / height - 1;
    const Vec4 a = divided(*inv * Vec4{nx, ny, 0, 1});
    const Vec4 b = divided(*inv * Vec4{nx, ny, 1, 1});
    // A ray running along the plane does not cross it at one point, and t would divide by almost
    // zero.
    if (std::abs(b.z - a.z) <= 0.00001f) return std::nullopt;
    // The share of the way from near to far: z from 100 to -100 meets the plane 1 at t = 99 / 200
    // = 0.495.
    const float t = (plane - a.z) / (b.z - a.z);
    const float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
    // Back to profile coordinates, with the origin at the far left corner and y growing towards
    // the near edge.
    return std::array<float, 2>{x + size.w / 2, size.h / 2 - y};
}

}  // namespace

ControllerRenderer::Fit ControllerRenderer::fitBox(const ControllerProfile* forProfile, const Mat4& matrix,
                                                   float w, float boxMargin, float h, float fillAcross,
                                                   float fillUp) const {
    const float x = w / 2 + boxMargin, y = h / 2 + boxMargin;
    // The box reaches from the underside to the tallest knob, but at least to 13, so low controls
    // do not change the framing. Without a profile it is -18 to 13.
    const float z0 = forProfile ? -static_cast<float>(forProfile->form.body) : -18;
    const float z1 = forProfile ? std::max(static_cast<float>(forProfile->form.knob), 13.0f) : 13;
    float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    // All eight corners are projected because perspective and turning decide which of them are
    // outermost.
    for (const float cx : {-x, x}) {
        for (const float cy : {-y, y}) {
            for (const float cz : {z0, z1}) {
                const Vec4 p = divided(matrix * Vec4{cx, cy, cz, 1});
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
        }
    }
    Fit fit;
    // The view is 2 wide and 2 high in device coordinates. A box spanning 1.2 by 1.0 with shares
    // 0.9 and 0.86 allows 1.5 across and 1.72 up; the smaller wins, so both fit.
    fit.scale = std::min(2 * fillAcross / (maxX - minX), 2 * fillUp / (maxY - minY));
    fit.centre = {(minX + maxX) / 2, (minY + maxY) / 2};
    return fit;
}

ControllerRenderer::CameraFrame ControllerRenderer::camera(float width, float height) const {
    const Size size = profileSize(profile);
    const float m = std::max(size.w, size.h);
    // The floor of 1 keeps a view without height from dividing by zero.
    const float aspect = width / std::max(height, 1.0f);
    const Mat4 pv = projectionView(m, aspect);
    const float across = margin > 0 ? 0.98f : 0.9f, up = margin > 0 ? 0.98f : 0.86f;
    CameraFrame frame;
    frame.model = Mat4::rotationX(-tilt * kDegree) * Mat4::rotationY(yaw * kDegree);
    // A nearly face-on pose that ignores the current tilt and yaw, used to measure the model's
    // normal size.
    const Mat4 reference = Mat4::rotationX(-2 * kDegree);
    const ControllerProfile* p = profile ? &*profile : nullptr;
    const Fit faceOn = fitBox(p, pv * reference, size.w, margin, size.h, across, up);
    const Fit now = fitBox(p, pv * frame.model, size.w, margin, size.h, across, up);
    const auto [drop, swell] = powerMotion();
    // Taking the smaller scale means that turning can shrink the picture to fit but not enlarge it
    // past its face-on size. A full swell adds 6%.
    const float scale = std::min(faceOn.scale, now.scale) * (1 + 0.06f * swell);
    // Applied in clip space before the division: x' = scale·x + tx·w, so in device coordinates the picture
    // scales about the box's centre and that centre lands in the middle.
    Mat4 screen = Mat4::scale(scale, scale, 1);
    screen.at(0, 3) = -now.centre[0] * scale;
    // At a drop of 1 the centre moves to -2.25. The picture reaches at most about 1.04 above its
    // centre, so it is then wholly below the view's bottom edge at -1.
    screen.at(1, 3) = -now.centre[1] * scale - 2.25f * drop;
    frame.viewProjection = screen * pv;
    // The same distance as in projectionView; the two must change together.
    frame.eye = {0, 0, 12 * m, 0};
    return frame;
}

Mat4 ControllerRenderer::meshModel(const Mesh& mesh, const CameraFrame& frame,
                                   const std::map<int, double>& values) const {
    // Matrices apply from right to left: the motion added below moves the mesh first, in its own
    // space, then come its transform, its base height and the model's turn.
    Mat4 m = frame.model * Mat4::translation(0, 0, mesh.zBase);
    if (mesh.transform) m = m * *mesh.transform;
    // Stays 0 for a mesh without a part or a part without travel, which leaves it at rest.
    float t = 0;
    if (mesh.part) {
        if (auto it = travel.find(*mesh.part); it != travel.end()) t = it->second;
    }
    if (const auto* press = std::get_if<Mesh::Press>(&mesh.motion)) {
        const auto at = mesh.part ? pressedAt.find(*mesh.part) : pressedAt.end();
        if (at != pressedAt.end()) {
            const auto p = at->second;
            // Pressing off centre sinks the part less, as some of the movement becomes tilt. With
            // depth 2 and full travel it sinks 1.2 at the centre and 0.48 at an edge.
            const float sink =
                0.6f * t * press->depth * (1 - 0.6f * std::max(std::abs(p[0]), std::abs(p[1])));
            // How far the pressed point lies from the tilt's centre, using the mesh's half sizes.
            const float lever = std::abs(p[0]) * mesh.rect.z + std::abs(p[1]) * mesh.rect.w;
            const float free = press->depth - sink - 0.15f;
            // The tilt is limited so the pressed side stays 0.15 above full depth, and to 3° at
            // full travel. With depth 0.6, pressed at an edge 8 from the middle, the sink is
            // 0.144, so 0.306 / 8 = 0.038 applies instead of 0.052. The small minimum for lever
            // guards a press at the exact centre.
            const float angle = std::min(std::max(free, 0.0f) / std::max(lever, 0.01f), t * 0.0523599f);
            // Turns about the middle of the mesh's rectangle; the signs make the pressed side go
            // down.
            m = m * Mat4::translation(0, 0, -sink) * Mat4::translation(mesh.rect.x, mesh.rect.y, 0) *
                Mat4::rotationY(angle * p[0]) * Mat4::rotationX(-angle * p[1]) *
                Mat4::translation(-mesh.rect.x, -mesh.rect.y, 0);
        } else {
            // Without a known point it sinks straight, as far as a press at the centre would.
            m = m * Mat4::translation(0, 0, -0.6f * t * press->depth);
        }
    } else if (const auto* fader = std::get_if<Mesh::Fader>(&mesh.motion)) {
        // A fader without a value rests at 0.7 of its range.
        double v = 0.7;
        if (mesh.part) {
            if (auto it = values.find(*mesh.part); it != values.end()) v = it->second;
        }
        m = m * Mat4::translation(0, static_cast<float>(v) * fader->range, 0);
    } else if (const auto* rocker = std::get_if<Mesh::Tilt>(&mesh.motion)) {
        // Turns about a line along y through the hinge and pivot: the line is moved to the origin,
        // turned and moved back.
        m = m * Mat4::translation(rocker->hinge, 0, rocker->pivot) * Mat4::rotationY(-rocker->angle * t) *
            Mat4::translation(-rocker->hinge, 0, -rocker->pivot);
    } else if (std::holds_alternative<Mesh::Key>(mesh.motion)) {
        m = m * Mat4::translation(0, 0, -2 * t);
    }
    return m;
}

Mat4 ControllerRenderer::lightMatrix(float halfSize) const {
    const std::array<float, 3> f = {-lightDir[0], -lightDir[1], -lightDir[2]};  // looking at the origin
    // When the light shines almost along y, a y hint would make the cross product nearly zero and
    // its normalising unstable, so z is used.
    const std::array<float, 3> upHint =
        std::abs(lightDir[1]) > 0.95f ? std::array<float, 3>{0, 0, 1} : std::array<float, 3>{0, 1, 0};
    const auto cross = [](std::array<float, 3> a, std::array<float, 3> b) {
        return std::array<float, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                    a[0] * b[1] - a[1] * b[0]};
    };
    const auto normalised = [](std::array<float, 3> v) {
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<float, 3>{v[0] / l, v[1] / l, v[2] / l};
    };
    const auto s = normalised(cross(f, upHint));
    // Needs no normalising because s and f are at right angles and of length 1, which relies on
    // lightDir having length 1.
    const auto u = cross(s, f);
    const std::array<float, 3> eye = {600 * lightDir[0], 600 * lightDir[1], 600 * lightDir[2]};
    const auto dot = [](std::array<float, 3> a, std::array<float, 3> b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    // Rows: x along s, y along u, depth = distance along f ÷ 600 − 0.5 (300…900 from the light).
    Mat4 m;
    for (int c = 0; c < 3; ++c) {
        m.at(0, c) = s[static_cast<size_t>(c)] / halfSize;
        m.at(1, c) = u[static_cast<size_t>(c)] / halfSize;
        m.at(2, c) = f[static_cast<size_t>(c)] / 600;
    }
    m.at(0, 3) = -dot(s, eye) / halfSize;
    m.at(1, 3) = -dot(u, eye) / halfSize;
    // The model's origin, 600 from the light, lands at depth 1 - 0.5 = 0.5, the middle of the
    // range.
    m.at(2, 3) = -dot(f, eye) / 600 - 0.5f;
    return m;
}

std::optional<ControllerRenderer::PartHit> ControllerRenderer::partHit(std::array<float, 2> point,
                                                                       float width, float height) const {
    // Written as a negated comparison so that a NaN size is refused too.
    if (!profile || !(width > 0) || !(height > 0) || dormant()) return std::nullopt;
    const CameraFrame frame = camera(width, height);
    // The turned face normal's z; when it is not positive the face points away from the camera and
    // nothing on it can be picked.
    if (!(frame.model.at(2, 2) > 0)) return std::nullopt;
    // The ray is met at height 1, a little above the face, for all parts whatever their own
    // height.
    const auto hit = profilePoint(frame, point, width, height, 1, profileSize(profile));
    if (!hit) return std::nullopt;
    const double x = (*hit)[0], y = (*hit)[1];
    using Case = ControllerPart::Kind::Case;
    // The first part that holds the point wins, so the order of the parts decides where the grown
    // areas overlap.
    for (size_t i = 0; i < profile->parts.size(); ++i) {
        const ControllerPart& part = profile->parts[i];
        const auto& f = part.frame;
        const double midX = f.x + f.width / 2, midY = f.y + f.height / 2;
        const auto inside = [&](double grow) {
            return x >= f.x - grow && x <= f.x + f.width + grow && y >= f.y - grow &&
                   y <= f.y + f.height + grow;
        };
        bool holds = false;
        switch (part.kind.is) {
            // A screen needs no key and gets no extra margin, unlike the parts below.
            case Case::screen:
                holds = inside(0);
                break;
            case Case::joystick:
            case Case::grille:
            case Case::panel:
                break;
            case Case::round:
            case Case::knob:
                // Round parts are tested as a circle 2 larger than the part, so the corners of
                // their frames do not count.
                holds = part.key && std::hypot(x - midX, y - midY) <= std::min(f.width, f.height) / 2 + 2;
                break;
            case Case::key:
            case Case::pad:
            case Case::button:
            case Case::fader:
                holds = part.key && inside(1);
                break;
        }
        if (!holds) continue;
        const auto clamp1 = [](double v) { return static_cast<float>(std::clamp(v, -1.0, 1.0)); };
        // The offset from the part's centre, -1…1 with y up. For a frame at x 10 and 20 wide, 25
        // gives 0.5, while 30.8, inside the margin, gives 1.08 and is clamped to 1. The 0.1 guards
        // frames without size.
        return PartHit{static_cast<int>(i),
                       {clamp1((x - midX) / std::max(f.width / 2, 0.1)),
                        clamp1((midY - y) / std::max(f.height / 2, 0.1))}};
    }
    return std::nullopt;
}

std::optional<std::array<double, 2>> ControllerRenderer::screenHit(std::array<float, 2> point, float width,
                                                                   float height) const {
    if (!profile || !(width > 0) || !(height > 0) || dormant()) return std::nullopt;
    const auto screen =
        std::find_if(profile->parts.begin(), profile->parts.end(),
                     [](const ControllerPart& p) { return p.kind.is == ControllerPart::Kind::Case::screen; });
    if (screen == profile->parts.end()) return std::nullopt;
    // The plane is just above the face, closer than the one for parts, because the result is a
    // position in the picture and a height error would shift it when the model is turned.
    const auto hit = profilePoint(camera(width, height), point, width, height, 0.02f, profileSize(profile));
    if (!hit) return std::nullopt;
    const auto& f = screen->frame;
    const double x = (*hit)[0], y = (*hit)[1];
    // A point up to 1 outside still counts and is clamped to the edge below. The result runs from
    // (0, 0) at the far left to (1, 1) at the near right.
    if (x < f.x - 1 || x > f.x + f.width + 1 || y < f.y - 1 || y > f.y + f.height + 1) return std::nullopt;
    return std::array<double, 2>{std::clamp((x - f.x) / f.width, 0.0, 1.0),
                                 std::clamp((y - f.y) / f.height, 0.0, 1.0)};
}

}  // namespace tessaron
