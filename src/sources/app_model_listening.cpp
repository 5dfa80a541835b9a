// Listening in the central model: starting and stopping it, replacing the listener when the user picks
// another application or input, the microphone question, the scan of the inputs, and the values the
// listening views read (its state, what is heard, the cover) with the seek of the heard player.
//
// One listener runs at a time, held in `listenerBox` while `listening` is on. A change of what is heard
// builds and starts the new listener before the old one stops, so a failed switch leaves the old sound
// playing. Every change of source empties the tempo taps and starts the engine afresh, so tempo and
// beats are found anew.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_model.h"
#include "audio/input_tap.h"
#include "audio/sound_listener.h"
#include "platform/core/serial_queue.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

constexpr const char* kCannotListen = "Couldn't listen to this computer. Check the sound settings.";
constexpr const char* kCannotSwitch = "Couldn't listen to this computer.";

// The scan of the inputs; it asks the sound server, so it stays off the main thread.
SerialQueue& inputsQueue() {
    // A function-local static is built on the first call and C++ makes that initialisation
    // thread-safe, so every scan shares this one queue and scans run in turn.
    static SerialQueue queue("tessaron.inputs");
    return queue;
}

// "Device", or "Device · pair" for a pair of channels of a larger device.
std::string inputName(const InputChoice& input) {
    // The pair is appended only when the choice carries one: device "Desk" with pair "3-4" reads
    // "Desk · 3-4", and without a pair just "Desk".
    return input.pair ? input.device + " · " + *input.pair : input.device;
}

// A null clock is accepted, so callers can reset without checking whether the model has one.
void resetEngine(AppModel& model) {
    if (StageClock* clock = stageClock(model)) clock->engine.reset();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Starting, switching and stopping

void useListeningServices(AppServices& services) {
    // These hooks only forward to the model's methods, so the rules on state, permission and order
    // live in one place below. useSongServices calls this to fill the listening half of the table.
    services.startListening = [](AppModel& model) { model.startListening(); };
    services.setListenOn = [](AppModel& model, bool on) {
        if (on) {
            model.startListening();
        } else {
            model.stopListening();
        }
    };
    services.remoteApp = [](const AppModel& model) { return model.remoteApp(); };
    services.listenToApp = [](AppModel& model, std::optional<std::string> app) {
        model.listenToApp(std::move(app));
    };
    services.listenToInput = [](AppModel& model, const InputChoice& input) { model.listenToInput(input); };
    services.heardDescription = [](const AppModel& model) { return model.heardDescription(); };
}

// Everything that can fail comes first: the listener is built and started in a local variable, and
// song, taps, engine and stored settings are touched only once it runs. A failed start therefore
// leaves a playing song alone.
void AppModel::startListening() {
    TESSARON_ASSERT_MAIN();
    if (listening.get()) return;
    // The first start explains listening first; the note's Listen stores "explained" and comes back.
    if (!m_defaults.get(settings::listenExplained) && !mini.get()) {
        // Only the introduction is raised here; listening stays off until a later call finds the
        // stored flag. With `mini` on this step is skipped, and the flag is then stored by the
        // successful start below.
        listenIntro.set(true);
        return;
    }
    std::optional<InputChoice> input;
    // Without a granted microphone the preferred input is passed over for this start but not
    // erased. An empty `input` stands for this computer's own sound.
    if (m_services.microphone->status() == MicrophonePermission::Status::granted)
        input = preferredInput.get();
    std::shared_ptr<ActiveListener> listener = makeListener(input);
    bool started = listener->start();
    if (!started && input) {
        // The input may be unplugged or busy: this computer's sound is better than nothing, and the
        // preferred input stays for the next start.
        listener = makeListener(std::nullopt);
        started = listener->start();
    }
    if (!started) {
        showMessage(kCannotListen);
        return;
    }
    if (SongPlayer* song = songPlayer(*this)) song->pause();
    armedScene.set(std::nullopt);
    taps.clear();
    resetEngine(*this);
    listenerBox.set(std::move(listener));
    // The listener is in `listenerBox` before `listening` turns on, so code that reacts to the
    // flag already finds a listener to ask.
    listening.set(true);
    message.set(std::nullopt);
    m_defaults.set(settings::listenOn, true);
    m_defaults.set(settings::listenExplained, true);
    // This comes after the box and the flag have changed, so the hook is handed a model already in
    // its new state. The same order is kept when stopping and when replacing the listener.
    m_services.setRecordingTap(*this);
}

// Calling this while nothing listens returns at once, which lets openSong call it without a check.
// `preferredInput` is left as it is, so the next start tries the same input again.
void AppModel::stopListening() {
    TESSARON_ASSERT_MAIN();
    if (!listening.get()) return;
    if (ActiveListener* listener = activeListener(*this)) listener->stop();
    listenerBox.set(nullptr);
    listening.set(false);
    // A question about an input that is still open is dropped, since its answer would have no
    // listening to switch.
    inputIntro.set(std::nullopt);
    m_defaults.set(settings::listenOn, false);
    armedScene.set(std::nullopt);
    taps.clear();
    resetEngine(*this);
    m_services.setRecordingTap(*this);
}

// The listener is configured but not started; callers start it and decide what a failure means. A
// factory in the services takes precedence over the standard SoundListener.
std::shared_ptr<ActiveListener> AppModel::makeListener(std::optional<InputChoice> input) {
    TESSARON_ASSERT_MAIN();
    std::unique_ptr<SoundListener> made = m_services.makeSoundListener
                                              ? m_services.makeSoundListener(input)
                                              : std::make_unique<SoundListener>(input);
    std::shared_ptr<ActiveListener> listener = ActiveListener::wrap(std::move(made));
    listener->setSensitivity(listenSensitivity.get());
    // The listener holds this callback, so a strong pointer to itself would be a cycle that keeps
    // it alive. Both weak pointers are locked when the callback runs, and a call after either
    // object has gone does nothing.
    listener->onSpeakers = [model = weak(), heard = std::weak_ptr<ActiveListener>(listener)] {
        AppModel* m = model.lock();
        std::shared_ptr<ActiveListener> l = heard.lock();
        if (m && l) m->applyListenSync(*l);
    };
    listener->onRefused = [model = weak()](MusicApp app) {
        if (AppModel* m = model.lock()) m->automationRefused(app);
    };
    return listener;
}

// Replaces the running listener. `input` empty means this computer's sound, optionally narrowed to
// `app`; when an input is given, `app` has no effect.
void AppModel::restartListening(std::optional<InputChoice> input, std::optional<std::string> app) {
    TESSARON_ASSERT_MAIN();
    std::shared_ptr<ActiveListener> fresh = makeListener(input);
    // Up to here only the local `fresh` exists, so returning drops it and the old listener stays
    // in `listenerBox`, still running.
    if (!fresh->start()) {
        showMessage(input ? "Couldn't listen to " + inputName(*input) + "." : std::string(kCannotSwitch));
        return;
    }
    if (ActiveListener* old = activeListener(*this)) old->stop();
    // The reference is taken before `fresh` is moved from. The box then shares ownership of the
    // same object, so `now` stays valid for the narrowing below.
    ActiveListener& now = *fresh;
    listenerBox.set(std::move(fresh));
    if (app && !input && now.only() != app) now.setOnly(app);
    taps.clear();
    resetEngine(*this);
    m_services.setRecordingTap(*this);
}

// An empty `app` means all of this computer's sound. A listener on an input has to be replaced by
// one on the computer, while a listener already on the computer is only narrowed or widened in
// place.
void AppModel::listenToApp(std::optional<std::string> app) {
    TESSARON_ASSERT_MAIN();
    if (!listening.get()) return;
    ActiveListener* listener = activeListener(*this);
    if (listener && listener->input()) {
        // Forgetting the input makes the next start listen to the computer too, instead of going
        // back to the input just left.
        preferredInput.set(std::nullopt);
        restartListening(std::nullopt, std::move(app));
        return;
    }
    if (listener && listener->only() != app) listener->setOnly(app);
    resetEngine(*this);
}

void AppModel::listenToInput(const InputChoice& input) {
    TESSARON_ASSERT_MAIN();
    switch (m_services.microphone->status()) {
        case MicrophonePermission::Status::notDetermined:
            // The answer can arrive long after this call returns, so the input is captured by
            // value and the model weakly. inputAnswered then finishes the switch.
            m_services.microphone->request([model = weak(), input](bool granted) {
                if (AppModel* m = model.lock()) m->inputAnswered(granted, input);
            });
            break;
        case MicrophonePermission::Status::granted:
            if (!listening.get()) return;
            preferredInput.set(input);
            restartListening(input, std::nullopt);
            break;
        case MicrophonePermission::Status::denied:
        case MicrophonePermission::Status::restricted:
            if (listening.get()) showMessage(MicrophonePermission::refusedText);
            break;
    }
}

void AppModel::inputAnswered(bool granted, const InputChoice& input) {
    TESSARON_ASSERT_MAIN();
    // Listening may have been stopped while the question was open; the answer then neither changes
    // the preferred input nor starts anything.
    if (!listening.get()) return;
    if (!granted) {
        showMessage(MicrophonePermission::refusedText);
        return;
    }
    preferredInput.set(input);
    restartListening(input, std::nullopt);
}

void AppModel::switchToInput(const InputChoice& input) {
    TESSARON_ASSERT_MAIN();
    if (!listening.get()) return;
    const ActiveListener* listener = activeListener(*this);
    // An empty input on the listener compares unequal to any choice, so moving from the computer's
    // sound to an input gets past this check. Picking the input already heard does nothing, which
    // avoids a needless restart and engine reset.
    if (listener && listener->input() == input) return;
    if (m_services.microphone->status() == MicrophonePermission::Status::notDetermined) {
        // The choice is only parked here, and the system's question is not asked yet. It is asked
        // when listenToInput is called with the permission still undetermined.
        inputIntro.set(input);
        return;
    }
    listenToInput(input);
}

void AppModel::refreshInputs() {
    TESSARON_ASSERT_MAIN();
    // The scan function is copied on the main thread, so the worker does not touch the model. The
    // result goes back through the main queue, where the weak pointer is locked.
    inputsQueue().async([model = weak(), scan = m_services.inputDevices] {
        std::vector<InputChoice> found = scan ? scan() : InputTap::inputDevices();
        MainQueue::shared().post([model, found = std::move(found)] {
            AppModel* m = model.lock();
            // An unchanged list is not set again, so a repeated scan that finds the same inputs
            // causes no update.
            if (m && m->inputChoices.get() != found) m->inputChoices.set(found);
        });
    });
}

void AppModel::applyListenSync(ActiveListener& listener) {
    TESSARON_ASSERT_MAIN();
    // Without a timing key there is nothing to look up, and the listener's present sync is left
    // alone. With a key but no stored entry it is set to 0, so a value from earlier speakers does
    // not carry over.
    const std::optional<std::string> key = listener.timingKey();
    if (!key) return;
    const auto entry = listenSyncs.get().find(*key);
    listener.setSync(entry == listenSyncs.get().end() ? 0.0 : entry->second);
}

void AppModel::automationRefused(MusicApp app) {
    TESSARON_ASSERT_MAIN();
    showMessage(refusalText(app));
}

// ---------------------------------------------------------------------------------------------------
// Its state and what is heard

AppModel::ListenState AppModel::listenState() const {
    // The order of the checks decides which state wins: a lost listener reads as unplugged even if
    // the microphone is also refused. Permission matters only for a listener on an input. With
    // listening off the answer is `hearing`, so views show no complaint.
    TESSARON_ASSERT_MAIN();
    if (!listening.get()) return ListenState::hearing;
    if (listenLost()) return ListenState::unplugged;
    const ActiveListener* listener = activeListener(*this);
    if (listener && listener->input() &&
        m_services.microphone->status() != MicrophonePermission::Status::granted) {
        return ListenState::notAllowed;
    }
    // Nothing refuses this computer's sound here, so never hearing anything is only quiet.
    return listenWaiting() || listenDeaf() ? ListenState::quiet : ListenState::hearing;
}

// This and the three queries below answer false when there is no listener, so callers need no null
// check.
bool AppModel::listenLost() const {
    const ActiveListener* listener = activeListener(*this);
    return listener && listener->lost();
}

bool AppModel::listenSounding() const {
    const ActiveListener* listener = activeListener(*this);
    return listener && listener->sounding();
}

bool AppModel::listenWaiting() const {
    const ActiveListener* listener = activeListener(*this);
    return listener && listener->waiting();
}

bool AppModel::listenDeaf() const {
    const ActiveListener* listener = activeListener(*this);
    return listener && listener->deaf();
}

std::optional<std::string> AppModel::listenOnly() const {
    const ActiveListener* listener = activeListener(*this);
    return listener ? listener->only() : std::nullopt;
}

std::vector<std::string> AppModel::listenApps() const {
    const ActiveListener* listener = activeListener(*this);
    return listener ? listener->apps() : std::vector<std::string>{};
}

std::shared_ptr<const MusicRemote::Picture> AppModel::listenArtwork() const {
    const ActiveListener* listener = activeListener(*this);
    // Artwork is given only while a track is known, so a cover is not shown without its song.
    return listener && listener->track() ? listener->artwork() : nullptr;
}

std::optional<MusicApp> AppModel::remoteApp() const {
    const ActiveListener* listener = activeListener(*this);
    if (!listener) return std::nullopt;
    const std::optional<MusicApp> app = listener->remoteApp();
    // An app that has refused control is reported as none, so callers do not offer controls for
    // it.
    if (!app || listener->refused().count(*app)) return std::nullopt;
    return app;
}

// The most specific source wins: the input, then the single chosen app, then the apps the listener
// reports. Those read "A", "A and B", or with three of them "3 apps"; with none it is "this
// computer".
std::string AppModel::heardDescription() const {
    const ActiveListener* listener = activeListener(*this);
    if (listener) {
        if (const std::optional<InputChoice> input = listener->input()) return inputName(*input);
    }
    if (std::optional<std::string> only = listenOnly()) return *only;
    const std::vector<std::string> apps = listenApps();
    switch (apps.size()) {
        case 0:
            return "this computer";
        case 1:
            return apps[0];
        case 2:
            return apps[0] + " and " + apps[1];
        default:
            return std::to_string(apps.size()) + " apps";
    }
}

void AppModel::seekListened(double fraction) {
    TESSARON_ASSERT_MAIN();
    const std::optional<std::pair<double, double>> progress = listenProgress();
    ActiveListener* listener = activeListener(*this);
    if (!progress || !listener) return;
    // NaN is handled apart because std::clamp would pass it through. A fraction of 0.25 with 200
    // as the second progress value seeks to 50, and 1.3 is held at 200.
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    listener->seek(f * progress->second);
}

}  // namespace tessaron
