#include "stage/pipeline_cache.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/gl/pass.h"
#include "platform/gl/program.h"
#include "shaders/shader_library.h"

namespace tessaron {
namespace {

// A program's name is its fragment shader's function name, optionally followed by "+variant", and
// optionally by ">tail" (a point-wise shader run on the first one's colour).
constexpr char kVariantMark = '+';
constexpr char kTailMark = '>';
constexpr char kThroughMark = '<';

// The prelude's block again as Buffer1, named `name`: the uniforms of a second card in one program.
std::string secondBlock(std::string_view name) {
    return "layout(std140) uniform Buffer1 {\n"
           "    vec2 size; float time; float phase; vec4 params; vec4 levels;\n"
           "    vec4 colourA; vec4 colourB; vec4 colourC; vec2 point; vec2 extra;\n"
           "} " +
           std::string(name) + ";\n";
}

// `source` with `line` put right after its #version line (at the start when it has none).
std::string afterVersion(std::string_view source, std::string_view line) {
    const std::size_t lineEnd = source.starts_with("#version") ? source.find('\n') : std::string_view::npos;
    if (lineEnd == std::string_view::npos) return std::string(line) + std::string(source);
    std::string out(source.substr(0, lineEnd + 1));
    out += line;
    out += source.substr(lineEnd + 1);
    return out;
}

// `source` with "#define VARIANT_<VARIANT>" (the variant in capitals) after its #version line, so that
// a variant of a shader keeps only its own code: a software renderer runs both sides of a branch.
std::string withVariant(std::string_view source, std::string_view variant) {
    std::string define = "#define VARIANT_";
    for (char c : variant) define += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    define += '\n';
    return afterVersion(source, define);
}

// The head's program (`source`, with the prelude) followed by the point-wise `tail`: the head's main
// becomes a function, and the tail's `pointwise` is run on the colour it wrote, as the head's RGBA8
// frame target would have kept it, with the tail's own uniforms in Buffer1 (the prelude's block again,
// named `u` within the tail's text).
std::string withTail(std::string_view source, std::string_view tail) {
    std::string out = afterVersion(source, "#define main headMain\n");
    out += "\n#undef main\n" + secondBlock("tailUniforms") +
           "#define u tailUniforms\n"
           "#define TAIL\n"
           "#line 1\n";
    out += tail;
    out +=
        "\n#undef u\n"
        "void main() {\n"
        "    headMain();\n"
        "    fragColor = pointwise(round(clamp(fragColor, 0.0, 1.0) * 255.0) / 255.0);\n"
        "}\n";
    return out;
}

// The reader's fragment shader `fragment` (before the prelude goes on) after the card it reads through:
// `through` (built as its `variant`, when it names one) with its uniforms in Buffer1 (named `u` within its
// text), its main left out and THROUGH defined, so that it gives `vec4 throughPicture(vec2 uv)`, which the
// reader then samples in place of texture0.
std::string withThrough(std::string_view fragment, std::string_view through, std::string_view variant) {
    std::string define;
    if (!variant.empty()) {
        define = "VARIANT_";
        for (char c : variant) define += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    std::string out = secondBlock("throughUniforms");
    out +=
        "#define u throughUniforms\n"
        "#define main throughMain\n"
        "#define THROUGH\n";
    if (!define.empty()) out += "#define " + define + "\n";
    out += "#line 1\n";
    out += through;
    out +=
        "\n#undef main\n"
        "#undef u\n";
    if (!define.empty()) out += "#undef " + define + "\n";
    out += "#line 1\n";
    out += fragment;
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
    const std::size_t then = name.find(kTailMark);
    const std::size_t via = name.substr(0, then).find(kThroughMark);
    const std::string_view head = name.substr(0, std::min(then, via));
    const std::size_t mark = head.find(kVariantMark);
    const std::string_view function = head.substr(0, mark);
    const std::string_view vertex = m_library.source(shaders::vertexFor(function));
    if (vertex.empty()) return nullptr;
    const std::string_view fragment = m_library.source(function);
    if (fragment.empty()) return nullptr;
    // Fragment files without a "#version" line of their own start from the library's shared prelude.
    std::string source;
    if (via != std::string_view::npos) {
        // As for a tail: both on the prelude, Buffer1 left to the card read through, and no tail as well
        // (it would want Buffer1 too).
        const std::string_view throughName = name.substr(via + 1, then - via - 1);
        const std::size_t throughMark = throughName.find(kVariantMark);
        const std::string_view throughFunction = throughName.substr(0, throughMark);
        const std::string_view through = m_library.source(throughFunction);
        if (then != std::string_view::npos || through.empty() || throughFunction == function ||
            through.starts_with("#version") || fragment.starts_with("#version") ||
            fragment.find("Buffer1") != std::string_view::npos)
            return nullptr;
        source = shaders::withPrelude(withThrough(fragment, through,
                                                  throughMark == std::string_view::npos
                                                      ? std::string_view()
                                                      : throughName.substr(throughMark + 1)));
    } else {
        source = shaders::withPrelude(fragment);
    }
    if (then != std::string_view::npos) {
        // Both sides must stand on the prelude (its block, texture0, vUv and fragColor are what they
        // share), and the head must leave Buffer1 to the tail.
        const std::string_view tailName = name.substr(then + 1);
        const std::string_view tail = m_library.source(tailName);
        if (tail.empty() || tailName == function || tail.starts_with("#version") ||
            fragment.starts_with("#version") || fragment.find("Buffer1") != std::string_view::npos)
            return nullptr;
        source = withTail(source, tail);
    }
    // The variant's define goes to both stages: a vertex stage may place its geometry by it.
    std::string vertexSource(vertex);
    if (mark != std::string_view::npos) {
        source = withVariant(source, head.substr(mark + 1));
        vertexSource = withVariant(vertex, head.substr(mark + 1));
    }
    gl::Program::Build build = gl::Program::build(vertexSource, source);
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
