/*
 * Makes and keeps the textures that drawing needs beside the frame itself: a glyph atlas,
 * histories, scans and previews by card, a shared set of mattes and a group input. Each is made
 * when first asked for and reused while its size fits; without a device, or when making one fails,
 * the caller gets null or false and has to do without. ensureMattes must succeed before matte has
 * anything to return, and matte starts from what was drawn into the first target. The two prune
 * methods drop the entries of cards that are no longer wanted.
 */
#include "stage/aux_textures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "platform/gl/pass.h"
#include "platform/gl/program.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/stage_uniforms.h"

namespace tessaron {

namespace {

constexpr std::string_view kRamp = " .:-=+*#%@";
// One row of cells in ramp order: character i starts at i × kGlyphCell.
constexpr int kAtlasWidth = AuxTextures::kGlyphCell * static_cast<int>(kRamp.size());
constexpr int kAtlasHeight = AuxTextures::kGlyphCell;
constexpr double kGlyphPoints = 52.48;  // at 72 dots an inch: pixels

// Bold monospaced fonts of Debian's font packages, best first.
constexpr std::array<const char*, 4> kFontPaths{
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};

// Releases FreeType on every return path. The face goes first, because closing the library frees
// the faces still open in it.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

}  // namespace

AuxTextures::AuxTextures(bool hasDevice, gl::PassEncoder* encoder, PipelineLookup pipeline)
    : m_hasDevice(hasDevice), m_encoder(encoder), m_pipeline(std::move(pipeline)) {}

// Made on first use, not with the owner: an export's renderer is made on the main thread but draws
// under the export thread's own context, and textures are not shared between the two.
const gl::Texture* AuxTextures::glyphs() {
    if (!m_glyphsTried && m_hasDevice) {
        // Set before the attempt, so that a missing font costs one search and not one for each
        // call.
        m_glyphsTried = true;
        m_glyphs = makeGlyphAtlas();
    }
    return m_glyphs.get();
}

AuxTextures::~AuxTextures() = default;

std::vector<std::uint8_t> AuxTextures::drawGlyphAtlas() {
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0) return {};
    for (const char* path : kFontPaths) {
        // With an error code the check does not throw; a path that cannot be examined counts as
        // absent.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        if (FT_New_Face(ft.library, path, 0, &ft.face) == 0) break;
        // A failed open must not pass for a face in the check below or in the destructor.
        ft.face = nullptr;
    }
    if (!ft.face) return {};
    // FreeType takes sizes in 64ths of a point: 52.48 becomes 3359.
    if (FT_Set_Char_Size(ft.face, 0, static_cast<FT_F26Dot6>(std::lround(kGlyphPoints * 64)), 72, 72) != 0)
        return {};

    // Opaque black everywhere; each glyph's coverage is white over it.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight * 4, 0);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;

    // Starts at 1 because character 0 is the space, whose cell stays black. A glyph that cannot be
    // loaded leaves its cell black as well and the others are still drawn.
    for (std::size_t i = 1; i < kRamp.size(); ++i) {
        if (FT_Load_Char(ft.face, static_cast<unsigned char>(kRamp[i]), FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& bitmap = ft.face->glyph->bitmap;
        // The copy below reads one byte of coverage per pixel, which only the grey format has.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
        const int w = static_cast<int>(bitmap.width);
        const int h = static_cast<int>(bitmap.rows);
        // The rendered bitmap is the glyph's ink box: centring it centres the glyph by its outline.
        const int left = kGlyphCell * static_cast<int>(i) + (kGlyphCell - w) / 2;
        const int top = (kGlyphCell - h) / 2;
        for (int y = 0; y < h; ++y) {
            const int py = top + y;
            if (py < 0 || py >= kAtlasHeight) continue;
            for (int x = 0; x < w; ++x) {
                const int px = left + x;
                // Ink wider than the cell makes the left edge start before it; the overhang is cut
                // off so that it cannot show in a neighbouring character.
                if (px < kGlyphCell * static_cast<int>(i) || px >= kGlyphCell * static_cast<int>(i + 1))
                    continue;
                // Bitmap rows lie pitch bytes apart, which can be more than the width.
                const std::uint8_t value = bitmap.buffer[y * bitmap.pitch + x];
                std::uint8_t* p = &pixels[(static_cast<std::size_t>(py) * kAtlasWidth + px) * 4];
                p[0] = p[1] = p[2] = std::max(p[0], value);
            }
        }
    }
    return pixels;
}

std::unique_ptr<gl::Texture> AuxTextures::makeGlyphAtlas() {
    const std::vector<std::uint8_t> pixels = drawGlyphAtlas();
    if (pixels.empty()) return nullptr;
    // GL keeps the bottom row first: turn the picture's rows over so that it reads upright.
    std::vector<std::uint8_t> rows(pixels.size());
    const std::size_t stride = static_cast<std::size_t>(kAtlasWidth) * 4;
    for (int y = 0; y < kAtlasHeight; ++y) {
        std::copy_n(&pixels[static_cast<std::size_t>(y) * stride], stride,
                    &rows[static_cast<std::size_t>(kAtlasHeight - 1 - y) * stride]);
    }
    auto texture = std::make_unique<gl::Texture>(kAtlasWidth, kAtlasHeight, gl::TextureFormat::rgba8);
    if (texture->id() == 0) return nullptr;
    texture->upload(rows.data());
    return texture;
}

gl::RenderTarget* AuxTextures::history(const Uuid& card, const gl::RenderTarget* frame) {
    if (!m_hasDevice || !frame) return nullptr;
    // All histories share one size, so a frame of another size drops every card's history at once,
    // and pointers returned earlier are no longer valid.
    if (frame->width() != m_historyWidth || frame->height() != m_historyHeight) {
        m_histories.clear();
        m_historyWidth = frame->width();
        m_historyHeight = frame->height();
    }
    if (const auto found = m_histories.find(card); found != m_histories.end()) return found->second.get();
    auto made = gl::RenderTarget::make(frame->width(), frame->height());
    if (!made) return nullptr;
    // A new history starts as opaque black, so an effect that reads it before anything was drawn
    // there finds a defined picture.
    gl::PassEncoder::clear(made->framebuffer(), {0, 0, 0, 1});
    return (m_histories[card] = std::move(made)).get();
}

// Scans are a quarter of the given size on each side, 480 × 270 for 1920 × 1080, and at least 1
// pixel. Unlike the histories, each card's size is checked on its own, so a change replaces only
// the scan asked for. The pointer leads into m_scans and must not be kept past a prune.
AuxTextures::Scan* AuxTextures::scan(const Uuid& card, int width, int height) {
    const int w = std::max(width / 4, 1);
    const int h = std::max(height / 4, 1);
    if (const auto found = m_scans.find(card); found != m_scans.end()) {
        if (found->second.texture->width() == w && found->second.texture->height() == h)
            return &found->second;
    }
    if (!m_hasDevice) return nullptr;
    Scan made;
    made.texture = std::make_unique<gl::TextureArray>(w, h, kScanSlices);
    if (made.texture->id() == 0) return nullptr;
    made.slices.reserve(kScanSlices);
    for (int k = 0; k < kScanSlices; ++k) {
        made.slices.emplace_back(*made.texture, k);
        // The scan enters the map only when every slice is complete; until then an earlier one of
        // another size stays there.
        if (!made.slices.back().complete()) return nullptr;
        gl::PassEncoder::clear(made.slices.back(), {0, 0, 0, 1});
    }
    return &(m_scans[card] = std::move(made));
}

bool AuxTextures::ensureMattes(int width, int height) {
    const int w = std::max(width / 2, 1);
    const int h = std::max(height / 2, 1);
    if (m_mattes.size() == 3 && m_mattes[0]->width() == w && m_mattes[0]->height() == h) return true;
    if (!m_hasDevice) return false;
    // The three targets are gathered apart and swapped in together, so a failure part way leaves
    // the earlier set whole.
    std::vector<std::unique_ptr<gl::RenderTarget>> made;
    for (int i = 0; i < 3; ++i) {
        auto target = gl::RenderTarget::make(w, h);
        if (!target) return false;
        made.push_back(std::move(target));
    }
    m_mattes = std::move(made);
    return true;
}

// The radius in matte pixels is at most a twelfth of the matte height, so a spread covers the same
// share of the picture at any resolution. At height 540 a spread of 1 gives 45 and 0.5 gives 22.5;
// a value that is not finite counts as 0.
float AuxTextures::spreadRadius(double spread, int matteHeight) {
    const float s = static_cast<float>(std::clamp(std::isfinite(spread) ? spread : 0.0, 0.0, 1.0));
    return s * static_cast<float>(matteHeight) / 12.0f;
}

// Widens the matte in two passes, from target 0 into 1 and from 1 into 2, so no pass reads the
// target it draws to. Target 0 stays untouched and another spread can start from it again. Results
// with a spread share target 2: use one before asking for the next. A radius under 1 pixel, or a
// missing program or encoder, gives the plain matte.
const gl::RenderTarget* AuxTextures::matte(double spread) {
    if (m_mattes.size() != 3) return nullptr;
    const float r = spreadRadius(spread, m_mattes[0]->height());
    if (r < 1) return m_mattes[0].get();
    const gl::Program* program = m_pipeline ? m_pipeline("fx_matte_spread") : nullptr;
    if (!program || !m_encoder) return m_mattes[0].get();
    StageUniforms block;
    block.size = {static_cast<float>(m_mattes[0]->width()), static_cast<float>(m_mattes[0]->height())};
    block.params = {r, 1, 0, 0};
    gl::FullScreenPass pass;
    pass.textures[0] = m_mattes[0]->texture();
    pass.buffers[0] = gl::PassBytes::of(block);
    m_encoder->draw(m_mattes[1]->framebuffer(), *program, pass);
    block.params = {r, 0, 1, 0};
    pass.textures[0] = m_mattes[1]->texture();
    pass.buffers[0] = gl::PassBytes::of(block);
    m_encoder->draw(m_mattes[2]->framebuffer(), *program, pass);
    return m_mattes[2].get();
}

gl::RenderTarget* AuxTextures::ensureGroupInput(const gl::RenderTarget* frame) {
    if (!m_hasDevice || !frame) return nullptr;
    if (m_groupInput && m_groupInput->width() == frame->width() &&
        m_groupInput->height() == frame->height()) {
        return m_groupInput.get();
    }
    // The old target is let go even when making the new one fails; the next call then tries again.
    // Nothing is cleared here, so the caller has to fill the whole target.
    m_groupInput = gl::RenderTarget::make(frame->width(), frame->height());
    return m_groupInput.get();
}

void AuxTextures::capturePreview(const Uuid& card, const gl::Texture& source) {
    if (!m_hasDevice || !m_encoder) return;
    // The lookup adds an empty entry for a new card, which is why a failed make has to erase it
    // again.
    auto& preview = m_previews[card];
    if (!preview) preview = gl::RenderTarget::make(kPreviewWidth, kPreviewHeight);
    if (!preview) {
        m_previews.erase(card);
        return;
    }
    const gl::Program* program = m_pipeline ? m_pipeline("fx_copy") : nullptr;
    if (!program) return;
    StageUniforms block;
    block.size = {static_cast<float>(kPreviewWidth), static_cast<float>(kPreviewHeight)};
    gl::FullScreenPass pass;
    pass.textures[0] = source;
    pass.buffers[0] = gl::PassBytes::of(block);
    m_encoder->draw(preview->framebuffer(), *program, pass);
}

void AuxTextures::prunePreviews(const std::set<Uuid>& cards) {
    std::erase_if(m_previews, [&](const auto& entry) { return !cards.count(entry.first); });
}

// A card that was not drawn loses its history and scan, and starts from black when it returns.
// Previews are left alone, as prunePreviews takes its own set of cards.
void AuxTextures::prune(const std::set<Uuid>& drawn) {
    std::erase_if(m_histories, [&](const auto& entry) { return !drawn.count(entry.first); });
    std::erase_if(m_scans, [&](const auto& entry) { return !drawn.count(entry.first); });
}

}  // namespace tessaron
