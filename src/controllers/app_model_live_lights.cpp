// AppModel's lights on the controllers that take them (the APC mini MK2 and the Launchpad Mini MK3):
// the light tick of Live mode, which works out one look per part, lays the power-on or power-off sweep
// over it and sends only the parts whose look changed; and darkening everything when Live mode ends or
// the application quits.
#include <algorithm>
#include <array>
#include <cctype>

#include "app/app_model.h"
#include "platform/core/clock.h"

namespace tessaron {

namespace {

using Look = ControllerLights::Look;

constexpr double kPowerOnEnd = 1.15;     // seconds after its start, the power-on run is over
constexpr double kPowerOffEnd = 0.54;    // seconds after its start, the power-off run ends Live mode's run
constexpr double kSweepLead = 0.12;      // the power-on's dark start
constexpr double kPowerOnSpread = 0.75;  // the power-on's last part starts this much after its first
constexpr double kPowerOnStep = 0.07;    // one look of a part's flash during the power-on
constexpr double kPowerOffSpread = 0.34;
constexpr double kPowerOffStep = 0.05;
constexpr double kHitGlow = 0.3;  // a part glowing brighter than this shows its hit look
constexpr std::array<Look, 4> kFlash{Look::hit, Look::hit, Look::on, Look::dim};

// The Launchpad Mini MK3's message that puts it into programmer mode (the bytes between F0 and F7).
constexpr std::array<std::uint8_t, 7> kProgrammerMode = {0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01};

enum class LitKind { none, apc, launchpad };

LitKind litKind(const ControllerProfile& profile) {
    std::string model = profile.model;
    std::transform(model.begin(), model.end(), model.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (model.find("apc mini") != std::string::npos) return LitKind::apc;
    if (model.find("launchpad mini") != std::string::npos) return LitKind::launchpad;
    return LitKind::none;
}

// The palette colours of a part's job for its dim and on looks.
struct Colours {
    std::uint32_t dim;
    std::uint32_t on;
};

Colours coloursOf(const std::optional<ControllerJob>& job) {
    if (!job) return {1, 3};
    using Family = ControllerJob::Family;
    switch (job->family()) {
        case Family::scenes:
            return {51, 49};
        case Family::holds:
            return {7, 5};
        case Family::pictures:
            return {11, 9};
        case Family::tempo:
            return {23, 21};
        case Family::cards:
            return {47, 45};
        case Family::masters:
        case Family::song:
            return {1, 3};
        case Family::padSets:
            return {55, 53};
    }
    return {1, 3};
}

// The word that shows `look` on a part with `key`; none for a part that takes no light message.
std::optional<std::uint32_t> lightWord(LitKind kind, MIDIControlKey key, Look look, const Colours& colours) {
    const std::uint32_t m = key.number & 0x7Fu;
    if (kind == LitKind::apc) {
        if (!key.isNote()) return std::nullopt;
        if (m >= 64) {  // the single-colour buttons
            const bool lit = look == Look::on || look == Look::hit;
            return 0x20900000u + m * 256u + (lit ? 1u : 0u);
        }
        // Pads: the channel sets the brightness (2 dim, 7 full), the velocity the colour.
        switch (look) {
            case Look::off:
                return 0x20900000u + m * 256u;
            case Look::dim:
                return 0x20910000u + m * 256u + colours.on;
            case Look::on:
                return 0x20960000u + m * 256u + colours.on;
            case Look::hit:
                return 0x20960000u + m * 256u + 3u;
        }
        return std::nullopt;
    }
    std::uint32_t velocity = 0;
    switch (look) {
        case Look::off:
            velocity = 0;
            break;
        case Look::dim:
            velocity = colours.dim;
            break;
        case Look::on:
            velocity = colours.on;
            break;
        case Look::hit:
            velocity = 3;
            break;
    }
    return (key.isNote() ? 0x20900000u : 0x20B00000u) + m * 256u + velocity;
}

}  // namespace

void AppModel::liveTick() {
    TESSARON_ASSERT_MAIN();
    // The run: its phase and the time since its start (taken once per tick).
    bool powerOff = false;
    double elapsed = 0;
    const bool running = liveRun.has_value();
    if (liveRun) {
        elapsed = hostSeconds() - liveRun->first;
        powerOff = liveRun->second;
    }
    if (!liveMode.get() && !(running && powerOff)) return;
    if (running && !powerOff && elapsed > kPowerOnEnd) liveRun.reset();  // this tick still sweeps
    if (running && powerOff && elapsed > kPowerOffEnd) {
        endLiveMode();
        return;
    }

    // A controller that was unplugged is met as at first contact when it comes back.
    const std::vector<MIDIController> listed = liveWatch->controllers.get();
    std::erase_if(liveLit, [&](const auto& entry) {
        return std::none_of(listed.begin(), listed.end(),
                            [&](const MIDIController& c) { return c.id == entry.first; });
    });

    const double now = hostSeconds();
    for (const MIDIController& controller : listed) {
        if (liveWatch->outPort == 0) continue;
        const auto to = liveWatch->destinations.find(controller.id);
        if (to == liveWatch->destinations.end() || to->second.empty()) continue;
        const ControllerProfile profile = liveProfile(controller.id, controller.name);
        const LitKind kind = litKind(profile);
        if (kind == LitKind::none) continue;

        std::vector<std::uint32_t> words;
        if (!liveLit.contains(controller.id)) {
            if (kind == LitKind::launchpad) words = ControllerLights::sysexWords(kProgrammerMode);
            liveLit[controller.id] = {};
        }
        std::map<MIDIControlKey, Look>& lit = liveLit[controller.id];
        const std::set<int> effect = partsInEffect(profile);

        // Each swept part's place in the sweep.
        std::map<int, std::size_t> place;
        std::size_t n = 0;
        if (running) {
            const std::vector<int> order = profile.sweepOrder();
            n = order.size();
            for (std::size_t p = 0; p < order.size(); ++p) place[order[p]] = p;
        }

        for (std::size_t i = 0; i < profile.parts.size(); ++i) {
            const ControllerPart& part = profile.parts[i];
            if (!part.key || part.kind.continuous()) continue;
            const MIDIControlKey key = *part.key;

            Look look = Look::off;
            if (liveWatch->glow(controller.id, key, now) > kHitGlow) {
                look = Look::hit;
            } else if (effect.contains(static_cast<int>(i))) {
                look = Look::on;
            } else if (part.role && !isEmptySceneSlot(part)) {
                look = Look::dim;
            }

            if (running) {
                const auto swept = place.find(static_cast<int>(i));
                if (swept == place.end() || n == 0) {
                    if (powerOff || elapsed < kSweepLead) look = Look::off;
                } else {
                    const double p = static_cast<double>(swept->second);
                    const double count = static_cast<double>(n);
                    if (!powerOff) {
                        const double t = elapsed - kSweepLead - kPowerOnSpread * p / count;
                        if (t < 0) {
                            look = Look::off;
                        } else if (const auto s = static_cast<std::size_t>(t / kPowerOnStep);
                                   s < kFlash.size()) {
                            look = kFlash[s];
                        }
                    } else {
                        const double t = elapsed - kPowerOffSpread * (count - 1 - p) / count;
                        if (t >= 0) {
                            const auto s = static_cast<std::size_t>(t / kPowerOffStep);
                            look = s < kFlash.size() ? kFlash[s] : Look::off;
                        }
                    }
                }
            }

            if (const auto sent = lit.find(key); sent != lit.end() && sent->second == look) continue;
            const std::optional<std::uint32_t> word = lightWord(kind, key, look, coloursOf(part.role));
            if (!word) continue;
            words.push_back(*word);
            lit[key] = look;
        }
        if (!words.empty()) liveWatch->send(controller.id, words);
    }
}

void AppModel::darkenControllerLights() {
    TESSARON_ASSERT_MAIN();
    for (const MIDIController& controller : liveWatch->controllers.get()) {
        if (liveWatch->outPort == 0 || !liveLit.contains(controller.id)) continue;
        const auto to = liveWatch->destinations.find(controller.id);
        if (to == liveWatch->destinations.end() || to->second.empty()) continue;
        const ControllerProfile profile = liveProfile(controller.id, controller.name);
        const LitKind kind = litKind(profile);
        if (kind == LitKind::none) continue;
        liveWatch->send(controller.id, ControllerLights::offWords(kind == LitKind::launchpad, profile));
    }
    liveLit.clear();
}

}  // namespace tessaron
