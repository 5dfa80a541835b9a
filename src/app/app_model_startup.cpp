// The start-up of the central model: every stored setting read once, in a fixed order, then the saved
// look, the libraries, the picture list and the playlist rebuilt from the paths that still exist, the
// last song opened and the watchers that run for the whole process started. Nothing is shown or asked:
// every missing or unusable value silently gives its fallback, and no key read here is written back at
// start-up (the opening of the song saves the playlist, as it always does). The exceptions are stored
// data that could not be read and a store that could not be opened: the message line says so once.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "app/app_model.h"
#include "app/settings_reading.h"
#include "export/waiting_videos.h"
#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "platform/core/guarded_file.h"
#include "platform/core/json.h"
#include "platform/core/unreadable.h"
#include "platform/store/defaults.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

// What a refused value of the store holds, as the message about it names it.
std::string storedWhat(std::string_view key) {
    if (key == settings::controllerPadSets.name) return "your pad sets";
    if (key == settings::stack.name) return "your layers";
    if (key == settings::scenes.name) return "your scenes";
    if (key == settings::presets.name) return "your presets";
    if (key == settings::mappings.name) return "your links";
    if (key == settings::miniDevices.name) return "your devices";
    return "a setting";
}

// A song is only ever opened from a plain file (or a link to one): a named pipe would block the opening
// for good and a device would never end.
bool isSongFile(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// "a", "a and b", "a, b and c".
std::string joinedWords(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
        text += words[i];
    }
    return text;
}

// What the user calls the data under a store key.
std::string wordForKey(std::string_view key) {
    if (key == settings::stack.name) return "look";
    if (key == settings::scenes.name) return "scenes";
    if (key == settings::presets.name) return "presets";
    return "settings";
}

// One line for everything start-up could not read: what it was and whether its copies were kept (an
// empty path is a copy that could not be written). None when everything read.
std::optional<std::string> unreadableMessage(
    const std::vector<std::pair<std::string, std::filesystem::path>>& lost) {
    if (lost.empty()) return std::nullopt;
    std::vector<std::string> words;
    int kept = 0;
    for (const char* order : {"look", "scenes", "presets", "settings"}) {
        for (const auto& [word, keptAt] : lost) {
            if (word == order) {
                words.push_back(word);
                break;
            }
        }
    }
    for (const auto& item : lost) kept += item.second.empty() ? 0 : 1;
    const std::string folder = unreadableFolder().string();
    std::string text =
        "Your saved " + joinedWords(words) + " couldn't be read, so Tessaron started without them";
    if (kept == static_cast<int>(lost.size())) return text + ". A copy is kept in " + folder + ".";
    if (kept == 0) return text + ", and no copy could be kept in " + folder + ".";
    return text + ". Copies of some are kept in " + folder + "; the others couldn't be kept.";
}

// Puts the batches an earlier run kept waiting into the ready list, when no other Tessaron shares the
// working folder (a running one's batches are its own). The folder holding kept videos whose record is
// gone: the batch's own when there is one such, else the folder of all kept batches.
std::optional<std::filesystem::path> restoreWaitingVideos(AppModel& model,
                                                          const std::optional<WorkFolder>& work) {
    if (!work || !work->wasSole()) return std::nullopt;
    const WaitingVideos waiting(work->path());
    WaitingVideos::Found kept = waiting.restore();
    model.exportsReady.set(std::move(kept.batches));
    if (kept.unlisted.empty()) return std::nullopt;
    return kept.unlisted.size() == 1 ? kept.unlisted.front() : waiting.folder();
}

// Whether the look's picture or video is there but must not be read: no plain file, or too large.
bool isRefusedMedia(const std::filesystem::path& path) {
    const GuardedKind kind =
        MediaSource::kind(path) == MediaSource::Kind::video ? GuardedKind::video : GuardedKind::picture;
    const FileResult guarded = checkGuarded(path, kind);
    return guarded.failure == FileFailure::notRegular || guarded.failure == FileFailure::tooLarge;
}

bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// A file's path in the one form the lists compare by.
std::filesystem::path standardPath(const std::filesystem::path& path) { return path.lexically_normal(); }

// Card tabs: entries keyed by a card id's text and holding "Shape", "Layer" or "Music"; other entries
// are dropped, and a value that is not text drops the whole table.
std::map<Uuid, CardTab> readCardTabs(const Defaults& defaults) {
    std::map<Uuid, CardTab> tabs;
    for (const auto& [key, name] : readTable<std::string>(defaults, settings::cardTabs)) {
        std::optional<Uuid> id = Uuid::parse(key);
        std::optional<CardTab> tab = enumFromName<CardTab>(name);
        if (id && tab) {
            tabs[*id] = *tab;
        }
    }
    return tabs;
}

}  // namespace

// The fields whose values come from the settings and loaders, in the order they are read.
void AppModel::readSettings() {
    const Defaults& d = m_defaults;

    pictureClips.set(loadPictureClips());
    tempoFixes = readLenientTable<std::vector<double>>(m_defaults, settings::tempo);

    Loaded<SceneBook> savedBook = SceneBook::load(m_defaults);
    if (savedBook.unreadable) m_bookKeptAt = savedBook.keptAt;
    book.set(savedBook.value ? std::move(*savedBook.value) : SceneBook());

    padBook.set(m_services.loadPadBook(m_defaults));
    controllerKeyboard.set(
        readLenientTable<std::map<std::string, std::string>>(m_defaults, settings::controllerKeyboard));
    templates.set(Template::builtIn());

    panelHidden.set(readFlag(d, settings::panelHidden));
    glideBeats.set(validGlideBeats(d.find(settings::glideBeats).value_or(settings::glideBeats.fallback)));

    miniLayout.set(readName<MiniLayout>(d, settings::miniLayout));
    miniFinish.set(d.find(settings::miniFinish));
    controllerFinish.set(d.find(settings::controllerFinish));
    controllerFace.set(readOptionalName<MiniFace>(d, settings::controllerFace));
    miniFace.set(readName<MiniFace>(d, settings::miniFace));
    miniKey.set(readName<MiniKey>(d, settings::miniKey));
    miniFloats.set(readFlag(d, settings::miniFloats));
    miniAllSpaces.set(readFlag(d, settings::miniAllSpaces));
    miniFades.set(readFlag(d, settings::miniFades));
    miniTimeLeft.set(readFlag(d, settings::miniTimeLeft));
    miniScaleShown.set(1.0);
    miniScale = loadMiniScale();

    myPresets.set(EffectPreset::loadMine(m_defaults));
    mappings.set(m_services.loadMappings());
    showsCardPreviews.set(readFlag(d, settings::cardPreviews));

    videoFPS.set(60);
    std::filesystem::path refusedLibrary;
    exportShelf.set(m_services.loadExportShelf(&refusedLibrary));
    if (!refusedLibrary.empty()) m_refusedAtStart.push_back(refusedLibrary.string());
    exportSound.set(true);
    exportShapes.set(readNameList<VideoFormat>(d, settings::exportShapes));
    exportKind.set(readName<VideoKind>(d, settings::exportKind));
    exportSongSetups = m_services.loadExportSongSetups(*this);
    std::filesystem::path folder(d.find(settings::exportFolder).value_or(std::string()));
    exportFolder.set(
        isFolder(folder) ? folder : (m_services.moviesFolder ? m_services.moviesFolder() : videosFolder()));

    double sensitivity = d.find(settings::listenSensitivity).value_or(settings::listenSensitivity.fallback);
    listenSensitivity.set(std::clamp(sensitivity, 0.0, 1.0));
    std::map<std::string, double> syncs = readTable<double>(d, settings::listenSyncs);
    for (auto& [key, seconds] : syncs) {
        seconds = std::clamp(seconds, -maxSyncOffset, maxSyncOffset);
    }
    listenSyncs.set(std::move(syncs));
    preferredInput.set(loadPreferredInput());
}

// The body of start-up, after every field holds its first value.
void AppModel::startUp() {
    Defaults& d = m_defaults;

    cleanTemporaryFolder();
    miniScaleShown.set(miniScale);

    stageShape.set(readName<StageShape>(d, settings::stageShape));
    quality.set(readName<StageQuality>(d, settings::stageQuality));
    videoFormat.set(decodeLegacyVideoFormat(d.find(settings::videoFormat).value_or(std::string()))
                        .value_or(VideoFormat::stage));
    exportWhat.set(readName<ExportWhat>(d, settings::exportWhat));
    exportSound.set(readFlag(d, settings::exportSound));
    videoQuality.set(readName<VideoQuality>(d, settings::videoQuality));
    videoFPS.set(validVideoFPS(d.find(settings::videoFPS).value_or(settings::videoFPS.fallback)));

    // Tessaron has run on this account before when it ever stored a theme or showed the Welcome.
    const bool firstRun = !d.contains(settings::theme) && !d.contains(settings::welcomeSeen);
    m_services.startDiscoveryCount(firstRun);
    whatsNew.set(m_services.whatsNewOnLaunch(firstRun));
    if (!readFlag(d, settings::welcomeSeen)) {
        welcome.set(true);
        // The welcome pages go first; the notes, whose version now counts as seen, open once they close.
        if (std::optional<WhatsNew> notes = whatsNew.get()) {
            whatsNew.set(std::nullopt);
            auto held = std::make_shared<std::optional<WhatsNew>>(std::move(notes));
            welcome.setHook([this, held](const bool& was) {
                if (was && !welcome.get() && *held) whatsNew.set(std::exchange(*held, std::nullopt));
            });
        }
    }

    themeID.set(d.get(settings::theme));
    followsSystem.set(readFlag(d, settings::themeFollowsSystem));
    cardTabs.set(readCardTabs(d));

    Loaded<Stack> saved = Stack::load(m_defaults);
    stack.set(saved.value ? std::move(*saved.value) : Stack::starter());

    // A stack with picture layers or finishing cards opens on the whole mix; the scope follows.
    if (!stack.get().upper.empty() || !stack.get().finish.empty()) {
        shownLayer.set(LayerRef::all());
    } else {
        shownLayer.set(LayerRef::base());
    }

    bool midiLinks = std::any_of(mappings.get().begin(), mappings.get().end(), [](const ControlMapping& m) {
        return m.trigger.kind != ControlMapping::Trigger::Kind::key;
    });
    if (midiLinks) {
        MainQueue::shared().post([model = weak()] {
            if (AppModel* m = model.lock()) {
                m->startMIDIInput();
            }
        });
    }

    if (!stack.get().layers.empty()) {
        Uuid first = stack.get().layers.front().id;
        expandedLayers.set({first});
        expandedLayer.set(first);
    }

    player->onFinished = [model = weak()] {
        if (AppModel* m = model.lock()) {
            m->songFinished();
        }
    };

    if (const std::optional<std::string>& mediaPath = stack.get().source.mediaPath;
        mediaPath && isFile(*mediaPath)) {
        if (isRefusedMedia(*mediaPath)) {
            m_refusedAtStart.push_back(std::filesystem::path(*mediaPath).filename().string());
        } else {
            media.set(m_services.openMedia(*mediaPath));
        }
    }

    std::vector<Path> found;
    for (const std::string& path : readLenientList(m_defaults, settings::pictures)) {
        if (isFile(path)) {
            const Path listed = standardPath(path);
            if (std::find(found.begin(), found.end(), listed) == found.end()) found.push_back(listed);
        } else {
            picturesAway.push_back(path);
        }
    }
    if (media.get()) {
        Path shown = standardPath(media.get()->url());
        if (std::find(found.begin(), found.end(), shown) == found.end()) {
            found.push_back(shown);
        }
    }
    pictures.set(std::move(found));
    pictureAuto.set(readName<PictureAuto>(d, settings::picturesAuto));
    videoPace.set(readName<VideoPace>(d, settings::videoPace));

    std::vector<std::string> stored = readLenientList(m_defaults, settings::playlist);
    std::vector<std::string> existing;
    for (const std::string& path : stored) {
        if (isSongFile(path)) {
            existing.push_back(path);
        } else {
            songsAway.push_back(path);
        }
    }
    if (!existing.empty()) {
        playlist.set(std::vector<Path>(existing.begin(), existing.end()));
        chooseAndOpenSong(stored, existing);
    }
    // A file that is no plain file (a named pipe, a device) or far too large is named once, after the
    // song's opening has said its own.
    if (!m_refusedAtStart.empty() && !message.get())
        message.set("Couldn't open " + joinedWords(m_refusedAtStart) + ".");
    m_refusedAtStart.clear();

    // Stored data that could not be read was kept aside (by the store, or by its loader) before anything
    // could save over it; say so once, on the message line, until something replaces it.
    std::vector<std::pair<std::string, std::filesystem::path>> lost;
    for (const UnreadableValue& value : d.unreadable())
        lost.emplace_back(wordForKey(value.key), value.keptAt);
    if (saved.unreadable) lost.emplace_back("look", saved.keptAt);
    if (m_bookKeptAt) lost.emplace_back("scenes", *m_bookKeptAt);
    if (std::optional<std::string> text = unreadableMessage(lost)) {
        m_startNotice = *text;
    } else if (d.openResult().failure == StoreFailure::open) {
        m_startNotice = "Tessaron couldn't open its settings at " + d.file().string() +
                        ", so it started with the standard settings and keeps changes only until it quits.";
    } else if (d.openResult().failure == StoreFailure::corrupt) {
        m_startNotice =
            "Tessaron's settings couldn't be read, so it started with the standard settings. "
            "The old file is kept at " +
            d.movedAside().string() + ".";
    }
    // The videos that waited when an earlier run ended (a logout, a crash) are offered again, on the
    // header's chip; those whose record is gone are named, unless something lost says more.
    const std::optional<std::filesystem::path> unlisted = restoreWaitingVideos(*this, m_workFolder);
    // What was lost matters more than a song that would not open; a song opening later leaves it.
    if (m_startNotice) {
        message.set(*m_startNotice);
    } else if (unlisted) {
        message.set("Unsaved videos from an earlier run are in " + unlisted->string() + ".");
    }
    // Settings that stop saving midway say so, as a store that never opened does at the start.
    d.onWriteFailing([model = weak()] {
        MainQueue::shared().post([model] {
            if (AppModel* m = model.lock())
                m->message.set("Tessaron couldn't save its settings at " + m->m_defaults.file().string() +
                               ", so changes last only until it quits.");
        });
    });

    // A value grown past what the store takes (a pad-set book, a look) is kept for this run only: say so.
    d.onValueRefused([model = weak()](std::string_view key) {
        MainQueue::shared().post([model, what = storedWhat(key)] {
            if (AppModel* m = model.lock())
                m->message.set("Couldn't save " + what + ", so this change lasts only until Tessaron quits.");
        });
    });

    appearanceObservation = m_services.watchAppearance([model = weak()](bool isLight) {
        if (AppModel* m = model.lock()) {
            m->systemIsLight.set(isLight);
        }
    });

    if (m_services.loadMiniDevices) m_services.loadMiniDevices(*this);
    m_services.watchAudioDevices(*this);

    if (readFlag(d, settings::listenOn) && readFlag(d, settings::listenExplained)) {
        MainQueue::shared().post([model = weak()] {
            if (AppModel* m = model.lock()) {
                m->m_services.startListening(*m);
            }
        });
    }
}

// A stored index that points at a song that has gone moves on to the next song that still exists, and
// falls back to the first song only when no later one exists.
void AppModel::chooseAndOpenSong(const std::vector<std::string>& stored,
                                 const std::vector<std::string>& existing) {
    std::int64_t last = static_cast<std::int64_t>(stored.size()) - 1;
    std::int64_t i = std::clamp(m_defaults.get(settings::playlistIndex), std::int64_t{0}, last);
    std::int64_t open = 0;
    // `existing` is `stored` without the songs that have gone, in the same order: walking both side by
    // side gives each stored entry its own place, also when a song is listed more than once.
    std::size_t e = 0;
    for (std::int64_t s = 0; s <= last && e < existing.size(); ++s) {
        if (existing[e] != stored[static_cast<std::size_t>(s)]) continue;  // gone
        if (s >= i) {
            open = static_cast<std::int64_t>(e);
            break;
        }
        ++e;
    }
    loadSong(open, false);
    if (analyzing.get()) m_restoredAnalysisToken = analysisToken;
}

void AppModel::cleanTemporaryFolder() {
    std::filesystem::path folder = m_services.workFolder ? m_services.workFolder() : workFolderPath();
    if (folder.empty()) {
        return;
    }
    // Held for the whole run: while this Tessaron runs, no other one removes anything in the folder.
    m_workFolder = WorkFolder::open(folder, true);
    // The same lock says no other Tessaron is writing, so what saves killed midway left can go: half-written
    // templates, export libraries and kept copies of unreadable data.
    if (m_workFolder && m_workFolder->wasSole()) {
        Template::removeLeftovers();
        if (const std::filesystem::path data = dataFolder(); !data.empty()) removeAtomicWriteLeftovers(data);
        removeAtomicWriteLeftovers(unreadableFolder());
        // A save an earlier run was making when it ended leaves nothing half-copied behind; its video
        // still waits (restoreWaitingVideos).
        WaitingVideos(m_workFolder->path()).removeCutOffSaves();
    }
}

}  // namespace tessaron
