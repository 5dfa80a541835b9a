// Kit views under test: an ImGui context with the shared fonts and SDL's key map but no window, a kit
// context, and a fake host clock that each frame steps ImGui's delta time, the main queue's timers and
// the springs. Keys and modifiers stay held across frames until released (ImGui 1.86 has no input
// queue). Frames can be rendered by ImGui's OpenGL back end (or the window's own renderer) into an
// offscreen texture and read back,
// and the picture measured: colour at a point, ink regions ("dots"), the ink's bounding box.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/theme.h"
#include "platform/gl/framebuffer.h"
#include "testkit/recording_haptics.h"

namespace tessaron::testkit {

// Draws one column per theme, side by side `width` points apart, each under its own ImGui id:
// `column(theme, left)` draws the column whose left edge is `left`.
inline void eachThemeColumn(float width, const std::function<void(const Theme&, float)>& column) {
    for (std::size_t i = 0; i < Theme::all().size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        column(*Theme::all()[i], width * static_cast<float>(i));
        ImGui::PopID();
    }
}

class KitHarness {
public:
    static constexpr double kFrame = 1.0 / 60;

    // `files` picks the fonts (tests of the fallbacks pass missing ones). The clock starts at 1000 s.
    explicit KitHarness(ImVec2 display = {320, 200}, const FontFiles& files = FontFiles::system());
    ~KitHarness();
    KitHarness(const KitHarness&) = delete;
    KitHarness& operator=(const KitHarness&) = delete;

    // One frame: moves the clock by `seconds`, drains the main queue, then runs `draw` inside a
    // borderless window filling the display, with `theme` in use. Returns nothing; see render().
    void frame(const std::function<void()>& draw, double seconds = kFrame,
               const Theme& theme = Theme::dusk());
    // The same frame rendered at `scale` pixels a point; the picture comes back top row first.
    gl::Image render(const std::function<void()>& draw, float scale = 1, double seconds = kFrame,
                     const Theme& theme = Theme::dusk());

    // Puts the pointer at `at` (points) with the left button held or not, until moved again.
    void pointer(ImVec2 at, bool down = false);
    // Holds an SDL scancode (SDL_SCANCODE_…) down until released; modifiers likewise.
    void holdKey(int scancode, bool down = true);
    void holdModifiers(bool ctrl, bool shift, bool alt);

    double now() const { return m_now; }
    bool displayFace() const { return m_displayFace; }
    KitContext& kit() { return *m_kit; }
    RecordingHaptics haptics;
    bool reduceMotion = false;
    // Whether the borderless window the views draw in takes the pointer; views that make windows of
    // their own (under it) turn this off so that the pointer reaches them.
    bool windowTakesInput = true;
    // Whether render() draws with the window's own renderer (ImGuiRenderer, which also draws its own
    // kinds of command) in place of ImGui's OpenGL back end.
    bool windowRenderer = false;

private:
    void runFrame(const std::function<void()>& draw, double seconds, const Theme& theme);

    ImGuiContext* m_imgui = nullptr;
    std::unique_ptr<KitContext> m_kit;
    double m_now = 1000;
    bool m_displayFace = false;
    struct Gl;
    std::unique_ptr<Gl> m_gl;  // made on the first render
};

// Measures of a rendered picture, in pixels (x right, y down).
struct Rgb8 {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};
Rgb8 bytesOf(const RGB& colour);  // as the renderer writes it
Rgb8 colourAt(const gl::Image& image, int x, int y);
// Whether every channel lies within `tolerance` of `expected`.
bool near(const Rgb8& actual, const Rgb8& expected, int tolerance = 2);

// A connected region of pixels more than halfway from `bg` towards `ink`.
struct Dot {
    double x = 0, y = 0;  // centre
    int area = 0;         // pixels
    Rgb8 colour;          // mean colour
};
// The regions inside [x0, x1) × [y0, y1) (the whole picture when empty), top to bottom, left to right.
std::vector<Dot> dots(const gl::Image& image, const RGB& bg, const RGB& ink, std::array<int, 4> box = {});
// The smallest box {x0, y0, x1, y1} (x1, y1 exclusive) of pixels differing from `bg` by more than
// `tolerance` in some channel; all zero when none do.
std::array<int, 4> inkBounds(const gl::Image& image, const RGB& bg, int tolerance = 24,
                             std::array<int, 4> box = {});

// How near the pixel inside `box` closest to `colour` comes to it: its largest channel difference (0 when
// some pixel is `colour` itself, 256 for an empty box). A text shows its ink when some pixel is near it.
int nearest(const gl::Image& image, const Rgb8& colour, std::array<int, 4> box);
// The pixels {x0, y0, x1, y1} under the points from `min` to `max`, drawn at `scale` pixels a point.
std::array<int, 4> pixelsOf(ImVec2 min, ImVec2 max, float scale);
// `colour` at `opacity` over `ground`, as the renderer blends it.
Rgb8 over(const RGB& colour, double opacity, const RGB& ground);

// How strongly `colour` shows inside `box`: of its pixels, the one furthest from the box's ground (its
// commonest colour) towards `colour`, as a share of the way there (1: the colour itself; 0 when nothing
// moves towards it, or when the ground is the colour). Drawn at scale 2 from a 1× font atlas, a text's
// stems reach some 0.8 to 1, a thin sign's (⌕) 0.7.
double inkStrength(const gl::Image& image, const RGB& colour, std::array<int, 4> box);
// The fully opaque texts among `marks` that do not show in `image` (drawn at `scale` pixels a point): their
// ink strength under their marks stays below `least`. Only texts wholly inside `box` ({x0, y0, x1, y1},
// points; all when empty) are looked at.
std::vector<std::string> unseenTexts(const gl::Image& image, const std::vector<Painter::Mark>& marks,
                                     float scale, double least = 0.6, std::array<float, 4> box = {});

// Writes the picture as a binary PPM; false when the file cannot be written.
bool writePpm(const gl::Image& image, const std::string& path);

}  // namespace tessaron::testkit
