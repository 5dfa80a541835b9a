// One renderer's programs, built on first use from the shader library and kept by the fragment
// shader's name ("fx_copy", "fx_layer", ...). Every full-screen program pairs the library's "fx_vertex"
// with the named fragment shader (after the library's shared prelude when the shader has no "#version"
// line of its own: shaders::withPrelude), and has its inputs tied to the slots of platform/gl/pass.h. The
// grown effects' programs pair their fragment shader with its own instancing vertex shader
// (shaders::vertexFor). A name "function+variant" is another program of the same pair, built with
// "#define VARIANT_<VARIANT>" after the #version line: the grown effects' "+union" (kept apart for the
// pass that merges shapes into one coverage; its blending is the draw's), and the passes an effect draws
// on a smaller target (stage/coarse_passes.h), each keeping only its own code. A name
// "function[+variant]>tail" is that program with the point-wise shader `tail` run at its end, on the
// colour it wrote (the tail file's `vec4 pointwise(vec4)`, its main left out under TAIL), with the tail's
// uniforms in Buffer1: one pass where the two would read and write the whole frame twice. Both must
// start from the prelude, be different shaders, and the head must leave Buffer1 to the tail (else the
// name answers nothing). A name "function[+variant]<through[+variant]" is that program reading the
// picture through the card `through`: the through file comes first (with its own variant defined
// within it), its uniforms in Buffer1, its main left out and THROUGH defined, so that it gives
// `vec4 throughPicture(vec2 uv)`, which the reader samples in place of texture0. A card that
// samples the picture only here and there then never needs the card before it drawn whole. The same
// rules hold, and a name cannot have both a tail and a card read through.
//
// A program that fails to build is logged once and not tried again by this cache: building a broken
// shader every frame would stall a software renderer and flood the log.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace tessaron {

namespace gl {
class Program;
}

class PipelineCache {
public:
    // Where sources come from and where failures are written.
    struct Library {
        // The GLSL source of the entry `name`; empty when the library has none. Default: the embedded
        // shader library.
        std::function<std::string_view(std::string_view name)> source;
        // Writes one log line (ending in a line feed). Default: standard error.
        std::function<void(const std::string& line)> log;

        // The embedded shader library, logging to standard error.
        static Library standard();
    };

    // `hasDevice`: whether a GL context was current when the owner was made (without one, every name
    // answers nothing). Made and used on the thread of that context.
    PipelineCache(bool hasDevice, Library library);
    ~PipelineCache();
    PipelineCache(const PipelineCache&) = delete;
    PipelineCache& operator=(const PipelineCache&) = delete;

    // The program for the fragment shader `name` (optionally followed by "+variant" and "<through" or
    // ">tail"), built on
    // the first request, or null: no device, no vertex shader or no fragment shader of that name in the
    // library (asked again next time, silently), or a build that failed (logged as "Tessaron: pipeline NAME
    // failed: …" on the first request only). The same object is answered for the cache's whole life. Thread
    // of the owner's context.
    const gl::Program* pipeline(std::string_view name);

    // Names whose build failed, for tests and diagnostics.
    const std::set<std::string, std::less<>>& failed() const { return m_failed; }

private:
    bool m_hasDevice = false;
    Library m_library;
    std::map<std::string, std::unique_ptr<gl::Program>, std::less<>> m_pipelines;
    std::set<std::string, std::less<>> m_failed;
};

}  // namespace tessaron
