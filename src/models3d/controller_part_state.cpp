// The part lights of a frame: glow from the watch's held notes and strikes, knob and fader values, the
// active floor, the power run's flashes and sweeps, the press travel and the beat pulse.
#include <algorithm>
#include <cmath>
#include <utility>

#include "models3d/controller_renderer.h"

namespace tessaron {

namespace {

// Works out how brightly each part glows and how far it is pressed in one frame. partState starts
// from the handed lights or watchLights, raises active parts to a floor, lets the power run
// override the result, derives press travel from it, and adds the beat pulse last so that the
// pulse does not move parts. It also carries state between frames: travel and its timestamp change
// on every call, while stirring, which pace() reads, changes on live frames only.
constexpr std::array<double, 4> kFlashSteps{1.0, 1.0, 0.55, 0.25};
constexpr double kActiveGlow = 0.42;
constexpr double kFullPressGlow = 0.35;

// The brightest source wins, so the order of calls does not matter. A part not yet listed gets an
// entry even for a glow of 0.
void raise(std::map<int, double>& glow, int part, double to) {
    auto [it, added] = glow.try_emplace(part, to);
    if (!added) it->second = std::max(it->second, to);
}

// A knob that has reported no value is taken to stand in the middle.
double knobValue(const std::map<int, double>& values, int part) {
    const auto it = values.find(part);
    return it == values.end() ? 0.5 : it->second;
}

// Only a fill strictly between 0 and 1 counts; an empty or finished one does not keep the view
// drawing.
bool anyFilling(const std::map<int, PadLook>& looks) {
    return std::any_of(looks.begin(), looks.end(),
                       [](const auto& entry) { return entry.second.fill > 0 && entry.second.fill < 1; });
}

}  // namespace

// Depends only on its arguments, and now must come from the same clock as the strike times.
ControllerRenderer::WatchLights watchLights(const ControllerWatch& w, const ControllerProfile& profile,
                                            std::int32_t id, double now) {
    ControllerRenderer::WatchLights lights;
    auto& glow = lights.glow;
    auto& values = lights.values;
    const ControllerProfile* prof = &profile;
    const int partCount = static_cast<int>(prof->parts.size());
    if (prof->groups) {
        const auto& struck = w.struck.get();
        if (const auto found = struck.find(id); found != struck.end()) {
            for (const auto& [key, strike] : found->second) {
                const auto match = prof->partIndex(key);
                if (!match || !match->group) continue;
                const int g = *match->group;
                const auto& selectors = prof->groups->parts;
                // A group without a selector part has nothing to light, so its strike is passed
                // over.
                if (g < 0 || g >= static_cast<int>(selectors.size())) continue;
                const double age = now - strike.at;
                if (age < 0.9) {
                    const double f = 1 - age / 0.9;
                    // The selector fades over 0.9 s along a square: 0.45 s after the strike it
                    // glows at 0.25.
                    raise(glow, selectors[static_cast<std::size_t>(g)], f * f);
                }
            }
        }
    }
    for (int i = 0; i < partCount; ++i) {
        for (const MIDIControlKey key : prof->keys(i)) raise(glow, i, w.glow(id, key, now));
        const auto& own = prof->parts[static_cast<std::size_t>(i)].key;
        // Only a control that is not a note carries a value; with none reported the part stays out
        // of the map, and knobValue supplies 0.5.
        if (own && !own->isNote()) {
            if (const auto v = w.value(id, own->number)) values[i] = *v;
        }
    }
    return lights;
}

ControllerRenderer::PartState ControllerRenderer::partState(double now, bool live) {
    PartState state;
    auto& glow = state.glow;
    auto& values = state.values;
    ControllerWatch* w = watch ? watch->lock() : nullptr;
    const ControllerProfile* prof = profile ? &*profile : nullptr;
    const int partCount = prof ? static_cast<int>(prof->parts.size()) : 0;

    // The watch's lights and values.
    if (handedLights && controller && prof) {
        glow = handedLights->glow;
        values = handedLights->values;
    } else if (w && controller && prof) {
        WatchLights lights = watchLights(*w, *prof, controller->id, now);
        glow = std::move(lights.glow);
        values = std::move(lights.values);
    }
    // Taken before the active floor is added, or an active part would count as stirring by itself
    // and keep the model from resting without a beat.
    const bool anyGlow =
        std::any_of(glow.begin(), glow.end(), [](const auto& e) { return e.second > 0.001; });
    for (const int i : active) raise(glow, i, kActiveGlow);
    if (padLooks) state.looks = padLooks();

    // The power run.
    std::set<int> dark;
    const auto off = offAge();
    const auto bootA = off ? std::nullopt : bootAge();
    if (off || bootA) {
        const std::vector<int> order = prof ? prof->sweepOrder() : std::vector<int>{};
        std::vector<int> knobs;
        for (int i = 0; i < partCount; ++i) {
            if (prof->parts[static_cast<std::size_t>(i)].kind.is == ControllerPart::Kind::Case::knob) {
                knobs.push_back(i);
            }
        }
        // n may be 0, but it only divides inside loops over the same order, which then do not run.
        const double n = static_cast<double>(order.size());
        if (off) {
            const double t = *off;
            for (std::size_t k = 0; k < order.size(); ++k) {
                const int part = order[order.size() - 1 - k];
                // Parts go out in reverse order, their starts spread over 0.34 s. Until its turn
                // comes a part keeps the glow it had.
                const double s = t - static_cast<double>(k) * 0.34 / n;
                if (s < 0) continue;
                const auto step = static_cast<std::size_t>(std::floor(s / 0.05));
                if (step < kFlashSteps.size()) {
                    // Assigned, not raised, so a held note cannot outshine the flash. At s = 0.12
                    // the step is 2 and the glow 0.55; from 0.2 s the part is dark.
                    glow[part] = kFlashSteps[step];
                } else {
                    dark.insert(part);
                }
            }
            const double f = 1 - std::min(t / 0.3, 1.0);
            // Knobs run down to 0 within 0.3 s in steps of 1/24: halfway through, a knob at 0.5
            // shows 0.25.
            for (const int knob : knobs) values[knob] = std::floor(f * knobValue(values, knob) * 24) / 24;
        } else {
            // A rising run counts from the landing, so this 0.62 must agree with kLanding in the
            // pacing code.
            const double t = bootRises ? *bootA - 0.62 : *bootA;
            for (std::size_t k = 0; k < order.size(); ++k) {
                const int part = order[k];
                const double s = (t - 0.12) - static_cast<double>(k) * 0.75 / n;
                if (s < 0) {
                    dark.insert(part);
                    continue;
                }
                const auto step = static_cast<std::size_t>(std::floor(s / 0.07));
                if (step < kFlashSteps.size()) {
                    // Raised here, so a note held during the boot still shows through a weaker
                    // flash.
                    raise(glow, part, kFlashSteps[step]);
                    if (!active.contains(part)) state.flashing.insert(part);
                }
            }
            if (t < 0) {
                // Before the landing everything that glows is put out, including parts the sweep
                // order does not name.
                for (const auto& [part, g] : glow) dark.insert(part);
            }
            const double u = std::clamp((t - 0.2) / 0.45, 0.0, 1.0);
            const double wv = std::clamp((t - 0.75) / 0.55, 0.0, 1.0);
            for (const int knob : knobs) {
                // Knobs sweep up to full by 0.65 s, then ease to their own value between 0.75 and
                // 1.3 s. At t = 1.0 a knob at 0.5 gives x of about 0.77, shown as 18/24.
                const double x = t < 0.75 ? u : 1 - wv * (1 - knobValue(values, knob));
                values[knob] = std::floor(x * 24) / 24;
            }
        }
        // Done after both runs, so dark overrides notes, the active floor and flashes alike.
        for (const int part : dark) glow[part] = 0;
    }

    // Press travel.
    const double dt = travelled ? std::clamp(now - *travelled, 0.0, 0.05) : 0.0;
    travelled = now;
    const float press = landingPress();
    std::set<int> visit;
    for (const auto& [part, g] : glow) visit.insert(part);
    // Parts still travelling are visited even without a glow, so a released one eases back up.
    for (const auto& [part, t] : travel) visit.insert(part);
    std::set<int> pressed;
    if (press > 0) {
        for (int i = 0; i < partCount; ++i) {
            const ControllerPart& p = prof->parts[static_cast<std::size_t>(i)];
            if (p.key && !p.kind.continuous()) pressed.insert(i);
        }
        visit.insert(pressed.begin(), pressed.end());
    }
    bool changed = false;
    std::map<int, float> next;
    for (const int part : visit) {
        const auto g = glow.find(part);
        // A glow of 0.35 is already a full press: 0.07 presses a fifth of the way, and the active
        // floor of 0.42 holds a part fully down.
        double target = g == glow.end() ? 0.0 : std::min(g->second / kFullPressGlow, 1.0);
        if (pressed.contains(part)) target = std::max(target, static_cast<double>(press));
        const auto t = travel.find(part);
        const double cur = t == travel.end() ? 0.0 : t->second;
        double moved = target;
        if (live) {
            // Pressing is quicker than releasing. From 0 towards 1, a 0.016 s frame moves about
            // 0.37 of the way. A frame that is not live skips the easing and takes the target at
            // once.
            const double tau = target > cur ? 0.035 : 0.09;
            moved = cur + (target - cur) * (1 - std::exp(-dt / tau));
        }
        if (std::abs(moved - cur) > 0.0005) changed = true;
        // The easing only approaches 0, so a released part is dropped once its travel is 0.002 or
        // less, and its pressedAt entry goes with it.
        if (moved > 0.002 || target > 0) {
            next[part] = static_cast<float>(moved);
        } else {
            pressedAt.erase(part);
        }
    }
    travel = std::move(next);

    // The beat pulse and the tap blink.
    if (live) {
        const std::optional<double> b = beats ? beats() : std::nullopt;
        if (!b || !std::isfinite(*b)) {
            stirring = anyGlow || changed || anyFilling(state.looks);
        } else {
            const double whole = std::floor(*b);
            const double frac = *b - whole;
            // Every fourth beat is stronger: beat 8 starts its pulse at 0.32, beat 9 at 0.192.
            const double accent = std::fmod(whole, 4.0) == 0 ? 1.0 : 0.6;
            const double pulse = std::exp(-5 * frac) * accent * 0.32;
            for (const int i : active) glow[i] += pulse;
            const double tap = std::exp(-9 * frac) * 0.42;
            bool tapPart = false;
            for (int i = 0; i < partCount; ++i) {
                const auto& role = prof->parts[static_cast<std::size_t>(i)].role;
                if (!role || role->kind() != ControllerJob::Kind::tap) continue;
                tapPart = true;
                if (!active.contains(i)) raise(glow, i, tap);
            }
            // The pulse and the tap blink may have lit dark parts again, so they are put out a
            // second time.
            for (const int part : dark) glow[part] = 0;
            // With a beat running, active and tap parts change from frame to frame, so their
            // presence alone keeps the view at the full rate.
            stirring = anyGlow || changed || !active.empty() || tapPart || anyFilling(state.looks);
        }
    }
    return state;
}

}  // namespace tessaron
