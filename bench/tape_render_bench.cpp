// The tape render: the pictures of one case turning from its front to its back on the library's hover
// spring (LibraryCase::kTurnSpring) at 60 frames a second, as the rendered case asks for them (116 points
// wide at 2 pixels a point), first with nothing kept (every frame's passes read from the build's
// resources, the art drawn, each picture composed) and then over the same turn with everything kept.
// Prints the milliseconds a frame of each, the first over the second, and each over a frame at 60 fps
// (16.7 ms), all from this run, as one JSON line with the GL renderer.
//   tape_render_bench
#include <chrono>
#include <cstdio>
#include <numbers>
#include <vector>

#include "build_line.h"
#include "kit/spring.h"
#include "library/library_case.h"
#include "library/rendered_tape_case.h"
#include "library/tape_render.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/texture.h"

namespace {

using namespace tessaron;
using Clock = std::chrono::steady_clock;

}  // namespace

int main() {
    printBuildLine();
    gl::ContextError error;
    auto context = gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    setResourceFolder(TESSARON_RESOURCE_DIR);
    TapeRender render(resourceFolder() / "TapeCase");
    if (render.frames() < 1) {
        std::fprintf(stderr, "no frames in %s\n", (resourceFolder() / "TapeCase").c_str());
        return 1;
    }
    std::vector<double> turns;
    Animated turn(0);
    turn.animate(std::numbers::pi, LibraryCase::kTurnSpring);
    while (turn.moving() && turns.size() < 600) {
        turn.step(1.0 / 60);
        turns.push_back(turn.value());
    }
    TapeFacts facts;
    facts.id = Uuid::derived("bench tape");
    facts.title = "Night Drive";
    facts.length = "3:25";
    facts.made = {{"Reel", "1080 \u00D7 1920"}};
    facts.code = "TES-001";
    facts.colours = TapeColours::sunset();

    auto run = [&] {
        const auto start = Clock::now();
        for (double t : turns) {
            RenderedTapeCase tape{facts, TapeStyle::classic, 116, t, &render};
            const RenderedTapeCase::Plan plan = tape.plan(render.frames(), render.size(), 2);
            if (!render.image(facts, TapeStyle::classic, plan.pixelWidth, plan.position)) return -1.0;
        }
        glFinish();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / turns.size();
    };
    render.purge();
    const double cold = run();
    const double warm = run();
    if (cold < 0 || warm < 0) {
        std::fprintf(stderr, "no picture\n");
        return 1;
    }
    std::printf(
        "{\"renderer\": \"%s\", \"frames\": %zu, \"pictures\": %d, \"cold_ms\": %.3f, \"cached_ms\": %.4f, "
        "\"cold_over_cached\": %.1f, \"cold_over_frame\": %.3f, \"cached_over_frame\": %.5f}\n",
        context->renderer().c_str(), turns.size(), render.composed(), cold, warm, cold / warm,
        cold / (1000.0 / 60), warm / (1000.0 / 60));
    return 0;
}
