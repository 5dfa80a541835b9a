// The tape case drawn on the graphics card: the floor shadow and the four faces of the case in their fixed
// order (spine, edge, back, front), each a quad whose corners come from its placement in depth and whose
// picture is interpolated in perspective, shaded and glossed by how it faces the light, and skipped when
// turned away. It draws into a texture of its own, 87u × 119u at the display scale, and redraws only when
// the tape, its style, the width, the turn or the scale change. No UI toolkit: it draws with whatever GL
// context is current (the window's on the main thread, or an offscreen one for rendered frames), and
// everything it makes belongs to that context.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gl/framebuffer.h"
#include "tapes/tape_case_faces.h"

namespace tessaron {

namespace gl {
class Program;
class Texture;
}  // namespace gl

class TapeCaseDrawing {
public:
    TapeCaseDrawing();
    ~TapeCaseDrawing();
    TapeCaseDrawing(const TapeCaseDrawing&) = delete;
    TapeCaseDrawing& operator=(const TapeCaseDrawing&) = delete;

    // What a picture is drawn from.
    struct Input {
        TapeFacts facts;
        TapeStyle style = TapeStyle::classic;
        double width = 70;  // points
        double turn = 0;    // radians
        double scale = 1;   // pixels a point
        // For the pre-rendered frames of the case: how the cards are painted, whether the floor shadow is
        // drawn, and whether the picture holds, instead of colours, where each pixel lies on its face
        // (placesOf()).
        CaseCards cards = CaseCards::printed;
        bool shadow = true;
        bool places = false;
        friend bool operator==(const Input&, const Input&) = default;
    };

    // The case for `input` in the texture (premultiplied, its first row the picture's bottom), drawn now
    // unless the input is the last one drawn. Null without a current GL context, when the shaders do not
    // build or for a width that gives no pixels. Leaves the GL state as it found it (framebuffer,
    // viewport, program, blending, texture unit 0). Thread of the current context.
    const gl::Texture* draw(const Input& input);
    // The last picture drawn, top row first (empty when there is none). Waits for the graphics card.
    gl::Image read() const;

    // Where each pixel of the last picture drawn with `places` lies: for each pixel, top row first, the
    // point across and down its face as shares of the face's width and height, and the face (its
    // CaseSide + 1, 0 where no face is), 3 floats a pixel. Empty when the last picture was not of places.
    // Waits for the graphics card.
    std::vector<float> placesOf() const;

    // Pictures drawn since this began, and what the card pictures behind the faces have made.
    int drawings() const { return m_drawings; }
    const CasePictures& pictures() const { return m_pictures; }
    // The faces drawn in the last picture, in drawing order.
    const std::vector<CaseSide>& facesDrawn() const { return m_facesDrawn; }

private:
    struct Gl;
    bool prepare();
    const gl::Texture* drawPlaces(const Input& input, int pw, int ph);
    void drawQuad(const std::array<std::array<double, 4>, 4>& corners, double u, double v, unsigned texture,
                  double shade, double gloss, int side = -1);

    std::unique_ptr<Gl> m_gl;
    std::optional<Input> m_last;
    CasePictures m_pictures;
    std::vector<CaseSide> m_facesDrawn;
    int m_drawings = 0;
    bool m_failed = false;
};

}  // namespace tessaron
