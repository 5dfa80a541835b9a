// The pane's choices: which controller shows, its profile and pad set, what a strike or a click picks, the
// focus asked from elsewhere, and the header's texts and keys. Everything is worked out afresh from the
// pane's state, the watch and the model at each drawing; the handlers compare with what they saw last.
#include "controller_settings/controller_settings.h"

#include <cstdio>
#include <utility>

#include "app/app_model.h"
#include "controller_settings/pad_set_gallery.h"
#include "controller_settings/pad_set_stills.h"
#include "device_views/sharing.h"
#include "devices/render/device_look.h"
#include "kit/kit_context.h"

namespace tessaron {

namespace {

// The shortest text that reads back as the same host seconds: only equality counts.
std::string controllerSettingsSeconds(double seconds) {
    char text[32];
    // 17 significant digits are enough to tell any two doubles apart, and the longest such text,
    // with sign and exponent, fits the buffer.
    std::snprintf(text, sizeof text, "%.17g", seconds);
    return text;
}

// The pane's state under its id: a holder, since the state is made with a watch.
struct ControllerSettingsHolder {
    std::unique_ptr<ControllerSettings::State> state;
};

}  // namespace

ControllerSettings::State::State(std::unique_ptr<ControllerWatch> ownWatch) : watch(std::move(ownWatch)) {}

ControllerSettings::State::~State() {
    // The observers hold a bare pointer to this state, so they must be forgotten before it goes.
    if (stopObserving) stopObserving();
    if (watch) watch->stop();
}

MIDIController ControllerSettings::ownEntry() { return MIDIController{kOwnID, "Tessaron", "Tessaron"}; }

// ---- What shows -----------------------------------------------------------------------------------

bool ControllerSettings::showingOwn() const {
    // With nothing plugged in Tessaron's own controller shows, whatever was chosen before.
    return state.watch->controllers.get().empty() || state.chosen == kOwnID;
}

// Tries the chosen controller, then the one touched last, then the first in the list. A chosen or
// touched id that is no longer plugged in falls through to the next rule. The own controller is
// not in the list, so when it is chosen this can still give another one: ask showingOwn() first.
std::optional<MIDIController> ControllerSettings::shownController() const {
    const std::vector<MIDIController>& list = state.watch->controllers.get();
    if (state.chosen)
        for (const MIDIController& c : list)
            if (c.id == *state.chosen) return c;
    if (const std::optional<std::int32_t> touched = state.watch->lastTouched.get())
        for (const MIDIController& c : list)
            if (c.id == *touched) return c;
    if (!list.empty()) return list.front();
    return std::nullopt;
}

std::int32_t ControllerSettings::shownID() const {
    if (showingOwn()) return kOwnID;
    const std::optional<MIDIController> shown = shownController();
    return shown ? shown->id : kOwnID;
}

ControllerProfile ControllerSettings::ownProfile() const {
    return ControllerProfile::own(model.ownControllerFinish());
}

// Empty when a plugged-in controller's name matches no known profile. The gallery, the pad set and
// sharing all depend on this, so they are absent for such a controller.
std::optional<ControllerProfile> ControllerSettings::shownProfile() const {
    if (showingOwn()) return ownProfile();
    const std::optional<MIDIController> shown = shownController();
    if (!shown) return std::nullopt;
    return ControllerProfile::matching(shown->name);
}

// Empty for an unknown layout, but also for a known one that plays its default pad set;
// shownProfile() tells the two apart.
std::optional<PadSet> ControllerSettings::padSet() const {
    const std::optional<ControllerProfile> profile = shownProfile();
    if (!profile) return std::nullopt;
    return model.chosenPadSet(profile->model);
}

std::optional<ControllerProfile> ControllerSettings::playingProfile() const {
    const std::optional<ControllerProfile> profile = shownProfile();
    if (!profile) return std::nullopt;
    const std::optional<PadSet> set = model.chosenPadSet(profile->model);
    // The chosen set's jobs are laid over the profile. Without a set the profile's own jobs stand.
    return set ? profile->applying(set->jobs) : *profile;
}

std::vector<MIDIController> ControllerSettings::offered() const {
    const std::vector<MIDIController>& list = state.watch->controllers.get();
    // With nothing plugged in there is nothing to choose between, so the list is empty rather than
    // holding the own entry alone.
    if (list.empty()) return {};
    std::vector<MIDIController> all{ownEntry()};
    all.insert(all.end(), list.begin(), list.end());
    return all;
}

// Names the last strike on the shown controller by its key and its time. The time makes two
// strikes on the same pad differ, so update() notices the second one. Empty when the watch has no
// last key, or no strike of that key, for this controller.
std::optional<std::string> ControllerSettings::strikeKey() const {
    const std::int32_t id = shownID();
    const auto& keys = state.watch->lastKey.get();
    const auto key = keys.find(id);
    if (key == keys.end()) return std::nullopt;
    const auto& struck = state.watch->struck.get();
    const auto mine = struck.find(id);
    if (mine == struck.end()) return std::nullopt;
    const auto strike = mine->second.find(key->second);
    if (strike == mine->second.end()) return std::nullopt;
    return key->second.padSetKey() + "@" + controllerSettingsSeconds(strike->second.at);
}

bool ControllerSettings::galleryShown() const { return !state.editing && shownProfile().has_value(); }

// ---- What the pane does ---------------------------------------------------------------------------

void ControllerSettings::choose(std::int32_t id) const { state.chosen = id; }

void ControllerSettings::open() const { state.editing = true; }

void ControllerSettings::pickPart(int index) const {
    const std::optional<ControllerProfile> profile = shownProfile();
    if (!profile || index < 0 || index >= static_cast<int>(profile->parts.size())) return;
    const ControllerPart& part = profile->parts[static_cast<std::size_t>(index)];
    // Parts that have neither a key nor a screen can't be picked; a click on one leaves the
    // earlier pick as it was.
    if (part.key || part.kind.is == ControllerPart::Kind::Case::screen) state.picked = index;
}

void ControllerSettings::focus() const {
    const std::optional<std::string> asked = model.controllerFocus.get();
    if (!asked) return;
    // The request is taken out of the model before it is acted on, so it is served once, even when
    // no controller answers to it.
    model.controllerFocus.set(std::nullopt);
    if (*asked == "Tessaron") {
        state.chosen = kOwnID;
    } else {
        const std::vector<MIDIController>& list = state.watch->controllers.get();
        const MIDIController* found = nullptr;
        for (const MIDIController& c : list) {
            const std::optional<ControllerProfile> profile = ControllerProfile::matching(c.name);
            // Controllers are matched by their profile's model, not by their name, and the first
            // of two alike wins.
            if (profile && profile->model == *asked) {
                found = &c;
                break;
            }
        }
        // The message is all that happens here: the controller shown and the editing state stay as
        // they were.
        if (!found) {
            model.showMessage(kFocusAbsent);
            return;
        }
        state.chosen = found->id;
    }
    state.editing = false;
}

// Brings the pane's state up to date with the watch and the model; `appeared` is what paneState()
// reported. The order matters: the focus is settled first, because it can change which controller
// shows, and the pick, the strike and the name draft all follow from that controller.
void ControllerSettings::update(bool appeared) const {
    ControllerWatch& watch = *state.watch;
    if (appeared) {
        watch.start();
        for (const int number : {70, 71, 72, 73}) {
            const auto cc = static_cast<std::uint8_t>(number);
            // Sets a middle level only where the own controller has no value yet, so a dial
            // already turned keeps its place.
            if (!watch.value(kOwnID, cc)) watch.values.modify([cc](auto& all) { all[kOwnID][cc] = 0.5; });
        }
        // Asked without a comparison, since a focus may have been requested before this state
        // existed.
        focus();
    } else if (model.controllerFocus.get() != state.focusSeen) {
        focus();
    }
    // Read again after focus(), which empties the request. Storing the emptied value lets the same
    // controller be asked for twice in a row: the second request differs from empty and so counts
    // as new.
    state.focusSeen = model.controllerFocus.get();

    // Another controller shown, or another model under the same id (ALSA hands client numbers out
    // again): the picked part belonged to the other one.
    const std::optional<ControllerProfile> profile = shownProfile();
    const std::pair<std::int32_t, std::string> shown{shownID(), profile ? profile->model : std::string()};
    // The first pass has nothing to compare with and clears nothing. This comes before the strike
    // below, so that a strike which brings up another controller keeps the part it picks.
    if (state.shownSeen && *state.shownSeen != shown) state.picked.reset();
    state.shownSeen = shown;

    // A new strike on the shown controller picks the part it struck.
    const std::optional<std::string> strike = strikeKey();
    // Switching to a controller that was struck earlier also changes the strike, so its last
    // struck part is picked. A strike that becomes empty is remembered but picks nothing.
    if (strike != state.strikeSeen) {
        state.strikeSeen = strike;
        const auto& keys = watch.lastKey.get();
        const auto key = keys.find(shown.first);
        if (strike && profile && key != keys.end()) {
            if (const std::optional<ControllerProfile::Match> match = profile->partIndex(key->second))
                state.picked = match->index;
        }
    }

    // The name field follows the pad set: another set replaces the draft, a renamed one shows its new
    // name unless the field is being typed in.
    const std::optional<PadSet> set = padSet();
    const std::optional<Uuid> setID = set ? std::optional(set->id) : std::nullopt;
    const std::optional<std::string> name = set ? std::optional(set->name) : std::nullopt;
    // The outer optional is empty until a set has been looked at; the inner one is empty for the
    // default set. Going from a set of the user's to the default one thus counts as a change and
    // empties the draft.
    if (!state.padSetSeen || *state.padSetSeen != setID) {
        state.draftName = name.value_or("");
    } else if (name != state.nameSeen && !state.naming) {
        state.draftName = name.value_or("");
    }
    state.padSetSeen = setID;
    state.nameSeen = name;
}

// ---- The header -----------------------------------------------------------------------------------

std::string ControllerSettings::backTitle() const {
    const std::optional<MIDIController> shown = shownController();
    const std::string name = showingOwn() || !shown ? std::string("Tessaron") : shown->name;
    return "\u2039 " + name + " pad sets";
}

void ControllerSettings::commitName() const {
    if (const std::optional<PadSet> set = padSet(); set && state.draftName != set->name)
        model.renamePadSet(set->id, state.draftName);
    // The set is read again so that the field shows the name as the model holds it after the
    // rename. Storing it as seen keeps update() from taking this rename for one made elsewhere.
    // With no pad set the draft is emptied.
    const std::optional<PadSet> stored = padSet();
    state.draftName = stored ? stored->name : std::string();
    state.nameSeen = stored ? std::optional(stored->name) : std::nullopt;
}

void ControllerSettings::back() const {
    // The name is committed while the pane still edits its set, so leaving the editor keeps what
    // was typed.
    commitName();
    state.editing = false;
    state.picked.reset();
}

std::string ControllerSettings::blurb() const {
    const bool known = shownProfile().has_value();
    // This case comes first and covers the own controller too, whose profile is known at all
    // times. The own text below therefore shows only once a pad set is chosen for it.
    if (known && !padSet())
        return "The default pad set, as Tessaron sets it. Change a part, here or on the controller, and the "
               "change goes into a new pad set of yours.";
    if (showingOwn())
        return "Tessaron's own controller. Click a pad, a key, a dial or the screen to change it, and drag "
               "the case to turn it. Plug in a MIDI controller and it's here too.";
    if (known)
        return "Press a pad or turn a knob, here or on the controller, to change what it does in live mode. "
               "Drag the case to turn it.";
    return "Tessaron doesn't know this one's layout, so it's drawn as you play it, and plays by Tessaron's "
           "own.";
}

std::string ControllerSettings::summary() const {
    // An unknown controller gets a profile learned from the keys the watch has heard from it so
    // far, which is an empty list before the first strike.
    std::optional<ControllerProfile> profile = shownProfile();
    if (!profile) {
        const std::optional<MIDIController> shown = shownController();
        const MIDIController c = shown.value_or(ownEntry());
        const auto& heard = state.watch->heard.get();
        const auto keys = heard.find(c.id);
        profile = ControllerProfile::learned(
            c.name, c.maker, keys != heard.end() ? keys->second : std::vector<MIDIControlKey>{});
    }
    return profile->model + " \u00b7 " + profile->summary;
}

bool ControllerSettings::canShare() const { return padSet().has_value() && shownProfile().has_value(); }

void ControllerSettings::share(const DeviceStudio& studio) const {
    const std::optional<PadSet> set = padSet();
    // The profile goes along as it stands, without the set's jobs applied; the set itself is
    // passed by its id. The anchor is passed by address and belongs to the pane's state.
    const std::optional<ControllerProfile> standard = shownProfile();
    if (!set || !standard) return;
    Sharing::share(model, set->id, *standard, &state.shareAnchor, padSetShareColours(studio));
}

void ControllerSettings::openLiveMode() const {
    model.settingsOpen.set(false);
    model.setLiveMode(true);
}

// ---- State ------------------------------------------------------------------------------------------

ControllerSettings::State& ControllerSettings::paneState(AppModel& model, const char* id, bool* appeared) {
    // The state is made at the first call for an id, and `appeared` is true for that call alone.
    // The caller hands it to update(), which then starts the watch.
    ControllerSettingsHolder& holder =
        KitContext::current().state<ControllerSettingsHolder>(ImGui::GetID(id));
    if (appeared) *appeared = false;
    if (!holder.state) {
        holder.state = std::make_unique<State>(model.services().makeControllerWatch());
        if (appeared) *appeared = true;
        // The name field loses its focus, and so commits what was typed, when the pane goes with the
        // settings (Esc while typing) or with its section.
        State* state = holder.state.get();
        const auto leave = [&model, state] {
            if (!state->naming) return;
            // Cleared before the commit, so that if both observers fire the second finds nothing
            // left to do.
            state->naming = false;
            ControllerSettings{model, *state}.commitName();
        };
        const auto open = model.settingsOpen.observe([&model, leave] {
            if (!model.settingsOpen.get()) leave();
        });
        const auto section = model.settingsSection.observe([&model, leave] {
            if (model.settingsSection.get() != SettingsSection::controllers) leave();
        });
        // The model is held weakly, because this state may be destroyed after it; then there is
        // nothing to forget.
        state->stopObserving = [life = model.weak(), open, section] {
            if (AppModel* m = life.lock()) {
                m->settingsOpen.forget(open);
                m->settingsSection.forget(section);
            }
        };
    }
    return *holder.state;
}

}  // namespace tessaron
