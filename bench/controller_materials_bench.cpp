// The controller shader's costliest materials: one quad over 1600 × 1000 px drawn through the main program
// with a material's block U (the face with its cut-outs, a pad top with a dot picture, a screen powering
// on, the back plate), each as a ratio to the same quad with a material that has no steps of its own (the
// common lighting alone), all measured in this run. Textures are small stand-ins bound on every unit.
// Prints one JSON line with the GL renderer.
//   controller_materials_bench [--frames N]
// Default: 20 frames per material (the median is taken).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "build_line.h"
#include "models3d/controller_shader.h"
#include "models3d/controller_shader_records.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/uniform_buffer.h"

namespace {

using namespace tessaron;
using namespace tessaron::models3d;
using Clock = std::chrono::steady_clock;

// The quad is 160 × 100 mm and the target has the same proportions, so one millimetre covers ten
// pixels each way; keep the ratio when changing either number.
constexpr int kWidth = 1600, kHeight = 1000;

struct Material {
    // Becomes the prefix of two keys in the JSON line, name_ms and name_per_lighting, so it has to
    // stay unique in the list.
    const char* name;
    U u;
};

// The quad covers −80…80 × −50…50 mm of the mesh's face.
U baseBlock(float material) {
    U u;
    // Four columns: x is divided by 80 and y by 50, z is dropped, and the last column sets depth
    // 0.5 and w 1. The corner (80, -50, 0) lands on (1, -1, 0.5, 1), so the quad fills the
    // viewport exactly, without perspective.
    u.mvp = {1.0f / 80, 0, 0, 0, 0, 1.0f / 50, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};
    u.model = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    u.eye = {0, -200, 400, 1};
    // The fourth component carries the material's number; the first three are the same for each
    // material here.
    u.base = {0.55f, 0.56f, 0.58f, material};
    u.extra = {0.4f, 1, 0, 0};
    u.light = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    u.room = {1, 0, 0, 0};
    u.boxes[0] = {0, 300, 500, 1};
    u.boxes[1] = {0, -0.5f, -0.8f, 0.3f};
    return u;
}

std::vector<Material> materials() {
    std::vector<Material> list;
    // Must stay first: main takes the first median it measures as the divisor for all the ratios.
    list.push_back({"lighting_only", baseBlock(52)});
    U face = baseBlock(1);
    face.dials0 = {40, 20, 60, 20};
    face.dials1 = {40, -20, 60, -20};
    face.dialSpec = {6, 9, 11, 0.45f};
    face.cutScreen = {-40, 30, 25, 12};
    face.padGrid = {-70, 5, 12, 5};
    face.padGrid2 = {4, 4, 12, 0};
    face.cutSpec = {2, 1, 50, 80};
    face.surface = {20, 0.6f, 0.35f, 0.5f};
    face.ink = {0.9f, 0.9f, 0.9f, 1};
    list.push_back({"face_with_cutouts", face});
    U pad = baseBlock(3);
    pad.rect = {0, 0, 80, 50};
    pad.params = {0, 5, 7, 4};
    pad.emit = {1, 0.4f, 0.1f, 0.5f};
    pad.extra = {0.5f, 0, 1, 0};
    pad.sheen = {0.5f, 0.3f, 0.4f, 0};
    // Seven rows of five bits, four here and three in g1, whose last slot stays zero.
    pad.g0 = {0b01110, 0b10001, 0b10001, 0b11111};
    pad.g1 = {0b10001, 0b10001, 0b10001, 0};
    list.push_back({"pad_top_with_picture", pad});
    U screen = baseBlock(10);
    screen.rect = {0, 0, 80, 50};
    screen.params = {0, 4, 0.5f, 3};
    screen.glyph = {1, 9, 0.5f, 1};
    screen.emit = {1, 0.4f, 0.1f, 0};
    screen.extra = {0.7f, 0, 1, 0};
    list.push_back({"screen_powering", screen});
    U plate = baseBlock(28);
    plate.rect = {0, 0, 12, 0};
    plate.hole = {80, 50, 0, 0};
    plate.sheen = {0.5f, 0, 0, 0.4f};
    plate.surface = {20, 0.6f, 0.35f, 0.5f};
    list.push_back({"back_plate", plate});
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 20;
    // Stopping one short of the end guarantees a value after the option. Text that is not a number
    // gives 0, which is raised to 1, so there is at least one timing to take a median of.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[++i]));
    printBuildLine();
    gl::ContextError error;
    // Everything below needs this context current. It is declared before the program and the
    // uniform buffer, so it is destroyed after them.
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    std::optional<gl::Program> program = buildControllerProgram(ControllerProgram::main);
    if (!program) return 1;

    // A 256 × 256 stand-in with its mip chain on every texture unit the program samples.
    std::vector<float> pixels(256 * 256 * 4);
    // Gives uneven values from 0 to 1 instead of a flat colour: the first four are 0, 0.37, 0.74
    // and 0.10.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<float>((i * 37) % 101) / 100.0f;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 256, 256, 0, GL_RGBA, GL_FLOAT, pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    for (int unit = 0; unit < 5; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    GLuint depth = 0;
    // Comes after the loop, so this unit ends up with the depth texture even if the loop had bound
    // the colour one there.
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + kUnitShadow));
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 256, 256, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // The default minifying filter expects mip levels, which this texture does not have; without
    // this line it would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

    // The quad: the face's plane, facing +z, uv 0 at the top.
    const CV corners[4] = {{-80, -50, 0, 0, 0, 1, 0, 1},
                           {80, -50, 0, 0, 0, 1, 1, 1},
                           {80, 50, 0, 0, 0, 1, 1, 0},
                           {-80, 50, 0, 0, 0, 1, 0, 0}};
    // Two triangles sharing the diagonal from corner 0 to corner 2, both counter-clockwise seen
    // from +z.
    const CV vertices[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    // Each pointer call records the buffer bound at that moment in the vertex array, so both must
    // be bound first. Position, normal and uv go to locations 0, 1 and 2.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(CV), nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(CV), reinterpret_cast<void*>(offsetof(CV, nx)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(CV), reinterpret_cast<void*>(offsetof(CV, u)));

    GLuint target = 0, framebuffer = 0;
    // The shadow unit is still active here, and binding the target on it would displace the depth
    // texture.
    glActiveTexture(GL_TEXTURE7);
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    // Colour is the only attachment; with no depth buffer, the second and later draws are not
    // rejected by depth and shade the whole quad again.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, kWidth, kHeight);
    program->use();
    // Bound once; each material then only replaces the contents, while program, textures, vertices
    // and target stay the same, so the medians differ by the block alone.
    gl::UniformBuffer buffer(sizeof(U));
    buffer.bind(kBindingU);

    std::string line = "{";
    double lightingMs = 0;
    for (const Material& material : materials()) {
        buffer.update(&material.u, sizeof(U));
        glDrawArrays(GL_TRIANGLES, 0, 6);  // warm up
        // Waits the warm-up out, so that none of its work runs into the first timed frame.
        glFinish();
        std::vector<double> ms;
        for (int i = 0; i < frames; ++i) {
            const auto start = Clock::now();
            glClear(GL_COLOR_BUFFER_BIT);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            // GL only queues the clear and the draw; without waiting, the clock would measure the
            // submission, not the shading.
            glFinish();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        // The upper middle for an even count: with 20 frames, the eleventh shortest.
        const double median = ms[ms.size() / 2];
        // Zero means not measured yet, so only the first material sets it and its own ratio prints
        // as 1.00. If lighting took 2 ms and the face 5 ms, the face would print 2.50.
        if (lightingMs == 0) lightingMs = median;
        char part[160];
        std::snprintf(part, sizeof(part), "\"%s_ms\":%.2f,\"%s_per_lighting\":%.2f,", material.name, median,
                      material.name, median / lightingMs);
        line += part;
    }
    // Each part ends in a comma, so this last key also closes the object properly.
    line += "\"renderer\":\"" + context->renderer() + "\"}";
    std::printf("%s\n", line.c_str());
    // These names are plain numbers that nothing frees by itself, so they are deleted while the
    // context still exists.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDeleteTextures(1, &texture);
    glDeleteTextures(1, &depth);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    return 0;
}
