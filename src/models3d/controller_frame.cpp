// One frame of the controller model: easing back to rest, the part lights, the shadow map when the pose
// changed, the softboxes, and the meshes drawn in six groups ending with the selection ring. Every block
// goes into a per-frame uniform ring bound a step at a time for both stages.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <optional>
#include <utility>

#include "models3d/controller_renderer.h"
#include "models3d/controller_shader.h"
#include "models3d/controller_uniforms.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/state_keeper.h"

namespace tessaron {

using models3d::Mat4;
using models3d::U;
using models3d::Vec4;

// A uniform buffer holding one frame's blocks, each step rounded up to the driver's offset alignment. The
// blocks are gathered in memory and sent in one upload at the first bind after them: a software driver
// waits for every draw that reads the buffer to finish before the buffer can be written again, so writing
// a block between draws would stall the pass at each one.
class UniformRing {
public:
    UniformRing() {
        GLint align = 256;
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
        const auto a = static_cast<std::size_t>(std::max(align, 1));
        m_stride = (sizeof(U) + a - 1) / a * a;
        glGenBuffers(1, &m_buffer);
    }
    ~UniformRing() {
        if (m_buffer) glDeleteBuffers(1, &m_buffer);
    }
    UniformRing(const UniformRing&) = delete;
    UniformRing& operator=(const UniformRing&) = delete;

    // Room for `steps` blocks this frame; starts again at the first step, in a new store (the draws still
    // reading the last one keep it).
    void begin(std::size_t steps) {
        if (steps > m_capacity) m_capacity = std::max(steps, m_capacity * 2);
        m_staged.assign(m_capacity * m_stride, 0);
        glBindBuffer(GL_UNIFORM_BUFFER, m_buffer);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(m_capacity * m_stride), nullptr,
                     GL_STREAM_DRAW);
        m_next = 0;
        m_sent = 0;
    }
    // Writes `u` into the next step, to be bound (as often as it is drawn with) by bind(); nothing when
    // the ring is full. Write every block of a pass before its first draw.
    std::optional<std::size_t> write(const U& u) {
        if (m_next >= m_capacity) return std::nullopt;
        std::memcpy(m_staged.data() + m_next * m_stride, &u, sizeof(U));
        return m_next++;
    }
    // Binds `step` to the block's binding, sending the blocks written since the last upload first.
    void bind(std::size_t step) {
        if (m_next > m_sent) {
            glBindBuffer(GL_UNIFORM_BUFFER, m_buffer);
            glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(m_sent * m_stride),
                            static_cast<GLsizeiptr>((m_next - m_sent) * m_stride),
                            m_staged.data() + m_sent * m_stride);
            m_sent = m_next;
        }
        glBindBufferRange(GL_UNIFORM_BUFFER, models3d::kBindingU, m_buffer,
                          static_cast<GLintptr>(step * m_stride), sizeof(U));
    }

private:
    unsigned m_buffer = 0;
    std::size_t m_stride = 0;
    std::size_t m_capacity = 0;
    std::size_t m_next = 0;
    std::size_t m_sent = 0;  // the steps uploaded
    std::vector<std::uint8_t> m_staged;
};

namespace {

// The texture units the controller's programs sample.
constexpr int kUnits = 6;

void applyDepth(const ControllerRenderer::DepthState& d) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(d.lessOrEqual ? GL_LEQUAL : GL_ALWAYS);
    glDepthMask(d.writes ? GL_TRUE : GL_FALSE);
}

void bindTexture(int unit, unsigned id) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, id);
}

std::array<float, 3> xyz(Vec4 v) { return {v.x, v.y, v.z}; }
// Corner `i` (0 to 7) of a box given by its least and greatest corners (x0, y0, z0, x1, y1, z1).
std::array<float, 3> boxCorner(const float b[6], int i) {
    return {b[(i & 1) ? 3 : 0], b[(i & 2) ? 4 : 1], b[(i & 4) ? 5 : 2]};
}
std::array<float, 3> sub(std::array<float, 3> a, std::array<float, 3> b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
float dot(std::array<float, 3> a, std::array<float, 3> b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
std::array<float, 3> scaled(std::array<float, 3> a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
std::array<float, 3> add(std::array<float, 3> a, std::array<float, 3> b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
std::array<float, 3> normalised(std::array<float, 3> v) {
    const float l = std::sqrt(dot(v, v));
    return l > 0 ? scaled(v, 1 / l) : v;
}
std::array<float, 3> cross(std::array<float, 3> a, std::array<float, 3> b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Measures passes for ControllerRenderer::passTimes: the GPU is waited for before and after each, and its
// fragments are counted by a pipeline statistics query where the driver offers one. Does nothing
// without a list.
class PassClock {
public:
    explicit PassClock(std::vector<ControllerRenderer::PassTime>* out) : m_out(out) {
        if (m_out) m_out->clear();
    }
    ~PassClock() { stop(); }
    PassClock(const PassClock&) = delete;
    PassClock& operator=(const PassClock&) = delete;

    // Ends the pass under way, if any, and starts `name` (added to an earlier pass of that name).
    void start(const char* name) {
        if (!m_out) return;
        stop();
        glFinish();
        m_name = name;
        while (glGetError() != GL_NO_ERROR) {
        }
        if (!m_query) glGenQueries(1, &m_query);
        glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS, m_query);
        m_counting = glGetError() == GL_NO_ERROR;
        m_start = std::chrono::steady_clock::now();
    }
    void stop() {
        if (!m_out || !m_name) return;
        if (m_counting) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS);
        glFinish();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
        GLuint64 fragments = 0;
        if (m_counting) glGetQueryObjectui64v(m_query, GL_QUERY_RESULT, &fragments);
        auto found = std::find_if(m_out->begin(), m_out->end(),
                                  [&](const ControllerRenderer::PassTime& p) { return p.name == m_name; });
        if (found == m_out->end()) found = m_out->insert(m_out->end(), {m_name, 0, 0});
        found->milliseconds += ms;
        found->fragments += static_cast<long long>(fragments);
        m_name = nullptr;
        if (m_query) {
            glDeleteQueries(1, &m_query);
            m_query = 0;
        }
    }

private:
    std::vector<ControllerRenderer::PassTime>* m_out = nullptr;
    const char* m_name = nullptr;
    GLuint m_query = 0;
    bool m_counting = false;
    std::chrono::steady_clock::time_point m_start;
};

}  // namespace

void ControllerRenderer::easeToRest() {
    if (held) return;
    const bool hasBack = profile && profile->form.back;
    const float rest = hasBack ? std::round(yaw / 180) * 180 : 0;
    yaw += (rest - yaw) * 0.12f;
    tilt += (2 - tilt) * 0.12f;
    if (std::abs(yaw - rest) < 0.01f) {
        yaw = std::fmod(rest, 360.0f);
        if (yaw < 0) yaw += 360;
    }
    if (std::abs(tilt - 2) < 0.01f) tilt = 2;
}

std::vector<Vec4> ControllerRenderer::placeSoftboxes(const CameraFrame& frame) const {
    const float w = profile ? static_cast<float>(profile->size.width) : 0;
    const float h = profile ? static_cast<float>(profile->size.depth) : 0;
    const Mat4& model = frame.model;
    const auto eye = xyz(frame.eye);
    std::vector<Vec4> boxes;
    const auto place = [&](std::array<float, 3> q, std::array<float, 3> normal, float distance, float lift,
                           float brightness, float fall) {
        const auto n = normalised(xyz(model * Vec4{normal[0], normal[1], normal[2], 0}));
        const auto d = normalised(sub(eye, q));
        const auto r = normalised(sub(scaled(n, 2 * dot(n, d)), d));
        const auto f = scaled(r, -1);
        const auto e1 =
            std::abs(f[1]) > 0.95f ? std::array<float, 3>{1, 0, 0} : normalised(cross({0, 1, 0}, f));
        const auto e2 = cross(f, e1);
        const auto c = add(add(q, scaled(r, distance)), scaled(e2, lift));
        boxes.push_back({c[0], c[1], c[2], brightness});
        boxes.push_back({f[0], f[1], f[2], fall});
    };
    place(xyz(model * Vec4{0, 0, 0, 1}), {0, 0, 1}, 900, 270, 1.3f, 0.7f);
    place(xyz(model * Vec4{0, h / 2, -1, 1}), {0, 0.7071f, 0.7071f}, 700, 0, 2.2f, 0);
    place(xyz(model * Vec4{-w / 2, 0, -1, 1}), {-0.7071f, 0, 0.7071f}, 700, 0, 1.6f, 0.3f);
    return boxes;
}

std::optional<std::pair<ControllerRenderer::Mesh, models3d::Vertices>> ControllerRenderer::selectionRing()
    const {
    if (!profile || !selected || *selected < 0 || *selected >= static_cast<int>(profile->parts.size())) {
        return std::nullopt;
    }
    const ControllerPart& part = profile->parts[static_cast<std::size_t>(*selected)];
    if (profile->finish.ink && part.kind.is == ControllerPart::Kind::Case::knob) return std::nullopt;
    const auto W = static_cast<float>(profile->size.width), H = static_cast<float>(profile->size.depth);
    const auto cx = static_cast<float>(part.frame.x + part.frame.width / 2) - W / 2;
    const auto cy = H / 2 - static_cast<float>(part.frame.y + part.frame.height / 2);
    const auto hw = static_cast<float>(part.frame.width / 2), hh = static_cast<float>(part.frame.height / 2);
    const auto v = [](float x, float y, float s, float t) { return models3d::CV{x, y, 0.1f, 0, 0, 1, s, t}; };
    const float l = cx - hw - 5, r = cx + hw + 5, top = cy + hh + 5, bottom = cy - hh - 5;
    models3d::Vertices vertices{v(l, top, 0, 0), v(r, top, 1, 0),    v(r, bottom, 1, 1),
                                v(l, top, 0, 0), v(r, bottom, 1, 1), v(l, bottom, 0, 1)};
    Mesh ring;
    ring.material = 16;
    ring.rect = {cx, cy, hw, hh};
    const bool roundish =
        part.kind.is == ControllerPart::Kind::Case::knob || part.kind.is == ControllerPart::Kind::Case::round;
    ring.corner = roundish ? std::min(hw, hh) : std::min(hw, hh) * 0.18f;
    ring.blended = true;
    ring.count = 6;
    return std::pair{ring, vertices};
}

void ControllerRenderer::encodeFrame(gl::MultisampleTarget& into, double now, bool live, int width,
                                     int height) {
    const gl::StateKeeper keep(kUnits, models3d::kBindingU);
    PassClock clock(passTimes);
    glDisable(GL_SCISSOR_TEST);  // the frame's own targets are drawn whole, unless the pass says
    const bool mipsMade = !pendingMips.empty();
    for (const auto& texture : pendingMips) const_cast<gl::MipTexture&>(*texture).generateMipmaps();
    pendingMips.clear();
    if (!profile) return;

    const CameraFrame frame = camera(static_cast<float>(width), static_cast<float>(height));
    Vec4 eye = frame.eye;
    eye.w = softShadow ? 2 : 1;
    if (m_quick) eye.w = -eye.w;  // the shading's quick soft shadow
    const float half = 0.62f * static_cast<float>(std::max(profile->size.width, profile->size.depth)) + 30;
    const Mat4 light = lightMatrix(half);
    std::vector<Vec4> boxes;
    if (studioLights > 0) boxes = placeSoftboxes(frame);
    const PartState state = partState(now, live);
    if (!m_ring) m_ring = std::make_shared<UniformRing>();
    m_ring->begin(meshes.size() + 1);
    // The pixels the draws since the last scene break may have covered.
    double covered = 0;
    const auto drew = [&](double pixels) {
        if (!sceneBreak || m_quick) return;  // a quick frame is small
        covered += pixels;
        if (covered < kScenePixels) return;
        covered = 0;
        sceneBreak();
    };
    // The texels of a box of mesh coordinates through an orthographic matrix, within `w` × `h` texels and
    // the scissor (x, y, width, height) when given.
    const auto orthoArea = [](const std::array<float, 6>& b, const Mat4& m, int w, int h,
                              std::optional<std::array<int, 4>> scissor) {
        float lo[2]{1e30f, 1e30f}, hi[2]{-1e30f, -1e30f};
        for (int corner = 0; corner < 8; ++corner) {
            const std::array<float, 3> p = boxCorner(b.data(), corner);
            for (int axis = 0; axis < 2; ++axis) {
                const float v =
                    m.at(axis, 0) * p[0] + m.at(axis, 1) * p[1] + m.at(axis, 2) * p[2] + m.at(axis, 3);
                lo[axis] = std::min(lo[axis], v);
                hi[axis] = std::max(hi[axis], v);
            }
        }
        double x0 = (std::clamp(lo[0], -1.0f, 1.0f) * 0.5 + 0.5) * w,
               x1 = (std::clamp(hi[0], -1.0f, 1.0f) * 0.5 + 0.5) * w;
        double y0 = (std::clamp(lo[1], -1.0f, 1.0f) * 0.5 + 0.5) * h,
               y1 = (std::clamp(hi[1], -1.0f, 1.0f) * 0.5 + 0.5) * h;
        if (scissor) {
            x0 = std::max(x0, double((*scissor)[0])),
            x1 = std::min(x1, double((*scissor)[0] + (*scissor)[2]));
            y0 = std::max(y0, double((*scissor)[1])),
            y1 = std::min(y1, double((*scissor)[1] + (*scissor)[3]));
        }
        return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0.0;
    };

    // Draws the casters into `map`, within `scissor` (x, y, width, height in texels) when given.
    const auto drawShadowMap = [&](const ShadowMap& map, const std::vector<std::optional<Mat4>>& casters,
                                   std::optional<std::array<int, 4>> scissor) {
        clock.start("shadow map");
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.id(), 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glViewport(0, 0, map.size(), map.size());
        if (scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor((*scissor)[0], (*scissor)[1], (*scissor)[2], (*scissor)[3]);
        }
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        kit->shadowPipeline->apply();
        applyDepth(*shadowDepth);
        // The casters' blocks in a ring of the shadow pass's own, all written before the first draw.
        if (!m_shadowRing) m_shadowRing = std::make_shared<UniformRing>();
        m_shadowRing->begin(meshes.size());
        std::vector<std::pair<std::size_t, std::size_t>> drawn;  // mesh, step
        for (std::size_t i = 0; i < meshes.size() && i < casters.size(); ++i) {
            if (!casters[i]) continue;
            const Mat4 model = meshModel(meshes[i], frame, state.values);
            U u;
            u.mvp = casters[i]->m;
            u.model = model.m;
            u.eye = {eye.x, eye.y, eye.z, eye.w};
            u.light = Mat4::identity().m;
            const std::optional<std::size_t> step = m_shadowRing->write(u);
            if (!step) break;
            drawn.emplace_back(i, *step);
        }
        for (const auto& [i, step] : drawn) {
            m_shadowRing->bind(step);
            meshes[i].buffer->draw(&map == quickShadowMap.get());  // the quick map: coarse triangles
            drew(0.25 * orthoArea(meshes[i].bounds, *casters[i], map.size(), map.size(), scissor));
        }
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        clock.stop();
    };
    const auto castersNow = [&] {
        std::vector<std::optional<Mat4>> casters(meshes.size());
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            if (!meshes[i].blended && meshes[i].buffer)
                casters[i] = light * meshModel(meshes[i], frame, state.values);
        }
        return casters;
    };

    // The shadow map, when the pose changed: drawn again only where the casters that moved lay or lie
    // (in the light's clip space), unless the model was rebuilt or turned, when it is drawn whole. A
    // quick frame draws the quick map whole instead and leaves the full one as it was; a quick map drawn
    // with the model turned at most kQuickShadowTurn from now, and as it is in every other way, serves
    // as it is: the shading reads it through the turn between (below), which puts each shadow where the
    // model's turn puts its caster, cast by a light that turned with the model that little way.
    const std::uint64_t shadowBefore = m_shadowVersion;
    bool shadowWhole = false;
    std::optional<std::array<float, 4>> shadowMoved;  // x0, y0, x1, y1 in the light's clip space
    const Pose pose{built, frame.model, travel, pressedAt, state.values};
    const bool quickShadow = m_quick && quickShadowMap;
    const bool canShadow = kit && kit->shadowPipeline && shadowDepth;
    Mat4 lightRead = light;  // world to the light's clip space of the map the shading reads
    if (quickShadow) {
        const auto turnedFrom = [&](const Mat4& then) {
            // The angle of the turn from `then` to now (both rotations): cos = (trace(now · thenᵀ) − 1) / 2.
            float trace = 0;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) trace += frame.model.at(r, c) * then.at(r, c);
            }
            return std::acos(std::clamp((trace - 1) / 2, -1.0f, 1.0f)) * 180 / 3.14159265f;
        };
        const bool serves = m_quickShadowPose && m_quickShadowPose->built == pose.built &&
                            m_quickShadowPose->travel == pose.travel &&
                            m_quickShadowPose->pressedAt == pose.pressedAt &&
                            m_quickShadowPose->values == pose.values &&
                            turnedFrom(m_quickShadowPose->model) <= kQuickShadowTurn;
        if (!serves && canShadow) {
            ++quickShadowPasses;
            drawShadowMap(*quickShadowMap, castersNow(), std::nullopt);
            m_quickShadowPose = pose;
        }
        if (m_quickShadowPose && m_quickShadowPose->model != frame.model) {
            if (const std::optional<Mat4> back = frame.model.inverse())
                lightRead = light * m_quickShadowPose->model * *back;
        }
    } else if ((!shadowPose || *shadowPose != pose) && shadowMap && canShadow) {
        std::vector<std::optional<Mat4>> casters = castersNow();
        shadowWhole = !shadowPose || shadowPose->built != pose.built || shadowPose->model != pose.model ||
                      m_shadowCasters.size() != casters.size();
        std::array<float, 4> moved{1, 1, -1, -1};
        const auto spread = [&moved](const std::array<float, 6>& b, const Mat4& m) {
            for (int corner = 0; corner < 8; ++corner) {
                const std::array<float, 3> p = boxCorner(b.data(), corner);
                for (int axis = 0; axis < 2; ++axis) {
                    const float v = m.at(axis, 0) * p[0] + m.at(axis, 1) * p[1] + m.at(axis, 2) * p[2] +
                                    m.at(axis, 3);  // the light's projection is orthographic: w is 1
                    moved[static_cast<std::size_t>(axis)] =
                        std::min(moved[static_cast<std::size_t>(axis)], v);
                    moved[static_cast<std::size_t>(axis) + 2] =
                        std::max(moved[static_cast<std::size_t>(axis) + 2], v);
                }
            }
        };
        for (std::size_t i = 0; !shadowWhole && i < casters.size(); ++i) {
            if (casters[i].has_value() != m_shadowCasters[i].has_value()) {
                shadowWhole = true;
            } else if (casters[i] && *casters[i] != *m_shadowCasters[i]) {
                spread(meshes[i].bounds, *m_shadowCasters[i]);
                spread(meshes[i].bounds, *casters[i]);
            }
        }
        shadowPose = pose;
        m_shadowCasters = std::move(casters);
        // The map's texels that can change, one texel wider each way for the edges' rounding.
        constexpr int kSize = ShadowMap::kSize;
        const auto texel = [](float ndc) { return (ndc * 0.5f + 0.5f) * kSize; };
        const int t0 = std::max(static_cast<int>(std::floor(texel(moved[0]))) - 1, 0);
        const int s0 = std::max(static_cast<int>(std::floor(texel(moved[1]))) - 1, 0);
        const int t1 = std::min(static_cast<int>(std::ceil(texel(moved[2]))) + 1, kSize);
        const int s1 = std::min(static_cast<int>(std::ceil(texel(moved[3]))) + 1, kSize);
        if (shadowWhole || (t1 > t0 && s1 > s0)) {
            ++shadowPasses;
            ++m_shadowVersion;
            std::optional<std::array<int, 4>> scissor;
            if (!shadowWhole) {
                scissor = std::array<int, 4>{t0, s0, t1 - t0, s1 - s0};
                shadowMoved = std::array<float, 4>{
                    static_cast<float>(t0) / kSize * 2 - 1, static_cast<float>(s0) / kSize * 2 - 1,
                    static_cast<float>(t1) / kSize * 2 - 1, static_cast<float>(s1) / kSize * 2 - 1};
            }
            drawShadowMap(*shadowMap, m_shadowCasters, scissor);
        }
    }

    // The main pass. Its draws are gathered first, in their order, so that the view's own target is
    // drawn again only where they changed since its last pass (below).
    lastDrawn.clear();
    into.bind();
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    if (!kit) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_passTarget = nullptr;
        return;
    }

    MeshFrame meshFrame;
    meshFrame.camera = frame;
    meshFrame.values = &state.values;
    meshFrame.glow = &state.glow;
    meshFrame.flashing = &state.flashing;
    meshFrame.looks = &state.looks;
    meshFrame.boxes = boxes;
    meshFrame.screenPower = screenPower();
    meshFrame.eye = eye;
    meshFrame.light = lightRead;
    meshFrame.facing = frame.model.at(2, 2);
    meshFrame.swell = powerMotion()[1];

    struct PassDraw {
        unsigned order = 0;   // its group, then the mesh's place: rising along the pass
        bool opaque = false;  // the opaque pipeline with depth writes; else blended, reading depth
        const Mesh* mesh = nullptr;
        std::shared_ptr<const MeshBuffer> buffer;
        U u{};
        unsigned picture = 0;  // the mesh's own texture
        unsigned normal = 0;   // the scan maps bound for it
        unsigned rough = 0;
        bool tiles = false;
        unsigned program = 0;  // its material's own program, or the one for all
    };
    std::vector<PassDraw> draws;
    draws.reserve(meshes.size() + 1);
    unsigned normal = 0, rough = 0;
    const auto grey = kit->surfaceMaps.find(models3d::Surface::grey);
    if (grey != kit->surfaceMaps.end() && grey->second.size() == 2) {
        normal = grey->second[0].id();
        rough = grey->second[1].id();
    }
    bool opaque = false;
    unsigned group = 0;
    // The view's own live frames make the program of one material a frame that has none yet (the rest
    // draw with the program for all meanwhile), so that no frame waits on many compiles.
    const bool own = live && &into == frameTarget.get();
    bool madeOne = false;
    const auto gather = [&](const Mesh& mesh) {
        if (!mesh.buffer) return;
        const int kind = static_cast<int>(mesh.material);
        if (own && !madeOne && !kit->triedMaterialProgram(kind)) {
            kit->makeMaterialProgram(kind);
            madeOne = true;
        }
        const auto place = &mesh >= meshes.data() && &mesh < meshes.data() + meshes.size()
                               ? static_cast<std::size_t>(&mesh - meshes.data())
                               : meshes.size();
        if (mesh.surface) {
            const auto maps = kit->surfaceMaps.find(*mesh.surface);
            if (maps != kit->surfaceMaps.end() && maps->second.size() == 2) {
                normal = maps->second[0].id();
                rough = maps->second[1].id();
            }
        }
        draws.push_back({.order = static_cast<unsigned>(group * (meshes.size() + 1) + place),
                         .opaque = opaque,
                         .mesh = &mesh,
                         .buffer = mesh.buffer,
                         .u = fillUniforms(*this, mesh, *profile, meshFrame),
                         .picture = mesh.texture ? mesh.texture->id() : 0u,
                         .normal = normal,
                         .rough = rough,
                         .tiles = kind == 26,
                         .program = kit->programFor(kind).id()});
    };
    const auto each = [&](const auto& chosen) {
        for (const Mesh& mesh : meshes) {
            if (chosen(mesh)) gather(mesh);
        }
        ++group;
    };
    const auto material = [](const Mesh& mesh) { return static_cast<int>(mesh.material); };
    each([&](const Mesh& m) { return material(m) == 15; });
    opaque = true;
    each([](const Mesh& m) { return !m.blended; });
    opaque = false;
    each([&](const Mesh& m) { return material(m) == 18; });
    each([&](const Mesh& m) {
        const int k = material(m);
        if (!m.blended || k == 15 || k == 17 || k == 18) return false;
        if (k != 14) return true;
        if (!m.part) return false;
        const auto g = state.glow.find(*m.part);
        return g != state.glow.end() && g->second > 0.01;
    });
    each([&](const Mesh& m) { return material(m) == 17; });
    std::optional<std::pair<Mesh, models3d::Vertices>> ring = selectionRing();
    if (ring) {
        ring->first.buffer = MeshBuffer::make(ring->second);
        gather(ring->first);
    }

    // Each draw as bytes, for the view's own target only (only it keeps its passes): which draw it is
    // (its place in the pass, pipeline, buffer, count), then what it draws with (maps, picture, program,
    // the mesh's box and uniforms).
    constexpr std::size_t kWhich = 4 * sizeof(unsigned);
    constexpr std::size_t kFields = kWhich + 5 * sizeof(unsigned);
    constexpr std::size_t kStride = kFields + sizeof(Mesh::bounds) + sizeof(U);
    constexpr std::size_t kMvp = kFields + sizeof(Mesh::bounds) + offsetof(U, mvp);
    constexpr std::size_t kModel = kFields + sizeof(Mesh::bounds) + offsetof(U, model);
    std::vector<std::uint8_t> key(own ? draws.size() * kStride : 0);
    for (std::size_t i = 0; own && i < draws.size(); ++i) {
        const PassDraw& d = draws[i];
        const unsigned fields[] = {d.order,
                                   d.opaque ? 1u : 0u,
                                   d.buffer->vertexArray(),
                                   static_cast<unsigned>(d.mesh->count),
                                   d.normal,
                                   d.rough,
                                   d.picture,
                                   d.tiles ? 1u : 0u,
                                   d.program};
        static_assert(sizeof fields == kFields);
        std::uint8_t* at = key.data() + i * kStride;
        std::memcpy(at, fields, sizeof fields);
        std::memcpy(at + kFields, d.mesh->bounds.data(), sizeof(Mesh::bounds));
        std::memcpy(at + kFields + sizeof(Mesh::bounds), &d.u, sizeof d.u);
    }
    // Drawn again in part when the last pass drew into this, the renderer's own target, at this size and
    // with the shadow map as it was before this frame: where the draws that now draw with something else,
    // or came or went, lay in the last pass or lie now, and where the shadow map changed under a draw, is
    // drawn again (nothing when none did), and every other pixel stays as the same draws left it. Drawn
    // whole after a whole shadow map or new mipmaps (the maps changed under unchanged names) and with the
    // selection ring (a new buffer each pass).
    bool partial = own && m_passTarget == &into && m_passWidth == width && m_passHeight == height &&
                   !shadowWhole && m_passShadow == shadowBefore && !mipsMade && !ring;
    using Box = std::array<int, 4>;  // x0, y0, x1, y1 in the target's pixels
    const Box none{width, height, 0, 0};
    // Each change's own box (a part lit at one end of the model and a key pressed at the other are two
    // small boxes, not the large one around both).
    std::vector<Box> changed;
    Box box = none;
    const auto endChange = [&] {
        if (box[2] > box[0] && box[3] > box[1]) changed.push_back(box);
        box = none;
    };
    // Widens `grown` by a point in clip space; false when it lies behind the eye (no box to trust).
    const auto coverClip = [&](Box& grown, const float clip[4]) {
        if (!(clip[3] > 1e-6f)) return false;
        const double x = std::clamp((clip[0] / clip[3] * 0.5 + 0.5) * width, -1.0, width + 1.0);
        const double y = std::clamp((clip[1] / clip[3] * 0.5 + 0.5) * height, -1.0, height + 1.0);
        grown[0] = std::min(grown[0], static_cast<int>(std::floor(x)) - 1);
        grown[1] = std::min(grown[1], static_cast<int>(std::floor(y)) - 1);
        grown[2] = std::max(grown[2], static_cast<int>(std::ceil(x)) + 1);
        grown[3] = std::max(grown[3], static_cast<int>(std::ceil(y)) + 1);
        return true;
    };
    const auto transform = [](const float m[16], const float p[3], float out[4]) {
        for (int row = 0; row < 4; ++row)
            out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    };
    // Widens `grown` by a mesh box through a matrix (column after column); false as coverClip.
    const auto coverBounds = [&](Box& grown, const float b[6], const float m[16]) {
        for (int corner = 0; corner < 8; ++corner) {
            float clip[4];
            transform(m, boxCorner(b, corner).data(), clip);
            if (!coverClip(grown, clip)) return false;
        }
        return true;
    };
    // A draw's mesh box through its matrix (as bytes), as a change of its own.
    const auto cover = [&](const std::uint8_t* draw, std::size_t matrix) {
        float b[6], m[16];
        std::memcpy(b, draw + kFields, sizeof b);
        std::memcpy(m, draw + matrix, sizeof m);
        if (!coverBounds(box, b, m)) partial = false;
        endChange();
    };
    const auto whichOf = [](const std::uint8_t* draw) {
        unsigned order = 0;
        std::memcpy(&order, draw, sizeof order);
        return order;
    };
    // The two passes' draws side by side in the order of the pass: a draw in only one of them came or
    // went, a draw in both with other bytes changed.
    const std::size_t lastCount = m_passKey.size() / kStride;
    for (std::size_t i = 0, j = 0; partial && (i < draws.size() || j < lastCount);) {
        const std::uint8_t* drawn = i < draws.size() ? key.data() + i * kStride : nullptr;
        const std::uint8_t* last = j < lastCount ? m_passKey.data() + j * kStride : nullptr;
        if (drawn && (!last || whichOf(drawn) < whichOf(last))) {
            cover(drawn, kMvp);
            ++i;
        } else if (last && (!drawn || whichOf(last) < whichOf(drawn))) {
            cover(last, kMvp);
            ++j;
        } else {
            if (std::memcmp(drawn, last, kWhich) != 0) {
                partial = false;  // another draw in this place
            } else if (std::memcmp(drawn, last, kStride) != 0) {
                cover(last, kMvp);
                cover(drawn, kMvp);
            }
            ++i, ++j;
        }
    }
    // Where the shadow map changed: each draw whose box, seen from the light, reaches the changed part of
    // the map (widened by the soft shadow's reach and a texel for the filtering) is drawn again over the
    // part of its box that does.
    if (partial && shadowMoved) {
        constexpr float kReach = 2 * 0.0065f * 1.25f + 4.0f / ShadowMap::kSize;
        const std::array<float, 4> moved{(*shadowMoved)[0] - kReach, (*shadowMoved)[1] - kReach,
                                         (*shadowMoved)[2] + kReach, (*shadowMoved)[3] + kReach};
        // The light's clip space back to world: its rows are scaled orthonormal axes.
        const auto fromLight = [&light](const float c[3], float world[3]) {
            for (int axis = 0; axis < 3; ++axis) world[axis] = 0;
            for (int row = 0; row < 3; ++row) {
                const float length2 = light.at(row, 0) * light.at(row, 0) +
                                      light.at(row, 1) * light.at(row, 1) +
                                      light.at(row, 2) * light.at(row, 2);
                const float along = (c[row] - light.at(row, 3)) / length2;
                for (int axis = 0; axis < 3; ++axis) world[axis] += light.at(row, axis) * along;
            }
        };
        for (std::size_t i = 0; partial && i < draws.size(); ++i) {
            const std::uint8_t* drawn = key.data() + i * kStride;
            float b[6], model[16];
            std::memcpy(b, drawn + kFields, sizeof b);
            std::memcpy(model, drawn + kModel, sizeof model);
            const Mat4 seen = light * Mat4{std::to_array(model)};
            std::array<float, 6> reach{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
            for (int corner = 0; corner < 8; ++corner) {
                float c[4];
                transform(seen.m.data(), boxCorner(b, corner).data(), c);
                for (int axis = 0; axis < 3; ++axis) {
                    reach[static_cast<std::size_t>(axis)] =
                        std::min(reach[static_cast<std::size_t>(axis)], c[axis]);
                    reach[static_cast<std::size_t>(axis) + 3] =
                        std::max(reach[static_cast<std::size_t>(axis) + 3], c[axis]);
                }
            }
            // The shading looks up the light a little off the surface (along its normal, 0.35 mm).
            for (int axis = 0; axis < 3; ++axis) {
                const auto a = static_cast<std::size_t>(axis);
                const float off = 0.36f * std::hypot(light.at(axis, 0), light.at(axis, 1), light.at(axis, 2));
                reach[a] -= off, reach[a + 3] += off;
            }
            // Its box from the light, cut to the changed part.
            reach[0] = std::max(reach[0], moved[0]), reach[3] = std::min(reach[3], moved[2]);
            reach[1] = std::max(reach[1], moved[1]), reach[4] = std::min(reach[4], moved[3]);
            if (reach[3] < reach[0] || reach[4] < reach[1]) continue;
            for (int corner = 0; corner < 8 && partial; ++corner) {
                float world[3], clip[4];
                fromLight(boxCorner(reach.data(), corner).data(), world);
                transform(frame.viewProjection.m.data(), world, clip);
                if (!coverClip(box, clip)) partial = false;
            }
            endChange();
        }
    }
    if (own) {
        m_passTarget = &into;
        m_passWidth = width;
        m_passHeight = height;
        m_passShadow = m_shadowVersion;
        m_passKey = std::move(key);
    }
    // The boxes drawn again, cut to the target, and the box each draw lies in now: in a box, only the draws
    // that reach it are drawn.
    std::vector<Box> redrawn{{0, 0, width, height}};
    std::vector<Box> lies;
    if (partial) {
        ++partialPasses;
        redrawn.clear();
        for (Box b : changed) {
            b = {std::max(b[0], 0), std::max(b[1], 0), std::min(b[2], width), std::min(b[3], height)};
            if (b[2] > b[0] && b[3] > b[1]) redrawn.push_back(b);
        }
        // Boxes that overlap, or whose union is hardly larger than the two, are drawn as one: each box
        // costs a clear and a walk of the draws.
        constexpr long kSlack = 48 * 48;
        const auto area = [](const Box& b) { return static_cast<long>(b[2] - b[0]) * (b[3] - b[1]); };
        for (bool merged = true; merged;) {
            merged = false;
            for (std::size_t i = 0; i < redrawn.size(); ++i) {
                for (std::size_t j = i + 1; j < redrawn.size();) {
                    const Box& a = redrawn[i];
                    const Box& b = redrawn[j];
                    const Box both{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]),
                                   std::max(a[3], b[3])};
                    const bool overlap = a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
                    if (overlap || area(both) <= area(a) + area(b) + kSlack) {
                        redrawn[i] = both;
                        redrawn.erase(redrawn.begin() + static_cast<std::ptrdiff_t>(j));
                        merged = true;
                        j = i + 1;
                    } else {
                        ++j;
                    }
                }
            }
        }
        partialBoxes = static_cast<int>(redrawn.size());
        if (redrawn.empty()) {
            // Nothing changed where it shows: the last pass's pixels stand.
            for (const PassDraw& d : draws) lastDrawn.push_back(d.mesh->material);
            return;
        }
        lies.reserve(draws.size());
        for (const PassDraw& d : draws) {
            Box at = none;
            if (!coverBounds(at, d.mesh->bounds.data(), d.u.mvp.data())) at = {0, 0, width, height};
            lies.push_back(at);
        }
    }

    if (sampler) {
        for (int unit = 0; unit < 3; ++unit) sampler->bind(unit);
    }
    if (tiling) {
        tiling->bind(models3d::kUnitScanNormal);
        tiling->bind(models3d::kUnitScanRough);
    }
    if (compare) compare->bind(models3d::kUnitShadow);
    const ShadowMap* shadowUsed = quickShadow ? quickShadowMap.get() : shadowMap.get();
    bindTexture(models3d::kUnitShadow, shadowUsed ? shadowUsed->id() : 0);
    bindTexture(models3d::kUnitEnv, kit->studioMap ? kit->studioMap->id() : 0);
    bindTexture(models3d::kUnitPrefiltered, kit->studioBlurred ? kit->studioBlurred->id() : 0);
    // Each draw's uniforms are written once, however many boxes it is drawn in.
    std::vector<std::optional<std::size_t>> steps;
    steps.reserve(draws.size());
    for (const PassDraw& d : draws) {
        steps.push_back(m_ring->write(d.u));
        if (steps.back()) lastDrawn.push_back(d.mesh->material);
    }
    // In a quick frame the opaque draws go nearest first, by the depth of their box's centre, so that the
    // depth test turns the pixels they hide away before they are shaded (a software rasteriser shades every
    // pixel that passes it). Draws as near as each other keep their order, and every other group keeps its
    // own. A full frame keeps the order of the groups: where two parts meet at the same depth, the later
    // one shows, and the picture at rest stays as it was.
    std::vector<std::size_t> sequence(draws.size());
    std::iota(sequence.begin(), sequence.end(), std::size_t{0});
    if (m_quick) {
        std::vector<float> nearness(draws.size(), 0);
        for (std::size_t i = 0; i < draws.size(); ++i) {
            const std::array<float, 6>& b = draws[i].mesh->bounds;
            const float centre[3] = {(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2};
            float clip[4];
            transform(draws[i].u.mvp.data(), centre, clip);
            nearness[i] = clip[3] > 1e-6f ? clip[2] / clip[3] : -1e30f;
        }
        const auto isOpaque = [&](std::size_t i) { return draws[i].opaque; };
        const auto first = std::find_if(sequence.begin(), sequence.end(), isOpaque);
        const auto last = std::find_if_not(first, sequence.end(), isOpaque);
        std::stable_sort(first, last,
                         [&](std::size_t x, std::size_t y) { return nearness[x] < nearness[y]; });
    }
    // The view's pixels to the target's (a quick frame's target is smaller).
    const double targetScale =
        static_cast<double>(into.width()) * into.height() / (static_cast<double>(width) * height);
    for (const Box& b : redrawn) {
        if (partial) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(b[0], b[1], b[2] - b[0], b[3] - b[1]);
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        clock.start("clear");
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        unsigned timedGroup = ~0u;
        std::optional<bool> drawing;  // the pipeline in use: opaque or blended
        unsigned inUse = 0;           // the program in use
        for (const std::size_t i : sequence) {
            const PassDraw& d = draws[i];
            if (!steps[i]) continue;
            if (partial) {
                const Box& at = lies[i];
                if (!(at[0] < b[2] && b[0] < at[2] && at[1] < b[3] && b[1] < at[3])) continue;
            }
            if (passTimes && d.order / (meshes.size() + 1) != timedGroup) {
                static const char* const kGroups[] = {"paper shadow",      "opaque", "key halos",
                                                      "prints and lights", "glass",  "ring"};
                timedGroup = static_cast<unsigned>(d.order / (meshes.size() + 1));
                clock.start(kGroups[std::min<std::size_t>(timedGroup, 5)]);
            }
            if (drawing != d.opaque) {
                drawing = d.opaque;
                (d.opaque ? kit->opaque : kit->blend).apply();
                applyDepth(d.opaque ? depthOn : depthRead);
                inUse = 0;
            }
            if (inUse != d.program) {
                glUseProgram(d.program);
                inUse = d.program;
            }
            bindTexture(models3d::kUnitScanNormal, d.normal);
            bindTexture(models3d::kUnitScanRough, d.rough);
            m_ring->bind(*steps[i]);
            bindTexture(models3d::kUnitTex, d.picture);
            if (d.tiles && tiling) tiling->bind(models3d::kUnitTex);
            d.buffer->draw(m_quick);
            if (d.tiles && sampler) sampler->bind(models3d::kUnitTex);
            if (sceneBreak) {
                Box at = none;
                if (!coverBounds(at, d.mesh->bounds.data(), d.u.mvp.data())) at = {0, 0, width, height};
                const double across = std::min(at[2], b[2]) - std::max(at[0], b[0]);
                const double up = std::min(at[3], b[3]) - std::max(at[1], b[1]);
                drew(across > 0 && up > 0 ? across * up * targetScale : 0);
            }
        }
    }
}

void ControllerRenderer::drawFrame(double now, int width, int height) {
    easeToRest();
    if (width < 1 || height < 1) return;
    if (!frameTarget || frameTarget->width() != width || frameTarget->height() != height) {
        frameTarget = gl::MultisampleTarget::make(width, height);
        m_passTarget = nullptr;  // a new target holds no last pass
        m_shown = nullptr;
    }
    refreshScreen();
    // While the turn changes, every frame is drawn whole (the shadow map too) and is on screen for a
    // moment only: those frames are drawn smaller, with the meshes' coarse triangles (a software
    // renderer's cost there is the triangles, not the pixels), the camera the full frame's, and scaled up
    // by the view. The first frame with the turn as before is the full one.
    const std::array<float, 2> turn{yaw, tilt};
    const bool turning = m_drawnTurn && *m_drawnTurn != turn;
    m_drawnTurn = turn;
    if (turning && quickScale < 1) {
        const int w = std::max(1, static_cast<int>(std::lround(width * quickScale)));
        const int h = std::max(1, static_cast<int>(std::lround(height * quickScale)));
        // One sample a pixel: a software rasteriser pays for every sample, and a frame on screen for a
        // moment while the model moves does without the smoothed edges of the full frame that follows.
        std::swap(quickTarget, quickSpare);
        if (!quickTarget || quickTarget->width() != w || quickTarget->height() != h)
            quickTarget = gl::MultisampleTarget::make(w, h, 1);
        if (quickTarget) {
            m_quick = true;
            encodeFrame(*quickTarget, now, true, width, height);
            m_quick = false;
            m_shown = quickTarget.get();
            ++quickFrames;
            pace();
            return;
        }
    }
    if (!frameTarget) return;
    encodeFrame(*frameTarget, now, true, width, height);
    m_shown = frameTarget.get();
    pace();
}

}  // namespace tessaron
