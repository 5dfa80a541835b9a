// The tape case's GLSL 330 shaders, embedded at build time and looked up by name: "tape_face_vertex"
// places a face's corners given in clip space with the face's own perspective divisor (so its picture is
// interpolated in perspective), and "tape_face" shows the face's premultiplied picture under its shade and
// gloss. Any thread.
#pragma once

#include <string_view>

namespace tessaron::tape_shaders {

// The source of the shader `name`, or an empty view when there is none.
std::string_view source(std::string_view name);

}  // namespace tessaron::tape_shaders
