// AppModel's look-ups of Live mode: the profile a controller plays by, the controller in use, and the
// card and layer a numbered job means. Nothing is kept between calls, so a change of pad set, finish,
// controllers, shown layer or card order counts at the next question.
#include "app/app_model.h"
#include "kit/theme.h"

namespace tessaron {

namespace {

const char* const kOwnName = "Tessaron";

}  // namespace

ControllerProfile AppModel::liveProfile(std::int32_t id, const std::string& name) const {
    std::optional<ControllerProfile> known;
    if (id != ControllerWatch::ownController) known = ControllerProfile::matching(name);
    // A controller of a model Tessaron does not know plays by the own controller's layout and pad set.
    ControllerProfile profile = known ? std::move(*known) : ControllerProfile::own(ownControllerFinish());
    if (const std::optional<PadSet> set = chosenPadSet(profile.model)) return profile.applying(set->jobs);
    return profile;
}

std::shared_ptr<const ControllerProfile> AppModel::playedProfile(std::int32_t id,
                                                                 const std::string& name) const {
    TESSARON_ASSERT_MAIN();
    PlayedProfiles& cache = m_playedProfiles;
    std::string finish = ownControllerFinish().id;
    if (cache.finish != finish || cache.pads != padBook.version()) {
        cache.made.clear();
        cache.finish = std::move(finish);
        cache.pads = padBook.version();
    }
    std::shared_ptr<const ControllerProfile>& profile = cache.made[{id, name}];
    if (!profile) profile = std::make_shared<const ControllerProfile>(liveProfile(id, name));
    return profile;
}

MIDIController AppModel::controllerInUse() const {
    const std::vector<MIDIController>& listed = liveWatch->controllers.get();
    if (const std::optional<std::int32_t> last = liveWatch->lastTouched.get()) {
        for (const MIDIController& controller : listed)
            if (controller.id == *last) return controller;
    }
    if (!listed.empty()) return listed.front();
    return MIDIController{ControllerWatch::ownController, kOwnName, ""};
}

std::optional<EffectLayer> AppModel::liveCard(std::int64_t n) const {
    const std::vector<EffectLayer>& cards = stack.get().cards(shownLayer.get());
    if (n < 1 || n > static_cast<std::int64_t>(cards.size())) return std::nullopt;
    return cards[static_cast<std::size_t>(n - 1)];
}

std::optional<MediaLayer> AppModel::liveLayer(std::int64_t n) const {
    const std::vector<MediaLayer>& upper = stack.get().upper;
    if (n < 2 || n > static_cast<std::int64_t>(upper.size()) + 1) return std::nullopt;
    return upper[static_cast<std::size_t>(n - 2)];
}

}  // namespace tessaron
