/*
 * Copies the colour of one framebuffer onto another with glBlitFramebuffer, saving both bindings
 * first and restoring them afterwards.
 */
#include "platform/gl/blit.h"

#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"

namespace tessaron::gl {

void blit(const Framebuffer& from, const Framebuffer& to) {
    GLint previousRead = 0;
    GLint previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.id());
    // A blit obeys the scissor test, so one left on would clip the copy. It stays off afterwards;
    // callers that need it must enable it again.
    glDisable(GL_SCISSOR_TEST);
    const bool sameSize = from.width() == to.width() && from.height() == to.height();
    glBlitFramebuffer(0, 0, from.width(), from.height(), 0, 0, to.width(), to.height(), GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
}

}  // namespace tessaron::gl
