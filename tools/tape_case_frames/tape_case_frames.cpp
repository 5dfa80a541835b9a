// tape_case_frames <folder> <width> <frames>: writes the tape case's pre-rendered frames (frames.h) into
// <folder>/TapeCase, drawing on an offscreen GL context of its own. Run by the build.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frames.h"
#include "platform/core/file_io.h"
#include "platform/gl/offscreen_context.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tape_case_frames <folder> <width> <frames>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "TapeCase";
    const int width = std::atoi(argv[2]);
    const int frames = std::atoi(argv[3]);
    if (width < 16 || frames < 1) {
        std::fprintf(stderr, "tape_case_frames: a width of at least 16 and one frame or more are needed\n");
        return 2;
    }
    if (!tessaron::makeFolders(folder).ok()) {
        std::fprintf(stderr, "tape_case_frames: could not make %s\n", folder.c_str());
        return 1;
    }
    tessaron::gl::ContextError error;
    const auto context = tessaron::gl::OffscreenContext::create(&error);
    if (!context) {
        std::fprintf(stderr, "tape_case_frames: %s\n", error.message().c_str());
        return 1;
    }
    std::string problem;
    if (!tessaron::tools::writeTapeCaseFrames(folder, width, frames, &problem)) {
        std::fprintf(stderr, "tape_case_frames: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}

// Under the address sanitizer the build runs this program too: the graphics and font libraries keep
// memory to the end of the process by design, which is no fault of this program's.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
