/*
 * Draws the small targets that glow, flow, flower and halftone cards read in their own pass, and
 * answers with the texture and program for that pass. draw() picks the branch by kind, and each
 * branch checks the programs and targets it cannot do without before it draws or touches the
 * caller's uniforms, so an empty result leaves those uniforms as they were. The targets sit in
 * fixed slots that the next card of the same kind overwrites, and glow and flow share one, so a
 * result has to be used before the next draw().
 */
#include "stage/coarse_passes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "model/param_scale.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace {

// Rounding down keeps the texels fine enough: 3.9 gives a block of 3, and anything under 1 becomes
// 1, which is full resolution.
int clampedBlock(double texels) { return std::clamp(static_cast<int>(std::floor(texels)), 1, 4); }

// Rounds up so that a cut-off block at the edge still gets its texel: 1081 pixels in blocks of 4
// need 271.
int blocksOver(int pixels, int block) { return (pixels + block - 1) / block; }

}  // namespace

CoarsePasses::Prepared CoarsePasses::prepared(const gl::Texture* texture, int passes,
                                              std::string_view program) {
    Prepared made;
    made.texture = texture;
    made.passes = passes;
    made.program = program;
    return made;
}

CoarsePasses::CoarsePasses(bool hasDevice, gl::PassEncoder* encoder, PipelineLookup pipeline)
    : m_hasDevice(hasDevice), m_encoder(encoder), m_pipeline(std::move(pipeline)) {}

CoarsePasses::~CoarsePasses() = default;

// The bell exp(−3 r² / radius²) has σ = radius / √6; bilinear reading keeps it smooth from about three
// texels of σ up.
int CoarsePasses::glowBlock(double radiusPixels) { return clampedBlock(radiusPixels / std::sqrt(6.0) / 3.0); }

// Linear reading of the field bends each eddy by under a tenth of a pixel's push from twelve texels
// across; the domain warp folds the finest eddies tighter still, hence the margin.
int CoarsePasses::flowBlock(double eddyPixels) { return clampedBlock(eddyPixels / 12.0); }

// A change of size replaces the target in its slot, so a texture pointer handed out earlier for
// that slot no longer holds. A failed make leaves the slot empty, and the next call tries again.
gl::RenderTarget* CoarsePasses::target(int index, int width, int height) {
    auto& slot = m_targets[static_cast<std::size_t>(index)];
    if (slot && slot->width() == width && slot->height() == height) return slot.get();
    slot = gl::RenderTarget::make(width, height, gl::TextureFormat::rgba16f);
    return slot.get();
}

CoarsePasses::Prepared CoarsePasses::draw(EffectKind kind, const gl::Texture& input, int stageHeight,
                                          StageUniforms& uniforms, const Through* through) {
    if (!m_hasDevice || !m_encoder || !m_pipeline || stageHeight < 1) return {};
    if (kind == EffectKind::halftone) return drawHalftoneTones(input, uniforms, through);
    if (through) return {};
    if (kind == EffectKind::flower) return drawFlowerDepth(input, uniforms);
    if (kind != EffectKind::bloom && kind != EffectKind::flow) return {};
    const bool glow = kind == EffectKind::bloom;
    const auto value = [&](std::size_t i) {
        return std::clamp(static_cast<double>(uniforms.params[i]), 0.0, 1.0);
    };

    int block = 1;
    if (glow) {
        // The radius is laid out for stageHeight and scaled to the input's pixels. With equal
        // heights and the setting at 0.5 it is 25 pixels, which gives a block of 3.
        block = glowBlock((2.0 + 46.0 * value(1)) * input.height() / stageHeight);
    } else {
        const double scale = 0.8 + 5.2 * value(1);
        const int octaves = static_cast<int>(std::floor(1.0 + 5.0 * value(3)));
        // Each further octave halves the finest eddy. At 1080 pixels and scale 6, three octaves
        // leave eddies of 45 pixels and a block of 3; four leave 22.5 pixels and a block of 1.
        block = flowBlock(input.height() / (scale * std::ldexp(1.0, octaves - 1)));
        // A flow gains from fewer pixels alone, so a block of 1 is left to the one-pass shader. A
        // glow goes on even then, since splitting the bell into across and up already saves work.
        if (block == 1) return {};
    }
    const std::string_view cardPass = glow ? "fx_bloom+lay" : "fx_flow+warp";
    const gl::Program* first = m_pipeline(glow ? "fx_bloom+gather" : "fx_flow+field");
    const gl::Program* spread = glow ? m_pipeline("fx_bloom+spread") : nullptr;
    // The card's own program is looked up here too, so that no pass is drawn for a card that could
    // not use its result.
    if (!first || (glow && !spread) || !m_pipeline(cardPass)) return {};
    const int width = blocksOver(input.width(), block);
    const int height = blocksOver(input.height(), block);
    gl::RenderTarget* one = target(0, width, height);
    gl::RenderTarget* two = glow ? target(1, width, height) : nullptr;
    if (!one || (glow && !two)) return {};

    // The small passes set their own extra in this copy; the caller's uniforms get theirs once,
    // after the last pass.
    StageUniforms pre = uniforms;
    gl::FullScreenPass pass;
    pass.buffers[0] = gl::PassBytes::of(pre);
    const auto run = [&](const gl::Program& program, float extra, const gl::Texture& from,
                         const gl::RenderTarget& into) {
        pre.extra = {extra, static_cast<float>(block)};
        pass.textures[0] = from;
        m_encoder->draw(into.framebuffer(), program, pass);
    };
    run(*first, 0, input, *one);
    // The two spreads go from one to two and back, so glow and flow both end with their result in
    // the first target.
    if (glow) {
        run(*spread, 0, one->texture(), *two);  // across
        run(*spread, 1, two->texture(), *one);  // up
    }
    uniforms.extra = {0, static_cast<float>(block)};
    return prepared(&one->texture(), glow ? 3 : 1, cardPass);
}

CoarsePasses::Prepared CoarsePasses::drawFlowerDepth(const gl::Texture& input, StageUniforms& uniforms) {
    // The style (extra.y) picks the card's program, as for the flower drawn alone.
    struct Style {
        std::string_view cone, tiled, near;
    };
    static constexpr std::array<Style, 3> kStyles{
        Style{"fx_flower+dots_cone", "fx_flower+dots_tiled", "fx_flower+dots_near"},
        Style{"fx_flower+studio_cone", "fx_flower+studio_tiled", "fx_flower+studio_near"},
        Style{"fx_flower+print_cone", "fx_flower+print_tiled", "fx_flower+print_near"}};
    const Style& style = kStyles[static_cast<std::size_t>(ParamScale::optionIndex(3, uniforms.extra[1]))];
    const gl::Program* depth = m_pipeline("fx_flower+depth");
    if (!depth || !m_pipeline(style.cone)) return {};
    const int blocksX = blocksOver(input.width(), kFlowerBlock),
              blocksY = blocksOver(input.height(), kFlowerBlock);
    gl::RenderTarget* into = target(2, blocksX, blocksY);
    if (!into) return {};
    // Set before either pass is drawn, because the march, the tile pass and the card's own pass
    // all work from these uniforms.
    uniforms.colourC = {static_cast<float>(input.width()), static_cast<float>(input.height()),
                        static_cast<float>(kFlowerBlock), static_cast<float>(kFlowerTile)};
    gl::FullScreenPass pass;
    pass.buffers[0] = gl::PassBytes::of(uniforms);
    pass.textures[0] = input;
    m_encoder->draw(into->framebuffer(), *depth, pass);
    // From here on the flower can be drawn whole with its cone program; if the tile pass cannot be
    // had, this result goes back as it is.
    Prepared flower = prepared(&into->texture(), 1, style.cone);

    // Which tiles' rays may meet the flower, from the blocks' marches.
    const gl::Program* cover = m_pipeline("fx_flower+cover");
    // A tile is 16 blocks of 4 pixels, so 64 pixels a side. An input of 1920 × 1080 has 480 × 270
    // blocks and 30 × 17 tiles, 510 instances for each program.
    const int tilesX = blocksOver(blocksX, kFlowerTile), tilesY = blocksOver(blocksY, kFlowerTile);
    gl::RenderTarget* tiles = cover ? target(5, tilesX, tilesY) : nullptr;
    if (!tiles) return flower;
    gl::FullScreenPass gather;
    gather.buffers[0] = gl::PassBytes::of(uniforms);
    gather.textures[0] = into->texture();
    m_encoder->draw(tiles->framebuffer(), *cover, gather);
    flower.passes = 2;
    flower.tiles = &tiles->texture();
    flower.tileCount = tilesX * tilesY;
    flower.tilePrograms = {style.tiled, style.near, "fx_flower+far"};
    return flower;
}

void CoarsePasses::drawTiles(const Prepared& flower, const gl::Framebuffer& into,
                             const std::array<const gl::Program*, 3>& programs,
                             const gl::FullScreenPass& pass) {
    if (!m_encoder || !flower.tiles) return;
    gl::InstancedPass tiles;
    // The copy has to come first, as it would overwrite the texture and the viewport set below.
    static_cast<gl::FullScreenPass&>(tiles) = pass;
    tiles.textures[2] = *flower.tiles;
    tiles.instances = flower.tileCount;
    tiles.blending = gl::Blending::none;
    tiles.viewport.reset();
    for (const gl::Program* program : programs) {
        if (!program) continue;
        m_encoder->drawInstanced(into, *program, tiles);
        // The first program drawn uses the load action of the given pass; later ones must keep
        // what is already there, or they would wipe the tiles before them. A null program is
        // skipped before this line, so it does not use up that first action.
        tiles.load = gl::LoadAction::load;
    }
}

CoarsePasses::Prepared CoarsePasses::drawHalftoneTones(const gl::Texture& input, StageUniforms& uniforms,
                                                       const Through* through) {
    if (through && !through->field) return {};
    // The flow matters to the tones pass alone; the quarters and the dots use the same programs
    // with or without it.
    const gl::Program* tones = m_pipeline(through ? "fx_halftone+tones<fx_flow+warp" : "fx_halftone+tones");
    const gl::Program* quads = m_pipeline("fx_halftone+quads");
    if (!tones || !quads || !m_pipeline("fx_halftone+dots") || uniforms.size[0] < 1 || uniforms.size[1] < 1)
        return {};
    // The screen's cells over the stage, as the shader turns pixels into cells (and one more each way for
    // the neighbours a dot reaches over).
    const float cell = 4.0f + 44.0f * std::clamp(uniforms.params[0], 0.0f, 1.0f);
    // The setting spans a quarter turn, 0 to 90 degrees.
    const float angle = std::clamp(uniforms.params[1], 0.0f, 1.0f) * 0.5f * std::numbers::pi_v<float>;
    const float cosA = std::cos(angle), sinA = std::sin(angle);
    // The turned stage's extent in cells comes from its four corners, since a rotated rectangle
    // has its extremes there.
    float lowX = 1e30f, lowY = 1e30f, highX = -1e30f, highY = -1e30f;
    for (const auto& [x, y] :
         {std::pair{0.0f, 0.0f}, std::pair{uniforms.size[0], 0.0f}, std::pair{0.0f, uniforms.size[1]},
          std::pair{uniforms.size[0], uniforms.size[1]}}) {
        const float sx = (cosA * x + sinA * y) / cell, sy = (-sinA * x + cosA * y) / cell;
        lowX = std::min(lowX, sx);
        highX = std::max(highX, sx);
        lowY = std::min(lowY, sy);
        highY = std::max(highY, sy);
    }
    const float firstX = std::floor(lowX) - 1, firstY = std::floor(lowY) - 1;
    // One spare cell on each side: 1920 pixels at a cell of 26 and no turn reach from 0 to 73.8,
    // so the first cell is −1 and 76 cells run up to 74.
    const int width = static_cast<int>(std::floor(highX) - firstX) + 2;
    const int height = static_cast<int>(std::floor(highY) - firstY) + 2;
    // The cell count follows the Size the music moves: the target only grows, in steps, and the pass
    // draws into its corner.
    auto& slot = m_targets[3];
    auto& quarters = m_targets[4];
    if (!slot || slot->width() < width || slot->height() < height || !quarters) {
        const auto rounded = [](int n) { return (n + 63) / 64 * 64; };
        // Sides grow in steps of 64 (76 cells take 128). Taking the larger of old and new keeps
        // one side from shrinking when the other has to grow.
        const int w = std::max(rounded(width), slot ? slot->width() : 0);
        const int h = std::max(rounded(height), slot ? slot->height() : 0);
        slot = gl::RenderTarget::make(w, h, gl::TextureFormat::rgba16f);
        quarters = gl::RenderTarget::make(2 * w, 2 * h, gl::TextureFormat::rgba32f);
        if (!slot || !quarters) {
            // Both targets go together, so the pair is either complete or made anew on the next
            // call.
            slot.reset();
            quarters.reset();
            return {};
        }
    }
    uniforms.extra = {firstX, firstY};
    gl::FullScreenPass pass;
    pass.buffers[0] = gl::PassBytes::of(uniforms);
    pass.textures[0] = input;
    if (through) {
        pass.buffers[1] = gl::PassBytes::of(through->uniforms);
        pass.textures[1] = *through->field;
    }
    pass.viewport = std::array<int, 4>{0, 0, width, height};
    m_encoder->draw(slot->framebuffer(), *tones, pass);
    // Each quarter of each cell gathers its four dots.
    gl::FullScreenPass gather;
    gather.buffers[0] = gl::PassBytes::of(uniforms);
    gather.textures[0] = input;
    gather.textures[1] = slot->texture();
    // The same corner at twice the size: 76 cells across fill 152 quarters.
    gather.viewport = std::array<int, 4>{0, 0, 2 * width, 2 * height};
    m_encoder->draw(quarters->framebuffer(), *quads, gather);
    return prepared(&quarters->texture(), 2, "fx_halftone+dots");
}

}  // namespace tessaron
