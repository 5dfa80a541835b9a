/*
 * Turns lists of triangle corners into GL buffers, and builds the renderer that keeps them as the
 * meshes of a controller model. A renderer made with a device first gets its kit, samplers and
 * shadow maps; from then on addMesh uploads each vertex list through MeshBuffer::make, measures
 * its box and lets the caller adjust the record before it joins the list. Without a device the
 * same path keeps the vertices in memory and makes no GL calls. The GL wrappers delete their names
 * when destroyed, which also cleans up after a creation that fails halfway, so the context must be
 * current both when they are made and when they go.
 */
#include "models3d/controller_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include <meshoptimizer.h>

#include "models3d/model_device.h"
#include "platform/gl/gl_api.h"

namespace tessaron {
namespace {

// GL_EXT_texture_filter_anisotropic's GL_TEXTURE_MAX_ANISOTROPY_EXT.
constexpr GLenum kMaxAnisotropy = 0x84FE;

// Anisotropic filtering where the driver offers it, except on Mesa's software rasterisers: llvmpipe
// offers it, but its anisotropic reads are so slow that one 100 × 60 still of the model took minutes
// there instead of a fraction of a second. The device renderer keeps the same rule.
bool offersAnisotropy() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                     std::strstr(renderer, "swrast")))
        return false;
    // A core profile has no single extension string, so the names are asked for one at a time. The
    // count starts at 0, so a failed query reads as no anisotropy.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0) return true;
    }
    return false;
}

std::optional<gl::Sampler> makeSampler(const gl::SamplerSettings& settings, bool anisotropy) {
    gl::Sampler made(settings);
    if (made.id() == 0) return std::nullopt;
    if (anisotropy) glSamplerParameterf(made.id(), kMaxAnisotropy, 8.0f);
    return made;
}

// The weights add up to 1, so a grey keeps its own value: 0.5 in all three channels gives 0.5.
float luminance(const RGB& c) { return static_cast<float>(0.3 * c.r + 0.59 * c.g + 0.11 * c.b); }

}  // namespace

// The indexing and simplifying are done in memory before GL is touched. After that a failure
// returns null, and the half-made object's destructor deletes the names it already has.
std::shared_ptr<const MeshBuffer> MeshBuffer::make(const models3d::Vertices& vertices, bool indexed) {
    if (vertices.empty()) return nullptr;
    // Indexed: the distinct records, by their bytes, in the order they first come, and an index a corner.
    std::vector<models3d::CV> distinct;
    std::vector<GLuint> indices;
    if (indexed) {
        distinct.reserve(vertices.size());
        indices.reserve(vertices.size());
        // Comparing bits rather than floats gives the map a strict order even for NaN. It also
        // keeps 0 and −0 apart, which costs a duplicate record but never merges two different
        // ones.
        const auto bytes = [](const models3d::CV& v) {
            std::array<std::uint32_t, sizeof(models3d::CV) / 4> words;
            std::memcpy(words.data(), &v, sizeof v);
            return words;
        };
        std::map<std::array<std::uint32_t, sizeof(models3d::CV) / 4>, GLuint> seen;
        for (const models3d::CV& v : vertices) {
            // The index offered is the place the record would take if it is new; a repeat gets the
            // index stored first. Corners A B C, C B D leave the records A B C D and the indices 0
            // 1 2 2 1 3.
            const auto [at, added] = seen.emplace(bytes(v), static_cast<GLuint>(distinct.size()));
            if (added) distinct.push_back(v);
            indices.push_back(at->second);
        }
    }
    const models3d::Vertices& records = indexed ? distinct : vertices;
    // The coarse triangles: the mesh simplified by collapsing edges for as long as its surface stays
    // within kCoarseError of where it was (corners where the normal or texture coordinates part are kept
    // as seams), over the same records. Kept when they are fewer by a tenth or more.
    std::vector<GLuint> coarse;
    if (indexed && indices.size() >= 3) {
        coarse.resize(indices.size());
        const float* positions = &distinct.front().px;
        // meshoptimizer takes its error relative to the mesh's extent, and this scale converts it.
        // For a scale of 150 the 0.3 mm limit is passed as 0.002. A mesh whose points all coincide
        // has scale 0 and skips the division; its list then keeps full length and is dropped by
        // the test below.
        const float scale = meshopt_simplifyScale(positions, distinct.size(), sizeof(models3d::CV));
        if (scale > 0) {
            // The target count of 0 leaves the error limit to decide where simplifying stops. The
            // result refers to the same records, so no second vertex buffer is needed.
            coarse.resize(meshopt_simplify(coarse.data(), indices.data(), indices.size(), positions,
                                           distinct.size(), sizeof(models3d::CV), 0, kCoarseError / scale, 0,
                                           nullptr));
        }
        // In whole numbers: of 3000 corners, a list of 2700 is kept (27000 is not above 27000) and
        // one of 2703 is dropped.
        if (coarse.size() * 10 > indices.size() * 9) coarse.clear();
    }
    std::shared_ptr<MeshBuffer> out(new MeshBuffer());
    glGenBuffers(1, &out->m_buffer);
    if (indexed) glGenBuffers(1, &out->m_indexBuffer);
    glGenVertexArrays(1, &out->m_vertexArray);
    if (out->m_buffer == 0 || (indexed && out->m_indexBuffer == 0) || out->m_vertexArray == 0) return nullptr;
    // Clears errors left by earlier calls, so that the checks below speak for this upload alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Bound before the index buffer, because the element array binding is recorded in whichever
    // vertex array is current.
    glBindVertexArray(out->m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, out->m_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(records.size() * sizeof(models3d::CV)),
                 records.data(), GL_STATIC_DRAW);
    if (indexed) {
        // The vertex array keeps the index buffer bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out->m_indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STATIC_DRAW);
    }
    // There is one index for each corner given, so this count serves both the indexed and the
    // plain draw.
    out->m_count = static_cast<int>(vertices.size());
    // Reading an error also resets it, so the result is kept here and joined with the second check
    // at the end.
    const bool stored = glGetError() == GL_NO_ERROR;
    // The records' position, normal and texture coordinates as attributes 0, 1 and 2 of the vertex array
    // bound, read from the vertex buffer bound.
    const auto pointAttributes = [] {
        constexpr GLsizei stride = sizeof(models3d::CV);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));
    };
    // Each attribute remembers the buffer bound to GL_ARRAY_BUFFER at the time of the call, so the
    // vertex buffer must still be bound here and at the second call for the coarse array.
    pointAttributes();
    if (!coarse.empty()) {
        // A second vertex array for them: the same records, their own index buffer.
        glGenVertexArrays(1, &out->m_coarseVertexArray);
        glGenBuffers(1, &out->m_coarseIndexBuffer);
        // If either name is missing the count stays 0 and draw falls back to the full triangles,
        // so the mesh is still usable.
        if (out->m_coarseVertexArray != 0 && out->m_coarseIndexBuffer != 0) {
            glBindVertexArray(out->m_coarseVertexArray);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out->m_coarseIndexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(coarse.size() * sizeof(GLuint)),
                         coarse.data(), GL_STATIC_DRAW);
            pointAttributes();
            out->m_coarseCount = static_cast<int>(coarse.size());
        }
    }
    // The vertex array is released first, so that a later index buffer binding elsewhere cannot
    // change it.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!stored || glGetError() != GL_NO_ERROR) return nullptr;
    return out;
}

MeshBuffer::~MeshBuffer() {
    if (m_coarseVertexArray) glDeleteVertexArrays(1, &m_coarseVertexArray);
    if (m_coarseIndexBuffer) glDeleteBuffers(1, &m_coarseIndexBuffer);
    if (m_vertexArray) glDeleteVertexArrays(1, &m_vertexArray);
    if (m_indexBuffer) glDeleteBuffers(1, &m_indexBuffer);
    if (m_buffer) glDeleteBuffers(1, &m_buffer);
}

void MeshBuffer::draw(bool coarse) const {
    // Asking for coarse triangles is a preference: a buffer without them draws the full mesh.
    if (coarse && m_coarseCount > 0) {
        glBindVertexArray(m_coarseVertexArray);
        glDrawElements(GL_TRIANGLES, m_coarseCount, GL_UNSIGNED_INT, nullptr);
        return;
    }
    glBindVertexArray(m_vertexArray);
    if (m_indexBuffer)
        glDrawElements(GL_TRIANGLES, m_count, GL_UNSIGNED_INT, nullptr);
    else
        glDrawArrays(GL_TRIANGLES, 0, m_count);
}

std::unique_ptr<ShadowMap> ShadowMap::make(int size) {
    std::unique_ptr<ShadowMap> out(new ShadowMap());
    out->m_size = size;
    glGenTextures(1, &out->m_id);
    if (out->m_id == 0) return nullptr;
    while (glGetError() != GL_NO_ERROR) {
    }
    // The caller's texture binding on the active unit is saved here and put back on both success
    // and failure.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, out->m_id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    // There is one image and no chain below it; ending the levels at 0 keeps the texture complete
    // under a mipmapping filter too.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const bool made = glGetError() == GL_NO_ERROR;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (!made) return nullptr;
    return out;
}

ShadowMap::~ShadowMap() {
    if (m_id) glDeleteTextures(1, &m_id);
}

ControllerRenderer::ControllerRenderer() {
    // The length is about 1.025, so the stored direction is about (−0.439, 0.800, 0.410).
    const float x = -0.45f, y = 0.82f, z = 0.42f;
    const float l = std::sqrt(x * x + y * y + z * z);
    lightDir = {x / l, y / l, z / l};
}

ControllerRenderer::~ControllerRenderer() { forgetObservation(); }

std::shared_ptr<ControllerRenderer> ControllerRenderer::withoutDevice() {
    return std::shared_ptr<ControllerRenderer>(new ControllerRenderer());
}

std::shared_ptr<ControllerRenderer> ControllerRenderer::create(const std::shared_ptr<ModelDevice>& device) {
    if (!device) return nullptr;
    auto kit = ControllerKit::shared(device);
    if (!kit) return nullptr;
    std::shared_ptr<ControllerRenderer> r(new ControllerRenderer());
    r->device = device;
    r->kit = std::move(kit);
    const bool anisotropy = offersAnisotropy();
    r->sampler = makeSampler({.repeat = false, .mipmaps = true, .compare = false}, anisotropy);
    r->tiling = makeSampler({.repeat = true, .mipmaps = true, .compare = false}, anisotropy);
    if (!r->sampler || !r->tiling) return nullptr;
    // Not checked like the two samplers above: the renderer is returned even if this one or a
    // shadow map could not be made, so users of those fields must test them.
    r->compare = makeSampler({.repeat = false, .mipmaps = false, .compare = true}, false);
    r->shadowDepth = DepthState{true, true};
    r->shadowMap = ShadowMap::make();
    r->quickShadowMap = ShadowMap::make(ShadowMap::kQuickSize);
    return r;
}

void ControllerRenderer::addMesh(const models3d::Vertices& vertices, float material, Float3 colour,
                                 const Configure& configure) {
    if (vertices.empty()) return;
    // A renderer without a device keeps the record without a buffer (geometry only).
    std::shared_ptr<const MeshBuffer> buffer;
    if (device) {
        // A failed upload drops the mesh silently, so a caller must not assume that the list has
        // grown.
        buffer = MeshBuffer::make(vertices);
        if (!buffer) return;
    }
    Mesh mesh;
    mesh.buffer = std::move(buffer);
    if (!device) mesh.vertices = std::make_shared<const models3d::Vertices>(vertices);
    mesh.count = static_cast<int>(vertices.size());
    mesh.material = material;
    mesh.colour = colour;
    mesh.zBase = currentZBase;
    const models3d::CV& first = vertices.front();
    // Seeded from the first vertex rather than from zero, so the box does not stretch to the
    // origin for a mesh that lies away from it.
    mesh.bounds = {first.px, first.py, first.pz, first.px, first.py, first.pz};
    for (const models3d::CV& v : vertices) {
        mesh.bounds[0] = std::min(mesh.bounds[0], v.px), mesh.bounds[3] = std::max(mesh.bounds[3], v.px);
        mesh.bounds[1] = std::min(mesh.bounds[1], v.py), mesh.bounds[4] = std::max(mesh.bounds[4], v.py);
        mesh.bounds[2] = std::min(mesh.bounds[2], v.pz), mesh.bounds[5] = std::max(mesh.bounds[5], v.pz);
    }
    // Runs last, so it can override any default set above, the base height and box included. The
    // reference is to a local that is moved from next and must not be kept.
    if (configure) configure(mesh);
    meshes.push_back(std::move(mesh));
}

void ControllerRenderer::addRecess(const models3d::Vertices& vertices, Float3 colour,
                                   const ControllerFinish& finish) {
    addMesh(vertices, 11, colour, [&](Mesh& m) { m.metal = static_cast<float>(finish.metal); });
}

double ControllerRenderer::partBase(double x, double y) const {
    if (!profile) return 0;
    const ControllerForm& form = profile->form;
    // Left empty rather than starting at 0, so that a block lower than the body can give a
    // negative base. With a body of 10, tops of 12 and 9 give 2 where both blocks hold the point
    // and −1 where only the second does.
    std::optional<double> best;
    for (const ControllerForm::Block& b : form.blocks) {
        const double x1 = b.x1.value_or(profile->size.width);
        if (x < b.x0 || x > x1 || y < b.y0 || y > b.y1) continue;
        const double base = b.top - form.body;
        if (!best || base > *best) best = base;
    }
    return best.value_or(0);
}

int ControllerRenderer::dialDots(int index) const {
    if (!profile || index < 0 || index >= static_cast<int>(profile->parts.size()) || !profile->finish.ink)
        return 32;
    const auto& f = profile->parts[static_cast<size_t>(index)].frame;
    const double r = std::min(f.width, f.height) / 2;
    // The count is 4k + 1, so the gaps between holes are a multiple of four and a quarter, half or
    // three quarters of the travel lands on a hole. A part 20 across gives 29.59 × 0.25 = 7.40, so
    // k is 7 and there are 29 holes; one 5 across would get 9 and is raised to 13.
    const double k = std::round((2 * r * 2.6 / 1.7 - 1) * 0.25);
    return std::max(4 * static_cast<int>(k) + 1, 13);
}

void applyFaceFinish(ControllerRenderer::Mesh& mesh, std::shared_ptr<const gl::MipTexture> texture,
                     const ControllerFinish& finish, ControllerRenderer::Vec4 rect) {
    mesh.rect = rect;
    mesh.texture = std::move(texture);
    mesh.metal = static_cast<float>(finish.metal);
    if (mesh.metal > 0) {
        mesh.rough = 0.38f;
        mesh.surface = models3d::Surface::blast;
    } else {
        mesh.rough = finish.light ? 0.55f : 0.45f;
        // Roughness follows the finish's light flag while the surface follows the body colour's
        // brightness, so the two can vary independently.
        mesh.surface = luminance(finish.body) > 0.45f ? models3d::Surface::grey : models3d::Surface::black;
    }
}

int litDot(int count, double value) {
    if (value <= 0.0005) return -1;
    // The value spans count − 1 steps: with 29 holes, 0.5 gives 14 and 1 gives 28. The small
    // addition absorbs rounding, as in 100 × 0.29, which comes out just under 29 and would
    // otherwise light one hole too few. Nothing clamps the result, so the value must not exceed 1.
    return static_cast<int>(std::floor((count - 1) * value + 0.0001));
}

}  // namespace tessaron
