// The Welcome's clips: each page's subject drawn as a stage look by the stage renderer offline, on the
// sample stage's made-up beat of 120 a minute, in one theme's palette, and written with the movie
// writer as H.264 without sound. What each clip shows:
//   music      the starter look;
//   cards      the starter look's cards coming on one by one over its aura;
//   layers     a picture layer (soft lights drawn here) coming in, screened over the starter look;
//   live       four scenes of the starter look switching on every beat;
//   mini       the stage shrinking into a small framed screen in the corner of the theme's background;
//   templates  the nine built-in looks in turn.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace tessaron::tools {

struct WelcomeClipShape {
    int width = 852;  // pixels, even
    int height = 470;
    int fps = 30;
    double seconds = 4;
};

// Writes clips one after another in the GL context current on this thread, compiling the stage's
// programs once for all of them (a software renderer spends most of a short clip compiling): each clip
// is otherwise drawn by a renderer of its own, so it comes out as it would alone. Made, used and
// destroyed with that context current.
class WelcomeClipWriter {
public:
    WelcomeClipWriter();
    ~WelcomeClipWriter();
    WelcomeClipWriter(const WelcomeClipWriter&) = delete;
    WelcomeClipWriter& operator=(const WelcomeClipWriter&) = delete;

    // Draws clip `clip` ("music", …) in the theme `themeId` and writes it to `file`. False, with the
    // reason in `problem` and no file left behind, when there is no context, the clip name is unknown, a
    // frame cannot be drawn or the file cannot be written.
    bool write(const std::filesystem::path& file, const std::string& clip, const std::string& themeId,
               const WelcomeClipShape& shape, std::string* problem);

private:
    struct Programs;
    std::unique_ptr<Programs> m_programs;  // made on the first clip, under its context
};

// One clip written by a writer of its own.
bool writeWelcomeClip(const std::filesystem::path& file, const std::string& clip, const std::string& themeId,
                      const WelcomeClipShape& shape, std::string* problem);

}  // namespace tessaron::tools
