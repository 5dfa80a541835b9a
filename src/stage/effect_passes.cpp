/*
 * Draws a list of effect cards one after another over a picture that moves between three render
 * targets. For each card renderLayers works out how strongly it shows, fills its uniforms, draws
 * it into the next target and, unless it shows whole, lays the result over the picture into the
 * third. Neighbouring cards may share a pass, so a card's turn can find its work already done or
 * left to the card after it. Phases, ripple motions and last uniforms are kept by card id between
 * frames, until prune drops the ids that were not drawn.
 */
#include "stage/effect_passes.h"

#include <algorithm>
#include <cmath>

#include "model/param_scale.h"
#include "platform/gl/blit.h"
#include "platform/gl/pass.h"
#include "platform/gl/program.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/effect_uniforms.h"

namespace tessaron {

namespace {

std::array<float, 4> opaque(const RGB& colour) {
    return {static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b), 1.0f};
}

// A picked colour counts only when it holds exactly red, green and blue.
std::optional<RGB> picked(const std::optional<std::vector<double>>& colour) {
    if (!colour || colour->size() != 3) return std::nullopt;
    return RGB{(*colour)[0], (*colour)[1], (*colour)[2]};
}

// Rec. 709 weights, which add up to 1, so white gives 1; used here just to tell which of two
// colours is lighter.
double luma(const RGB& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// C++'s % keeps the sign of its left side, so the extra + 3 is what turns -1 into 2 and not into
// an index before the array.
int wrap(int i) { return ((i % 3) + 3) % 3; }

// The flower's programs by its style (Dots, Studio, Print).
constexpr std::array<std::string_view, 3> kFlowerStyles{"fx_flower+dots", "fx_flower+studio",
                                                        "fx_flower+print"};

// Moves a setting by the music: 0.4 with reach 0.5, amount 0.8 and level 0.5 becomes 0.6. The
// clamp applies to reacting settings alone; a still one comes back exactly as stored.
double reacted(double value, bool reacts, double reach, const EffectLayer& card, double level) {
    if (!reacts) return value;
    return std::clamp(value + reach * card.amount * level, 0.0, 1.0);
}

// Kinds whose effect reads only the pixel it writes, and so can run at the end of the card before.
bool runsAsTail(EffectKind kind) { return kind == EffectKind::grain; }

// Kinds whose own program can take a tail: one pass whose colour is all that is left of the card (no
// history copied off it, no instanced shapes), and not a tail itself.
bool takesTail(EffectKind kind) {
    return !isGrown(kind) && !runsAsTail(kind) && kind != EffectKind::trails && kind != EffectKind::stutter;
}

}  // namespace

// The same encoder and pipeline lookup go to the helper passes. The drawing code here tests both
// before using them, so a missing one leads to an undrawn card and not to a crash.
EffectPasses::EffectPasses(bool hasDevice, gl::PassEncoder* encoder, PipelineLookup pipeline)
    : m_hasDevice(hasDevice),
      m_encoder(encoder),
      m_pipeline(pipeline),
      m_aux(hasDevice, encoder, pipeline),
      m_grown(hasDevice, encoder, pipeline),
      m_coarse(hasDevice, encoder, pipeline) {}

EffectPasses::~EffectPasses() = default;

// Chooses paper and ink in layers: the theme's lighter and darker colours first, then the
// alternate pair, then the user's picks. The picks come last so that they win over both.
EffectPasses::PrintInks EffectPasses::printInks(const EffectLayer& card, const Theme& theme, bool alternate) {
    const bool inkLighter = luma(theme.ink) > luma(theme.bg);
    const RGB light = inkLighter ? theme.ink : theme.bg;
    const RGB dark = inkLighter ? theme.bg : theme.ink;
    PrintInks inks{light, dark, false};
    if (alternate) inks = {theme.stage, light, false};
    if (card.printColour == PrintColour::pick) {
        // Each pick stands alone: with a paper colour picked and no valid ink, the ink stays the
        // theme's.
        if (const auto paper = picked(card.paperColour)) inks.paper = *paper;
        if (const auto ink = picked(card.inkColour)) inks.ink = *ink;
    }
    inks.fromPicture = card.printColour == PrintColour::picture;
    return inks;
}

// How much of the card shows: its presence times its mix, which the music may move, times the live
// intensity while that is on. Presence 0.5 with mix 0.8 gives 0.4. renderLayers skips the drawing
// at 0.001 or less and treats 0.999 or more as full.
double EffectPasses::cardAmount(const EffectLayer& card, double presence, const LiveEngine::Frame& frame,
                                LiveIntensity live) {
    const double level = frame.level(card.pulse, card.feel);
    const double m = reacted(card.mix, card.mixReacts, card.mixReach, card, level);
    double a = presence * m;
    if (live.on) a *= live.intensity;
    return a;
}

// Builds a card's uniforms from a copy of `base`, so whatever a kind does not set below keeps the
// base's value. The first four live values go into params; the fifth is used by the flower alone.
// It changes no state, which lets renderLayers call it for the next card ahead of its turn.
StageUniforms EffectPasses::cardUniforms(const EffectLayer& card, const StageUniforms& base,
                                         const LiveEngine::Frame& frame, const Theme& theme, double phase,
                                         std::optional<double> motionTime) {
    std::array<double, 5> val{};
    for (int i = 0; i < 5; ++i) val[static_cast<std::size_t>(i)] = card.liveValue(i, frame);

    StageUniforms u = base;
    u.phase = static_cast<float>(phase);
    for (std::size_t i = 0; i < 4; ++i) u.params[i] = static_cast<float>(val[i]);
    u.point = {static_cast<float>(card.pointX), static_cast<float>(card.pointY)};
    u.extra = {0, 0};

    switch (card.kind) {
        case EffectKind::flower:
            // The flower may run on its own motion clock; without one it follows the frame's
            // clock.
            u.time = static_cast<float>(motionTime.value_or(frame.clock));
            u.extra = {static_cast<float>(card.movement), static_cast<float>(val[4])};
            u.colourA = opaque(theme.isLight ? theme.bg : theme.ink);
            u.colourB = opaque(theme.live);
            break;
        case EffectKind::riso: {
            // The modulo keeps the index inside a short palette: with three or more colours it
            // takes the third, with one or two the first. An empty palette falls back to the ink,
            // since a modulo by zero is undefined.
            const RGB pale = theme.palette.empty() ? theme.ink : theme.palette[2 % theme.palette.size()];
            const std::array<std::array<RGB, 2>, 3> pairs{
                {{theme.ink, theme.live}, {theme.ink, pale}, {theme.live, pale}}};
            const auto& pair = pairs[static_cast<std::size_t>(ParamScale::optionIndex(3, val[0]))];
            u.colourA = opaque(theme.stage);
            u.colourB = opaque(pair[0]);
            u.colourC = opaque(pair[1]);
            if (card.printColour == PrintColour::pick) {
                // The three picks are tested separately, so a missing one keeps the theme's colour
                // set above.
                if (const auto ink = picked(card.inkColour)) u.colourB = opaque(*ink);
                if (const auto ink2 = picked(card.ink2Colour)) u.colourC = opaque(*ink2);
                if (const auto paper = picked(card.paperColour)) u.colourA = opaque(*paper);
            }
            u.extra[0] = card.printColour == PrintColour::picture ? 1.0f : 0.0f;
            break;
        }
        case EffectKind::ascii:
            // Unless colours are picked, both stay as `base` has them. With picking on, a missing
            // pick takes the theme's ink or stage.
            if (card.printColour == PrintColour::pick) {
                u.colourB = opaque(picked(card.inkColour).value_or(theme.ink));
                u.colourA = opaque(picked(card.paperColour).value_or(theme.stage));
            }
            break;
        case EffectKind::halftone:
        case EffectKind::dither: {
            const bool alternate = val[3] > 0.5;
            const PrintInks inks = printInks(card, theme, alternate);
            // The alternate look swaps the two roles. With theme colours the lighter one then
            // stays in colourA and the stage colour goes to colourB; two picked colours simply
            // change places.
            u.colourA = opaque(alternate ? inks.ink : inks.paper);
            u.colourB = opaque(alternate ? inks.paper : inks.ink);
            // Not a colour here: the first component is a flag that says the inks come from the
            // picture.
            u.colourC = {inks.fromPicture ? 1.0f : 0.0f, 0, 0, 0};
            break;
        }
        case EffectKind::gradientMap:
            // The palette follows the stored choice, not the value the music moves.
            if (card.values.size() >= 4) {
                const auto& preset = effect_uniforms::kGradientPresets[static_cast<std::size_t>(
                    ParamScale::optionIndex(4, card.values[3]))];
                u.colourA = {preset[0][0], preset[0][1], preset[0][2], 1.0f};
                u.colourB = {preset[1][0], preset[1][1], preset[1][2], 1.0f};
                u.colourC = {preset[2][0], preset[2][1], preset[2][2], 1.0f};
            }
            break;
        default:
            break;
    }
    return u;
}

// Draws the cards in order and returns the index of the target that holds the finished picture,
// which may differ from `start`. `drawn` gathers ids for prune and is added to, never cleared. In
// the loop `c` is the target holding the picture so far; a card that fails to draw leaves `c`
// alone, so the picture passes on unchanged.
int EffectPasses::renderLayers(const Canvas& canvas, const std::vector<EffectLayer>& cards, const Uuid& key,
                               int start, const StageUniforms& base, std::set<Uuid>& drawn) {
    const std::vector<CardPresence::Entry> entries =
        m_presence.layerPresence(cards, key, canvas.dt, canvas.glideSeconds);
    // Without three targets nothing is drawn, but the loop still runs and notes the ids, so the
    // cards keep their state through prune.
    const bool hasTargets =
        canvas.targets.size() == 3 && canvas.targets[0] && canvas.targets[1] && canvas.targets[2];

    // The matte costs an extra draw for each grown card, so it is kept up only when some card in
    // the list is limited to the grown region.
    const bool wantsMatte = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.layer.region == Region::grown;
    });
    const bool usesMatte = wantsMatte && m_aux.ensureMattes(canvas.width, canvas.height);
    bool matteDrawn = false;  // mattes[0] holds the shapes of the grown cards drawn so far
    std::optional<double> groupMix;
    // A card already drawn at the end of the card before it (its index), else none.
    std::size_t drawnAsTail = entries.size();
    // A card that reads the picture through the flow card before it (its index), else none, and that
    // flow.
    std::size_t readsThrough = entries.size();
    CoarsePasses::Through through;
    int c = start;
    const auto target = [&](int i) -> gl::RenderTarget& {
        return *canvas.targets[static_cast<std::size_t>(wrap(i))];
    };

    for (std::size_t k = 0; k < entries.size(); ++k) {
        const EffectLayer& card = entries[k].layer;
        drawn.insert(card.id);

        // A group is a run of neighbours with the same id: A A B opens at the first and third card
        // and closes at the second and third. A B A makes three runs, not two.
        const bool starts = card.group && (k == 0 || entries[k - 1].layer.group != card.group);
        const bool ends = card.group && (k + 1 == entries.size() || entries[k + 1].layer.group != card.group);

        if (starts && hasTargets) {
            const auto group = std::find_if(canvas.groups.begin(), canvas.groups.end(),
                                            [&](const CardGroup& g) { return g.id == *card.group; });
            // At full mix the group's result would replace the saved picture anyway, so the copy
            // and the closing pass are spared.
            if (group != canvas.groups.end() && group->mix < 0.999) {
                if (gl::RenderTarget* input = m_aux.ensureGroupInput(canvas.targets[0].get())) {
                    gl::blit(target(c).framebuffer(), input->framebuffer());
                    m_passes.push_back({"blit", -1});
                    // Set only after the picture is saved, so a value here also means that a group
                    // is open and can be closed.
                    groupMix = group->mix;
                }
            }
        }

        const double a = cardAmount(card, entries[k].presence, canvas.frame, canvas.live);
        // Whether a card shows whole: its effect's picture is the picture from here on.
        const auto isWhole = [&](const EffectLayer& layer, double amount) {
            // All three must hold: any other blend or region needs the picture underneath, and so
            // a pass of its own to lay the card on.
            return amount >= 0.999 && layer.liveBlend(canvas.frame) == BlendMode::normal &&
                   layer.region == Region::all;
        };
        // Adds up dt times rate instead of multiplying the clock by the rate, so a change of rate
        // alters the speed without a jump. From phase 1, rate 0.5 and a dt of 0.02 give 1.01. It
        // does not store the result; the caller does that when the phase is used, which lets it be
        // asked for more than once in a frame.
        const auto nextPhase = [&](const EffectLayer& layer) {
            const double rate = effect_uniforms::phaseRate(layer.kind, layer.liveValue(2, canvas.frame));
            return (m_phases.count(layer.id) ? m_phases[layer.id] : 0.0) + canvas.dt * rate;
        };
        // A flow shown whole before a halftone shown whole draws only its field: the halftone's tones
        // read the picture through it.
        const auto readThroughByNext = [&] {
            // A flow with its own preview is refused because the preview needs its finished
            // picture, and a grouped one because the group's mix must cover it. Both halftone
            // programs are looked up before the flow gives up its own pass.
            if (card.kind != EffectKind::flow || card.group || canvas.previewing.count(card.id) ||
                k + 1 >= entries.size() || !isWhole(card, a) || !m_pipeline ||
                !m_pipeline("fx_halftone+tones<fx_flow+warp") || !m_pipeline("fx_halftone+dots"))
                return false;
            const EffectLayer& next = entries[k + 1].layer;
            return next.kind == EffectKind::halftone && !next.group &&
                   isWhole(next, cardAmount(next, entries[k + 1].presence, canvas.frame, canvas.live));
        };
        bool onlyField = false;
        if (k != drawnAsTail && a > 0.001 && hasTargets && readThroughByNext()) {
            const double phase = nextPhase(card);
            StageUniforms uniforms = cardUniforms(card, base, canvas.frame, canvas.theme, phase);
            const CoarsePasses::Prepared field =
                m_coarse.draw(card.kind, target(c).texture(), canvas.height, uniforms);
            for (int i = 0; i < field.passes; ++i)
                m_passes.push_back({std::string(fragmentName(card.kind)), -1});
            // The phase is stored only on success. Without a field the card falls through to the
            // usual drawing below, which takes the same step from the same old phase, so it does
            // not advance twice.
            if (field.texture) {
                m_phases[card.id] = phase;
                m_lastUniforms[card.id] = uniforms;
                // `c` does not move here: the halftone gets the picture from before the flow,
                // together with the field and the uniforms to bend it by.
                through = {uniforms, field.texture};
                readsThrough = k + 1;
                onlyField = true;
            }
        }
        if (k == drawnAsTail) {
            // Drawn already, at the end of the card before.
        } else if (onlyField) {
            // Read through by the next card.
        } else if (a > 0.001 && hasTargets) {
            // A card too faint to draw never gets here, so its phase stands still and goes on from
            // the same place when the card shows again.
            const double phase = nextPhase(card);
            m_phases[card.id] = phase;
            std::optional<double> motionTime;
            if (card.kind == EffectKind::flower) motionTime = m_grown.motionClock(card, canvas.frame).time;
            StageUniforms uniforms = cardUniforms(card, base, canvas.frame, canvas.theme, phase, motionTime);
            // The card reads `c` and writes `n`, so the picture is never read and written in the
            // same pass.
            const int n = wrap(c + 1);
            const bool grown = isGrown(card.kind);
            const BlendMode blend = card.liveBlend(canvas.frame);
            const bool whole = isWhole(card, a);
            // A point-wise card right after a card drawn whole runs at the end of that card's program,
            // when it shows whole too and neither is grouped or has its own preview taken: the frame is
            // then read and written once for both.
            std::optional<Tail> tail;
            if (whole && takesTail(card.kind) && !card.group && !canvas.previewing.count(card.id) &&
                k + 1 < entries.size()) {
                const EffectLayer& next = entries[k + 1].layer;
                if (runsAsTail(next.kind) && !next.group &&
                    isWhole(next, cardAmount(next, entries[k + 1].presence, canvas.frame, canvas.live))) {
                    // Worked out now but stored only once the tail has really been drawn;
                    // otherwise the next card takes this step in its own turn.
                    const double tailPhase = nextPhase(next);
                    tail = Tail{next.kind, cardUniforms(next, base, canvas.frame, canvas.theme, tailPhase),
                                tailPhase};
                }
            }
            bool tailDrawn = false;
            GrownPasses::Upload upload;
            // Both ways answer whether target `n` now holds the card. The grown upload is kept
            // because the same shapes are drawn again into the matte below.
            const bool drew =
                grown ? (upload = drawGrownCard(canvas, card, uniforms, c, n, whole)).buffer != nullptr
                      : drawCard(canvas, card, uniforms, c, n, tail ? &*tail : nullptr, tailDrawn,
                                 k == readsThrough ? &through : nullptr);
            if (tailDrawn) {
                const EffectLayer& next = entries[k + 1].layer;
                m_phases[next.id] = tail->phase;
                m_lastUniforms[next.id] = tail->uniforms;
                // The loop still visits the next card, to note its id and take its preview, but
                // skips the drawing; a second grain would go over the first.
                drawnAsTail = k + 1;
            }
            if (drew) {
                // A grown card's picture is transparent outside its shapes: it is laid on, unless it was
                // drawn straight over a copy of the picture (whole).
                if (!whole) {
                    const double level = canvas.frame.level(card.pulse, card.feel);
                    const double s = reacted(card.spread, card.spreadReacts, card.spreadReach, card, level);
                    // The matte holds the earlier grown cards alone at this point, as this card's
                    // own shapes are added further down. With none drawn yet, the layer pass gets
                    // no matte.
                    const gl::RenderTarget* matte =
                        card.region == Region::grown && matteDrawn ? m_aux.matte(s) : nullptr;
                    // Laying on reads `c` and `n`, so it needs the remaining target. From c = 0
                    // the card goes into 1 and the result into 2, which becomes the new `c`.
                    const int third = wrap(c + 2);
                    const int made = grown ? static_cast<int>(card.made) : 0;
                    if (compositeLayer(canvas, a, s, c, n, third, static_cast<int>(blend),
                                       static_cast<int>(card.region), made, matte, card)) {
                        c = third;
                    }
                } else {
                    c = n;
                }
            }
            // The grown matte gathers the shapes of every grown card drawn so far in this list.
            if (drew && grown && usesMatte && !m_aux.mattes().empty()) {
                const gl::RenderTarget& matte = *m_aux.mattes()[0];
                StageUniforms matteUniforms = uniforms;
                // The matte has its own size, and the uniforms must name the target being drawn
                // into, not the canvas.
                matteUniforms.size = {static_cast<float>(matte.width()), static_cast<float>(matte.height())};
                // The last argument is true only until the first shapes are in; later cards then
                // add to the matte instead of starting it over.
                if (m_grown.drawGrown(card.kind, matte.framebuffer(), matteUniforms, upload.buffer,
                                      upload.count, target(c).texture(), true, !matteDrawn)) {
                    matteDrawn = true;
                    m_passes.push_back({std::string(fragmentName(card.kind)) + "+union", -1});
                }
            }
        }

        // Close the group: its result laid over the picture saved under it, by the group's mix.
        if (ends && groupMix) {
            const gl::Program* layer = m_pipeline ? m_pipeline("fx_layer+normal") : nullptr;
            const gl::RenderTarget* input = m_aux.groupInput();
            if (layer && input && m_encoder && hasTargets) {
                StageUniforms u;
                u.size = {static_cast<float>(canvas.width), static_cast<float>(canvas.height)};
                // The same order as in compositeLayer: mix, blend, region, spread. A group always
                // uses the plain variant over the whole picture, so only the mix matters much
                // here.
                u.params = {static_cast<float>(*groupMix), 0, 0, 0.5f};
                u.colourA = opaque(canvas.theme.stage);
                gl::FullScreenPass pass;
                pass.textures = {input->texture(), target(c).texture(), target(c).texture()};
                pass.buffers[0] = gl::PassBytes::of(u);
                const int next = wrap(c + 1);
                m_encoder->draw(target(next).framebuffer(), *layer, pass);
                m_passes.push_back({"fx_layer", next});
                c = next;
            }
            // Dropped even when the pass could not run, so that a stale mix does not close a later
            // group. The group's picture then stays at full strength.
            groupMix.reset();
        }

        // Taken after the group closes, so the preview of a group's last card includes the group's
        // mix. It shows the whole picture up to this card, even when the card itself was too faint
        // to draw.
        if (canvas.previewing.count(card.id) && hasTargets) {
            m_aux.capturePreview(card.id, target(c).texture());
            m_passes.push_back({"preview", -1});
            const auto preview = m_aux.previews().find(card.id);
            if (preview != m_aux.previews().end() && canvas.previewCaptured) {
                canvas.previewCaptured(card.id, preview->second->texture());
            }
        }
    }
    return c;
}

// Draws one card that is not grown from target `c` into `n` and returns whether it did. `uniforms`
// is changed on the way: ripple, stutter and slitscan fill in what depends on their kept state.
// `tailDrawn` tells the caller whether the next card's effect went into the same pass. `c` and `n`
// must be two different indices from 0 to 2.
bool EffectPasses::drawCard(const Canvas& canvas, const EffectLayer& card, StageUniforms& uniforms, int c,
                            int n, const Tail* tail, bool& tailDrawn, const CoarsePasses::Through* through) {
    tailDrawn = false;
    const gl::RenderTarget* reading = canvas.targets[static_cast<std::size_t>(c)].get();
    const gl::RenderTarget& output = *canvas.targets[static_cast<std::size_t>(n)];
    // The halftone's dots are sized from the picture through the flow before it; should its tones not
    // draw, the flow is drawn whole after all, into the third target, and the card reads that.
    CoarsePasses::Prepared coarse;
    if (through) {
        coarse = m_coarse.draw(card.kind, reading->texture(), canvas.height, uniforms, through);
        if (!coarse.texture) {
            const gl::Program* warp = m_pipeline ? m_pipeline("fx_flow+warp") : nullptr;
            // The three indices add up to 3, so this is the one left over: c = 0 and n = 1 give 2.
            // It is free to use, because a card that reads through a flow shows whole and needs no
            // layer pass afterwards.
            const int third = 3 - c - n;
            if (warp && m_encoder) {
                gl::FullScreenPass pass;
                pass.textures[0] = reading->texture();
                pass.textures[1] = *through->field;
                pass.buffers[0] = gl::PassBytes::of(through->uniforms);
                // From here on the card reads the bent picture; without the warp program it keeps
                // reading the picture from before the flow.
                reading = canvas.targets[static_cast<std::size_t>(third)].get();
                m_encoder->draw(reading->framebuffer(), *warp, pass);
                m_passes.push_back({"fx_flow+warp", third});
            }
            coarse = m_coarse.draw(card.kind, reading->texture(), canvas.height, uniforms);
        }
    }
    const gl::RenderTarget& input = *reading;
    const LiveEngine::Frame& frame = canvas.frame;
    // The second texture slot is filled in every case: glyphs if they exist, else the input. The
    // branches below replace it for kinds that need something else.
    gl::PassTexture aux =
        m_aux.glyphs() ? gl::PassTexture(*m_aux.glyphs()) : gl::PassTexture(input.texture());
    gl::RenderTarget* history = nullptr;

    switch (card.kind) {
        case EffectKind::ripple: {
            Ripple::Motion& motion = m_rippleMotions[card.id];
            // The fourth pulse is the hit; a frame with fewer pulses counts as no hit.
            const double hit = frame.pulses.size() > 3 ? frame.pulses[3] : 0.0;
            motion.update(frame.clock, hit, effect_uniforms::rippleLife(card.liveValue(3, frame)));
            const auto groups = motion.packed(frame.clock);
            // The three colours carry the packed ripples here. The motion has to be updated first,
            // or a new hit would show a frame late.
            uniforms.colourA = groups[0];
            uniforms.colourB = groups[1];
            uniforms.colourC = groups[2];
            break;
        }
        case EffectKind::stutter: {
            const double period = effect_uniforms::kStutterStepBeats[static_cast<std::size_t>(
                ParamScale::optionIndex(3, card.liveValue(1, frame)))];
            // While the song does not play, the clock stands in at two beats a second.
            const double position = frame.playing ? frame.beats : 2 * frame.clock;
            const double steps = position / period;
            // How far the current step has come, from 0 up to 1: position 3.2 with a period of 0.5
            // makes 6.4 steps, so 0.4.
            uniforms.extra[0] = static_cast<float>(steps - std::floor(steps));
            // Zero on a card's first run, because its history is copied only after a draw and
            // holds no earlier frame of it yet.
            uniforms.extra[1] = m_stutterRan.count(card.id) ? 1.0f : 0.0f;
            m_stutterRan.insert(card.id);
            break;
        }
        default:
            break;
    }

    if (card.kind == EffectKind::slitscan) {
        AuxTextures::Scan* scan = m_aux.scan(card.id, canvas.width, canvas.height);
        // A sampler2DArray reads nothing from a flat picture: without its scan texture the card is left
        // out and the picture stays as it was.
        if (!scan) return false;
        // The first slice is taken at once, later ones at most 30 times a second, so the time the
        // slices span does not shrink at a high frame rate.
        if (scan->count == 0 || frame.clock - scan->last >= 1.0 / 30) {
            const gl::Program* copy = m_pipeline ? m_pipeline("fx_copy") : nullptr;
            if (copy && m_encoder) {
                const int head = (scan->head + 1) % AuxTextures::kScanSlices;
                gl::FullScreenPass pass;
                pass.textures[0] = input.texture();
                StageUniforms block;
                // The size is that of the scan texture, which is the target of this copy.
                block.size = {static_cast<float>(scan->texture->width()),
                              static_cast<float>(scan->texture->height())};
                pass.buffers[0] = gl::PassBytes::of(block);
                m_encoder->draw(scan->slices[static_cast<std::size_t>(head)], *copy, pass);
                m_passes.push_back({"fx_copy", -1});
                // The ring moves on only once its slice is written. The count stops at
                // kScanSlices, after which new slices replace the oldest.
                scan->head = head;
                scan->count = std::min(scan->count + 1, AuxTextures::kScanSlices);
                scan->last = frame.clock;
            }
        }
        uniforms.extra = {static_cast<float>(scan->head), static_cast<float>(scan->count)};
        aux = gl::PassTexture(*scan->texture);
    } else if (card.kind == EffectKind::trails || card.kind == EffectKind::stutter) {
        history = m_aux.history(card.id, canvas.targets[0].get());
        aux = history ? gl::PassTexture(history->texture()) : gl::PassTexture(input.texture());
    }
    // The glow's spreading, the flow's field, the flower's march and the halftone's dots go on a smaller
    // target first.
    if (!through) coarse = m_coarse.draw(card.kind, input.texture(), canvas.height, uniforms);
    for (int i = 0; i < coarse.passes; ++i) m_passes.push_back({std::string(fragmentName(card.kind)), -1});
    if (coarse.texture) aux = gl::PassTexture(*coarse.texture);

    // Stored after the changes above, so that it holds the values this card is drawn with.
    m_lastUniforms[card.id] = uniforms;
    std::string_view name = coarse.texture ? coarse.program : fragmentName(card.kind);
    // The flower's style picks its variant, so that each style's lighting alone is worked out per pixel.
    if (card.kind == EffectKind::flower && !coarse.texture)
        name = kFlowerStyles[ParamScale::optionIndex(3, uniforms.extra[1])];
    // With a tail, the program that runs it at the end, when it builds; else the card's own.
    const auto withTail = [&](std::string_view head) {
        return std::string(head) + ">" + std::string(fragmentName(tail->kind));
    };
    // `name` may come to point into this string, so it has to live until the pass is recorded at
    // the end.
    std::string fused;
    const gl::Program* program = nullptr;
    if (tail && m_pipeline) {
        fused = withTail(name);
        program = m_pipeline(fused);
    }
    if (program) {
        name = fused;
        tailDrawn = true;
    } else if (m_pipeline) {
        // No fused program: the card is drawn alone and tailDrawn stays false, so the next card
        // takes its own turn.
        program = m_pipeline(name);
    }
    if (!program || !m_encoder) {
        tailDrawn = false;
        return false;
    }
    gl::FullScreenPass pass;
    pass.textures[0] = input.texture();
    pass.textures[1] = aux;
    pass.buffers[0] = gl::PassBytes::of(uniforms);
    // The second block holds the next card's uniforms, which the end of the fused program runs on.
    if (tailDrawn) pass.buffers[1] = gl::PassBytes::of(tail->uniforms);
    // The flower in tiles, where it can be: its march only where its rays may meet it.
    std::array<const gl::Program*, 3> tiled{};
    std::array<std::string, 3> tiledNames;
    bool tiles = coarse.tiles != nullptr;
    // All three programs must be there; one missing ends the loop and the card is drawn in a
    // single full-screen pass instead. With a tail each tile program needs it too, or the effect
    // would be missing from some tiles.
    for (std::size_t i = 0; tiles && i < tiled.size(); ++i) {
        tiledNames[i] = tailDrawn ? withTail(coarse.tilePrograms[i]) : std::string(coarse.tilePrograms[i]);
        tiled[i] = m_pipeline(tiledNames[i]);
        tiles = tiled[i] != nullptr;
    }
    if (tiles) {
        m_coarse.drawTiles(coarse, output.framebuffer(), tiled, pass);
        for (std::string& tiledName : tiledNames) m_passes.push_back({std::move(tiledName), n});
    } else {
        m_encoder->draw(output.framebuffer(), *program, pass);
        m_passes.push_back({std::string(name), n});
    }
    // Copied after the draw, so the next frame reads this one. The copy takes everything in the
    // output, which is why takesTail refuses these kinds: the tail would get into the history.
    if (history) {
        gl::blit(output.framebuffer(), history->framebuffer());
        m_passes.push_back({"blit", -1});
    }
    return true;
}

// Draws a grown card's shapes into target `n` and returns their upload, or an empty one when
// nothing was drawn, which the caller tells by the null buffer. With `over` the shapes go onto a
// copy of the picture, otherwise onto a target of their own that is laid on later.
GrownPasses::Upload EffectPasses::drawGrownCard(const Canvas& canvas, const EffectLayer& card,
                                                StageUniforms& uniforms, int c, int n, bool over) {
    const gl::RenderTarget& input = *canvas.targets[static_cast<std::size_t>(c)];
    const gl::RenderTarget& output = *canvas.targets[static_cast<std::size_t>(n)];
    uniforms.extra = {static_cast<float>(card.made), 0};
    GrownPasses::Upload upload;
    if (card.kind == EffectKind::poppies) {
        upload = m_grown.uploadBloom(card, canvas.frame, canvas.width, canvas.height, uniforms, canvas.dt,
                                     canvas.theme, canvas.frameSlot);
    } else {
        upload = m_grown.grownBeads(card, canvas.frame, canvas.width, canvas.height, uniforms, canvas.dt,
                                    canvas.theme, canvas.frameSlot);
    }
    // Stored before the checks below, so the last uniforms are kept even when the card cannot be
    // drawn.
    m_lastUniforms[card.id] = uniforms;
    if (!upload.buffer) return {};
    if (!m_grown.grownPipeline(card.kind, false)) return {};
    // Shapes laid on whole, by the normal blend, are the same drawn straight over the picture: source-over
    // of premultiplied shapes is associative, so no transparent picture of them and no lay-on pass.
    if (over) {
        gl::blit(input.framebuffer(), output.framebuffer());
        m_passes.push_back({"blit", n});
    }
    // The last argument is the opposite of `over`: the picture just copied in has to stay under
    // the shapes.
    if (!m_grown.drawGrown(card.kind, output.framebuffer(), uniforms, upload.buffer, upload.count,
                           input.texture(), false, !over)) {
        return {};
    }
    m_passes.push_back({std::string(fragmentName(card.kind)), n});
    return upload;
}

// Lays the card in `over` on the picture in `under` and writes the result to `into`, which must be
// a third target since the pass reads the other two. Returns false without drawing when the
// program or encoder is missing; the caller then keeps `under` as the picture.
bool EffectPasses::compositeLayer(const Canvas& canvas, double mix, double spread, int under, int over,
                                  int into, int blend, int region, int made, const gl::RenderTarget* matte,
                                  const EffectLayer& card) {
    const bool plain =
        blend == static_cast<int>(BlendMode::normal) && region == static_cast<int>(Region::all) && !matte;
    // The plain variant is used for a normal blend over the whole picture without a matte, where
    // region and blend make no difference.
    const gl::Program* layer = m_pipeline ? m_pipeline(plain ? "fx_layer+normal" : "fx_layer") : nullptr;
    if (!layer || !m_encoder) return false;
    const auto target = [&](int i) -> const gl::RenderTarget& {
        return *canvas.targets[static_cast<std::size_t>(i)];
    };
    StageUniforms u;
    u.size = {static_cast<float>(canvas.width), static_cast<float>(canvas.height)};
    u.params = {static_cast<float>(mix), static_cast<float>(blend), static_cast<float>(region),
                static_cast<float>(spread)};
    u.colourA = opaque(canvas.theme.stage);
    // The centre region is centred on the card's point.
    u.point = {static_cast<float>(card.pointX), static_cast<float>(card.pointY)};
    u.extra = {static_cast<float>(made), matte ? 1.0f : 0.0f};
    gl::FullScreenPass pass;
    // The third slot needs some texture, so the card's own fills it when there is no matte; the
    // second `extra` value tells the two cases apart.
    pass.textures = {target(under).texture(), target(over).texture(),
                     matte ? gl::PassTexture(matte->texture()) : gl::PassTexture(target(over).texture())};
    pass.buffers[0] = gl::PassBytes::of(u);
    m_encoder->draw(target(into).framebuffer(), *layer, pass);
    m_passes.push_back({"fx_layer", into});
    return true;
}

// Forgets cards whose ids are not in `drawn`; one that comes back later starts again from phase 0.
// Call it once the set holds the ids of every list drawn with these passes, because a set from one
// list would drop the state of the others.
void EffectPasses::prune(const std::set<Uuid>& drawn) {
    const auto gone = [&](const Uuid& id) { return !drawn.count(id); };
    std::erase_if(m_phases, [&](const auto& entry) { return gone(entry.first); });
    std::erase_if(m_rippleMotions, [&](const auto& entry) { return gone(entry.first); });
    std::erase_if(m_stutterRan, gone);
    std::erase_if(m_lastUniforms, [&](const auto& entry) { return gone(entry.first); });
    m_presence.prune(drawn);
    m_aux.prune(drawn);
    m_grown.prune(drawn);
}

}  // namespace tessaron
