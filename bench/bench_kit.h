// Small pieces the benchmarks share: a renderer model that hands over one fixed look, and a
// comma-separated option split into its parts.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "stage/stage_renderer.h"

namespace tessaron::bench {

// Hands the renderer one fixed look.
class BenchModel final : public StageRenderer::Model {
public:
    explicit BenchModel(Stack stack) : m_stack(std::move(stack)) {}
    Stack stageStack() override { return m_stack; }
    SourceKind sourceKind() override { return m_stack.source.kind; }

private:
    Stack m_stack;
};

// "a,b,,c" → a, b, c.
inline std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace tessaron::bench
