// AppModel's answers to whether a controller part's job is doing something now (the scene on stage, a
// card that is on, a hold that holds), whether a scene part points at an empty slot, and how the scene
// pads are drawn while a scene waits for its beat. Read only, apart from the frame of the moment.
#include <algorithm>

#include "app/app_model.h"
#include "platform/core/clock.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

constexpr double kShortestWait = 0.001;  // beats
constexpr double kLeastFill = 0.02;

// The slot n − 1 of `slots` for a scene part's number n, when there is one.
std::optional<std::size_t> slotOf(std::int64_t n, const SceneSlots& slots) {
    if (n < 1 || n > static_cast<std::int64_t>(slots.size())) return std::nullopt;
    return static_cast<std::size_t>(n - 1);
}

}  // namespace

bool AppModel::listenedTrackPaused() const {
    const ActiveListener* listener = activeListener(*this);
    if (!listener) return false;
    const std::optional<MusicApp> app = m_services.remoteApp(*this);
    if (!app || listener->refused().count(*app)) return false;
    const std::optional<LiveTrack> track = listener->track();
    return track && !track->playing;
}

std::set<int> AppModel::partsInEffect(const ControllerProfile& profile) const {
    const SceneBook& scenes = book.get();
    const Stack& look = stack.get();
    const std::vector<EffectLayer>& cards = look.cards(shownLayer.get());
    const auto card = [&](std::int64_t n) -> const EffectLayer* {
        if (n < 1 || n > static_cast<std::int64_t>(cards.size())) return nullptr;
        return &cards[static_cast<std::size_t>(n - 1)];
    };

    std::set<int> inEffect;
    for (std::size_t i = 0; i < profile.parts.size(); ++i) {
        const ControllerPart& part = profile.parts[i];
        if (!part.role || part.kind.continuous()) continue;
        const ControllerJob& job = *part.role;
        const std::int64_t n = job.number();
        bool on = false;
        using Kind = ControllerJob::Kind;
        switch (job.kind()) {
            case Kind::scene:
                on = scenes.current() == n - 1;
                break;
            case Kind::card:
                on = card(n) && card(n)->enabled;
                break;
            case Kind::solo:
                on = card(n) && soloLayer.get() == card(n)->id;
                break;
            case Kind::layer:
                on = n >= 2 && n - 2 < static_cast<std::int64_t>(look.upper.size()) &&
                     look.upper[static_cast<std::size_t>(n - 2)].enabled;
                break;
            case Kind::freeze:
                on = frozen.get();
                break;
            case Kind::blackout:
                on = blackout.get();
                break;
            case Kind::bypass:
                on = bypass.get();
                break;
            case Kind::play:
                on = player->isPlaying() || (listening.get() && !listenedTrackPaused());
                break;
            case Kind::loop:
                on = loop.get();
                break;
            case Kind::record:
                on = recording.get();
                break;
            default:  // pictures, tempo, masters, the crossfade and the rest never stay on
                break;
        }
        if (on) inEffect.insert(static_cast<int>(i));
    }
    return inEffect;
}

bool AppModel::isEmptySceneSlot(const ControllerPart& part) const {
    if (!part.role || part.role->kind() != ControllerJob::Kind::scene) return false;
    const SceneSlots slots = book.get().scenes();
    const std::optional<std::size_t> slot = slotOf(part.role->number(), slots);
    return slot && !slots[*slot];
}

std::map<int, PadLook> AppModel::armedScenePads(const ControllerProfile& profile) {
    TESSARON_ASSERT_MAIN();
    std::optional<double> armedFill;
    if (armedScene.get()) {
        const double span = std::max(armedUntil.get() - armedFrom.get(), kShortestWait);
        const double beats = frame(referenceSeconds()).beats;
        const double progress = std::clamp((beats - armedFrom.get()) / span, 0.0, 1.0);
        armedFill = std::max(progress, kLeastFill);
    }

    const SceneSlots slots = book.get().scenes();
    std::map<int, PadLook> pads;
    for (std::size_t i = 0; i < profile.parts.size(); ++i) {
        const ControllerPart& part = profile.parts[i];
        if (!part.role || part.role->kind() != ControllerJob::Kind::scene) continue;
        const std::optional<std::size_t> slot = slotOf(part.role->number(), slots);
        if (!slot) continue;
        const bool empty = !slots[*slot];
        const bool armed = armedFill && armedScene.get() == static_cast<std::int64_t>(*slot);
        const double fill = armed ? *armedFill : 0.0;
        if (empty || fill > 0) pads[static_cast<int>(i)] = PadLook{empty, fill};
    }
    return pads;
}

}  // namespace tessaron
