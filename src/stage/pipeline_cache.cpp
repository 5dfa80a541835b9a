#include "stage/pipeline_cache.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/gl/pass.h"
#include "platform/gl/program.h"
#include "shaders/shader_library.h"

namespace tessaron {
namespace {

// A program's name is its fragment shader's function name, optionally followed by "+variant".
constexpr char kVariantMark = '+';

// `source` with "#define VARIANT_<VARIANT>" (the variant in capitals) after its #version line, so that
// a variant of a shader keeps only its own code: a software renderer runs both sides of a branch.
std::string withVariant(std::string_view source, std::string_view variant) {
    std::string define = "#define VARIANT_";
    for (char c : variant) define += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    define += '\n';
    const std::size_t lineEnd = source.starts_with("#version") ? source.find('\n') : std::string_view::npos;
    if (lineEnd == std::string_view::npos) return define + std::string(source);
    std::string out(source.substr(0, lineEnd + 1));
    out += define;
    out += source.substr(lineEnd + 1);
    return out;
}

// The driver's log runs over several lines; the log line must stay one line.
std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

PipelineCache::Library PipelineCache::Library::standard() {
    Library library;
    library.source = [](std::string_view name) { return shaders::source(name); };
    library.log = [](const std::string& line) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    };
    return library;
}

PipelineCache::PipelineCache(bool hasDevice, Library library)
    : m_hasDevice(hasDevice), m_library(std::move(library)) {
    const Library standard = Library::standard();
    if (!m_library.source) m_library.source = standard.source;
    if (!m_library.log) m_library.log = standard.log;
}

PipelineCache::~PipelineCache() = default;

const gl::Program* PipelineCache::pipeline(std::string_view name) {
    if (auto found = m_pipelines.find(name); found != m_pipelines.end()) return found->second.get();
    if (!m_hasDevice) return nullptr;
    if (m_failed.contains(name)) return nullptr;
    const std::size_t mark = name.find(kVariantMark);
    const std::string_view function = name.substr(0, mark);
    const std::string_view vertex = m_library.source(shaders::vertexFor(function));
    if (vertex.empty()) return nullptr;
    const std::string_view fragment = m_library.source(function);
    if (fragment.empty()) return nullptr;
    // Fragment files without a "#version" line of their own start from the library's shared prelude.
    std::string source = shaders::withPrelude(fragment);
    if (mark != std::string_view::npos) source = withVariant(source, name.substr(mark + 1));
    gl::Program::Build build = gl::Program::build(vertex, source);
    if (!build) {
        m_failed.emplace(name);
        m_library.log("Tessaron: pipeline " + std::string(name) +
                      " failed: " + oneLine(build.error.message()) + "\n");
        return nullptr;
    }
    gl::PassEncoder::bindSlots(*build.program);
    auto program = std::make_unique<gl::Program>(std::move(*build.program));
    const gl::Program* answer = program.get();
    m_pipelines.emplace(std::string(name), std::move(program));
    return answer;
}

}  // namespace tessaron
