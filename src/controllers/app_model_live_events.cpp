// AppModel's way from a controller event to a job in Live mode, and the question the learned links ask
// first: whether a controller job already takes a MIDI message. The play profile is made once per
// controller and made again when the pad sets or the own controller's finish change, so a new pad set,
// finish or controller counts at once while a flood of events costs no profile each.
#include "app/app_model.h"

namespace tessaron {

void AppModel::controllerEvent(std::int32_t id, MIDIControlKey key, bool down, double value) {
    TESSARON_ASSERT_MAIN();
    if (!liveMode.get()) return;

    // A controller the watch no longer lists plays as the own controller.
    std::int32_t controller = ControllerWatch::ownController;
    std::string name;
    if (id != ControllerWatch::ownController) {
        for (const MIDIController& listed : liveWatch->controllers.get()) {
            if (listed.id == id) {
                controller = id;
                name = listed.name;
                break;
            }
        }
    }
    // Held while the job runs: choosing the next pad set makes a new profile.
    const std::shared_ptr<const ControllerProfile> played = playedProfile(controller, name);
    const ControllerProfile& profile = *played;
    const std::optional<ControllerProfile::Match> match = profile.partIndex(key);
    if (!match) return;
    const ControllerPart& part = profile.parts[static_cast<std::size_t>(match->index)];
    if (!part.role) return;
    const ControllerJob job = *part.role;
    const bool sheetOpen = settingsOpen.get() || templatesOpen.get();

    if (job.kind() == ControllerJob::Kind::nextPadSet) {
        const bool press = key.isNote() ? down : value > 0;
        if (press && !sheetOpen) nextPadSet(profile.model);
        return;
    }
    // With a sheet open only releases pass, so that what a pad holds still lets go.
    if (key.isNote()) {
        if (sheetOpen && down) return;
        performControllerJob(job, down, false, value);
        return;
    }
    if (part.kind.continuous()) {
        if (sheetOpen) return;
        performControllerJob(job, true, true, value);
        return;
    }
    // A button sending control changes: above 0 is a press, 0 its release.
    const bool pressed = value > 0;
    if (sheetOpen && pressed) return;
    performControllerJob(job, pressed, false, value);
}

bool AppModel::liveModeClaims(const MIDIMessage& received) const {
    TESSARON_ASSERT_MAIN();
    const MIDIControlKey key = received.kind == MIDIMessage::Kind::note
                                   ? MIDIControlKey::note(received.number)
                                   : MIDIControlKey::cc(received.number);
    for (const MIDIController& controller : liveWatch->controllers.get()) {
        const std::shared_ptr<const ControllerProfile> profile =
            playedProfile(controller.id, controller.name);
        const std::optional<ControllerProfile::Match> match = profile->partIndex(key);
        if (match && profile->parts[static_cast<std::size_t>(match->index)].role) return true;
    }
    return false;
}

bool modelLiveModeClaims(const AppModel& model, const MIDIMessage& message) {
    return model.liveModeClaims(message);
}

}  // namespace tessaron
