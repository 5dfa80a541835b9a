/*
 * Turns GLSL source into a linked program and owns its GL name. build() compiles the vertex stage,
 * then the fragment stage, then links, stopping at the first failure with that stage and the
 * driver's log in the result. A move hands the name over and leaves 0 behind, so one Program at a
 * time is responsible for deleting it.
 */
#include "platform/gl/program.h"

#include <utility>

#include "platform/gl/full_screen_triangle.h"
#include "platform/gl/gl_api.h"

namespace tessaron::gl {
namespace {

// The length GL reports counts the terminating null, which therefore lands in the string and is
// trimmed along with trailing newlines: four characters "bad\n" plus the null are reported as 5
// and come back as "bad". A length of 0 gives an empty log.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// Returns the shader, or 0 with `log` filled.
GLuint compile(GLenum type, std::string_view source, std::string& log) {
    GLuint shader = glCreateShader(type);
    const GLchar* text = source.data();
    // The length is passed explicitly because a string_view need not end in a null.
    const auto length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    log = shaderLog(shader);
    if (log.empty()) log = "(the driver gave no log)";
    glDeleteShader(shader);
    return 0;
}

}  // namespace

std::string ProgramError::message() const {
    switch (stage) {
        case Stage::vertex:
            return "vertex shader did not compile:\n" + log;
        case Stage::fragment:
            return "fragment shader did not compile:\n" + log;
        case Stage::link:
            return "program did not link:\n" + log;
    }
    return log;
}

Program::Build Program::build(std::string_view vertexSource, std::string_view fragmentSource) {
    Build result;
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, result.error.log);
    if (!vertex) {
        result.error.stage = ProgramError::Stage::vertex;
        return result;
    }
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, result.error.log);
    if (!fragment) {
        // The vertex stage did compile, and nothing else would delete it on this way out.
        glDeleteShader(vertex);
        result.error.stage = ProgramError::Stage::fragment;
        return result;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The program keeps what it linked; the shader objects are no longer needed.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    // Detached by now, the shaders are deleted at once; GL only marks a shader for deletion while
    // it is still attached.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        result.error.stage = ProgramError::Stage::link;
        // Read before glDeleteProgram, after which the name can no longer be asked for its log.
        result.error.log = programLog(program);
        if (result.error.log.empty()) result.error.log = "(the driver gave no log)";
        glDeleteProgram(program);
        return result;
    }
    // The temporary gives up its name in the move, so its destructor sees 0 and leaves the program
    // now held by the result alone.
    result.program = Program(program);
    return result;
}

Program::Build Program::buildFullScreen(std::string_view fragmentSource) {
    return build(FullScreenTriangle::vertexSource(), fragmentSource);
}

Program::Program(Program&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}

Program& Program::operator=(Program&& other) noexcept {
    // Without this test, a self-move would delete the program and then keep its dead name.
    if (this != &other) {
        if (m_id) glDeleteProgram(m_id);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Program::~Program() {
    if (m_id) glDeleteProgram(m_id);
}

void Program::use() const { glUseProgram(m_id); }

int Program::uniformLocation(const char* name) const { return glGetUniformLocation(m_id, name); }
// The location is looked up in this program on each call, but glUniform writes to the program in
// use. With another one current, the value could land in an unrelated uniform there, so use() must
// come first. The other setters work the same way.
void Program::setInt(const char* name, int value) const { glUniform1i(uniformLocation(name), value); }
void Program::setFloat(const char* name, float value) const { glUniform1f(uniformLocation(name), value); }
void Program::setVec2(const char* name, float x, float y) const { glUniform2f(uniformLocation(name), x, y); }
void Program::setVec3(const char* name, float x, float y, float z) const {
    glUniform3f(uniformLocation(name), x, y, z);
}
void Program::setVec4(const char* name, float x, float y, float z, float w) const {
    glUniform4f(uniformLocation(name), x, y, z, w);
}
void Program::setMat4(const char* name, const float* columnMajor16) const {
    // GL_FALSE means no transposing: the 16 floats already run column by column, so a translation
    // sits in elements 12, 13 and 14.
    glUniformMatrix4fv(uniformLocation(name), 1, GL_FALSE, columnMajor16);
}

}  // namespace tessaron::gl
