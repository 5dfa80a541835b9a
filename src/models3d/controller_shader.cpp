/*
 * Puts shader programs together from named pieces of GLSL and makes them ready to draw. A
 * program's two file lists go through composeShader, which reads the pieces and joins them into
 * one text per stage; buildControllerProgram compiles and links the pair, then fixes the block
 * binding and sampler units. Drawing code can therefore bind its textures and buffer to the
 * constants in the header without asking the program for locations.
 */
#include "models3d/controller_shader.h"

#include <cstdio>
#include <utility>

#include "platform/gl/gl_api.h"

namespace tessaron::models3d {
namespace detail {
extern const std::pair<std::string_view, std::string_view> kEmbedded[];
extern const int kEmbeddedCount;
}  // namespace detail

// A linear search in which the first entry with the name wins. The view points into the embedded
// table, so nothing is copied.
std::string_view controllerShaderFile(std::string_view name) {
    for (int i = 0; i < detail::kEmbeddedCount; ++i)
        if (detail::kEmbedded[i].first == name) return detail::kEmbedded[i].second;
    return {};
}

std::vector<std::string_view> vertexFiles(ControllerProgram program) {
    switch (program) {
        case ControllerProgram::main:
            return {"prelude", "vmain"};
        case ControllerProgram::shadow:
            return {"prelude", "vshadow"};
        case ControllerProgram::bake:
            return {"prelude", "vbake"};
    }
    return {};
}

std::vector<std::string_view> fragmentFiles(ControllerProgram program) {
    switch (program) {
        case ControllerProgram::main:
            return {"prelude", "helpers", "env",           "shading",        "softboxes",
                    "shadow",  "tone",    "material_case", "material_parts", "fmain"};
        case ControllerProgram::shadow:
            return {"prelude", "fshadow"};
        case ControllerProgram::bake:
            return {"prelude", "helpers", "env", "bake", "fbake"};
    }
    return {};
}

// A name's place in the list is also its source string number in #line, so a compile error under
// string 2 belongs to names[2]. Reordering a list changes those numbers.
std::string composeShader(const std::vector<std::string_view>& names,
                          const std::function<std::string(std::string_view)>& file,
                          std::optional<int> material) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The prelude's first line is its "#version", which nothing may precede.
        if (i > 0) text += "#line 1 " + std::to_string(i) + "\n";
        text += file ? file(names[i]) : std::string(controllerShaderFile(names[i]));
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (i == 0 && material) {
            const std::size_t line = text.find('\n');
            text.insert(line == std::string::npos ? text.size() : line + 1,
                        "#define MATERIAL " + std::to_string(*material) + "\n#line 2 0\n");
        }
    }
    return text;
}

std::optional<gl::Program> buildControllerProgram(ControllerProgram program,
                                                  const std::function<std::string(std::string_view)>& file,
                                                  std::optional<int> material) {
    gl::Program::Build build =
        gl::Program::build(composeShader(vertexFiles(program), file),
                           composeShader(fragmentFiles(program), file,
                                         program == ControllerProgram::main ? material : std::nullopt));
    if (!build) {
        std::string log = build.error.log;
        for (char& c : log)
            if (c == '\n' || c == '\r') c = ' ';
        std::printf("controller shader: %s\n", log.c_str());
        std::fflush(stdout);
        return std::nullopt;
    }
    gl::Program built = std::move(*build.program);
    const GLuint id = built.id();
    const GLuint block = glGetUniformBlockIndex(id, "U");
    // A program without an active block U gives GL_INVALID_INDEX, which is not a valid index to
    // bind.
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(id, block, kBindingU);
    // The program is put in use to set its samplers, so the caller's current program is remembered
    // and restored below.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    built.use();
    if (program == ControllerProgram::bake) {
        built.setInt("envT", kUnitBakeStudio);
    } else {
        built.setInt("tex", kUnitTex);
        built.setInt("envT", kUnitEnv);
        built.setInt("prefT", kUnitPrefiltered);
        built.setInt("plN", kUnitScanNormal);
        built.setInt("plR", kUnitScanRough);
        built.setInt("shadowMap", kUnitShadow);
    }
    glUseProgram(static_cast<GLuint>(previous));
    return built;
}

}  // namespace tessaron::models3d
