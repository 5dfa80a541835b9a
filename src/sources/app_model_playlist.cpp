// The playlist: opening and dropping files, picking songs, opening a song, the end of a song, removing
// songs, the current song and its credit line.
#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "platform/core/serial_queue.h"
#include "platform/store/defaults.h"
#include "sources/file_gathering.h"
#include "sources/open_panel.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

SerialQueue& filesQueue() {
    static SerialQueue queue("tessaron.files");
    return queue;
}

}  // namespace

// Fills in the player, the live engine and the way to open a song, then hands the table on for the
// listening entries. The hooks keep no state of their own, since each gets its model as an
// argument.
void useSongServices(AppServices& services) {
    services.makePlayer = [] { return std::unique_ptr<SongPlayerPort>(SongPlayer::make()); };
    services.makeLiveEngine = [] { return std::unique_ptr<LiveEnginePort>(std::make_unique<StageClock>()); };
    services.openSong = [](AppModel& model, std::int64_t at, bool play) { model.openSong(at, play); };
    useListeningServices(services);
}

void AppModel::openFiles(const std::vector<Path>& paths) {
    TESSARON_ASSERT_MAIN();
    // A dropped home folder can take long to walk: the walk runs on its own queue and comes back here.
    filesQueue().async([paths, model = weak()] {
        // Only the copied paths are used on the worker. The model is locked again on the main
        // queue, so a model that has gone by then simply drops the result.
        GatheredFiles gathered = gatherFiles(paths);
        MainQueue::shared().post([model, gathered = std::move(gathered)] {
            if (AppModel* m = model.lock()) {
                m->openGathered(gathered.files, gathered.capped);
            }
        });
    });
}

// Sorts the files into songs and pictures, handles pictures first and songs after. Files of an
// unknown kind are skipped, and the complaint appears only when nothing usable is left.
void AppModel::openGathered(const std::vector<Path>& files, bool capped) {
    TESSARON_ASSERT_MAIN();
    std::vector<Path> songs;
    std::vector<Path> pics;
    for (const Path& file : files) {
        if (std::optional<FileKind> kind = fileKind(file)) {
            (*kind == FileKind::song ? songs : pics).push_back(file);
        }
    }
    if (songs.empty() && pics.empty()) {
        message.set(std::string("That isn't a song, an image or a video."));
        return;
    }
    if (!pics.empty()) {
        // The first new picture goes on stage; when all were listed already, the first dropped one.
        if (std::optional<std::int64_t> first = addPictures(pics)) {
            // addPictures returns the old length of the list, which is the place of the first new
            // picture. showPicture takes its path by value, so an entry of the list can be passed
            // directly.
            showPicture(pictures.get()[static_cast<std::size_t>(*first)]);
        } else {
            const Path wanted = pics.front().lexically_normal();
            const std::vector<Path>& list = pictures.get();
            auto listed = std::find_if(list.begin(), list.end(),
                                       [&](const Path& p) { return p.lexically_normal() == wanted; });
            if (listed != list.end()) showPicture(*listed);
        }
        if (pics.size() > 1) {
            // This has to follow showPicture, which clears the message when it succeeds.
            message.set(std::to_string(pics.size()) + " pictures in the list.");
        }
    }
    if (!songs.empty()) {
        // A song already in the playlist (a song opened again from the file manager, say) is not listed
        // twice; the first song handed over, new or listed, is the one that opens.
        std::vector<Path> added;
        std::optional<std::int64_t> first;
        const std::vector<Path>& listed = playlist.get();
        for (const Path& song : songs) {
            // Songs are compared in normal form, so "a/./b.mp3" and "a/b.mp3" count as one, but
            // the path is stored as it was handed over.
            const Path same = song.lexically_normal();
            const auto isSame = [&](const Path& p) { return p.lexically_normal() == same; };
            const auto at = std::find_if(listed.begin(), listed.end(), isSame);
            if (at != listed.end()) {
                if (!first) first = static_cast<std::int64_t>(at - listed.begin());
                continue;
            }
            if (std::find_if(added.begin(), added.end(), isSame) != added.end()) continue;
            // The index is worked out before the append: with 3 songs listed and none added yet,
            // the first new one gets 3, its place once `added` is joined to the end. `listed` must
            // stay unchanged until this loop is over.
            if (!first) first = static_cast<std::int64_t>(listed.size() + added.size());
            added.push_back(song);
        }
        if (!added.empty()) {
            playlist.modify(
                [&](std::vector<Path>& list) { list.insert(list.end(), added.begin(), added.end()); });
            loadSongTags();
            savePlaylist();
        }
        // A song that plays, or one being analysed before it plays, is not cut off; the analysis of the
        // song start-up restored, paused, holds nothing back.
        const bool analysisHolds = analyzing.get() && m_restoredAnalysisToken != analysisToken;
        // The new songs stay in the playlist even when none is opened. Differing tokens mean that
        // the running analysis is not the one start-up began, so it does hold back the opening.
        if (!player->isPlaying() && !analysisHolds && first) {
            loadSong(*first, true);
        }
    }
    if (capped) {
        // Set last so that this notice replaces the messages set above for pictures or songs.
        message.set("Only the first " + std::to_string(kGatherCap) + " files of the folder were opened.");
    }
}

void AppModel::pickSongs() {
    TESSARON_ASSERT_MAIN();
    // Chosen paths take the same route as dropped ones, so folders are walked and known songs are
    // not listed twice. An empty choice leaves everything as it is.
    auto chosen = [model = weak()](std::vector<Path> paths) {
        AppModel* m = model.lock();
        if (m && !paths.empty()) {
            m->openFiles(paths);
        }
    };
    // A `songPanel` set on the model takes the place of the system's panel and gets the same
    // callback.
    if (songPanel) {
        songPanel(chosen);
        return;
    }
    OpenPanelRequest request;
    request.title = "Pick songs, or a folder of them";
    request.acceptLabel = "Add";
    request.filterName = "Songs";
    request.mimeTypes = {"audio/*"};
    for (const std::string& extension : songExtensions()) request.addExtension(extension);
    showOpenPanel(request, chosen, [model = weak()] {
        if (AppModel* m = model.lock()) m->showMessage(kNoPanelMessage);
    });
}

// Clears all that belonged to the former song before loading the new one, then starts its
// analysis. `index` is not set here, so the caller has to keep it in step with `at`.
void AppModel::openSong(std::int64_t at, bool play) {
    TESSARON_ASSERT_MAIN();
    if (at < 0 || at >= static_cast<std::int64_t>(playlist.get().size())) {
        return;
    }
    // Opening a song without playing it leaves listening on; only a song that is to play ends it.
    if (play) stopListening();
    SongPlayer* songs = songPlayer(*this);
    if (songs) {
        // The end of a song reaches the playlist from here on.
        songs->onFinished = [model = weak()] {
            if (AppModel* m = model.lock()) {
                m->songEnded();
            }
        };
        songs->stop();
    }
    analysis.set(std::nullopt);
    heard.reset();
    taps.clear();
    songTempoFixed.set(false);
    if (StageClock* clock = stageClock(*this)) {
        clock->engine.reset();
    }
    loopStart.set(0.0);
    // The loop goes back to the whole song, 0 to 1, because the former song's bounds mean nothing
    // in the new one.
    loopEnd.set(1.0);
    loadSongTags();

    const Path song = playlist.get()[static_cast<std::size_t>(at)];
    // A missing player is turned into a failure text, so it takes the same path as a file that
    // cannot be loaded and no analysis starts without a player.
    std::optional<std::string> failure =
        songs ? songs->load(song) : std::optional<std::string>("no song player");
    if (failure) {
        message.set("Couldn't open " + song.filename().string() + ": " + *failure + ".");
        analyzing.set(false);
        exportAgainSong.reset();
        return;
    }
    // A notice from start-up that is still showing survives the opening of a song; any other
    // message is cleared.
    if (!m_startNotice || message.get() != m_startNotice) message.set(std::nullopt);
    analyzing.set(true);
    analysisProgress.set(0.0);
    // Each opening gets a fresh token, which is handed to the analysis so that its results can be
    // told from those of an earlier song.
    analysisToken = Uuid::random();
    analyseSong(song, analysisToken, play);
}

void AppModel::songEnded() {
    TESSARON_ASSERT_MAIN();
    SongPlayer* songs = songPlayer(*this);
    if (!songs) {
        return;
    }
    // Looping repeats the current song and takes precedence over moving on. With 3 songs, index 1
    // leads to song 2, while index 2 is the last and only goes back to its start.
    if (loop.get()) {
        songs->seek(0);
        songs->play();  // a player that cannot start stays at the start
    } else if (index.get() + 1 < static_cast<std::int64_t>(playlist.get().size())) {
        loadSong(index.get() + 1, true);
    } else {
        songs->seek(0);
    }
}

void AppModel::removeSong(std::int64_t at) {
    TESSARON_ASSERT_MAIN();
    if (at < 0 || at >= static_cast<std::int64_t>(playlist.get().size())) {
        return;
    }
    std::int64_t current = index.get();
    // Position and playing state are read before anything changes, as both are needed below to
    // decide what follows the removed song.
    bool wasPlaying = player->isPlaying();
    playlist.modify([&](std::vector<Path>& list) { list.erase(list.begin() + at); });
    // A song added again later has its tags read again.
    std::erase_if(songTagsAsked, [&](const Path& song) {
        return std::find(playlist.get().begin(), playlist.get().end(), song) == playlist.get().end();
    });
    if (playlist.get().empty()) {
        analysisToken = Uuid::random();  // a running analysis is dropped when it ends
        analyzing.set(false);
        index.set(0);
        if (SongPlayer* songs = songPlayer(*this)) {
            // With no song left the player is emptied and the song's analysis, tempo and loop are
            // reset by hand, because no openSong follows to do it.
            songs->unload();
        }
        analysis.set(std::nullopt);
        heard.reset();
        songTempoFixed.set(false);
        if (StageClock* clock = stageClock(*this)) {
            clock->engine.reset();
        }
        loopStart.set(0.0);
        loopEnd.set(1.0);
        savePlaylist();
        return;
    }
    if (at < current) {
        // Songs after the removed one move down by one: with song 3 current, removing song 1 makes
        // it song 2. Removing a later song leaves the index as it is.
        index.set(current - 1);
    }
    if (at == current) {
        auto last = static_cast<std::int64_t>(playlist.get().size()) - 1;
        // The next song now stands at the same place, so `at` is opened again. If the last of 4
        // was removed, `at` is 3 and `last` is 2, so the new last song opens. It plays only if the
        // removed one was playing.
        loadSong(std::min(at, last), wasPlaying);
    } else {
        savePlaylist();
    }
}

std::optional<std::string> AppModel::currentSong() const {
    std::int64_t i = index.get();
    // The index is 0 for an empty playlist as well, so the range has to be checked before the list
    // is read.
    if (i < 0 || i >= static_cast<std::int64_t>(playlist.get().size())) {
        return std::nullopt;
    }
    return playlist.get()[static_cast<std::size_t>(i)].string();
}

// Without listening the credit is the current song's artist from its tags. While listening it
// comes from the heard track, built from whichever of artist and app is known.
std::optional<std::string> AppModel::songCredit() const {
    if (!listening.get()) {
        std::int64_t i = index.get();
        if (i < 0 || i >= static_cast<std::int64_t>(playlist.get().size())) {
            return std::nullopt;
        }
        return songTagsFor(playlist.get()[static_cast<std::size_t>(i)]).artist;
    }
    ActiveListener* listener = activeListener(*this);
    if (!listener) {
        return std::nullopt;
    }
    std::optional<LiveTrack> track = listener->track();
    if (!track) {
        return std::nullopt;
    }
    std::string on = track->app.empty() ? std::string() : "on " + track->app;
    if (track->artist && !track->artist->empty()) {
        // Artist "Ana" in app "Radio" gives "Ana, on Radio", and without an app just "Ana". With
        // no artist it is "on Radio", and with neither there is no credit.
        return on.empty() ? *track->artist : *track->artist + ", " + on;
    }
    if (on.empty()) {
        return std::nullopt;
    }
    return on;
}

void AppModel::loadSongTags() {
    TESSARON_ASSERT_MAIN();
    for (const Path& song : playlist.get()) {
        // insert reports false for a song asked about before, so calling this on each opening
        // reads only the tags of songs new to the list.
        if (!songTagsAsked.insert(song).second) {
            continue;
        }
        SongTags::load(song, [model = weak(), song](SongTags tags) {
            AppModel* m = model.lock();
            if (!m) {
                return;
            }
            const std::vector<Path>& list = m->playlist.get();
            if (std::find(list.begin(), list.end(), song) == list.end()) {
                // The song was removed while its tags were being read. Forgetting the request lets
                // a later addition read them again, and no tags are stored for a song outside the
                // playlist.
                m->songTagsAsked.erase(song);
                return;
            }
            m->songTags.modify([&](std::map<Path, SongTags>& all) { all[song] = std::move(tags); });
        });
    }
}

}  // namespace tessaron
