// The textures single effects need besides the three frame targets: the ASCII effect's glyph atlas, a
// history per trails or stutter card, a stack of recent frames per slit-scan card, the mattes of the
// grown region with their spread copies, the saved picture under an open card group, and the small
// preview of each card that the panel shows. Each is made once and reused from frame to frame, and
// follows the stage size where it has one.
//
// One AuxTextures belongs to one renderer and is used on the thread of its GL context. Every maker
// answers nothing (or false) without a device or when a texture cannot be had; nothing is logged.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "platform/core/uuid.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/texture_array.h"

namespace tessaron {

namespace gl {
class PassEncoder;
class Program;
class RenderTarget;
class Texture;
}  // namespace gl

class AuxTextures {
public:
    using PipelineLookup = std::function<const gl::Program*(std::string_view name)>;

    static constexpr int kGlyphCell = 64;      // pixels per glyph cell, square
    static constexpr int kScanSlices = 32;     // frames a slit-scan card keeps
    static constexpr int kPreviewWidth = 128;  // a card preview's size in pixels
    static constexpr int kPreviewHeight = 72;

    // The slit-scan state of one card: 32 slices at a quarter of the stage size, the slice written last,
    // how many slices hold frames (0…32) and the engine clock of the last capture (−1 when none).
    struct Scan {
        std::unique_ptr<gl::TextureArray> texture;
        std::vector<gl::Framebuffer> slices;  // one framebuffer per slice, to draw captures into
        int head = 0;
        int count = 0;
        double last = -1.0;
    };

    // `hasDevice`: a GL context was current when the owner was made. `encoder` draws the passes (null:
    // nothing is drawn); `pipeline` gives the programs ("fx_copy", "fx_matte_spread"). The glyph atlas
    // is made on first use, under the context the passes draw with.
    AuxTextures(bool hasDevice, gl::PassEncoder* encoder, PipelineLookup pipeline);
    ~AuxTextures();
    AuxTextures(const AuxTextures&) = delete;
    AuxTextures& operator=(const AuxTextures&) = delete;

    // The glyph atlas: the ten characters " .:-=+*#%@" from empty to densest, each centred by its ink in
    // a 64-pixel cell of a 640 × 64 RGBA texture, white on opaque black (the space's cell all black),
    // rows in GL order (upright when sampled with y up). Drawn with FreeType from a bold monospaced
    // font found among the system's fonts; none when no font or texture can be had.
    static std::unique_ptr<gl::Texture> makeGlyphAtlas();
    // The same picture as plain pixels, top row first, 4 bytes a pixel; empty when no font can be had.
    static std::vector<std::uint8_t> drawGlyphAtlas();
    // The atlas, made on its first call (none without a device, or when it cannot be made).
    const gl::Texture* glyphs();

    // The card's history, the size of `frame` (targets[0]): made on first use and cleared to opaque
    // black. Every history goes when the frame targets change size. Null without a device or frame.
    gl::RenderTarget* history(const Uuid& card, const gl::RenderTarget* frame);

    // The card's slit-scan state for a stage of width × height: max(width ÷ 4, 1) × max(height ÷ 4, 1)
    // slices, made anew and cleared to opaque black when missing or of another size. Null without a
    // device or when the array cannot be made.
    Scan* scan(const Uuid& card, int width, int height);

    // Three matte textures at half the stage size (at least 1 × 1); true when they are there. When they
    // cannot all be made the old ones stay and the answer is false.
    bool ensureMattes(int width, int height);
    // The grown matte widened by `spread` (0…1): a radius of spread × matte height ÷ 12 matte pixels,
    // along x into mattes[1] and then along y into mattes[2] with "fx_matte_spread". Below a radius of
    // 1 (or when a pass cannot be drawn) the last matte reached is answered. Null without mattes.
    const gl::RenderTarget* matte(double spread);
    // The spread radius in matte pixels for `spread` and a matte `matteHeight` pixels high.
    static float spreadRadius(double spread, int matteHeight);
    const std::vector<std::unique_ptr<gl::RenderTarget>>& mattes() const { return m_mattes; }

    // The saved picture under an open card group, the size of `frame` (targets[0]). Null without a
    // device or frame, or when it cannot be made.
    gl::RenderTarget* ensureGroupInput(const gl::RenderTarget* frame);
    const gl::RenderTarget* groupInput() const { return m_groupInput.get(); }

    // Copies `source`, scaled, into the card's 128 × 72 preview (made on first use) with "fx_copy".
    void capturePreview(const Uuid& card, const gl::Texture& source);
    const std::map<Uuid, std::unique_ptr<gl::RenderTarget>>& previews() const { return m_previews; }
    // Keeps the previews of the cards in `cards` only.
    void prunePreviews(const std::set<Uuid>& cards);

    // Keeps the histories and scans of the cards in `drawn` only.
    void prune(const std::set<Uuid>& drawn);

    const std::map<Uuid, std::unique_ptr<gl::RenderTarget>>& histories() const { return m_histories; }
    const std::map<Uuid, Scan>& scans() const { return m_scans; }

private:
    bool m_hasDevice = false;
    gl::PassEncoder* m_encoder = nullptr;
    PipelineLookup m_pipeline;
    std::unique_ptr<gl::Texture> m_glyphs;
    bool m_glyphsTried = false;  // the atlas is made once, on first use
    std::map<Uuid, std::unique_ptr<gl::RenderTarget>> m_histories;
    int m_historyWidth = 0;  // the frame size the histories were made for
    int m_historyHeight = 0;
    std::map<Uuid, Scan> m_scans;
    std::vector<std::unique_ptr<gl::RenderTarget>> m_mattes;  // none, or three of one size
    std::unique_ptr<gl::RenderTarget> m_groupInput;
    std::map<Uuid, std::unique_ptr<gl::RenderTarget>> m_previews;
};

}  // namespace tessaron
