// A small harness that draws the shader library's image effects offscreen over one test picture: it
// packs the uniform block with the effect passes' own packing and binds the samplers and auxiliary
// textures as they do (stage/effect_uniforms.h). Used by the effect shaders' tests and by the program
// that draws their contact sheets. Needs a current GL context.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/theme.h"
#include "model/effect_kind.h"
#include "model/effect_layer.h"
#include "model/param_scale.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/full_screen_triangle.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/program.h"
#include "platform/gl/texture.h"
#include "platform/gl/texture_array.h"
#include "shaders/shader_library.h"
#include "stage/effect_passes.h"
#include "stage/effect_uniforms.h"
#include "stage/live_engine.h"
#include "stage/stage_composition.h"
#include "stage/stage_uniforms.h"

namespace tessaron::shadertest {

namespace eu = effect_uniforms;
using gl::Image;

inline std::array<float, 4> rgba(const RGB& c) {
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1.0f};
}

inline std::vector<EffectKind> imageEffects() {
    std::vector<EffectKind> out;
    for (EffectKind kind : allEffectKinds())
        if (!isGrown(kind)) out.push_back(kind);
    return out;
}

inline double hashUnit(int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>(h & 0xffffu) / 65535.0;
}

// A test picture in GL row order (bottom row first): an evening sky, a sun at (sunX, sunY) (0…1, y up),
// coloured bands, dark hills and a few bright specks, so tones, colours, edges and details all occur.
inline std::vector<std::uint8_t> makePicture(int width, int height, double sunX = 0.68, double sunY = 0.62) {
    std::vector<std::uint8_t> rgbaOut(static_cast<std::size_t>(width) * height * 4);
    const double aspect = static_cast<double>(width) / height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double u = (x + 0.5) / width;
            double v = (y + 0.5) / height;
            double r = 0.95 - 0.75 * v, g = 0.45 - 0.25 * v, b = 0.25 + 0.55 * v;
            double band = std::sin((u * 3.0 + v * 1.5) * 6.2831853);
            if (v > 0.3 && v < 0.5 && band > 0.55) {
                r = 0.15 + 0.7 * u;
                g = 0.75 - 0.5 * u;
                b = 0.9;
            }
            double dx = (u - sunX) * aspect, dy = v - sunY;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d < 0.14) {
                r = 1.0;
                g = 0.93;
                b = 0.7;
            } else if (d < 0.3) {
                double k = (0.3 - d) / 0.16 * 0.4;
                r += (1.0 - r) * k;
                g += (0.85 - g) * k;
                b += (0.6 - b) * k;
            }
            double hill = 0.22 + 0.08 * std::sin(u * 9.0) + 0.05 * std::sin(u * 23.0 + 1.0);
            if (v < hill) {
                r = 0.05 + 0.05 * v;
                g = 0.08 + 0.12 * v;
                b = 0.07;
            }
            if (v > 0.75 && hashUnit(x, y) > 0.985) r = g = b = 1.0;
            std::uint8_t* p = &rgbaOut[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 1.0) * 255.0 + 0.5);
            p[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 1.0) * 255.0 + 0.5);
            p[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 1.0) * 255.0 + 0.5);
            p[3] = 255;
        }
    }
    return rgbaOut;
}

// A stand-in glyph atlas: the ten ramp characters " .:-=+*#%@" drawn from 5 × 7 bitmaps, white on
// opaque black, each centred in its 64 × 64 cell, upright in GL order.
inline std::vector<std::uint8_t> makeGlyphAtlas() {
    static const std::array<std::array<const char*, 7>, 10> glyphs{{
        {"     ", "     ", "     ", "     ", "     ", "     ", "     "},
        {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "},
        {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "},
        {"     ", "     ", "     ", "#####", "     ", "     ", "     "},
        {"     ", "     ", "#####", "     ", "#####", "     ", "     "},
        {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "},
        {"     ", "# # #", " ### ", "#####", " ### ", "# # #", "     "},
        {" # # ", "#####", " # # ", " # # ", "#####", " # # ", "     "},
        {"##  #", "##  #", "   # ", "  #  ", " #   ", "#  ##", "#  ##"},
        {" ### ", "#   #", "# ###", "# # #", "# ###", "#    ", " ####"},
    }};
    const int width = 640, height = 64, scale = 6;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    for (int g = 0; g < 10; ++g) {
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                if (glyphs[g][row][col] != '#') continue;
                for (int sy = 0; sy < scale; ++sy) {
                    for (int sx = 0; sx < scale; ++sx) {
                        int x = g * 64 + 17 + col * scale + sx;
                        int yTop = 11 + row * scale + sy;  // counted from the top of the cell
                        int y = height - 1 - yTop;         // GL order
                        std::uint8_t* p = &out[(static_cast<std::size_t>(y) * width + x) * 4];
                        p[0] = p[1] = p[2] = 255;
                    }
                }
            }
        }
    }
    return out;
}

// What one drawing of an effect is handed besides its picture: the card's live values, time and
// clock, and the card's extra settings that the passes turn into uniforms.
struct CardState {
    std::array<float, 5> values{};  // the live values, val0…val4
    double clock = 1.0;             // the engine clock (the card's motion time for flower)
    double elapsed = 1.0;           // seconds the card has run (its phase grows over them)
    std::array<float, 4> levels{0.4f, 0.3f, 0.2f, 0.0f};
    std::array<float, 2> point{0.5f, 0.5f};
    int printColour = 0;  // palette 0, picture 1, pick 2
    double movement = 0.5;
    bool historyReady = true;  // stutter: whether the history holds a frame
    std::vector<std::pair<float, float>> stones{{0.55f, 1.0f}, {1.4f, 0.7f}};
    int scanHead = 5;
    int scanCount = 24;
};

// The harness's theme: the stage colour, the paper and ink the print effects use, the live colour.
inline const Theme& harnessTheme() { return Theme::dusk(); }

// Fills the uniform block for `kind` with the effect passes' own packing: the frame's base block, then
// the card's fields. What the passes work out from a card's run so far (its ripple stones, the
// stutter's step, the slit-scan's stack) comes from the card state here.
inline StageUniforms uniformsFor(EffectKind kind, const CardState& card, int width, int height) {
    const Theme& theme = harnessTheme();
    EffectLayer layer(kind);
    const std::size_t count = params(kind).size();
    layer.values.assign(card.values.begin(), card.values.begin() + static_cast<std::ptrdiff_t>(count));
    layer.reacts.assign(count, false);
    layer.pointX = card.point[0];
    layer.pointY = card.point[1];
    layer.movement = card.movement;
    layer.printColour = static_cast<PrintColour>(card.printColour);
    LiveEngine::Frame frame = LiveEngine::Frame::empty();
    frame.clock = card.clock;
    frame.pulses.assign(card.levels.begin(), card.levels.end());
    const StageUniforms base = StageComposition::baseBlock(frame, width, height, theme);
    StageUniforms u = EffectPasses::cardUniforms(layer, base, frame, theme,
                                                 card.elapsed * eu::phaseRate(kind, card.values[2]));
    const eu::KindFields fields = eu::kindFields(kind);
    if (fields.stones) {
        std::array<float, 12> packed{-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0};
        for (std::size_t k = 0; k < card.stones.size() && k < 6; ++k) {
            packed[k * 2] = card.stones[k].first;
            packed[k * 2 + 1] = card.stones[k].second;
        }
        std::copy(packed.begin(), packed.begin() + 4, u.colourA.begin());
        std::copy(packed.begin() + 4, packed.begin() + 8, u.colourB.begin());
        std::copy(packed.begin() + 8, packed.end(), u.colourC.begin());
    }
    if (fields.stepPosition) {
        double period = eu::kStutterStepBeats[ParamScale::optionIndex(3, card.values[1])];
        double position = 2.0 * card.clock;  // not playing: 120 beats a minute
        u.extra = {static_cast<float>(position / period - std::floor(position / period)),
                   card.historyReady ? 1.0f : 0.0f};
    }
    if (fields.scanHead) u.extra = {static_cast<float>(card.scanHead), static_cast<float>(card.scanCount)};
    return u;
}

// Builds every effect once and draws them over one picture with the auxiliary textures they take.
class EffectHarness {
public:
    // `failed` hears of a program the driver would not build, with its name and the driver's text.
    using BuildFailed = std::function<void(std::string_view name, const std::string& error)>;
    EffectHarness(int width, int height, BuildFailed failed)
        : m_failed(std::move(failed)),
          m_width(width),
          m_height(height),
          m_input(width, height, gl::TextureFormat::rgba8),
          m_history(width, height, gl::TextureFormat::rgba8),
          m_atlas(640, 64, gl::TextureFormat::rgba8),
          m_scan(std::max(width / 4, 1), std::max(height / 4, 1), eu::kScanSlices),
          m_target(width, height, gl::TextureFormat::rgba8),
          m_framebuffer(m_target),
          m_laidTarget(width, height, gl::TextureFormat::rgba8),
          m_laidFramebuffer(m_laidTarget) {
        setInput(makePicture(width, height));
        // The history: the picture as it stood a moment ago, the sun further left and lower.
        m_history.upload(makePicture(width, height, 0.45, 0.5).data());
        m_atlas.upload(makeGlyphAtlas().data());
        // The scan: 32 frames of the sun crossing the sky, slice k showing it at step k.
        for (int k = 0; k < eu::kScanSlices; ++k)
            m_scan.upload(k, makePicture(std::max(width / 4, 1), std::max(height / 4, 1), 0.1 + 0.025 * k,
                                         0.4 + 0.01 * k)
                                 .data());
        glGenBuffers(1, &m_block);
        glBindBuffer(GL_UNIFORM_BUFFER, m_block);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(StageUniforms), nullptr, GL_DYNAMIC_DRAW);
    }
    ~EffectHarness() { glDeleteBuffers(1, &m_block); }
    EffectHarness(const EffectHarness&) = delete;
    EffectHarness& operator=(const EffectHarness&) = delete;

    void setInput(const std::vector<std::uint8_t>& pixels) {
        m_input.upload(pixels.data());
        m_inputImage = drawCopy();
    }
    void setHistory(const std::vector<std::uint8_t>& pixels) { m_history.upload(pixels.data()); }
    void setHistory(const Image& topFirst) {
        std::vector<std::uint8_t> flipped(topFirst.rgba.size());
        std::size_t row = static_cast<std::size_t>(topFirst.width) * 4;
        for (int y = 0; y < topFirst.height; ++y)
            std::copy_n(&topFirst.rgba[static_cast<std::size_t>(topFirst.height - 1 - y) * row], row,
                        &flipped[y * row]);
        m_history.upload(flipped.data());
    }
    void setScanSlice(int layer, const std::vector<std::uint8_t>& pixels) {
        m_scan.upload(layer, pixels.data());
    }
    const Image& input() const { return m_inputImage; }

    // Builds the program of `name` (once), over its own vertex stage and with "#define VARIANT_<X>" for
    // a name "function+x", and returns the driver's error text, empty when it built.
    std::string build(std::string_view name) {
        std::string key(name);
        if (m_programs.count(key)) return {};
        const std::size_t mark = name.find('+');
        const std::string_view function = name.substr(0, mark);
        std::string fragment = shaders::withPrelude(shaders::source(function));
        if (mark != std::string_view::npos) {
            std::string define = "#define VARIANT_";
            for (char c : name.substr(mark + 1)) define += static_cast<char>(std::toupper(c));
            fragment.insert(fragment.find('\n') + 1, define + "\n");
        }
        const std::string_view vertex = shaders::vertexFor(function);
        auto built = vertex == "fx_vertex" ? gl::Program::buildFullScreen(fragment)
                                           : gl::Program::build(shaders::source(vertex), fragment);
        if (!built) return built.error.message();
        unsigned id = built.program->id();
        unsigned block = glGetUniformBlockIndex(id, std::string(eu::kBlock).c_str());
        if (block != GL_INVALID_INDEX) glUniformBlockBinding(id, block, eu::kBlockBinding);
        built.program->use();
        built.program->setInt(std::string(eu::kInputSampler).c_str(), eu::kInputUnit);
        built.program->setInt(std::string(eu::kAuxSampler).c_str(), eu::kAuxUnit);
        m_programs.emplace(key, std::move(*built.program));
        return {};
    }

    // Draws `kind` with its own program, or with the program `name` when given.
    Image draw(EffectKind kind, const CardState& card, std::string_view programName = {}) {
        std::string name(programName.empty() ? fragmentName(kind) : programName);
        buildOrReport(name);
        const gl::Program& program = m_programs.at(name);
        StageUniforms u = uniformsFor(kind, card, m_width, m_height);
        glBindBuffer(GL_UNIFORM_BUFFER, m_block);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(u), &u);
        glBindBufferBase(GL_UNIFORM_BUFFER, eu::kBlockBinding, m_block);
        m_input.bind(eu::kInputUnit);
        switch (eu::auxTexture(kind)) {
            case eu::AuxTexture::glyphAtlas:
                m_atlas.bind(eu::kAuxUnit);
                break;
            case eu::AuxTexture::history:
                m_history.bind(eu::kAuxUnit);
                break;
            case eu::AuxTexture::scanSlices:
                glActiveTexture(GL_TEXTURE0 + eu::kAuxUnit);
                glBindTexture(GL_TEXTURE_2D_ARRAY, m_scan.id());
                break;
            case eu::AuxTexture::none:
                m_input.bind(eu::kAuxUnit);
                break;
        }
        m_framebuffer.bind();
        program.use();
        m_triangle.draw();
        return m_framebuffer.read();
    }

    // Lays the last drawn effect over the input with "fx_layer" (normal blend, region all) by `amount`,
    // as the effect passes do for a card below full mix. Empty when the library has no fx_layer.
    std::optional<Image> layOn(float amount) {
        if (shaders::source("fx_layer").empty()) return std::nullopt;
        buildOrReport("fx_layer");
        const gl::Program& program = m_programs.at("fx_layer");
        StageUniforms u;
        u.size = {static_cast<float>(m_width), static_cast<float>(m_height)};
        u.params = {amount, 0, 0, 0.5f};
        u.colourA = rgba(harnessTheme().stage);
        glBindBuffer(GL_UNIFORM_BUFFER, m_block);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(u), &u);
        glBindBufferBase(GL_UNIFORM_BUFFER, eu::kBlockBinding, m_block);
        m_input.bind(0);
        m_target.bind(1);
        m_target.bind(2);
        program.use();
        program.setInt("texture2", 2);
        m_laidFramebuffer.bind();
        m_triangle.draw();
        return m_laidFramebuffer.read();
    }

private:
    void buildOrReport(std::string_view name) {
        const std::string error = build(name);
        if (!error.empty() && m_failed) m_failed(name, error);
    }

    Image drawCopy() {
        if (!m_copy) {
            auto built = gl::Program::buildFullScreen(
                "#version 330 core\nuniform sampler2D texture0;\nin vec2 vUv;\nout vec4 fragColor;\n"
                "void main() { fragColor = texture(texture0, vUv); }\n");
            m_copy = std::make_unique<gl::Program>(std::move(*built.program));
        }
        m_input.bind(0);
        m_framebuffer.bind();
        m_copy->use();
        m_copy->setInt("texture0", 0);
        m_triangle.draw();
        return m_framebuffer.read();
    }

    BuildFailed m_failed;
    int m_width;
    int m_height;
    gl::Texture m_input;
    gl::Texture m_history;
    gl::Texture m_atlas;
    gl::TextureArray m_scan;  // the slit-scan's stack of frames
    gl::Texture m_target;
    gl::Framebuffer m_framebuffer;
    gl::Texture m_laidTarget;
    gl::Framebuffer m_laidFramebuffer;
    gl::FullScreenTriangle m_triangle;
    unsigned m_block = 0;
    std::map<std::string, gl::Program> m_programs;
    std::unique_ptr<gl::Program> m_copy;
    Image m_inputImage;
};

inline CardState initialCard(EffectKind kind) {
    CardState card;
    const auto& specs = params(kind);
    for (std::size_t i = 0; i < specs.size() && i < card.values.size(); ++i)
        card.values[i] = static_cast<float>(specs[i].initial);
    return card;
}

}  // namespace tessaron::shadertest
