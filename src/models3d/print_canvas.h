// The printed pictures of a controller model (legends on the caps, the face print, engraved marks):
// drawn with Cairo on a premultiplied ARGB32 picture, one pixel a point, with text laid out by Pango
// through a font map of the calling thread, hinting off. Texts are set as plain text, never as markup,
// so labels print exactly as stored. The canvas keeps a record of the texts it drew, for tests. Any
// thread; a picture becomes a texture through makePrintTexture on the renderer's thread.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kit/theme.h"

// Cairo's own types, kept out of this header.
struct _cairo;
struct _cairo_surface;

namespace tessaron {

class ControllerRenderer;
struct ImageBytes;

namespace gl {
class MipTexture;
}

// The faces prints use. The system font is DejaVu Sans (its mono face for `mono`); the wordmark is Inter.
enum class PrintFont {
    mono,        // monospaced, medium: DejaVu Sans Mono Book
    regular,     // DejaVu Sans Book
    light,       // DejaVu Sans ExtraLight
    ultraLight,  // DejaVu Sans ExtraLight
    medium,      // DejaVu Sans Book
    semibold,    // DejaVu Sans Bold
    wordmark,    // Inter
};

// Which point of a text's box lands on the given point.
enum class PrintAnchor { centre, top, topLeading, leading };

// A finished picture: width × height pixels, Cairo's ARGB32 (B, G, R, A bytes, premultiplied), top row
// first, with the record of the texts drawn into it.
struct PrintPicture {
    struct Text {
        std::string text;
        PrintFont font = PrintFont::regular;
        double size = 0;  // pixels
        double x = 0, y = 0;
        PrintAnchor anchor = PrintAnchor::centre;
        RGB colour;
        double opacity = 1;
        bool cut = false;  // drawn with destination-out
        double turn = 0;   // radians counter-clockwise the canvas was turned by (see beginTurn)
    };
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width × height × 4
    std::vector<Text> texts;

    // The straight (not premultiplied) colour and alpha of pixel (x, y), each 0…255.
    struct Pixel {
        int r = 0, g = 0, b = 0, a = 0;
    };
    Pixel at(int x, int y) const;
};

class PrintCanvas {
public:
    // A transparent canvas of `width` × `height` pixels, each rounded to a whole pixel and at least 1.
    PrintCanvas(double width, double height);
    ~PrintCanvas();
    PrintCanvas(const PrintCanvas&) = delete;
    PrintCanvas& operator=(const PrintCanvas&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }

    void fillRect(double x, double y, double w, double h, const RGB& colour, double opacity = 1);
    // Circular corners, the radius held to half the shorter side.
    void fillRoundedRect(double x, double y, double w, double h, double radius, const RGB& colour,
                         double opacity = 1);
    void fillCircle(double cx, double cy, double diameter, const RGB& colour, double opacity = 1,
                    bool cut = false);
    // Circles of one diameter filled as one path, so overlaps are covered once.
    struct Point {
        double x = 0, y = 0;
    };
    void fillCircles(const std::vector<Point>& centres, double diameter, const RGB& colour, double opacity);

    // The natural width of `text` in `font` at `size` pixels: the layout's logical pixel extent.
    static double measure(const std::string& text, PrintFont font, double size);
    // The natural height of one line of `text`: the layout's logical pixel extent.
    static double measureHeight(const std::string& text, PrintFont font, double size);
    // Draws `text` at its natural size with its `anchor` point at (x, y); `cut` erases it from the
    // picture instead (destination-out). A finite `wrapWidth` breaks it into centred lines no wider.
    void text(const std::string& text, PrintFont font, double size, double x, double y, PrintAnchor anchor,
              const RGB& colour, double opacity = 1, bool cut = false,
              double wrapWidth = std::numeric_limits<double>::infinity());

    // Until endTurn, everything drawn is turned `radians` counter-clockwise (as seen) about (cx, cy).
    void beginTurn(double cx, double cy, double radians);
    void endTurn();

    // The picture so far.
    PrintPicture picture();

private:
    int m_width = 1;
    int m_height = 1;
    ::_cairo_surface* m_surface = nullptr;
    ::_cairo* m_cr = nullptr;
    std::vector<PrintPicture::Text> m_texts;
    double m_turn = 0;
};

// Turns 8-bit pixels into an RGBA8 mipmapped texture of their size, appended to the renderer's
// pendingMips and returned; none, with pendingMips unchanged, for a renderer without a device or a failed
// copy. Thread of the renderer's context.
std::shared_ptr<const gl::MipTexture> makeImageTexture(ControllerRenderer& renderer, const ImageBytes& image);
// Turns a picture into an RGBA8 mipmapped texture of its size, appended to the renderer's pendingMips
// (the next frame makes its smaller levels) and returned. None, with pendingMips unchanged, for a
// renderer without a device, an empty picture or a failed copy. Thread of the renderer's context.
std::shared_ptr<const gl::MipTexture> makePrintTexture(ControllerRenderer& renderer,
                                                       const PrintPicture& picture);

// The print colour rules shared by the legends and the face print: luma 0.3 r + 0.59 g + 0.11 b.
double printLuma(const RGB& colour);
// The words' colour on a cap of `colour` in the canvas legends: dark grey above luma 0.6, else near white.
RGB legendInk(const RGB& colour);

}  // namespace tessaron
