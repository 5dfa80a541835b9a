// The renderer is an offline one over an inert model: the sample hands it every frame itself, so it
// reads nothing of the application. Its targets are shown directly as an ImGui image; GL keeps their
// bottom row first, so the V coordinate is flipped. The stage targets are opaque, which ImGui's straight
// alpha blending needs for the preview's fades to apply once.
#include "onboarding/sample_stage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "kit/kit_context.h"
#include "platform/core/clock.h"
#include "platform/gl/current_context.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/render_target.h"
#include "stage/stage_renderer.h"

namespace tessaron {

namespace {

constexpr double kJitter = 0.002;  // seconds a frame may come early and still count as due

// The window's UI draws into whatever framebuffer is bound after the stage: put back what was found.
class BindingKeeper {
public:
    BindingKeeper() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        glGetIntegerv(GL_VIEWPORT, m_viewport.data());
    }
    ~BindingKeeper() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    }
    BindingKeeper(const BindingKeeper&) = delete;
    BindingKeeper& operator=(const BindingKeeper&) = delete;

private:
    GLint m_draw = 0;
    GLint m_read = 0;
    std::array<GLint, 4> m_viewport{};
};

// What the kit keeps for one shown sample stage.
struct Held {
    std::unique_ptr<SampleStage::Coordinator> coordinator;
};

}  // namespace

class SampleStage::Coordinator::Inert final : public StageRenderer::Model {};

SampleStage::Coordinator::Coordinator(double now)
    : m_model(std::make_unique<Inert>()), m_start(now), m_startDate(referenceSeconds()) {}

// The renderer goes before the model it holds.
SampleStage::Coordinator::~Coordinator() { m_renderer.reset(); }

LiveAnalyzer::Reading SampleStage::Coordinator::reading(double seconds) {
    const double b = kBeatsPerSecond * seconds;
    const double whole = std::floor(b);
    const double d = std::exp(-5 * (b - whole));
    LiveAnalyzer::Reading r;
    r.low = 0.3 + 0.5 * d;
    r.mid = 0.35 + 0.15 * d;
    r.high = 0.25;
    for (std::size_t k = 0; k < r.spectrum.size(); ++k)
        r.spectrum[k] = 0.25 + 0.45 * d * (1.0 - 0.1 * static_cast<double>(k));
    r.beats = b;
    r.sun = {0.5, 0.5, 0.5};
    r.sounding = true;
    const int beat = static_cast<int>(whole);
    r.hit = beat != m_lastBeat ? kHit : 0;
    m_lastBeat = beat;
    return r;
}

bool SampleStage::Coordinator::due(double now) const {
    return m_last == 0 || now - m_last >= kFrame - kJitter;
}

void SampleStage::Coordinator::draw(double now, int width, int height) {
    if (!gl::hasCurrentContext()) return;
    m_dt = m_last == 0 ? kFirstStep : std::clamp(now - m_last, 0.0, kMaxStep);
    m_last = now;
    const BindingKeeper keep;
    if (!m_renderer) m_renderer = std::make_unique<StageRenderer>(*m_model, StageRenderer::Mode::offline());
    m_renderer->setTheme(theme);

    StageRenderer::Look look;
    look.stack = stack;
    look.baseCards = stack.layers;
    look.kind = stack.source.kind;  // samples never show pictures or videos

    const double seconds = now - m_start;
    m_reading = reading(seconds);
    const LiveEngine::Frame& frame =
        m_engine.step(m_startDate + seconds, false, nullptr, m_reading, 0, kTempo);

    m_shown.reset();
    if (!m_renderer->ensureTargets(width, height)) return;
    std::optional<int> output =
        m_renderer->renderStack(frame, width, height, look, std::nullopt, std::nullopt, m_dt);
    if (!output) output = m_renderer->lastOutput();
    if (output && *output >= 0 && static_cast<std::size_t>(*output) < m_renderer->targets().size())
        m_shown = output;
}

unsigned SampleStage::Coordinator::picture() const {
    if (!m_renderer || !m_shown) return 0;
    return m_renderer->targets()[static_cast<std::size_t>(*m_shown)]->texture().id();
}

void SampleStage::show(const char* id, ImVec2 size) const {
    KitContext& kit = KitContext::current();
    const ImGuiID view = ImGui::GetID(id);
    Held& held = kit.state<Held>(view);
    if (!held.coordinator) held.coordinator = std::make_unique<Coordinator>(kit.now());
    Coordinator& c = *held.coordinator;
    c.stack = stack;
    c.theme = theme;

    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const int width = std::max(1, static_cast<int>(std::lround(size.x * scale.x)));
    const int height = std::max(1, static_cast<int>(std::lround(size.y * scale.y)));
    const double now = kit.now();
    if (c.due(now)) c.draw(now, width, height);

    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max{min.x + size.x, min.y + size.y};
    if (const unsigned texture = c.picture())
        ImGui::GetWindowDrawList()->AddImageRounded(
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), min, max, {0, 1}, {1, 0},
            IM_COL32(255, 255, 255, static_cast<int>(std::lround(255 * ImGui::GetStyle().Alpha))), corner);
    ImGui::Dummy(size);
}

SampleStage::Coordinator* SampleStage::coordinator(ImGuiID view) {
    KitContext& kit = KitContext::current();
    if (!kit.onScreen(view)) return nullptr;
    return kit.state<Held>(view).coordinator.get();
}

}  // namespace tessaron
