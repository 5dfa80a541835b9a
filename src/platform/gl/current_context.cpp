/*
 * Takes a null version string to mean that no context is current on this thread.
 */
#include "platform/gl/current_context.h"

#include "platform/gl/gl_api.h"

namespace tessaron::gl {

bool hasCurrentContext() { return glGetString(GL_VERSION) != nullptr; }

}  // namespace tessaron::gl
