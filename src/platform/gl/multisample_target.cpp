/*
 * Draws into multisampled colour and depth renderbuffers and averages the colour into a plain
 * render target. Objects come from make(), which returns null instead of a partly built target.
 * The usual order is bind(), draw, resolve(), then use of resolved(); read() does the resolving
 * itself. bind(), resolve() and a successful copyTo() leave a multisampled framebuffer bound, so a
 * caller that wants another one binds it afterwards.
 */
#include "platform/gl/multisample_target.h"

#include <algorithm>

#include "platform/gl/gl_api.h"

namespace tessaron::gl {

int MultisampleTarget::largestSamples() {
    // Starts at 1 so that a query which writes nothing still yields a usable count.
    GLint samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    return std::max(1, samples);
}

std::unique_ptr<MultisampleTarget> MultisampleTarget::make(int width, int height, int samples) {
    if (width < 1 || height < 1) return nullptr;
    // Starts at 0, so if the query writes nothing, any size is refused below.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width > largest || height > largest) return nullptr;
    auto resolved = RenderTarget::make(width, height);
    if (!resolved) return nullptr;
    // Earlier errors belong to someone else; drain them so that only this allocation is judged.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // The constructor is private, which rules out std::make_unique. From here on the pointer owns
    // whatever GL objects get made, and an early return deletes them.
    std::unique_ptr<MultisampleTarget> target(new MultisampleTarget());
    target->m_width = width;
    target->m_height = height;
    // A request for 16 samples where 8 are offered becomes 8; 0 or less becomes 1.
    target->m_samples = std::clamp(samples, 1, largestSamples());
    target->m_resolved = std::move(resolved);

    GLint previousRenderbuffer = 0, previousFramebuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);
    // Colour and depth share this helper so that they get the same sample count, without which the
    // framebuffer would not be complete.
    auto storage = [&](unsigned& renderbuffer, GLenum format) {
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        if (target->m_samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, target->m_samples, format, width, height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    };
    storage(target->m_colour, GL_RGBA8);
    storage(target->m_depth, GL_DEPTH_COMPONENT32F);
    glGenFramebuffers(1, &target->m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target->m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target->m_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target->m_depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    // Refused memory shows up as a GL error, an unsupported set of attachments as an incomplete
    // status, so both are tested. The former bindings are already back by now, on failure as on
    // success.
    if (glGetError() != GL_NO_ERROR || !complete) return nullptr;
    return target;
}

MultisampleTarget::~MultisampleTarget() {
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    if (m_colour) glDeleteRenderbuffers(1, &m_colour);
    if (m_depth) glDeleteRenderbuffers(1, &m_depth);
}

void MultisampleTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_width, m_height);
}

void MultisampleTarget::resolve() const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolved->framebuffer().id());
    // Blitting from a multisampled framebuffer to a single-sampled one is what merges the samples.
    // Both rectangles are the same size, as GL requires for this, and depth is not carried over.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Drawing can go on after a resolve, since later draws land in the samples again and not in
    // the resolved picture.
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
}

bool MultisampleTarget::copyTo(const MultisampleTarget& other) const {
    // GL blits between two multisampled framebuffers only when their sample counts and rectangles
    // match, so the test comes before any binding changes.
    if (other.m_width != m_width || other.m_height != m_height || other.m_samples != m_samples) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, other.m_framebuffer);
    // A blit that includes depth has to use GL_NEAREST.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    // Called for the viewport too, which the blit leaves untouched.
    other.bind();
    return true;
}

Image MultisampleTarget::read() const {
    resolve();
    return m_resolved->framebuffer().read();
}

}  // namespace tessaron::gl
