// A linked GLSL program, and the build that reports the driver's compile or link log when it fails.
// Every GL object here belongs to the context that was current when it was made: use and destroy it
// with that context current, on that context's thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaron::gl {

// Why a program did not build, with the driver's log ("0:3(12): error: ...").
struct ProgramError {
    enum class Stage { vertex, fragment, link };
    Stage stage = Stage::link;
    std::string log;

    // "fragment shader did not compile:\n<log>" and the like, for logs and test output.
    std::string message() const;
};

class Program {
public:
    // Compiles both stages and links them. On failure the result holds no program and the error says
    // which stage failed and why. Never throws. Thread of the current context.
    struct Build;
    static Build build(std::string_view vertexSource, std::string_view fragmentSource);
    // Builds `fragmentSource` over the shared full-screen vertex stage (see FullScreenTriangle).
    static Build buildFullScreen(std::string_view fragmentSource);

    Program(Program&& other) noexcept;
    Program& operator=(Program&& other) noexcept;
    ~Program();

    // Makes this the current program (glUseProgram).
    void use() const;
    // The GL name, for calls this wrapper does not cover.
    unsigned id() const { return m_id; }

    // Uniform setters for the program in use (call use() first). A name the program does not have
    // (or that the compiler removed as unused) is ignored, as GL ignores location -1.
    int uniformLocation(const char* name) const;
    void setInt(const char* name, int value) const;
    void setFloat(const char* name, float value) const;
    void setVec2(const char* name, float x, float y) const;
    void setVec3(const char* name, float x, float y, float z) const;
    void setVec4(const char* name, float x, float y, float z, float w) const;
    // A column-major 4 × 4 matrix, as GLSL stores it.
    void setMat4(const char* name, const float* columnMajor16) const;

private:
    explicit Program(unsigned id) : m_id(id) {}
    unsigned m_id = 0;
};

struct Program::Build {
    std::optional<Program> program;  // set when the build succeeded
    ProgramError error;              // meaningful only when `program` is empty
    explicit operator bool() const { return program.has_value(); }
};

}  // namespace tessaron::gl
