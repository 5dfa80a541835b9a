// Where a stage frame's time goes, pass by pass: the starter look, the flower and the poppies (the
// cases of stage_fps_bench) drawn offscreen at one size, with every draw, clear and blit of the frame
// waited for on its own (glFinish before and after), so each pass's time is what it alone costs on the
// GL in use. Per pass: the program (or "clear", "blit"), the pixels of its target, the fragments it
// shaded (an occlusion count, so overlapping instances count each time), its median milliseconds,
// nanoseconds per fragment, and the median processor time the whole process (llvmpipe's threads with it)
// spent on it, which other programs' load on a shared machine sways far less than the wall clock. The copy
// pass of stage_fps_bench is timed the same way, as the yardstick.
//
// The bench stands in for the GL entry points it times (this executable defines them and forwards to
// the driver's), so it changes nothing in the renderer; the per-pass waiting makes the frame slower than
// stage_fps_bench's, whose frame rates are the ones to compare.
// With --shot, each case's last frame is also written as <folder>/<case>.ppm, for comparing pictures.
//   stage_pass_bench [--frames N] [--size 1080] [--cases starter,flower,poppies] [--shot folder]
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "build_line.h"
#include "model/effect_kind.h"
#include "model/stack.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/program.h"
#include "platform/gl/render_target.h"
#include "shaders/shader_library.h"
#include "stage/live_engine.h"
#include "stage/stage_renderer.h"
#include "stage/stage_uniforms.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    std::string name;
    long pixels = 0;
    long fragments = 0;
    double ms = 0;
    double cpuMs = 0;  // the process's processor time over the pass, every thread's
};

// The processor time of the whole process so far, milliseconds.
double processorMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

bool g_timing = false;
std::vector<Sample> g_frame;                 // the passes of the frame being drawn
std::map<unsigned, std::string> g_programs;  // program id → its name

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using FinishFn = void (*)();
using QueryFn = void (*)(GLenum, GLuint);
using EndQueryFn = void (*)(GLenum);

// Runs `call` waited for on both sides, counting the fragments it shades, and records it as `name`.
template <class Call>
void timed(const std::string& name, Call call) {
    if (!g_timing) {
        call();
        return;
    }
    static const auto finish = real<FinishFn>("glFinish");
    static const auto begin = real<QueryFn>("glBeginQuery");
    static const auto end = real<EndQueryFn>("glEndQuery");
    GLuint query = 0;
    glGenQueries(1, &query);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    finish();
    const auto start = Clock::now();
    const double cpuStart = processorMs();
    begin(GL_SAMPLES_PASSED, query);
    call();
    end(GL_SAMPLES_PASSED);
    finish();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double cpuMs = processorMs() - cpuStart;
    GLuint64 fragments = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &fragments);
    glDeleteQueries(1, &query);
    g_frame.push_back(
        {name, static_cast<long>(viewport[2]) * viewport[3], static_cast<long>(fragments), ms, cpuMs});
}

std::string programName() {
    GLint id = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &id);
    const auto found = g_programs.find(static_cast<unsigned>(id));
    return found != g_programs.end() ? found->second : "program " + std::to_string(id);
}

// Writes the picture in the renderer's target `index` as a binary PPM (top row first).
void writeShot(const tessaron::StageRenderer& renderer, int index, const std::string& path) {
    const tessaron::gl::RenderTarget& target = *renderer.targets()[static_cast<std::size_t>(index)];
    const int w = target.width(), h = target.height();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer().id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fprintf(file, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) std::fwrite(&rgba[(static_cast<std::size_t>(y) * w + x) * 4], 1, 3, file);
    std::fclose(file);
}

}  // namespace

// The entry points the renderer draws with, waited for and counted while timing.
extern "C" {
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static const auto call = real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    timed(programName(), [&] { call(mode, first, count); });
}
void glDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
    static const auto call = real<void (*)(GLenum, GLint, GLsizei, GLsizei)>("glDrawArraysInstanced");
    timed(programName() + " ×" + std::to_string(instances), [&] { call(mode, first, count, instances); });
}
void glClear(GLbitfield mask) {
    static const auto call = real<void (*)(GLbitfield)>("glClear");
    timed("clear", [&] { call(mask); });
}
void glBlitFramebuffer(GLint x0, GLint y0, GLint x1, GLint y1, GLint u0, GLint v0, GLint u1, GLint v1,
                       GLbitfield mask, GLenum filter) {
    static const auto call =
        real<void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)>(
            "glBlitFramebuffer");
    timed("blit", [&] { call(x0, y0, x1, y1, u0, v0, u1, v1, mask, filter); });
}
}

int main(int argc, char** argv) {
    using namespace tessaron;
    using namespace tessaron::bench;
    printBuildLine();
    int frames = 20, height = 1080;
    std::string shots;
    std::set<std::string> wanted{"starter", "flower", "poppies"};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--frames") {
            frames = std::max(std::atoi(argv[i + 1]), 1);
        } else if (flag == "--size") {
            height = std::max(std::atoi(argv[i + 1]), 16);
        } else if (flag == "--shot") {
            shots = argv[i + 1];
        } else if (flag == "--cases") {
            wanted.clear();
            for (const std::string& c : splitList(argv[i + 1])) wanted.insert(c);
        } else {
            std::fprintf(
                stderr, "usage: stage_pass_bench [--frames N] [--size 1080] [--cases a,b] [--shot folder]\n");
            return 2;
        }
    }
    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "stage_pass_bench: %s\n", error.message().c_str());
        return 1;
    }
    const int width = height * 16 / 9;
    const char* threads = std::getenv("LP_NUM_THREADS");

    // The same looks as stage_fps_bench's cases of these names.
    std::map<std::string, Stack> cases;
    cases["starter"] = Stack::starter();
    Stack flower = Stack::starter();
    flower.layers = {EffectLayer(EffectKind::flower)};
    cases["flower"] = flower;
    Stack poppies = Stack::starter();
    EffectLayer plants(EffectKind::poppies);
    plants.values[0] = 1;
    plants.start = 0;
    poppies.layers = {plants};
    cases["poppies"] = poppies;

    // The yardstick: one full-screen copy, as stage_fps_bench times it.
    {
        BenchModel model(Stack{});
        StageRenderer renderer(model, StageRenderer::Mode::offline());
        const gl::Program* copy = renderer.pipeline("fx_copy");
        auto from = gl::RenderTarget::make(width, height);
        auto into = gl::RenderTarget::make(width, height);
        if (!copy || !from || !into) return 1;
        g_programs = {{copy->id(), "fx_copy"}};
        gl::PassEncoder encoder;
        std::vector<double> ms, cpuMs;
        for (int i = 0; i < frames + 5; ++i) {
            g_timing = i >= 5;
            g_frame.clear();
            gl::FullScreenPass pass;
            pass.textures[0] = from->texture();
            StageUniforms block;
            block.size = {static_cast<float>(width), static_cast<float>(height)};
            pass.buffers[0] = gl::PassBytes::of(block);
            encoder.draw(into->framebuffer(), *copy, pass);
            if (g_timing && !g_frame.empty()) {
                ms.push_back(g_frame.back().ms);
                cpuMs.push_back(g_frame.back().cpuMs);
            }
            g_timing = false;
        }
        const long pixels = static_cast<long>(width) * height;
        std::printf(
            "{\"case\":\"copy\",\"pass\":0,\"name\":\"fx_copy\",\"pixels\":%ld,\"fragments\":%ld,\"ms\":%.3f,"
            "\"ns_per_fragment\":%.2f,\"cpu_ms\":%.3f,\"width\":%d,\"height\":%d,\"lp_num_threads\":\"%s\"}"
            "\n",
            pixels, pixels, median(ms), median(ms) * 1e6 / static_cast<double>(pixels), median(cpuMs), width,
            height, threads ? threads : "");
    }

    for (const auto& [name, stack] : cases) {
        if (!wanted.count(name)) continue;
        BenchModel model(stack);
        StageRenderer renderer(model, StageRenderer::Mode::offline());
        renderer.setLiveIntensity({});
        if (!renderer.ensureTargets(width, height)) return 1;
        // Every program the library can make, with each variant its source names, by id.
        g_programs.clear();
        for (std::string_view shader : shaders::names()) {
            if (shaders::isVertexStage(shader)) continue;
            std::vector<std::string> keys{std::string(shader)};
            const std::string_view text = shaders::source(shader);
            for (std::size_t at = text.find("VARIANT_"); at != std::string_view::npos;
                 at = text.find("VARIANT_", at + 1)) {
                std::string variant;
                for (std::size_t i = at + 8; i < text.size() && (std::isupper(text[i]) || text[i] == '_');
                     ++i)
                    variant += static_cast<char>(std::tolower(text[i]));
                if (!variant.empty()) keys.push_back(std::string(shader) + "+" + variant);
            }
            // An image effect's program may also end with the grain, when a grain card follows it.
            if (shader.starts_with("fx_") && shader != "fx_grain") {
                const std::size_t own = keys.size();
                for (std::size_t i = 0; i < own; ++i) keys.push_back(keys[i] + ">fx_grain");
            }
            for (const std::string& key : keys)
                if (const gl::Program* program = renderer.pipeline(key)) g_programs[program->id()] = key;
        }
        // The halftone's tones reading through a flow before it.
        const std::string through = "fx_halftone+tones<fx_flow+warp";
        if (const gl::Program* program = renderer.pipeline(through)) g_programs[program->id()] = through;
        LiveEngine engine;
        double now = 800000000.0, songTime = 0;
        std::vector<std::vector<Sample>> runs;
        for (int i = 0; i < frames + 5; ++i) {
            LiveAnalyzer::Reading reading;
            const double phase = std::fmod(songTime * 2, 1.0);
            reading.low = std::exp(-6 * phase);
            reading.mid = 0.4 + 0.2 * std::sin(songTime * 3);
            reading.high = 0.3;
            reading.hit = phase < 0.03 ? 0.8 : 0;
            reading.beats = songTime * 2;
            const LiveEngine::Frame& frame =
                engine.step(now += 1.0 / 30, true, nullptr, reading, songTime, 120);
            songTime += 1.0 / 30;
            g_timing = i >= 5;
            g_frame.clear();
            const auto start = Clock::now();
            const double cpuStart = processorMs();
            std::optional<int> output;
            if (auto look = renderer.look())
                output = renderer.renderStack(frame, width, height, *look, {}, {}, 1.0 / 30);
            glFinish();
            const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const double totalCpu = processorMs() - cpuStart;
            if (g_timing) {
                g_frame.push_back({"frame (waited per pass)", 0, 0, total, totalCpu});
                runs.push_back(g_frame);
            }
            g_timing = false;
            if (i + 1 == frames + 5 && !shots.empty() && output)
                writeShot(renderer, *output, shots + "/" + name + ".ppm");
        }
        // Medians per pass position (every frame of a case draws the same passes).
        const std::size_t passes = runs.front().size();
        for (std::size_t p = 0; p < passes; ++p) {
            std::vector<double> ms, cpuMs;
            for (const auto& run : runs) {
                if (run.size() != passes) continue;
                ms.push_back(run[p].ms);
                cpuMs.push_back(run[p].cpuMs);
            }
            const Sample& s = runs.front()[p];
            const double m = median(ms);
            std::printf(
                "{\"case\":\"%s\",\"pass\":%zu,\"name\":\"%s\",\"pixels\":%ld,\"fragments\":%ld,\"ms\":%.3f,"
                "\"ns_per_fragment\":%.2f,\"cpu_ms\":%.3f,\"width\":%d,\"height\":%d,\"lp_num_threads\":\"%"
                "s\"}\n",
                name.c_str(), p, s.name.c_str(), s.pixels, s.fragments, m,
                s.fragments > 0 ? m * 1e6 / static_cast<double>(s.fragments) : 0.0, median(cpuMs), width,
                height, threads ? threads : "");
        }
        std::fflush(stdout);
    }
    return 0;
}
