// Copies between framebuffers without a program: the whole of one target onto the whole of another.
#pragma once

namespace tessaron::gl {

class Framebuffer;

// Copies every pixel of `from` onto `to`: exact when the sizes match, scaled with linear filtering
// otherwise. The framebuffer bindings are left as they were. Thread of the current context.
void blit(const Framebuffer& from, const Framebuffer& to);

}  // namespace tessaron::gl
