// What the effect shaders (src/shaders/fx_*.glsl, one per non-grown effect kind) read, so the effect
// passes can feed them: the sampler and block names with their units, the auxiliary texture each kind
// samples, and, per kind, which fields of StageUniforms carry what beyond the common values.
//
// Every effect shader reads, from the library's shared prelude (src/shaders/prelude.glsl) and its own
// declaration of texture1,
//
//     layout(std140) uniform Buffer0 { vec2 size; float time; float phase; vec4 params; vec4 levels;
//                                      vec4 colourA; vec4 colourB; vec4 colourC; vec2 point;
//                                      vec2 extra; } u;       // StageUniforms, binding 0
//     uniform sampler2D texture0;                             // the input picture, unit 0
//     uniform sampler2D texture1;                             // the auxiliary texture, unit 1
//                                                             // (sampler2DArray in fx_slitscan)
//
// Common to every kind: size = the stage size in pixels; time = the engine clock (the card's motion
// time for flower); phase = the card's accumulated phase; params = the card's live values 0…3, each a
// slider position 0…1 (options are decoded in the shader with the same rounding as
// ParamScale::optionIndex); levels = low, mid, high, hit; point = the card's point, (0, 0) the top-left
// of the stage (the shaders flip y to their bottom-left texture coordinates). Pictures are
// premultiplied RGBA; the shaders keep them so.
#pragma once

#include <array>
#include <string_view>

#include "model/effect_kind.h"

namespace tessaron::effect_uniforms {

// Names and binding points of the inputs every effect shader declares.
inline constexpr std::string_view kBlock = "Buffer0";  // StageUniforms (stage/stage_uniforms.h)
inline constexpr int kBlockBinding = 0;
inline constexpr std::string_view kInputSampler = "texture0";  // the picture the card draws from
inline constexpr int kInputUnit = 0;
inline constexpr std::string_view kAuxSampler = "texture1";  // the kind's auxiliary texture
inline constexpr int kAuxUnit = 1;

// The auxiliary texture a kind samples at kAuxUnit. A pass binds the input picture there when the kind
// samples none or its texture is missing (a sampler2DArray kind then gets no capture: extra.y = 0).
enum class AuxTexture {
    none,        // the shader does not sample texture1
    glyphAtlas,  // 2D: ten glyph cells " .:-=+*#%@" side by side, white on opaque black, upright with
                 // the first row at the bottom (GL order), as atlas width kGlyphCount × cell
    history,     // 2D: the card's own output of the last frame, stage size (opaque black when new)
    scanSlices,  // 2D array of kScanSlices slices, a quarter of the stage size: recent input frames
};

inline constexpr int kGlyphCount = 10;
inline constexpr std::string_view kGlyphRamp = " .:-=+*#%@";
inline constexpr int kScanSlices = 32;

constexpr AuxTexture auxTexture(EffectKind kind) {
    switch (kind) {
        case EffectKind::ascii:
            return AuxTexture::glyphAtlas;
        case EffectKind::trails:
        case EffectKind::stutter:
            return AuxTexture::history;
        case EffectKind::slitscan:
            return AuxTexture::scanSlices;
        default:
            return AuxTexture::none;
    }
}

// Per kind, what the shader reads beyond the common fields (nothing further for lumaBars, tileEcho,
// grain, crt, bloom, flow, swirl, trails; mirror and flow move by phase, whose rate the pass sets:
// Spin × 0.6 and Speed × 0.6 + 0.02 a second; every other kind's phase runs one a second).
//
//  halftone, dither  colourA paper, colourB ink (swapped when the Paper value is above 0.5),
//                    colourC.x 1 when the ink comes from the picture under the card
//  ascii             colourA paper (the stage colour unless picked), colourB ink (the theme's ink
//                    unless picked); texture1 the glyph atlas
//  riso              colourA paper, colourB first ink, colourC second ink, extra.x 1 when the second
//                    ink comes from the picture
//  ripple            colourA, colourB, colourC: six (age s, strength) pairs of the newest stones, oldest
//                    first, (−1, 0) where there is none; params.w Life also sets the rings' damping
//  gradientMap       colourA, colourB, colourC the palette, dark to light (kGradientPresets by the
//                    stored Palette choice); params.w is not read
//  stutter           extra.x how far the current hold step has gone (0…1), extra.y 1 once the history
//                    holds a frame; params.y (Every) is not read: the pass turns it into extra.x
//  slitscan          extra.x the slice written last, extra.y how many slices hold frames (0…32)
//  flower            time the card's motion time, extra.x the card's movement, extra.y the Style value
//                    (val4), colourA the theme's light colour, colourB its live colour
//  bloom, flow       nothing in one pass; the renderer draws them through variants on a smaller
//                    target instead (stage/coarse_passes.h), whose extra.y is the block size
struct KindFields {
    bool paperAndInk = false;    // halftone, dither: colourA/colourB/colourC.x as above
    bool inks = false;           // riso
    bool pickedColours = false;  // ascii
    bool stones = false;         // ripple
    bool palette = false;        // gradientMap
    bool stepPosition = false;   // stutter
    bool scanHead = false;       // slitscan
    bool flowerFields = false;   // flower
};

constexpr KindFields kindFields(EffectKind kind) {
    KindFields f;
    switch (kind) {
        case EffectKind::halftone:
        case EffectKind::dither:
            f.paperAndInk = true;
            break;
        case EffectKind::riso:
            f.inks = true;
            break;
        case EffectKind::ascii:
            f.pickedColours = true;
            break;
        case EffectKind::ripple:
            f.stones = true;
            break;
        case EffectKind::gradientMap:
            f.palette = true;
            break;
        case EffectKind::stutter:
            f.stepPosition = true;
            break;
        case EffectKind::slitscan:
            f.scanHead = true;
            break;
        case EffectKind::flower:
            f.flowerFields = true;
            break;
        default:
            break;
    }
    return f;
}

// The gradient map's four palettes (Ember, Acid, Mint, Sky), three colours each, dark to light, 0…1.
inline constexpr std::array<std::array<std::array<float, 3>, 3>, 4> kGradientPresets{{
    {{{20 / 255.0f, 18 / 255.0f, 58 / 255.0f},
      {76 / 255.0f, 76 / 255.0f, 245 / 255.0f},
      {1.0f, 127 / 255.0f, 69 / 255.0f}}},
    {{{22 / 255.0f, 22 / 255.0f, 22 / 255.0f},
      {1.0f, 106 / 255.0f, 43 / 255.0f},
      {232 / 255.0f, 247 / 255.0f, 122 / 255.0f}}},
    {{{14 / 255.0f, 46 / 255.0f, 36 / 255.0f},
      {63 / 255.0f, 143 / 255.0f, 107 / 255.0f},
      {221 / 255.0f, 243 / 255.0f, 230 / 255.0f}}},
    {{{23 / 255.0f, 62 / 255.0f, 140 / 255.0f},
      {126 / 255.0f, 182 / 255.0f, 240 / 255.0f},
      {247 / 255.0f, 244 / 255.0f, 238 / 255.0f}}},
}};

// The stutter's hold step in beats by its Every option (Half, Beat, Bar).
inline constexpr std::array<double, 3> kStutterStepBeats{0.5, 1.0, 4.0};

// The ripple's life in seconds from its live Life value: the shader damps the rings by it and the
// ripple motion forgets stones older than three lives.
constexpr double rippleLife(double lifeValue) { return lifeValue * 3.4 + 0.6; }

// How far a phase grows per second for a card of `kind` with live Speed/Spin value `value2`.
constexpr double phaseRate(EffectKind kind, double value2) {
    if (kind == EffectKind::mirror) return value2 * 0.6;
    if (kind == EffectKind::flow) return value2 * 0.6 + 0.02;
    return 1.0;
}

}  // namespace tessaron::effect_uniforms
