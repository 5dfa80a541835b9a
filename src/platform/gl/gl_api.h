// The OpenGL 3.3 core entry points, declared as plain prototypes. They resolve through GLVND's
// libOpenGL, which dispatches each call to whichever context is current on the calling thread (an
// offscreen EGL context or the window's context), so no loader is needed. Include this rather than
// <GL/gl.h> anywhere GL is called.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
