// A target that models are drawn into: several colour samples a pixel (RGBA8) with a 32-bit float depth,
// resolved into a plain RGBA8 render target that can be sampled or read back. Where the driver offers
// fewer samples than asked, it takes as many as it offers.
#pragma once

#include <memory>

#include "platform/gl/framebuffer.h"
#include "platform/gl/render_target.h"

namespace tessaron::gl {

class MultisampleTarget {
public:
    // The largest number of samples the current context offers for colour (GL_MAX_SAMPLES; 1 at least).
    static int largestSamples();

    // A `width` × `height` target of min(samples, largestSamples()) samples, or null when it cannot be
    // had (a size below 1 or above the driver's largest, memory refused, a framebuffer the driver does
    // not accept). Contents start undefined. Thread of the current context.
    static std::unique_ptr<MultisampleTarget> make(int width, int height, int samples = 4);
    ~MultisampleTarget();
    MultisampleTarget(const MultisampleTarget&) = delete;
    MultisampleTarget& operator=(const MultisampleTarget&) = delete;

    // Binds the multisampled framebuffer for drawing, the viewport the whole target.
    void bind() const;
    // Averages each pixel's samples into resolved(); leaves the multisampled framebuffer bound for drawing.
    void resolve() const;
    // The resolved picture, as of the last resolve().
    const RenderTarget& resolved() const { return *m_resolved; }
    // resolve(), then the resolved picture read back top row first.
    Image read() const;
    // Copies every sample of colour and depth into `other`, which must have this target's size and
    // samples (false, copying nothing, when it has not); leaves `other` bound for drawing.
    bool copyTo(const MultisampleTarget& other) const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int samples() const { return m_samples; }
    // The multisampled framebuffer and its colour renderbuffer (RGBA8).
    unsigned framebuffer() const { return m_framebuffer; }
    unsigned colour() const { return m_colour; }

private:
    MultisampleTarget() = default;
    unsigned m_framebuffer = 0;
    unsigned m_colour = 0;  // renderbuffers
    unsigned m_depth = 0;
    int m_width = 0;
    int m_height = 0;
    int m_samples = 1;
    std::unique_ptr<RenderTarget> m_resolved;
};

}  // namespace tessaron::gl
