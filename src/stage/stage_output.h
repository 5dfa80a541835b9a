// The output display: the stage shown full screen on another display (a projector, a second monitor).
// It holds which display it covers, the veil that darkens it towards the stage colour, and the drawable
// the stage renderer draws each frame into, at the display's pixel size. The window that shows it is
// the window host's (WindowControl::openOutputWindow); the application model opens both and closes
// both. Main thread.
#pragma once

#include <memory>
#include <string>

#include "kit/theme.h"

namespace tessaron {

namespace gl {
class RenderTarget;
}

class StageOutput {
public:
    // An output on `display` (its identity, e.g. "HDMI-1#0") of `width` × `height` pixels, whose bars and
    // veil have `colour` (the stage colour). The veil starts at 0.
    StageOutput(std::string display, int width, int height, RGB colour);
    ~StageOutput();
    StageOutput(const StageOutput&) = delete;
    StageOutput& operator=(const StageOutput&) = delete;

    const std::string& display() const { return m_display; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const RGB& colour() const { return m_colour; }

    // How far the output is veiled towards its colour, 0 (not at all) to 1 (the colour alone).
    double veil() const { return m_veil; }
    // Sets the veil to `level` clamped to 0…1 (not a number counts as 0). Answers whether it changed:
    // a level within 0.001 of the current one is ignored, so equal levels every frame cost nothing.
    bool setVeil(double level);

    // The picture the renderer draws into, made on first use in the GL context current then, opaque in
    // the colour; null when it cannot be made (no context, a size below 1 × 1). Destroy the output with
    // that context current.
    const gl::RenderTarget* drawable();

private:
    std::string m_display;
    int m_width = 0;
    int m_height = 0;
    RGB m_colour;
    double m_veil = 0;
    std::unique_ptr<gl::RenderTarget> m_drawable;
    bool m_drawableTried = false;
};

}  // namespace tessaron
