// `WelcomeClip`: a Welcome page's clip, silent, filling its area with its shape kept and what overflows
// cut off. It plays once and stays on its last frame, or, `still` (Reduce Motion), shows the last frame
// at once: the player stands still and goes to the clip's length less a thirtieth of a second as soon as
// that is known, and nothing shows before (nor ever, when the length never is). Nothing shows without a file,
// or while it cannot be played. Each page makes its own clip; it loads once and stops as it goes. Main
// thread, with the window's GL context current.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace tessaron {

class VideoPlayer;
namespace gl {
class Texture;
}

class WelcomeClip {
public:
    static constexpr double kLastFrame = 1.0 / 30;  // seconds before the end that `still` shows

    WelcomeClip(std::optional<std::filesystem::path> url, bool still);
    ~WelcomeClip();
    WelcomeClip(const WelcomeClip&) = delete;
    WelcomeClip& operator=(const WelcomeClip&) = delete;

    // Takes the frame that is due and draws the picture over min…max with rounded corners of `corner`
    // points; nothing before the first frame. Answers whether a picture was drawn.
    bool draw(ImVec2 min, ImVec2 max, float corner) const;

    // The texture coordinates that fill an area of `area` points with a picture of `picture` pixels,
    // its shape kept and centred, from the top-left corner: {u0, v0, u1, v1} with v counted from the top.
    static ImVec4 fill(ImVec2 area, ImVec2 picture);

    // For tests: the time of the frame shown last (none before the first), and the clip's length once
    // known.
    std::optional<double> shownTime() const;
    std::optional<double> duration() const;

private:
    struct Inner;
    std::shared_ptr<Inner> m_inner;
};

}  // namespace tessaron
