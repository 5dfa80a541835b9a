// welcome_clips <folder> <width> <height> <seconds> <fps>: writes the Welcome's thirty clips, one for every
// theme and page, as <folder>/Welcome/<theme>-<clip>.mp4, drawing on an offscreen GL context of its
// own. Run by the build.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "onboarding/welcome.h"
#include "platform/core/file_io.h"
#include "platform/gl/offscreen_context.h"
#include "welcome_clip_drawing.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: welcome_clips <folder> <width> <height> <seconds> <fps>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Welcome";
    tessaron::tools::WelcomeClipShape shape;
    shape.width = std::atoi(argv[2]);
    shape.height = std::atoi(argv[3]);
    shape.seconds = std::atof(argv[4]);
    shape.fps = std::atoi(argv[5]);
    if (!tessaron::makeFolders(folder).ok()) {
        std::fprintf(stderr, "welcome_clips: could not make %s\n", folder.c_str());
        return 1;
    }
    tessaron::gl::ContextError error;
    const auto context = tessaron::gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "welcome_clips: %s\n", error.message().c_str());
        return 1;
    }
    tessaron::tools::WelcomeClipWriter writer;  // before the loop, after the context: it goes first
    for (const std::string& theme : tessaron::Welcome::themeIds()) {
        for (const std::string& clip : tessaron::Welcome::clipNames()) {
            std::string problem;
            const std::filesystem::path file = folder / (theme + "-" + clip + ".mp4");
            if (!writer.write(file, clip, theme, shape, &problem)) {
                std::fprintf(stderr, "welcome_clips: %s\n", problem.c_str());
                return 1;
            }
        }
    }
    return 0;
}

// Under the address sanitizer the build runs this program too: the graphics libraries keep memory to
// the end of the process by design, which is no fault of this program's.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
