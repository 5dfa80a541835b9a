/*
 * Creates effect cards, carries them to and from JSON, and fits stored ones to the present
 * catalogue. Reading checks types and required keys but leaves lengths and ranges as stored, so a
 * card from storage needs `upgrade` before code may count on one entry per parameter. `values`,
 * `reacts` and `reach` are parallel lists, indexed like the kind's `params`. Writing works on a
 * card in either state.
 */
#include "model/effect_layer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/json.h"

namespace tessaron {

namespace {

// Clamps into lo … hi; NaN (never read from JSON, but possible in a card built in code) gives lo.
double clamped(double v, double lo, double hi) {
    // `std::clamp` would hand NaN back, since its comparisons with both bounds are false.
    if (std::isnan(v)) return lo;
    return std::clamp(v, lo, hi);
}

// Keeps the entries both lengths share and calls `padding` with the index of each new one. Two
// values for a kind with four parameters gain entries 2 and 3, while a longer list loses its tail.
template <class T>
void fitTo(std::vector<T>& list, std::size_t n, auto padding) {
    if (list.size() == n) return;
    std::size_t old = list.size();
    list.resize(n);
    for (std::size_t i = old; i < n; ++i) list[i] = padding(i);
}

// Takes the fallback by index, because each parameter has its own initial position.
Json numbers(const std::vector<double>& list, auto fallback) {
    Json array = Json::array();
    for (std::size_t i = 0; i < list.size(); ++i) array.push_back(jsonNumber(list[i], fallback(i)));
    return array;
}

}  // namespace

EffectLayer::EffectLayer(EffectKind k) : id(Uuid::random()), kind(k) {
    const std::vector<ParamSpec>& ps = params(k);
    int reacting = reactingParam(k);
    for (std::size_t i = 0; i < ps.size(); ++i) {
        values.push_back(ps[i].initial);
        // A `reacting` of −1 equals no index, so every entry is then false.
        reacts.push_back(static_cast<int>(i) == reacting);
        reach.push_back(1.0);
    }
    pulse = defaultPulse(k);
    amount = defaultAmount(k);
    pointY = homeY(k);
    printColour = k == EffectKind::halftone ? PrintColour::picture : PrintColour::palette;
}

std::optional<EffectLayer> EffectLayer::fromJSON(const Json& json) {
    EffectLayer c;
    JsonObjectReader r(json);
    // Read and checked before the rest, because two defaults below depend on them: `reach` on the
    // number of values and `printColour` on the kind.
    r.required("id", c.id).required("kind", c.kind).required("values", c.values).required("reacts", c.reacts);
    r.required("pulse", c.pulse).required("amount", c.amount);
    if (!r.ok()) return std::nullopt;
    // A missing reach is one 1.0 per value as read (not per parameter of the kind); the upgrade fits it.
    c.reach.assign(c.values.size(), 1.0);
    // Has to come before the optional keys, so that a stored "printColour" replaces this default.
    c.printColour = c.kind == EffectKind::halftone ? PrintColour::picture : PrintColour::palette;
    r.optional("enabled", c.enabled)
        .optional("reach", c.reach)
        .optional("feel", c.feel)
        .optional("step", c.step);
    r.optional("pointX", c.pointX).optional("pointY", c.pointY).optional("start", c.start);
    r.optional("grownBy", c.grownBy).optional("made", c.made).optional("mix", c.mix);
    r.optional("mixReacts", c.mixReacts).optional("blend", c.blend).optional("blendSteps", c.blendSteps);
    r.optional("region", c.region).optional("spread", c.spread).optional("spreadReacts", c.spreadReacts);
    r.optional("mixReach", c.mixReach).optional("spreadReach", c.spreadReach);
    r.optional("printColour", c.printColour).optional("inkColour", c.inkColour);
    r.optional("paperColour", c.paperColour).optional("ink2Colour", c.ink2Colour).optional("group", c.group);
    r.optional("speed", c.speed).optional("movement", c.movement).optional("speedReacts", c.speedReacts);
    r.optional("rhythm", c.rhythm);
    if (!r.ok()) return std::nullopt;
    return c;
}

Json EffectLayer::toJSON() const {
    // Non-finite numbers (only possible in a card made in code) are written as the field's default.
    const std::vector<ParamSpec>& ps = params(kind);
    // The index is checked because a card that has not been upgraded may hold more values than its
    // kind has parameters.
    auto initial = [&](std::size_t i) { return i < ps.size() ? ps[i].initial : 0.0; };
    Json j = Json::object();
    j["id"] = jsonValue(id);
    j["kind"] = jsonValue(kind);
    j["enabled"] = enabled;
    j["values"] = numbers(values, initial);
    j["reacts"] = jsonValue(reacts);
    j["reach"] = numbers(reach, [](std::size_t) { return 1.0; });
    j["pulse"] = jsonValue(pulse);
    j["amount"] = jsonNumber(amount, defaultAmount(kind));
    j["feel"] = jsonValue(feel);
    j["step"] = jsonValue(step);
    j["pointX"] = jsonNumber(pointX, 0.5);
    j["pointY"] = jsonNumber(pointY, 0.5);
    j["start"] = jsonNumber(start, 0.5);
    j["grownBy"] = jsonNumber(grownBy, 1.0);
    j["mix"] = jsonNumber(mix, 1.0);
    j["mixReacts"] = mixReacts;
    j["blend"] = jsonValue(blend);
    j["blendSteps"] = blendSteps;
    j["region"] = jsonValue(region);
    j["spread"] = jsonNumber(spread, 0.5);
    j["spreadReacts"] = spreadReacts;
    j["mixReach"] = jsonNumber(mixReach, 1.0);
    j["spreadReach"] = jsonNumber(spreadReach, 1.0);
    j["made"] = jsonValue(made);
    j["printColour"] = jsonValue(printColour);
    // Colours and the group are written only when set, so an absent key reads back as none.
    if (inkColour) j["inkColour"] = jsonValue(*inkColour);
    if (paperColour) j["paperColour"] = jsonValue(*paperColour);
    if (ink2Colour) j["ink2Colour"] = jsonValue(*ink2Colour);
    if (group) j["group"] = jsonValue(*group);
    j["speed"] = jsonNumber(speed, 0.5);
    j["speedReacts"] = speedReacts;
    j["rhythm"] = jsonValue(rhythm);
    j["movement"] = jsonNumber(movement, 0.5);
    return j;
}

// A start of 0.75 waits 0.45 of the song, and 1 reaches the cap of 0.9. NaN fails the comparison
// and gives 0.
double EffectLayer::waitFraction(double s) { return s >= 0.5 ? std::min((s - 0.5) * 1.8, 0.9) : 0.0; }

void EffectLayer::upgrade() {
    if (isGrown(kind) && (pulse == Pulse::hit || pulse == Pulse::beat)) pulse = Pulse::mid;
    const std::vector<ParamSpec>& ps = params(kind);
    fitTo(values, ps.size(), [&](std::size_t i) { return ps[i].initial; });
    // Fitted one by one: std::vector<bool> hands out proxies, not references.
    while (reacts.size() > ps.size()) reacts.pop_back();
    while (reacts.size() < ps.size()) reacts.push_back(false);
    fitTo(reach, ps.size(), [](std::size_t) { return 1.0; });
    for (double& r : reach) r = clamped(r, -1, 1);
    mixReach = clamped(mixReach, -1, 1);
    spreadReach = clamped(spreadReach, -1, 1);
    amount = clamped(amount, 0, 1);
    start = clamped(start, 0, 1);
    // With a start of 0.75, a `grownBy` of 0.2 is raised to 0.45, so growth never ends before the
    // wait does. NaN becomes 1, the default.
    grownBy = std::min(std::isnan(grownBy) ? 1.0 : std::max(grownBy, waitFraction(start)), 1.0);
    pointX = clamped(pointX, 0, 1);
    pointY = clamped(pointY, 0, 1);
    mix = clamped(mix, 0, 1);
    spread = clamped(spread, 0, 1);
}

void EffectLayer::varied() {
    const std::vector<ParamSpec>& ps = params(kind);
    for (std::size_t i = 0; i < ps.size() && i < values.size(); ++i) {
        if (!ps[i].scale.isOptions()) continue;
        auto n = static_cast<int>(ps[i].scale.choices.size());
        // With fewer than two choices the division by n − 1 below would divide by zero or give a
        // negative position.
        if (n < 2) {
            values[i] = 0;
            continue;
        }
        int c = ParamScale::optionIndex(n, values[i]);
        // With three choices, position 0 moves to 1 ÷ 2 = 0.5, and position 1, the last choice,
        // wraps to 0.
        values[i] = static_cast<double>((c + 1) % n) / (n - 1);
    }
    for (std::size_t i = 0; i < ps.size(); ++i) {
        if (ps[i].scale.isOptions()) continue;
        if (i < values.size()) {
            double v = values[i] + 0.3;
            // Takes off the whole part: 0.8 + 0.3 is 1.1, which leaves 0.1.
            values[i] = v - std::trunc(v);
        }
        // Stops at the first parameter that is not a choice, even when the card holds no value for
        // it, so at most one such setting moves.
        break;
    }
}

}  // namespace tessaron
