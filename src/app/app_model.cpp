// AppModel's construction, the observers that run after a set of certain fields, and the first forms of
// the playlist operations that start-up relies on.
#include "app/app_model.h"

#include <algorithm>
#include <cctype>

#include "desktop/file_types.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"

namespace tessaron {

const std::set<std::string>& AppModel::songExtensions() {
    static const std::set<std::string> extensions(kSongExtensions.begin(), kSongExtensions.end());
    return extensions;
}

AppModel::AppModel(Defaults& defaults, AppServices services)
    : player(services.makePlayer()),
      live(services.makeLiveEngine()),
      liveWatch(services.makeControllerWatch()),
      templatePreviews(services.makeTemplatePreviews()),
      m_defaults(defaults),
      m_services(std::move(services)) {
    TESSARON_ASSERT_MAIN();
    readSettings();

    // The observers that run after every set of their field, equal or not. They are installed once the
    // stored values are in, so that reading a setting at start-up never writes it back.
    playlist.setHook([this](const std::vector<Path>&) { refreshSongTags(); });
    showsCardPreviews.setHook(
        [this](const bool&) { m_defaults.set(settings::cardPreviews, showsCardPreviews.get()); });
    preferredInput.setHook([this](const std::optional<InputChoice>&) { savePreferredInput(); });
    glidingStack.setHook([this](const std::optional<Stack>&) {
        if (!glidingStack.get() && panelGlide.get()) {
            panelGlide.set(std::nullopt);
        }
    });
    shownLayer.setHook([this](const LayerRef& previous) { shownLayerChanged(previous); });
    learning.setHook([this](const std::optional<ControlMapping::Action>&) {
        if (learning.get()) startMIDIInput();  // a MIDI control can be learned from the start
    });
    wrapLoop = [this] { keepInLoop(); };

    startUp();
}

// Releases what the fields hold and nothing else; deferred work finds the model gone through Weak.
AppModel::~AppModel() = default;

void AppModel::shownLayerChanged(const LayerRef& previous) {
    if (shownLayer.get() == previous) return;
    book.modify([&](SceneBook& b) { b.scope = shownLayer.get().key(); });
}

// ---------------------------------------------------------------------------------------------------
// Songs

void AppModel::loadSong(std::int64_t at, bool play) {
    TESSARON_ASSERT_MAIN();
    if (at < 0 || at >= static_cast<std::int64_t>(playlist.get().size())) {
        return;
    }
    index.set(at);
    savePlaylist();
    m_services.openSong(*this, at, play);
}

void AppModel::savePlaylist() {
    std::vector<std::string> paths;
    for (const Path& song : playlist.get()) {
        paths.push_back(song.string());
    }
    // Songs missing at start-up stay in the saved list, after the ones that exist, so that they come
    // back when their files do.
    for (const std::string& away : songsAway) {
        if (std::find(paths.begin(), paths.end(), away) == paths.end()) {
            paths.push_back(away);
        }
    }
    m_defaults.set(settings::playlist, paths);
    m_defaults.set(settings::playlistIndex, index.get());
}

void AppModel::songFinished() { songEnded(); }

SongTags AppModel::songTagsFor(const Path& song) const {
    if (auto it = songTags.get().find(song); it != songTags.get().end()) {
        return it->second;
    }
    SongTags tags;
    tags.title = SongTags::cleanTitle(song.stem().string());
    return tags;
}

void AppModel::refreshSongTags() {
    const std::vector<Path>& songs = playlist.get();
    std::map<Path, SongTags> next;
    for (const Path& song : songs) {
        next[song] = songTagsFor(song);
    }
    songTags.set(std::move(next));
}

}  // namespace tessaron
