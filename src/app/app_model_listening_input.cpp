// What plays and whether it plays, the stage's size for its shape, the song's volume step with its
// overlay, the choice of the input to listen to, and the picture chooser.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "app/app_model.h"
#include "platform/core/rounding.h"
#include "sources/open_panel.h"
#include "sources/song_services.h"
#include "stage/media_source.h"

namespace tessaron {

// ---------------------------------------------------------------------------------------------------
// Values for the views

std::optional<std::string> AppModel::playingTitle() const {
    TESSARON_ASSERT_MAIN();
    // While listening, the playlist is never consulted: the listener's track names the title, and
    // with no listener or no track the text falls back to a description of what is heard.
    if (listening.get()) {
        if (const ActiveListener* listener = activeListener(*this)) {
            if (std::optional<LiveTrack> track = listener->track()) return track->title;
        }
        return "Live from " + m_services.heardDescription(*this);
    }
    const std::int64_t at = index.get();
    // The index is signed and is checked before the cast, because a negative value cast to size_t
    // would become a huge position. An empty playlist also ends here.
    if (at < 0 || at >= static_cast<std::int64_t>(playlist.get().size())) return std::nullopt;
    return songTagsFor(playlist.get()[static_cast<std::size_t>(at)]).title;
}

// Playing is the default while listening. Without a remote app, a listener or a track there is
// nothing to report a pause, so only a track that says it is not playing gives false.
bool AppModel::listeningPlays() const {
    TESSARON_ASSERT_MAIN();
    if (!listening.get()) return false;
    if (!m_services.remoteApp(*this)) return true;
    const ActiveListener* listener = activeListener(*this);
    if (!listener) return true;
    const std::optional<LiveTrack> track = listener->track();
    return track ? track->playing : true;
}

std::pair<std::int64_t, std::int64_t> AppModel::stagePixelSize() const {
    TESSARON_ASSERT_MAIN();
    const std::optional<double> shapeAspect = aspect(stageShape.get());
    if (!shapeAspect || stagePixels.first < 1) return stagePixels;
    const double height = roundHalfAway(static_cast<double>(stagePixels.first) / *shapeAspect);
    return {stagePixels.first, std::max<std::int64_t>(2, static_cast<std::int64_t>(height))};
}

// A missing listener, timing key or stored entry each mean a sync of 0. The lookup uses find, so
// asking never adds an entry.
double AppModel::listenSync() const {
    TESSARON_ASSERT_MAIN();
    const std::shared_ptr<ListenerPort>& listener = listenerBox.get();
    if (!listener) return 0;
    const std::optional<std::string> key = listener->timingKey();
    if (!key) return 0;
    const auto entry = listenSyncs.get().find(*key);
    return entry == listenSyncs.get().end() ? 0 : entry->second;
}

std::optional<std::string> AppModel::timingName() const {
    TESSARON_ASSERT_MAIN();
    const ActiveListener* listener = activeListener(*this);
    return listener ? listener->timingName() : std::nullopt;
}

// ---------------------------------------------------------------------------------------------------
// The input

void AppModel::chooseInput(std::optional<InputChoice> input) {
    TESSARON_ASSERT_MAIN();
    const ActiveListener* listener = activeListener(*this);
    // Clearing the choice also has to move a running listener off its input; one that has no input
    // is left alone.
    if (!input) {
        preferredInput.set(std::nullopt);
        if (listener && listener->input()) m_services.listenToApp(*this, std::nullopt);
        return;
    }
    if (listening.get()) {
        // Choosing the input already being heard changes nothing, so the running listener is not
        // restarted.
        if (listener && listener->input() == input) return;
        m_services.listenToInput(*this, *input);
        return;
    }
    // Outside listening the choice is only remembered, and only once the microphone is permitted.
    // A refusal leaves the earlier preference in place.
    switch (m_services.microphone->status()) {
        case MicrophonePermission::Status::notDetermined:
            // The answer can arrive after the model is gone, so the callback holds it weakly and
            // carries its own copy of the input.
            m_services.microphone->request([model = weak(), input](bool granted) {
                AppModel* m = model.lock();
                if (!m) return;
                if (granted) {
                    m->preferredInput.set(input);
                } else {
                    m->showMessage(MicrophonePermission::refusedText);
                }
            });
            break;
        case MicrophonePermission::Status::granted:
            preferredInput.set(std::move(input));
            break;
        case MicrophonePermission::Status::denied:
        case MicrophonePermission::Status::restricted:
            showMessage(MicrophonePermission::refusedText);
            break;
    }
}

// ---------------------------------------------------------------------------------------------------
// The song's volume

void AppModel::nudgeVolume(double step) {
    TESSARON_ASSERT_MAIN();
    // A zero step returns before the overlay is shown or its timer renewed.
    if (listening.get() || step == 0) return;
    SongPlayer* song = songPlayer(*this);
    if (!song) return;
    const double old = song->volume();
    song->setVolume(old + step);
    // The roller ticks each time the volume crosses a tenth; the small bias keeps 0.3 in its own tenth.
    const auto tenth = [](double volume) { return static_cast<std::int64_t>(volume * 10 + 0.0001); };
    // The volume is read back from the player, so the tick follows what was really set. Going from
    // 0.28 to 0.33 moves from tenth 2 to 3 and ticks; 0.31 to 0.35 stays in 3 and does not.
    if (tenth(old) != tenth(song->volume())) m_services.haptics->perform(Haptics::Pattern::alignment);
    volumeShowing.set(true);
    // Each step gets a fresh token, which outdates the timers of earlier steps; the overlay
    // therefore hides 1.4 seconds after the last step, not the first.
    volumeToken = Uuid::random();
    MainQueue::shared().postAfter(1.4, [model = weak(), token = volumeToken] {
        if (AppModel* m = model.lock()) m->hideVolumeOverlay(token);
    });
}

void AppModel::hideVolumeOverlay(const Uuid& token) {
    TESSARON_ASSERT_MAIN();
    if (volumeToken == token && volumeShowing.get()) volumeShowing.set(false);
}

// ---------------------------------------------------------------------------------------------------
// The picture chooser

void pickModelPictures(AppModel& model) {
    TESSARON_ASSERT_MAIN();
    OpenPanelRequest request;
    request.title = "Pick images and videos, or a folder of them";
    request.acceptLabel = "Add";
    request.filterName = "Images and videos";
    request.mimeTypes = {"image/*", "video/*"};
    request.multiple = true;
    for (MediaSource::Kind kind : {MediaSource::Kind::image, MediaSource::Kind::video}) {
        for (const std::string& extension : MediaSource::extensions(kind)) request.addExtension(extension);
    }
    // Shared by both panels below. An empty choice opens nothing, and the weak reference lets the
    // panel outlive the model.
    auto done = [weak = model.weak()](std::vector<std::filesystem::path> chosen) {
        AppModel* m = weak.lock();
        if (m && !chosen.empty()) m->openFiles(chosen);
    };
    // A panel set on the model takes the place of the system one and gets the same request and
    // callback, but no handler for a panel that cannot be shown.
    if (model.mediaPanel) {
        model.mediaPanel(request, std::move(done));
    } else {
        showOpenPanel(request, std::move(done), [weak = model.weak()] {
            if (AppModel* m = weak.lock()) m->showMessage(kNoPanelMessage);
        });
    }
}

}  // namespace tessaron
