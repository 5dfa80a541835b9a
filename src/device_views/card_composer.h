// The trading card composed in GL: the art (a device view's picture or a still), when the card fades two
// levels of the art blurred with a separable Gaussian (σ the level's radius, made at a quarter of the
// card's pixels) each masked by its stops, the Cairo face of veil and texts over them, and nothing
// outside the card's rounded corners. The composer keeps its programs, targets and the face's texture
// between frames; it belongs to the context current when it was made. Main thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/trading_card.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

namespace gl {
class Program;
class RenderTarget;
class Texture;
class FullScreenTriangle;
}  // namespace gl

struct RgbaImage;

class CardComposer {
public:
    // What one card is made of. Textures are GL names with their first row at the bottom.
    struct Layers {
        int width = 0, height = 0;  // the card in pixels
        double corner = 0;          // the corners' radius, pixels
        unsigned art = 0;           // 0 while there is no picture: the ground alone
        std::array<float, 3> ground{};
        unsigned art2 = 0;  // the second view's picture on the pair shot, or 0
        CardRect art2Rect;  // where it lies, as fractions of the card from its top-left corner
        bool fades = false;
        double radiusA = 0, radiusB = 0;  // the blur levels' radii, pixels
        std::vector<BlurStop> stopsA, stopsB;
        friend bool operator==(const Layers&, const Layers&) = default;
    };

    CardComposer();
    ~CardComposer();
    CardComposer(const CardComposer&) = delete;
    CardComposer& operator=(const CardComposer&) = delete;

    // Builds the programs; false (with `failure` saying why) when they do not build.
    bool ready();
    const std::string& failure() const { return m_failure; }

    // Puts the face's picture (straight RGBA, top row first) in place of the last one.
    void setFace(const RgbaImage& face);
    bool hasFace() const { return m_face != nullptr; }

    // Composes the card into the composer's own target and gives it (first row at the bottom, straight
    // alpha), or null when it cannot be made (no programs, no face, no size, no target). Leaves the
    // framebuffer, viewport, program and blending as GL had them.
    const gl::RenderTarget* compose(const Layers& layers);

private:
    bool blur(unsigned source, int width, int height, double radius, gl::RenderTarget& out);

    std::string m_failure;
    bool m_tried = false;
    std::unique_ptr<gl::Program> m_blur, m_compose;
    std::unique_ptr<gl::FullScreenTriangle> m_triangle;
    std::unique_ptr<gl::Texture> m_face;
    std::unique_ptr<gl::RenderTarget> m_small, m_pass, m_blurA, m_blurB, m_out;
};

}  // namespace tessaron
