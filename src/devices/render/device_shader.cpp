// The device shader's programs, composed as the controller shader's are.
#include "devices/render/device_shader.h"

#include <utility>

#include "models3d/controller_shader.h"
#include "platform/gl/gl_api.h"

namespace tessaron::device {
namespace detail {
extern const std::pair<std::string_view, std::string_view> kEmbedded[];
extern const int kEmbeddedCount;
}  // namespace detail

// A file embedded with no text gives the same empty view as an unknown name, so a misspelt name is
// not reported here.
std::string_view deviceShaderFile(std::string_view name) {
    for (int i = 0; i < detail::kEmbeddedCount; ++i)
        if (detail::kEmbedded[i].first == name) return detail::kEmbedded[i].second;
    return {};
}

std::vector<std::string_view> vertexFiles(DeviceProgram program) {
    if (program == DeviceProgram::bake) return {"prelude", "vbake"};
    return {"prelude", "vmain"};
}

std::vector<std::string_view> fragmentFiles(DeviceProgram program) {
    if (program == DeviceProgram::bake) return {"prelude", "helpers", "env", "fbake"};
    // GLSL needs a name declared before it is used, so the entry point comes last, after the files
    // it builds on.
    return {"prelude", "helpers", "env", "shading", "surface", "material_case", "material_parts", "fmain"};
}

DeviceProgramBuild buildDeviceProgram(DeviceProgram program,
                                      const std::function<std::string(std::string_view)>& file,
                                      std::optional<int> material, bool quick) {
    // An empty `file` selects the embedded texts; the lambda copies each view into the string that
    // the reader's signature asks for.
    const std::function<std::string(std::string_view)> read =
        file ? file : [](std::string_view name) { return std::string(deviceShaderFile(name)); };
    // A `material` passed with the bake program is dropped here, and `quick` without a material
    // changes nothing below.
    std::string fragment = models3d::composeShader(fragmentFiles(program), read,
                                                   program == DeviceProgram::main ? material : std::nullopt);
    if (program == DeviceProgram::main && material && quick) {
        // After the "#version" line, which nothing may precede.
        const std::size_t line = fragment.find('\n');
        // With a first line "#version 330", find gives 12 and the define goes in at 13. npos is
        // tested because npos + 1 wraps to 0, ahead of that line.
        fragment.insert(line == std::string::npos ? fragment.size() : line + 1, "#define QUICK 1\n");
    }
    gl::Program::Build build =
        gl::Program::build(models3d::composeShader(vertexFiles(program), read), fragment);
    if (!build) return {std::nullopt, build.error.log};
    gl::Program built = std::move(*build.program);
    const GLuint id = built.id();
    const GLuint block = glGetUniformBlockIndex(id, "U");
    // GLSL 330 has no binding qualifier for blocks, so U is tied here; the index is invalid when
    // the linked program has no active block of that name.
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(id, block, kBindingU);
    // Sampler values go to the program in use, so the caller's is noted here and put back once
    // they are set.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    built.use();
    if (program == DeviceProgram::bake) {
        built.setInt("envT", kUnitBakeStudio);
    } else {
        const std::pair<const char*, int> units[] = {{"tex", kUnitPicture},      {"envT", kUnitStudio},
                                                     {"bnT", kUnitBlastNormal},  {"brT", kUnitBlastRough},
                                                     {"gcT", kUnitGalvColour},   {"gnT", kUnitGalvNormal},
                                                     {"grT", kUnitGalvRough},    {"pnT", kUnitPlasticNormal},
                                                     {"prT", kUnitPlasticRough}, {"prefT", kUnitPrefiltered}};
        for (const auto& [name, unit] : units) built.setInt(name, unit);
    }
    glUseProgram(static_cast<GLuint>(previous));
    return {std::move(built), {}};
}

}  // namespace tessaron::device
