#include "stage/pipeline_cache.h"

#include <cstdio>
#include <utility>

#include "platform/gl/pass.h"
#include "platform/gl/program.h"
#include "shaders/shader_library.h"

namespace tessaron {
namespace {

constexpr std::string_view kUnion = "+union";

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
    const std::string_view function =
        name.ends_with(kUnion) ? name.substr(0, name.size() - kUnion.size()) : name;
    const std::string_view vertex = m_library.source(shaders::vertexFor(function));
    if (vertex.empty()) return nullptr;
    const std::string_view fragment = m_library.source(function);
    if (fragment.empty()) return nullptr;
    // Fragment files without a "#version" line of their own start from the library's shared prelude.
    gl::Program::Build build = gl::Program::build(vertex, shaders::withPrelude(fragment));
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
