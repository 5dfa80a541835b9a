// A full-screen pass: one triangle drawn with a program into a framebuffer, sampling up to three
// textures and handed up to two small blocks of uniform bytes. Every pass of the stage is encoded this
// way, so every program of the shader library follows one naming of its inputs:
//
//     uniform sampler2D texture0;        // (or sampler2DArray / samplerBuffer) textures at units 0, 1, 2
//     layout(std140) uniform Buffer0 {   // the bytes handed as buffer 0 (and Buffer1 for buffer 1),
//         vec2 size; float time; ...     // laid out by std140, which for vec4s, vec2 pairs and floats
//     } u;                               // is the plain packed order of the bytes
//
// bindSlots() ties those names to the units and bindings once per program.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace tessaron::gl {

class BufferTexture;
class Framebuffer;
class Program;
class Texture;
class TextureArray;

// What happens to the target's pixels before the pass draws.
enum class LoadAction {
    dontCare,  // the pass writes every pixel; what was there does not matter
    clear,     // filled with the pass's clear colour first
    load,      // kept, and drawn over
};

// A texture a pass samples: a 2D texture, a texture array or a buffer texture; empty binds nothing.
struct PassTexture {
    unsigned target = 0;  // the GL texture target; 0 when empty
    unsigned id = 0;

    PassTexture() = default;
    PassTexture(const Texture& texture);  // NOLINT(google-explicit-constructor): reads as a list of textures
    PassTexture(const TextureArray& array);
    PassTexture(const BufferTexture& buffer);
};

// Bytes handed to a uniform block (copied at once; the pointer need only live for the call).
struct PassBytes {
    const void* data = nullptr;
    std::size_t size = 0;

    template <class T>
    static PassBytes of(const T& value) {
        return {&value, sizeof(T)};
    }
};

struct FullScreenPass {
    LoadAction load = LoadAction::dontCare;
    std::array<float, 4> clearColour{0, 0, 0, 1};  // RGBA 0…1, for LoadAction::clear
    std::array<PassTexture, 3> textures{};         // units 0, 1, 2
    std::array<PassBytes, 2> buffers{};            // blocks Buffer0, Buffer1; empty ones are not touched
    // The part of the target drawn into (x, y from the bottom-left, width, height in pixels); none: the
    // whole target. A clear asked for still fills the whole target.
    std::optional<std::array<int, 4>> viewport;
};

// How an instanced pass lays its fragments on what the target holds.
enum class Blending {
    premultiplied,  // source over: one, one minus the source's alpha (colours are premultiplied)
    max,            // the larger of the two, channel by channel (shapes merge into one coverage)
    none,           // the fragments replace what the target holds
};

// Instances of six vertices each (two triangles a quad), placed by the vertex stage from gl_InstanceID.
struct InstancedPass : FullScreenPass {
    int instances = 0;  // 0 draws nothing (a clear asked for still happens)
    Blending blending = Blending::premultiplied;
};

class PassEncoder {
public:
    // Makes nothing yet: the empty vertex array and the two uniform buffers are made by the first draw,
    // in the context current then (vertex arrays are never shared between contexts, so an encoder may be
    // made under one context and used under another). Use and destroy it with that context current.
    PassEncoder();
    ~PassEncoder();
    PassEncoder(const PassEncoder&) = delete;
    PassEncoder& operator=(const PassEncoder&) = delete;

    // Points the samplers texture0…texture2 at units 0…2 and the blocks Buffer0, Buffer1 at bindings 0, 1.
    // Names the program lacks are skipped. Call once after a program is built.
    static void bindSlots(const Program& program);

    // Draws one full-screen triangle (three vertices, no vertex buffer) with `program` into `target`,
    // its viewport the whole target unless the pass gives one, blending, depth and scissor off. Leaves
    // `target` bound.
    void draw(const Framebuffer& target, const Program& program, const FullScreenPass& pass);

    // Draws `pass.instances` quads (GL_TRIANGLES, six vertices each, no vertex buffer) with `program` into
    // `target`, its viewport the whole target, blended as the pass says; depth and scissor off. The
    // target is cleared first when the pass asks. Leaves `target` bound and blending off.
    void drawInstanced(const Framebuffer& target, const Program& program, const InstancedPass& pass);

    // Fills the whole of `target` with `colour` (RGBA 0…1). Leaves `target` bound.
    static void clear(const Framebuffer& target, const std::array<float, 4>& colour);

private:
    // Binds the pass's textures and uniform blocks for `program`, made current.
    void bindInputs(const Program& program, const FullScreenPass& pass);
    // Makes the vertex array and buffers on first use.
    void ensureObjects();

    unsigned m_vertexArray = 0;
    std::array<unsigned, 2> m_buffers{};
};

}  // namespace tessaron::gl
