// The dial is a knob rebuilt every frame from the model, so its value, detent and glow follow the tempo
// and the music without state of its own.
#include "chrome/tempo_dial.h"

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "kit/kit_context.h"
#include "platform/core/clock.h"
#include "platform/core/rounding.h"

namespace tessaron {

// Inverse of tempo() before rounding. Nothing is clamped, so a tempo outside the dial's range
// gives a value outside 0…1.
double TempoDial::value(double bpm) { return (bpm - kLowest) / kRange; }

// Rounds to whole beats per minute, so a drag never sets a fractional tempo.
double TempoDial::tempo(double value) { return roundHalfAway(kLowest + kRange * value); }

double TempoDial::thump(const LiveEngine::Frame& frame, std::optional<double> lastTap, double now,
                        bool reduceMotion) {
    if (reduceMotion) return 0;
    const double beat = frame.playing ? std::exp(-kDecay * frame.beatAge) : 0;
    double flash = 0;
    if (lastTap) {
        const double d = now - *lastTap;
        // A tap stamped later than `now` counts as just made; a negative age would push the
        // exponential above 1.
        flash = d >= 0 ? std::exp(-kDecay * d) : 1;
    }
    const double larger = std::max(beat, flash);
    // A NaN or infinite strength becomes 0, since clamp would let NaN through.
    return std::isfinite(larger) ? std::clamp(larger, 0.0, 1.0) : 0;
}

RGB TempoDial::thumpColour(const Theme& theme) {
    if (theme.sources.empty()) return theme.live;
    // The fifth colour, wrapping round in shorter lists: with three colours, 4 % 3 picks the
    // second. The empty check above keeps the modulo from dividing by zero.
    return theme.sources[4 % theme.sources.size()];
}

// The callbacks hold `model` by reference, so it must outlive the returned knob.
Knob TempoDial::knob(AppModel& model, double now) const {
    KitContext& kit = KitContext::current();
    std::optional<double> detent;
    if (const std::optional<double> heard = model.heardBPM()) detent = value(*heard);
    return Knob{
        .value = value(bpm),
        .label = "Tempo. Drag up or down.",
        .detent = detent,
        .size = kSize,
        .onChange = [&model](double v) { model.setTempo(tempo(v)); },
        .onReset = [&model] { model.clearTempoFix(); },
        .thump = thump(model.frame(now), model.lastTap.get(), now, kit.reduceMotion()),
        .thumpColour = thumpColour(kit.theme()),
    };
}

void TempoDial::show(AppModel& model, const char* id) const { knob(model, referenceSeconds()).show(id); }

}  // namespace tessaron
