// Small helpers the benchmarks share: a renderer model that hands over one fixed look, a comma-separated
// option split into its parts, a fresh home, medians, two cases timed in alternation, and the starter
// look's frame as a yardstick.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/theme.h"
#include "model/stack.h"
#include "platform/gl/gl_api.h"
#include "stage/live_engine.h"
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

// Points HOME and the XDG folders at a new empty folder under /tmp named after the benchmark, so a run
// neither reads nor changes the user's settings. Empty when the folder cannot be made.
inline std::string freshHome(const std::string& name) {
    std::string folder = "/tmp/tessaron-" + name + "-XXXXXX";
    if (!mkdtemp(folder.data())) return {};
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(variable, folder.c_str(), 1);
    return folder;
}

// The middle of the values (the upper one of an even count); the values must not be empty.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Two cases timed in alternating blocks of `block` runs, so that a change in the machine's load falls on
// both alike, after `warm` runs of each that are not counted: `measure(which)` (0 or 1) gives one run's
// milliseconds, or a negative number when the run failed. Blocks are run until each case has at least
// `runs`. The medians of the two, or none when any run failed.
inline std::optional<std::array<double, 2>> alternatingMedians(int warm, int runs, int block,
                                                               const std::function<double(int)>& measure) {
    std::vector<double> times[2];
    bool failed = false;
    const auto some = [&](int which, int count, bool kept) {
        for (int i = 0; i < count; ++i) {
            const double ms = measure(which);
            failed = failed || ms < 0;
            if (kept) times[which].push_back(ms);
        }
    };
    some(0, warm, false);
    some(1, warm, false);
    for (int done = 0; done < runs; done += block) {
        some(0, block, true);
        some(1, block, true);
    }
    if (failed || times[0].empty()) return std::nullopt;
    return std::array<double, 2>{median(times[0]), median(times[1])};
}

// Median milliseconds of one 1280 × 720 starter-look frame drawn by an offline stage renderer (after ten
// warm-up frames): the yardstick the previews' benchmarks measure against. Needs a current GL context.
inline double starterFrameMilliseconds(int frames) {
    using Clock = std::chrono::steady_clock;
    struct InertModel final : StageRenderer::Model {};
    InertModel model;
    StageRenderer renderer(model, StageRenderer::Mode::offline());
    renderer.setTheme(Theme::dusk());
    StageRenderer::Look look;
    look.stack = Stack::starter();
    look.baseCards = look.stack.layers;
    look.kind = look.stack.source.kind == SourceKind::picture ? SourceKind::aura : look.stack.source.kind;
    LiveEngine engine;
    if (!renderer.ensureTargets(1280, 720)) return 0;
    std::vector<double> times;
    for (int i = -10; i < frames; ++i) {
        const double date = 1000 + i / 30.0;
        const LiveEngine::Frame& frame = engine.step(date, false, nullptr, std::nullopt, 0, 120);
        const auto start = Clock::now();
        renderer.renderStack(frame, 1280, 720, look, std::nullopt, std::nullopt, 1.0 / 30);
        glFinish();
        if (i >= 0) times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(times);
}

}  // namespace tessaron::bench
