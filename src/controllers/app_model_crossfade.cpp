// AppModel playing the saved scenes of the current shelf from a dial: the crossfade between two chosen
// scenes (A and B, chosen with the scene pads) and the sweep through all of them in slot order; and
// where each continuous job's dial stands, for the drawn controller.
#include <algorithm>
#include <cmath>

#include "app/app_model.h"

namespace tessaron {

namespace {

// The saved scenes of the slots, by slot in ascending order.
std::vector<std::int64_t> savedSlots(const SceneSlots& slots) {
    std::vector<std::int64_t> saved;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i]) saved.push_back(static_cast<std::int64_t>(i));
    return saved;
}

// The crossfade of the shelf in use: the one running on it, else a fresh one with the shelf's current
// scene on A.
AppModel::Crossfade crossfadeInForce(const std::optional<AppModel::Crossfade>& running,
                                     const SceneBook& book) {
    if (running && running->shelf == book.scope) return *running;
    return AppModel::Crossfade{book.scope, book.current(), std::nullopt, 0};
}

}  // namespace

bool AppModel::crossfadeOnController() const {
    const MIDIController controller = controllerInUse();
    const ControllerProfile profile = liveProfile(controller.id, controller.name);
    return std::any_of(profile.parts.begin(), profile.parts.end(), [](const ControllerPart& part) {
        return part.role && part.role->kind() == ControllerJob::Kind::crossfade;
    });
}

void AppModel::pickCrossfadeScene(std::int64_t slot) {
    TESSARON_ASSERT_MAIN();
    Crossfade fade = crossfadeInForce(crossfade.get(), book.get());
    const bool onB = fade.position < 0.5;
    (onB ? fade.b : fade.a) = slot;
    crossfade.set(fade);
    showMessage("Scene " + std::to_string(slot + 1) + " on " + (onB ? "B" : "A") + ": turn " +
                (onB ? "right" : "left") + " to bring it in");
}

void AppModel::moveCrossfade(double value) {
    TESSARON_ASSERT_MAIN();
    Crossfade fade = crossfadeInForce(crossfade.get(), book.get());
    fade.position = value;
    crossfade.set(fade);
    if (fade.a && fade.b) {
        if (*fade.a != *fade.b) blendScenes(*fade.a, *fade.b, fade.shelf, value);
    } else if (fade.a || !fade.b) {
        showMessage("Press a scene's pad to put it on B");
    } else {
        showMessage("Turn it left and press a scene's pad to put it on A");
    }
}

void AppModel::sweepScenes(double value) {
    TESSARON_ASSERT_MAIN();
    const SceneBook& scenes = book.get();
    const std::vector<std::int64_t> saved = savedSlots(scenes.scenes());
    const std::size_t k = saved.size();
    if (k < 2) {
        showMessage("Save two scenes or more to sweep through them");
        return;
    }
    const double at = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    const double x = at * static_cast<double>(k - 1);
    const std::size_t j = std::min(static_cast<std::size_t>(x), k - 2);
    blendScenes(saved[j], saved[j + 1], scenes.scope, x - static_cast<double>(j));
}

std::optional<double> AppModel::dialValue(const ControllerJob& job) const {
    using Kind = ControllerJob::Kind;
    switch (job.kind()) {
        case Kind::card:
            if (const std::optional<EffectLayer> card = liveCard(job.number())) return card->mix;
            return std::nullopt;
        case Kind::layerMix:
            if (const std::optional<MediaLayer> layer = liveLayer(job.number())) return layer->mix;
            return std::nullopt;
        case Kind::intensity:
            return liveIntensity.get();
        case Kind::master:
            return liveMaster.get();
        case Kind::crossfade:
            return crossfade.get() ? crossfade.get()->position : 0.0;
        case Kind::sceneSweep: {
            const std::vector<std::int64_t> saved = savedSlots(book.get().scenes());
            const std::optional<std::int64_t> current = book.get().current();
            const auto place = std::find(saved.begin(), saved.end(), current.value_or(-1));
            if (saved.size() < 2 || !current || place == saved.end()) return 0.0;
            return static_cast<double>(place - saved.begin()) / static_cast<double>(saved.size() - 1);
        }
        case Kind::glideLength: {
            const auto place = std::find(glideLengths.begin(), glideLengths.end(), glideBeats.get());
            const auto i = place == glideLengths.end() ? 3 : place - glideLengths.begin();
            return static_cast<double>(i) / 5;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace tessaron
