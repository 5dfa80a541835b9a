// Work that an effect can do on fewer pixels before its own full-size pass. The glow's bell-weighted
// average of the bright parts is separable, so it is gathered into a smaller target and spread across
// and then up it, and the flow's field of pushes is smooth across the stage, so it is worked out on a
// smaller target; the card's own pass then reads either back with linear filtering. The flower's rays
// are marched once per block of pixels, up to where the block's rays could first meet the flower, and
// each pixel's ray goes on from there; the halftone's dots are sized and inked once per cell of its
// screen. All show what the one-pass shader shows at a fraction of its cost, which matters most on
// software OpenGL.
//
// One CoarsePasses belongs to one EffectPasses and is used on the thread of its GL context. Its
// half-float targets are shared by every card, one card at a time, and remade when the size they need
// changes (the halftone's only grow, since the music moves its size).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "model/effect_kind.h"
#include "stage/stage_uniforms.h"

namespace tessaron {

namespace gl {
class Framebuffer;
struct FullScreenPass;
class PassEncoder;
class Program;
class RenderTarget;
class Texture;
}  // namespace gl

class CoarsePasses {
public:
    using PipelineLookup = std::function<const gl::Program*(std::string_view name)>;

    // What draw() did: the texture the card's own pass reads as texture 1 (null when the card's pass
    // works alone), the program that pass draws with, and how many passes it drew first.
    struct Prepared {
        const gl::Texture* texture = nullptr;
        int passes = 0;
        // "fx_bloom+lay", "fx_flow+warp", "fx_flower+<style>_cone" or "fx_halftone+dots"; empty with no
        // texture
        std::string_view program;
        // A flower's tiles (see drawTiles): a texel a tile, and the programs that draw the tiles its rays
        // may meet it in ("fx_flower+<style>_tiled"), those near it ("fx_flower+<style>_near") and
        // the others ("fx_flower+far"). No tiles: the card's pass is drawn whole.
        const gl::Texture* tiles = nullptr;
        int tileCount = 0;
        std::array<std::string_view, 3> tilePrograms;
    };

    // `hasDevice`: a GL context was current when the owner was made; `encoder` draws the passes (null:
    // nothing is drawn); `pipeline` gives the programs by their fragment shader's name.
    CoarsePasses(bool hasDevice, gl::PassEncoder* encoder, PipelineLookup pipeline);
    ~CoarsePasses();
    CoarsePasses(const CoarsePasses&) = delete;
    CoarsePasses& operator=(const CoarsePasses&) = delete;

    // Draws the smaller passes of a glow, flow, flower or halftone card from `input` (the picture the
    // card draws from, a frame target), `stageHeight` pixels being the height the card's uniforms are laid
    // out for, and sets the uniforms for the card's own pass: `uniforms.extra` for a glow or flow (extra.y
    // the block) and for a halftone (its first cell), colourC for a flower (the target's size and the
    // block). Other kinds, a flow whose eddies are too fine to save anything, a missing program or a
    // target that cannot be made draw nothing and leave the card to its one-pass shader. Thread of the
    // owner's context.
    // A flow card whose picture is not drawn whole: its uniforms (as its field pass left them) and the
    // field of pushes its draw() made.
    struct Through {
        StageUniforms uniforms;
        const gl::Texture* field = nullptr;
    };

    // With `through`, a halftone's tones read the picture through that flow
    // ("fx_halftone+tones<fx_flow+warp"; `input` is then the picture under the flow), so its own pass
    // shows the flowing picture in dots; other kinds draw nothing then.
    Prepared draw(EffectKind kind, const gl::Texture& input, int stageHeight, StageUniforms& uniforms,
                  const Through* through = nullptr);

    // How many target pixels a side of one coarse texel spans. For the glow, of radius `radiusPixels` in
    // target pixels: the bell must stay about three texels wide or more. For the flow, whose finest
    // eddies span `eddyPixels` target pixels: a dozen texels or more across each. 1 to 4.
    static int glowBlock(double radiusPixels);
    static int flowBlock(double eddyPixels);

    // The side, in target pixels, of the block of pixels whose rays the flower's first march shares.
    static constexpr int kFlowerBlock = 4;
    // The side, in blocks, of the flower's tiles.
    static constexpr int kFlowerTile = 16;

    // Draws a flower card's own pass into `into` in the tiles `flower` prepared, each with its program
    // of `programs` (in the order of Prepared::tilePrograms) and `pass`'s textures and uniforms (its
    // texture 2 is set to the tiles). Together they draw what the "_cone" program drawn whole draws,
    // without the march's cost on the pixels none of whose rays march. Thread of the owner's context.
    void drawTiles(const Prepared& flower, const gl::Framebuffer& into,
                   const std::array<const gl::Program*, 3>& programs, const gl::FullScreenPass& pass);

private:
    static Prepared prepared(const gl::Texture* texture, int passes, std::string_view program);
    gl::RenderTarget* target(int index, int width, int height);
    // The flower's march on the smaller target (see fx_flower); sets uniforms.colourC for both passes.
    Prepared drawFlowerDepth(const gl::Texture& input, StageUniforms& uniforms);
    // The halftone's dots, one texel a cell and then one a quarter of a cell (see fx_halftone); sets
    // uniforms.extra for both passes.
    Prepared drawHalftoneTones(const gl::Texture& input, StageUniforms& uniforms, const Through* through);

    bool m_hasDevice = false;
    gl::PassEncoder* m_encoder = nullptr;
    PipelineLookup m_pipeline;
    // 0 and 1 the glow's and the flow's, 2 the flower's march, 3 the halftone's dots, 4 their quarters
    // and 5 the flower's tiles.
    std::array<std::unique_ptr<gl::RenderTarget>, 6> m_targets;
};

}  // namespace tessaron
