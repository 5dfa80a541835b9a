// How a card's settings move with the music on one frame, and the queries of the card views.

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/effect_layer.h"
#include "model/live_frame.h"
#include "platform/core/rounding.h"

namespace tessaron {

namespace {

// Brings k into 0 … n − 1 (the remainder, plus n when negative).
std::int64_t wrap(std::int64_t k, std::int64_t n) {
    std::int64_t r = k % n;
    return r < 0 ? r + n : r;
}

double effectLayerLiveClamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

std::int64_t EffectLayer::stepCount(double b) const {
    // A beat count that is not finite counts as no steps; a huge one is capped well inside 64 bits, where
    // every whole number is still exact in a double.
    if (!std::isfinite(b)) return 0;
    double steps = std::floor(b / beats(step));
    constexpr double cap = 9007199254740992.0;  // 2^53
    return static_cast<std::int64_t>(std::clamp(steps, -cap, cap));
}

double EffectLayer::liveValue(int i, const LiveFrame& frame) const {
    // Cards from template shelves or built in code may not have passed through the upgrade, so the index
    // is checked against the kind's parameters as well as the lists.
    const std::vector<ParamSpec>& ps = params(kind);
    if (i < 0 || static_cast<std::size_t>(i) >= values.size() || static_cast<std::size_t>(i) >= ps.size())
        return 0;
    const ParamSpec& spec = ps[static_cast<std::size_t>(i)];
    double v = values[static_cast<std::size_t>(i)];
    if (!std::isfinite(v)) v = spec.initial;
    if (static_cast<std::size_t>(i) >= reacts.size() || !reacts[static_cast<std::size_t>(i)])
        return effectLayerLiveClamp01(v);

    if (spec.scale.isOptions()) {
        auto n = static_cast<int>(spec.scale.choices.size());
        if (n < 2) return effectLayerLiveClamp01(v);
        std::int64_t k = wrap(ParamScale::optionIndex(n, v) + stepCount(frame.beats), n);
        return static_cast<double>(k) / (n - 1);
    }
    double r = static_cast<std::size_t>(i) < reach.size() ? reach[static_cast<std::size_t>(i)] : 1.0;
    double moved = v + r * amount * frame.level(pulse, feel);
    // A reach, amount or level that is not a number leaves the setting where it stands.
    return std::isnan(moved) ? effectLayerLiveClamp01(v) : effectLayerLiveClamp01(moved);
}

BlendMode EffectLayer::liveBlend(const LiveFrame& frame) const {
    if (!blendSteps) return blend;
    std::int64_t k = wrap(enumNumber(blend) + stepCount(frame.beats), enumCount<BlendMode>());
    return blendModeFromNumber(k).value_or(blend);
}

bool EffectLayer::optionSteps(int i) const {
    const std::vector<ParamSpec>& ps = params(kind);
    if (i < 0 || static_cast<std::size_t>(i) >= ps.size() || static_cast<std::size_t>(i) >= reacts.size())
        return false;
    return ps[static_cast<std::size_t>(i)].scale.isOptions() && reacts[static_cast<std::size_t>(i)];
}

bool EffectLayer::pointIsHome() const {
    return std::abs(pointX - 0.5) < 0.002 && std::abs(pointY - homeY(kind)) < 0.002;
}

bool EffectLayer::mixIsChanged() const {
    return mix < 0.999 || mixReacts || blend != BlendMode::normal || blendSteps || region != Region::all ||
           spread != 0.5 || spreadReacts || (isGrown(kind) && made != Made::ink);
}

bool EffectLayer::musicIsChanged() const {
    if (isGrown(kind)) {
        return pulse != defaultPulse(kind) || std::abs(amount - 0.5) > 0.001 ||
               std::abs(start - 0.5) > 0.001 || grownBy < 0.999 || std::abs(speed - 0.5) > 0.001 ||
               speedReacts || rhythm != Rhythm::free;
    }
    if (pulse != defaultPulse(kind) || std::abs(amount - defaultAmount(kind)) > 0.001 || feel != Feel::punch)
        return true;
    bool anyStepping = false;
    for (int i = 0; i < static_cast<int>(params(kind).size()); ++i)
        anyStepping = anyStepping || optionSteps(i);
    // With nothing that steps, the step length changes nothing on the stage.
    if (!blendSteps && !anyStepping) return false;
    return step != StepRate::bar;
}

std::string EffectLayer::startText(double v) {
    // Stored starts lie in 0 … 1 after the upgrade; anything else is shown as its nearest end.
    v = std::isnan(v) ? 0.5 : std::clamp(v, 0.0, 1.0);
    auto grown = static_cast<long long>(roundHalfAway(std::max(0.5 - v, 0.0) * 200));
    if (grown >= 1) return "Grown " + std::to_string(grown) + "%";
    auto from = static_cast<long long>(roundHalfAway(std::max(v - 0.5, 0.0) * 180));
    return "From " + std::to_string(from) + "%";
}

std::optional<double> EffectLayer::startValue(std::string_view typed) {
    std::string lower(typed);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool grownSide = lower.find("grown") != std::string::npos || lower.find('-') != std::string::npos ||
                     lower.find("\u2212") != std::string::npos;
    std::string digits;
    for (char c : lower)
        if ((c >= '0' && c <= '9') || c == '.') digits.push_back(c);
    // Digits and single point only: "4.5.6" or "." is not a number.
    if (digits.empty() || std::count(digits.begin(), digits.end(), '.') > 1 || digits == ".")
        return std::nullopt;
    double x = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), x);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(x))
        return std::nullopt;
    double p = 0;
    if (x >= 100)
        p = grownSide ? 1.0 : 0.9;
    else
        p = grownSide ? x / 100 : std::min(x / 100, 0.9);
    return grownSide ? 0.5 - p * 0.5 : 0.5 + p / 1.8;
}

}  // namespace tessaron
