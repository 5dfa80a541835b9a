// The device's frame: the turn spring, the idle drift and its power check, the pace, the camera (also the
// trading card's), the crown, a finish change's colour blend, the uniform values of every draw and the
// draw itself: the floor, the opaque pieces, then the glass.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "devices/render/device_kit.h"
#include "devices/render/device_renderer.h"
#include "devices/render/device_uniform_ring.h"
#include "models3d/mat4.h"
#include "models3d/upload_image.h"
#include "platform/core/clock.h"
#include "platform/core/power_source.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/state_keeper.h"
#include "platform/gl/texture.h"
#include "stage/stage_renderer.h"

namespace tessaron {
namespace {

using models3d::Float4;
using models3d::Mat4;
using models3d::Vec4;

constexpr double kPi = 3.14159265358979323846;

float radians(double degrees) { return static_cast<float>(degrees * kPi / 180); }

struct V3 {
    float x = 0, y = 0, z = 0;
};
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 normalise(V3 a) {
    const float l = std::sqrt(dot(a, a));
    return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : a;
}

// The right-handed look-at from `eye` to `target`, up +y.
Mat4 lookAt(V3 eye, V3 target) {
    const V3 f = normalise(sub(target, eye));
    const V3 s = normalise(cross(f, {0, 1, 0}));
    const V3 u = cross(s, f);
    return Mat4::columns({s.x, u.x, -f.x, 0}, {s.y, u.y, -f.y, 0}, {s.z, u.z, -f.z, 0},
                         {-dot(s, eye), -dot(u, eye), dot(f, eye), 1});
}

// The perspective whose near plane is at 4600 and far at 5400 (depth 0…1), t = span / 10000.
Mat4 projection(float span, float aspect, std::array<float, 2> shift) {
    const float t = std::tan(std::atan(span * 0.5f / 5000));
    return Mat4::columns({1 / (t * aspect), 0, 0, 0}, {0, 1 / t, 0, 0}, {-shift[0], -shift[1], -6.75f, -1},
                         {0, 0, -31050, 0});
}

Float4 mixed(Float4 a, Float4 b, double t) {
    Float4 out;
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<float>(a[i] + (b[i] - a[i]) * t);
    return out;
}

// A finish's painted amount and the case's metalness.
std::pair<float, float> surfaceOf(const Theme& finish) {
    if (finish.matte) return {1, 0.04f};
    if (finish.id == Theme::paper().id) return {0, 0.35f};
    return {0, 1.0f};
}

// Fills the smaller levels of the live stage's texture, which the screen samples with mipmaps.
void generateLiveMipmaps(const gl::Texture& texture) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

}  // namespace

float DeviceRenderer::yawTarget() const {
    if (cardCamera) {
        float d = std::fmod(cardCamera->yaw - yaw, 360.0f);
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        return yaw + d;
    }
    return std::round(yaw / 180) * 180;
}

void DeviceRenderer::springYaw() {
    if (held) return;
    const float target = yawTarget();
    velocity = 0.72f * velocity + 0.12f * (target - yaw);
    yaw += velocity;
    if (std::abs(target - yaw) < 0.05f && std::abs(velocity) < 0.05f) {
        yaw = target;
        velocity = 0;
    }
}

void DeviceRenderer::powerAllowsDrift() {
    const double now = clock();
    if (now - powerCheckedAt <= 2 && powerCheckedAt > 0) return;
    powerCheckedAt = now;
    // No source, or anything it cannot read, counts as mains; there is no thermal source here.
    const std::shared_ptr<PowerSource> source = powerSource ? powerSource : PowerSource::shared();
    const PowerSource::State state = source ? source->state() : PowerSource::State{};
    powerAllows = !state.onBattery && !state.lowPower;
}

bool DeviceRenderer::driftAffordable() const {
    return !fullFrameSeconds || *fullFrameSeconds <= kDriftFullFrame;
}

bool DeviceRenderer::drifts() {
    if (driftLevel > 0) return true;
    if (reduceMotion || !driftAffordable()) return false;
    return powerAllows && clock() - lastActiveTime() < 20;
}

std::array<float, 3> DeviceRenderer::driftOffset() {
    powerAllowsDrift();
    if (reduceMotion || !driftAffordable()) {
        driftLevel = 0;
        return {0, 0, 0};
    }
    const double now = clock();
    const bool allowed = powerAllows && now - lastActiveTime() < 20;
    if (allowed)
        driftLevel += (1 - driftLevel) * 0.035f;
    else
        driftLevel -= driftLevel * 0.035f;
    if (driftLevel < 0.002f && !allowed) {
        driftLevel = 0;
        return {0, 0, 0};
    }
    if (!floatEpoch) floatEpoch = now;
    const double L = driftLevel;
    const double s = L * L * (3 - 2 * L);
    const double t = now - *floatEpoch;
    const double w = 2 * kPi / 5;
    return {static_cast<float>(s * 4 * std::sin(w * t)),
            static_cast<float>(s * 1.2 * std::sin(0.5 * w * t + 0.8)),
            static_cast<float>(s * 0.6 * std::sin(w * t + 1.6))};
}

bool DeviceRenderer::needsFrames() {
    if (driftLevel > 0) return true;
    if (!reduceMotion && driftAffordable() && powerAllows && clock() - lastActiveTime() < 20) return true;
    const float target = yawTarget();
    if (!held && (std::abs(yaw - target) > 0.05f || std::abs(velocity) > 0.05f)) return true;
    if (swapStart || sweepStart || framing) return true;
    if (wheelAngle && std::abs(*wheelAngle - 1.5f * static_cast<float>(kPi) * volume) > 0.002f) return true;
    return live() || readoutRate > 0;
}

int DeviceRenderer::framesPerSecond(bool windowVisible) {
    if (!windowVisible) return 10;
    const float target = yawTarget();
    const bool moving =
        held || std::abs(velocity) > 0.05f || std::abs(yaw - target) > 0.05f || swapStart || sweepStart ||
        framing || (wheelAngle && std::abs(*wheelAngle - 1.5f * static_cast<float>(kPi) * volume) > 0.002f);
    if (moving) return 60;
    return live() && look && look->playing ? 60 : 30;
}

std::pair<Float4, Float4> DeviceRenderer::partColours(const Part& part, const std::optional<Theme>& from,
                                                      double mix) const {
    if (!from || !look) return {part.base, part.accent};
    const Theme& to = look->finish;
    const std::pair<Float4, Float4> table[3] = {
        {deviceColour(to.bg), deviceColour(from->bg)},
        {deviceColour(to.keyColour()), deviceColour(from->keyColour())},
        {deviceColour(to.keyEdge()), deviceColour(from->keyEdge())}};
    Float4 base = part.base;
    for (const auto& [now, old] : table) {
        if (part.base == now) {
            base = mixed(old, now, mix);
            break;
        }
    }
    Float4 accent = part.accent;
    if (part.material == static_cast<float>(static_cast<int>(device::Material::face)))
        accent = mixed(deviceAccent(*from), deviceAccent(to), mix);
    return {base, accent};
}

void DeviceRenderer::encodeFrame(double width, double height) { encodeDraws(frameDraws(width, height)); }

std::vector<std::pair<const DeviceRenderer::Part*, device::U>> DeviceRenderer::frameDraws(double width,
                                                                                          double height) {
    std::vector<std::pair<const Part*, device::U>> draws;
    stepLookAnimations();
    if (parts.empty()) return draws;
    const double now = clock();
    const auto W = static_cast<float>(geometry.size.width);
    const auto H = static_cast<float>(geometry.size.height);
    const float k = reduceMotion ? 1.0f : 0.16f;

    // The span the camera shows, eased.
    const float aspect = static_cast<float>(width / std::max(height, 1.0));
    const float spanTarget = std::max(W * 1.3f / std::max(aspect, 0.01f), std::max(470.4f, H * 1.43f));
    if (!spanNow) spanNow = spanTarget;
    *spanNow += (spanTarget - *spanNow) * k;
    framing = std::abs(spanTarget - *spanNow) > 0.5f;
    if (!framing) *spanNow = spanTarget;

    // The drift and the crown.
    const std::array<float, 3> drift = driftOffset();
    const float wheelTarget = 1.5f * static_cast<float>(kPi) * volume;
    if (!wheelAngle) wheelAngle = wheelTarget;
    *wheelAngle += (wheelTarget - *wheelAngle) * (reduceMotion ? 1.0f : 0.3f);
    if (std::abs(wheelTarget - *wheelAngle) < 0.002f) *wheelAngle = wheelTarget;

    const float turn = yaw + swapTurn;
    const Mat4 M = Mat4::translation(0, drift[0], 0) * Mat4::rotationX(radians(drift[2])) *
                   Mat4::rotationY(radians(turn + drift[1]));

    // The camera: 5000 points away, pitched 2° down at a point a little below the centre; or the card's.
    Vec4 aim{0, -0.025f * H - 18.4f, 0, 1};
    float pitch = 2, span = *spanNow;
    std::array<float, 2> shift{0, 0};
    if (cardCamera) {
        // The camera as handed in may hold a span of 0 or a pitch of 90 (a card framed before its first
        // layout): the frame eases toward the camera held in range, so the projection and the look-at
        // stay finite.
        CardCamera goal = *cardCamera;
        goal.span = std::clamp(goal.span, 40.0f, 4000.0f);
        goal.pitch = std::clamp(goal.pitch, -40.0f, 70.0f);
        CardCamera eased = cardNow ? *cardNow : goal;
        eased.span = std::clamp(eased.span, 40.0f, 4000.0f);
        eased.pitch = std::clamp(eased.pitch, -40.0f, 70.0f);
        eased.pitch += (goal.pitch - eased.pitch) * k;
        eased.span = eased.span * std::pow(goal.span / std::max(eased.span, 1.0f), k);
        float aimDistance = 0, shiftDistance = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            eased.aim[i] += (goal.aim[i] - eased.aim[i]) * k;
            aimDistance += (goal.aim[i] - eased.aim[i]) * (goal.aim[i] - eased.aim[i]);
        }
        for (std::size_t i = 0; i < 2; ++i) {
            eased.shift[i] += (goal.shift[i] - eased.shift[i]) * k;
            shiftDistance += (goal.shift[i] - eased.shift[i]) * (goal.shift[i] - eased.shift[i]);
        }
        if (std::abs(goal.pitch - eased.pitch) < 0.01f && std::abs(goal.span - eased.span) < 0.05f &&
            std::sqrt(aimDistance) < 0.05f && std::sqrt(shiftDistance) < 0.0005f) {
            const float keptYaw = eased.yaw;
            eased = goal;
            eased.yaw = keptYaw;
        } else {
            framing = true;
        }
        cardNow = eased;
        aim = {eased.aim[0], eased.aim[1], eased.aim[2], 1};
        pitch = eased.pitch;
        span = eased.span;
        shift = eased.shift;
    }
    const Vec4 target = M * aim;
    const V3 targetPoint{target.x, target.y, target.z};
    const V3 eye{target.x, target.y + 5000 * std::sin(radians(pitch)),
                 target.z + 5000 * std::cos(radians(pitch))};
    const Mat4 viewProjection = projection(span, aspect, shift) * lookAt(eye, targetPoint);

    // The finish, and its change.
    const Theme finish = look ? look->finish : Theme::paper();
    auto [painted, metalness] = surfaceOf(finish);
    std::optional<Theme> from;
    double mix = 1;
    if (colourStart && colourFrom) {
        const double u = std::min((now - *colourStart) * 2, 1.0);
        if (u >= 1) {
            colourStart.reset();
            colourFrom.reset();
        } else {
            mix = u * u * (3 - 2 * u);
            from = colourFrom;
            const auto [oldPainted, oldMetal] = surfaceOf(*from);
            painted = static_cast<float>(oldPainted + (painted - oldPainted) * mix);
            metalness = static_cast<float>(oldMetal + (metalness - oldMetal) * mix);
        }
    }
    float sweep = 9;
    if (sweepStart) {
        const double u = std::min((now - *sweepStart) / 0.7, 1.0);
        sweep = static_cast<float>(u * u * (3 - 2 * u) * 3.2 - 1.6);
    }
    const float keyNone = look && look->key == MiniKey::none ? 1.0f : 0.0f;

    // What every draw shares.
    device::U shared;
    shared.eye = {eye.x, eye.y, eye.z, 1};
    const Float4 absent{0, 9999, 0, 0};
    shared.screen0 = geometry.screens.size() > 0 ? Float4{geometry.screens[0].cx, geometry.screens[0].cy,
                                                          geometry.screens[0].hx, geometry.screens[0].hy}
                                                 : absent;
    shared.screen1 = geometry.screens.size() > 1 ? Float4{geometry.screens[1].cx, geometry.screens[1].cy,
                                                          geometry.screens[1].hx, geometry.screens[1].hy}
                                                 : absent;
    shared.extra = {0.035f, 0, 0, metalness};
    const float p = std::min(0.043f * H, 17.0f);
    shared.dims = {W / 2, H / 2, 2.3f * p, p};
    if (geometry.keyXs.size() == 5) {
        shared.keys0 = {geometry.keyXs[0], geometry.keyXs[1], geometry.keyXs[3], geometry.keyXs[4]};
        shared.keys1[0] = geometry.keyXs[2];
    }
    shared.keys1[1] = geometry.keyY.value_or(0);
    shared.keys1[2] = geometry.keyY ? 1.0f : 0.0f;
    shared.keys1[3] = finish.isLight ? 0.78f : 0.3f;
    shared.grille = geometry.grille;
    shared.grilleOpt = {geometry.grilleOnBack ? 1.0f : 0.0f, geometry.grille[2] > 1.5f ? 1.0f : 0.0f, 0, 0};
    shared.wheel = {geometry.wheel[0], geometry.wheel[1], geometry.wheel[2], *wheelAngle};
    shared.wheelOpt = {1, 16, 44, rollerRests ? 1.0f : 0.0f};
    shared.crownA = {12, 2.4f, 8.2f, 4.5f};
    shared.crownB = {3.6f, 0.62f, 13, painted};

    // The draws of the frame: the floor, the opaque pieces, then the glass.
    draws.reserve(parts.size() + 1);
    // The floor, with the shadow following the device as it floats.
    if (ground) {
        device::U u = shared;
        u.model = Mat4::identity().m;
        u.mvp = viewProjection.m;
        const float s = 1 + drift[0] / 60;
        const float seen = std::abs(std::cos(radians(turn))) * W + std::abs(std::sin(radians(turn))) * 26;
        u.params = {10, 0.45f * seen * s, 140 * s, 0};
        u.base = partColours(*ground, from, mix).first;
        u.accent = {studio.shadow / (s * s), studio.pool / s, 0, 0};
        draws.emplace_back(&*ground, u);
    }
    const Mat4 spin = Mat4::translation(0, geometry.wheel[1], 0) * Mat4::rotationX(-*wheelAngle) *
                      Mat4::translation(0, -geometry.wheel[1], 0);
    for (bool glassPass : {false, true}) {
        for (const Part& part : parts) {
            if (part.glass != glassPass) continue;
            device::U u = shared;
            const Mat4 model = part.spin && !part.glass ? M * spin : M;
            u.model = model.m;
            u.mvp = (viewProjection * model).m;
            const auto [base, accent] = partColours(part, from, mix);
            u.base = base;
            u.accent = accent;
            u.params = {part.material, keyNone, 1 - keyNone, sweep};
            draws.emplace_back(&part, u);
        }
    }
    return draws;
}

namespace {

bool isScreen(const DeviceRenderer::Part& part) {
    return part.material == static_cast<float>(static_cast<int>(device::Material::screen));
}

template <typename T>
void appendBytes(std::vector<unsigned char>& key, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    key.insert(key.end(), bytes, bytes + sizeof value);
}

// The pixels of a `width` × `height` target a mesh box covers through `mvp`, by its box on screen; the
// whole target when a corner lies at or behind the eye.
double boxPixels(const std::array<float, 6>& b, const std::array<float, 16>& mvp, int width, int height) {
    const std::optional<std::array<float, 4>> box = DeviceRenderer::screenBox(b, mvp);
    if (!box) return static_cast<double>(width) * height;
    const double across = std::min((*box)[2], 1.0f) - std::max((*box)[0], -1.0f);
    const double up = std::min((*box)[3], 1.0f) - std::max((*box)[1], -1.0f);
    return across > 0 && up > 0 ? across * up * 0.25 * width * height : 0.0;
}

}  // namespace

std::optional<std::array<float, 4>> DeviceRenderer::screenBox(const std::array<float, 6>& b,
                                                              const models3d::Float4x4& mvp) {
    std::array<float, 4> box{1, 1, -1, -1};
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3]{b[(corner & 1) ? 3 : 0], b[(corner & 2) ? 4 : 1], b[(corner & 4) ? 5 : 2]};
        float clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = mvp[row] * p[0] + mvp[4 + row] * p[1] + mvp[8 + row] * p[2] + mvp[12 + row];
        if (clip[3] <= 1e-6f) return std::nullopt;
        for (int axis = 0; axis < 2; ++axis) {
            box[axis] = std::min(box[axis], clip[axis] / clip[3]);
            box[2 + axis] = std::max(box[2 + axis], clip[axis] / clip[3]);
        }
    }
    return box;
}

void DeviceRenderer::encodeDraws(const std::vector<std::pair<const Part*, device::U>>& draws) {
    // The screens (the live stage and the readout) change far more often than the rest: a view's frame
    // keeps what lies under them, the floor and the opaque pieces, and while none of those changes (no
    // turn, drift, ease, colour or program) copies it back instead of drawing it again. The copy is kept
    // once the pieces have held still for a frame, so that a moving device pays no copy. Opaque pieces
    // give the same samples in any order, so drawing the screens after the rest is the frame drawn in
    // list order.
    gl::MultisampleTarget* frame = m_frameTarget;
    std::vector<unsigned char> key;
    bool keep = frame != nullptr;
    if (keep) {
        appendBytes(key, frame->width());
        appendBytes(key, frame->height());
        appendBytes(key, studio.backdrop);
        for (const auto& [part, u] : draws) {
            if (part->glass || isScreen(*part)) continue;
            const int material = static_cast<int>(u.params[0] + 0.5f);
            // A program still to be made this frame changes the pieces' pixels: no copy is kept then.
            if (m_mayMakeProgram && !m_kit->triedMaterialProgram(material)) keep = false;
            appendBytes(key, m_quick && part->quickBuffer ? part->quickBuffer.get() : part->buffer.get());
            appendBytes(key, part->count);
            appendBytes(key, part->texture.get());
            appendBytes(key, m_kit->programFor(material, turningProgram(material)).id());
            appendBytes(key, u);
        }
    }
    // Every draw's record goes up at once, each bound at its own offset; drawn one by one (drawPart) if
    // the buffer cannot be had.
    std::vector<const device::U*> records;
    records.reserve(draws.size());
    for (const auto& draw : draws) records.push_back(&draw.second);
    const bool ringed = m_ring && m_ring->fill(records);
    double covered = 0;  // the pixels the draws since the last scene break may have covered
    const auto drawOne = [&](std::size_t i) {
        const auto& [part, u] = draws[i];
        if (!ringed) {
            drawPart(*part, u);
        } else {
            m_ring->bind(i);
            drawBound(*part, static_cast<int>(u.params[0] + 0.5f));
        }
        if (!sceneBreak || m_quick || !m_frameTarget) return;  // a quick frame is small; a still is banded
        covered += boxPixels(part->bounds, u.mvp, m_drawSize[0], m_drawSize[1]);
        if (covered < kScenePixels) return;
        covered = 0;
        sceneBreak();
    };
    const bool still = keep && key == m_underKey;  // the pieces are as the view's last frame drew them
    const bool copied = still && m_underHeld && m_under->copyTo(*frame);
    if (!copied) {
        for (std::size_t i = 0; i < draws.size(); ++i)
            if (!draws[i].first->glass && !isScreen(*draws[i].first)) drawOne(i);
        // A still draws elsewhere and leaves the view's copy as it is.
        if (frame) m_underHeld = false;
        if (still) {
            if (!m_under || m_under->width() != frame->width() || m_under->height() != frame->height())
                m_under = gl::MultisampleTarget::make(frame->width(), frame->height(), frame->samples());
            m_underHeld = m_under && frame->copyTo(*m_under);
            frame->bind();
        }
        if (frame) m_underKey = keep ? std::move(key) : std::vector<unsigned char>();
    }
    if (frame) ++(copied ? underCopies : underDrawn);
    for (std::size_t i = 0; i < draws.size(); ++i)
        if (!draws[i].first->glass && isScreen(*draws[i].first)) drawOne(i);
    for (std::size_t i = 0; i < draws.size(); ++i)
        if (draws[i].first->glass) drawOne(i);
    // Once every piece has its material's program, a frame that made none makes one turning variant, at
    // rest as well, so that the device's first turns seldom draw without theirs.
    if (!m_mayMakeProgram) return;
    for (const auto& [part, u] : draws)
        if (!m_kit->triedMaterialProgram(static_cast<int>(u.params[0] + 0.5f))) return;
    for (const auto& [part, u] : draws) {
        const int material = static_cast<int>(u.params[0] + 0.5f);
        if (hasTurningVariant(material) && !m_kit->triedMaterialProgram(material, true)) {
            m_kit->makeMaterialProgram(material, true);
            m_mayMakeProgram = false;
            return;
        }
    }
}

std::pair<int, int> DeviceRenderer::liveSize(float hx, float hy, double scale) {
    return {std::max(static_cast<int>(std::lround((2 * hx - 8) * scale)), 1),
            std::max(static_cast<int>(std::lround((2 * hy - 8) * scale)), 1)};
}

void DeviceRenderer::updateScreens(double scale) {
    if (!look || (!live() && readoutRate <= 0)) return;
    const double facing = std::cos(radians(yaw + swapTurn));
    if (livePicture && stagePart) {
        liveTexture = livePicture;
        parts[*stagePart].accent[2] = 1;
    }
    // The live stage, at the screen's pixel size less 4 points a side.
    if (liveStage && stagePart) {
        for (const DeviceGeometry::ScreenPlace& s : geometry.screens) {
            if (s.kind != DeviceGeometry::Screen::stage) continue;
            const auto [w, h] = liveSize(s.hx, s.hy, scale);
            if (!liveTexture || liveTexture->width() != w || liveTexture->height() != h) {
                liveTexture = std::make_shared<gl::Texture>(w, h, gl::TextureFormat::rgba8);
                const std::vector<std::uint8_t> black = [&] {
                    std::vector<std::uint8_t> bytes(
                        static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
                    for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
                    return bytes;
                }();
                liveTexture->upload(black.data());
                generateLiveMipmaps(*liveTexture);
            }
            if (facing > -0.1) {
                liveStage->setTheme(look->finish);
                if (liveStage->ensureTargets(w, h) && liveStage->render(*liveTexture))
                    generateLiveMipmaps(*liveTexture);
            }
            parts[*stagePart].accent[2] = 1;
            break;
        }
    }
    // The readout, at its own rate, into three textures used in turn.
    if (readoutRate > 0 && facing > -0.1 && readoutPart && readout) {
        const double now = hostSeconds();
        if (now - readoutDrawn >= 1 / readoutRate) {
            readoutDrawn = now;
            if (const std::optional<DevicePicture> drawn = readout(geometry)) {
                if (readoutTextures.size() != 3 || readoutTextures[0]->width() != drawn->width ||
                    readoutTextures[0]->height() != drawn->height) {
                    readoutTextures.clear();
                    for (int i = 0; i < 3; ++i)
                        readoutTextures.push_back(std::make_shared<gl::MipTexture>(
                            drawn->width, drawn->height, gl::TextureFormat::rgba8));
                }
                readoutTurn = (readoutTurn + 1) % 3;
                gl::MipTexture& texture = *readoutTextures[static_cast<std::size_t>(readoutTurn)];
                const ImageBytes image{.width = drawn->width,
                                       .height = drawn->height,
                                       .pixels = drawn->rgba.data(),
                                       .size = drawn->rgba.size(),
                                       .premultiplied = true};
                if (uploadImage(texture, image)) {
                    texture.generateMipmaps();
                    parts[*readoutPart].texture = readoutTextures[static_cast<std::size_t>(readoutTurn)];
                }
            }
        }
    }
}

bool DeviceRenderer::draw(gl::MultisampleTarget* into, double width, double height, double scale,
                          bool windowVisible) {
    springYaw();
    if (parts.empty()) return false;
    // The frame is drawn inside the window's own: the samplers it binds would otherwise filter the
    // textures the window and the stage's passes (the live screen's among them) sample after it.
    const gl::StateKeeper keep(device::kUnitCount, device::kBindingU);
    scale = std::max(scale, 1.0);
    updateScreens(scale);
    const int w = std::max(1, static_cast<int>(width * scale));
    const int h = std::max(1, static_cast<int>(height * scale));
    // A view frame while the device turns (its turn or the card camera unlike the last frame's, or the
    // camera still easing toward where the user put it) is on screen for a moment only: it is drawn
    // smaller, at one sample a pixel, and shown scaled up, and the first frame at rest is drawn full.
    gl::MultisampleTarget* out = into;
    if (!out) {
        const std::pair<float, std::optional<CardCamera>> turn{yaw + swapTurn, cardNow};
        // The card camera eases toward the one handed in, held in range; its yaw is left to the turn's
        // spring, and the eased camera keeps the yaw it began with.
        const auto easing = [](CardCamera now, CardCamera goal) {
            goal.span = std::clamp(goal.span, 40.0f, 4000.0f);
            goal.pitch = std::clamp(goal.pitch, -40.0f, 70.0f);
            now.yaw = goal.yaw;
            return now != goal;
        };
        const bool turning =
            (m_drawnTurn && *m_drawnTurn != turn) || (cardCamera && cardNow && easing(*cardNow, *cardCamera));
        m_drawnTurn = turn;
        if (turning && quickScale < 1) {
            const int qw = std::max(1, static_cast<int>(std::lround(w * quickScale)));
            const int qh = std::max(1, static_cast<int>(std::lround(h * quickScale)));
            if (!m_quickTarget || m_quickTarget->width() != qw || m_quickTarget->height() != qh)
                m_quickTarget = gl::MultisampleTarget::make(qw, qh, 1);
            out = m_quickTarget.get();
            if (out) ++quickFrames;
        }
        if (!out) out = target(w, h);
        m_shown = out;
    }
    if (!out) return false;
    glDisable(GL_SCISSOR_TEST);  // the frame's targets are drawn whole
    out->bind();
    glClearColor(studio.backdrop[0], studio.backdrop[1], studio.backdrop[2], 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_mayMakeProgram = materialPrograms;
    m_frameTarget = out;
    m_drawSize = {out->width(), out->height()};
    m_quick = out == m_quickTarget.get();
    const double begun = hostSeconds();
    const int drawn = underDrawn;
    encodeFrame(width, height);
    if (sceneBreak && !into && !m_quick && underDrawn != drawn) {
        sceneBreak();
        fullFrameSeconds = hostSeconds() - begun;
    }
    m_quick = false;
    m_frameTarget = nullptr;
    m_mayMakeProgram = false;
    const int fps = framesPerSecond(windowVisible);
    if (fps != preferredFps) preferredFps = fps;
    paused = !needsFrames() && !held;
    return true;
}

}  // namespace tessaron
