/*
 * Limits veil changes to those worth a redraw, and makes the display's render target on demand,
 * handing out the same one from then on.
 */
#include "stage/stage_output.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gl/current_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"

namespace tessaron {
namespace {

constexpr double kVeilStep = 0.001;  // smaller changes are not worth a redraw

}  // namespace

StageOutput::StageOutput(std::string display, int width, int height, RGB colour)
    : m_display(std::move(display)), m_width(width), m_height(height), m_colour(colour) {}

StageOutput::~StageOutput() = default;

bool StageOutput::setVeil(double level) {
    const double clamped = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
    // Compared with the last accepted level, so small steps add up: of steps of 0.0004 from 0, the
    // third is taken.
    if (std::abs(clamped - m_veil) <= kVeilStep) return false;
    m_veil = clamped;
    return true;
}

const gl::RenderTarget* StageOutput::drawable() {
    // A call without a context leaves the attempt open for later; once a context is there, a
    // failure is not retried.
    if (!m_drawableTried && gl::hasCurrentContext()) {
        m_drawableTried = true;
        if (m_width >= 1 && m_height >= 1) m_drawable = gl::RenderTarget::make(m_width, m_height);
        // Until the first frame arrives the output shows its colour.
        if (m_drawable)
            gl::PassEncoder::clear(m_drawable->framebuffer(),
                                   {static_cast<float>(m_colour.r), static_cast<float>(m_colour.g),
                                    static_cast<float>(m_colour.b), 1.0f});
    }
    return m_drawable.get();
}

}  // namespace tessaron
