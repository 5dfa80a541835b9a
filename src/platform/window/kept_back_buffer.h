// Whether the main window's back buffer still holds an earlier frame when the next one is drawn, so
// the window need redraw only what changed since. On GLX, either the drawable tells the age of its back
// buffer (GLX_EXT_buffer_age: DRI3 drivers) or the window's framebuffer configuration promises that a
// swap copies the back buffer and keeps it (GLX_SWAP_COPY_OML, which Mesa's software drivers offer; the
// window is made with such a visual where one matches). Anywhere else (Wayland, no GLX, an age the
// driver does not know and a swap that may exchange buffers) nothing is known and every frame is drawn
// whole. Where the back buffer is kept by a copying swap and GLX can copy a part of it to the window
// (GLX_MESA_copy_sub_buffer, which Mesa's software drivers offer), a frame shows only the rectangles it
// redrew: the swap would send the whole window to the X server every frame. Main thread.
#pragma once

#include <vector>

struct SDL_Window;

namespace tessaron {

class KeptBackBuffer {
public:
    // How the back buffer's pixels are known.
    enum class Way {
        unknown,    // every frame is drawn whole
        bufferAge,  // the drawable reports its back buffer's age
        swapCopy,   // the swap copies the back buffer: it holds the last frame
    };

    // Before SDL creates the window, SDL's video started: on X11, asks SDL to make the window with a
    // visual of a double-buffered RGBA8 configuration with 8 stencil bits whose swap copies, when the
    // X server has one. Does nothing elsewhere or when none matches.
    static void preferCopyingVisual();

    // Once the window's GL context is current on it: learns the way for the window. Fails quietly to
    // `unknown`.
    void learn(SDL_Window* window);
    Way way() const { return m_way; }

    // Before drawing a frame into the window's back buffer: how many frames ago its pixels were drawn
    // (1: the frame before), or 0 when they are not known.
    int age() const;

    // Whether presentRegions can show parts of the back buffer in the window.
    bool presentsRegions() const { return m_copySubBuffer != nullptr; }
    // Columns x0 ≤ x < x1 and rows y0 ≤ y < y1 of a framebuffer, rows counted from the top.
    struct Region {
        int x0, y0, x1, y1;
    };
    // Shows the back buffer's pixels of `regions` of a frame drawn `width` × `height` pixels in the window,
    // the rest of the window as it was; the back buffer keeps its pixels. False, showing nothing or only
    // some, when it cannot: no way to show parts, or the window is no longer of that size (resized while
    // the frame was drawn: GL's back buffer then has the new size). The window's context current.
    bool presentRegions(const std::vector<Region>& regions, int width, int height) const;

private:
    Way m_way = Way::unknown;
    void* m_display = nullptr;        // the X display GLX draws on
    unsigned long m_drawable = 0;     // the window's GLX drawable
    void* m_queryDrawable = nullptr;  // glXQueryDrawable
    void* m_copySubBuffer = nullptr;  // glXCopySubBufferMESA, with a copying swap only
};

}  // namespace tessaron
