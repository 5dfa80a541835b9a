// The listening manager's track and transport side: what the heard player announces and answers, its
// playing position, and play/pause, next and previous sent to it. Main thread throughout; every
// completion holds the listener weakly.
#include "audio/sound_listener.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/main_queue.h"

namespace tessaron {

namespace {

// The same song: title, artist and player agree; playing and duration do not count.
bool sameSong(const LiveTrack& a, const LiveTrack& b) {
    return a.title == b.title && a.artist == b.artist && a.app == b.app;
}

// Where the position stands at `now`: it runs on while playing and holds while paused.
double elapsed(const SoundListener::Position& position, bool playing, double now) {
    // With 30 s noted at clock 100, a call at clock 112 gives 42 s while playing and 30 s while
    // paused. Both `now` and `position.at` must come from the same clock, in seconds.
    return playing ? position.seconds + (now - position.at) : position.seconds;
}

}  // namespace

// Takes one announcement. An empty one withdraws the track, but only for the player that holds the
// place. Any other settles the position first, then replaces the announced track, and last asks
// the player for what the announcement lacks, such as artwork.
void SoundListener::trackNoticed(const std::optional<LiveTrack>& noticed, const std::string& app,
                                 std::optional<double> position) {
    TESSARON_ASSERT_MAIN();
    const double now = hostSeconds();
    if (!noticed) {
        if (m_announced && m_announced->app == app) {
            setAnnounced(std::nullopt);
            setArtwork(nullptr);
            m_position.reset();
        }
        return;
    }
    LiveTrack track = *noticed;
    // A paused player does not take the place of another one that plays.
    if (!track.playing && m_announced && m_announced->playing && m_announced->app != app) return;

    // Compared with the last song rather than the announced one, which is empty after a
    // withdrawal. A player that goes away and returns with the same song thus keeps a fixed tempo.
    const bool same = m_lastSong && sameSong(*m_lastSong, track);
    if (same) {
        if (!track.duration) track.duration = m_announced ? m_announced->duration : std::nullopt;
        if (position) {
            m_position = Position{*position, now};
        } else if (m_position && m_announced && track.playing != m_announced->playing) {
            // Play or pause came without a position, so the old state is settled up to now before
            // setAnnounced() overwrites it. 30 s noted at clock 100 and paused at 112 becomes 42 s
            // at 112. On resuming at 200 the 42 s are stamped anew, or the 88 s of pause would
            // count as played.
            m_position = Position{elapsed(*m_position, m_announced->playing, now), now};
        }
    } else {
        m_position = Position{position.value_or(0), now};
        // A new song ends a tempo fixed for the one before (not the first song heard).
        if (m_lastSong && m_tempoFixed && m_analyzer) {
            if (m_analyzer->fixedBPM()) m_analyzer->releaseFixedTempo();
            publishTempo(*m_analyzer);
        }
    }
    m_lastSong = track;
    setAnnounced(track);
    if (!same) {
        setArtwork(nullptr);
    } else if (m_artwork) {
        // The picture is already there, so the player is not asked again. The same song without
        // one is asked for at each announcement.
        return;
    }
    if (auto named = m_remote->appNamed(app)) refreshTrack(*named);
}

// Nothing is asked of a player that has refused or is not running. The answer arrives later in
// takeAnswer(), when the announced track may have changed.
void SoundListener::refreshTrack(MusicApp app) {
    TESSARON_ASSERT_MAIN();
    if (m_refused.count(app) || !m_remote->running(app)) return;
    m_remote->nowPlaying(app,
                         weakly([app](SoundListener& self,
                                      const std::variant<MusicRemote::Answer, MusicRemote::Failure>& result) {
                             self.takeAnswer(result, app);
                         }));
}

void SoundListener::takeAnswer(const std::variant<MusicRemote::Answer, MusicRemote::Failure>& result,
                               MusicApp app) {
    TESSARON_ASSERT_MAIN();
    if (!m_nowPlaying) return;  // listening stopped meanwhile
    if (const auto* failure = std::get_if<MusicRemote::Failure>(&result)) {
        if (*failure == MusicRemote::Failure::notAllowed) refuse(app);
        return;
    }
    const MusicRemote::Answer& answer = std::get<MusicRemote::Answer>(result);
    if (!answer.track) return;
    const LiveTrack& track = *answer.track;
    const double now = hostSeconds();

    // An answer's track takes the place of another player's only when that one is paused and this one
    // plays.
    bool replaces = !m_announced || m_announced->app == m_remote->displayName(app);
    if (!replaces) replaces = !m_announced->playing && track.playing;
    if (replaces) {
        // Must run before setAnnounced(), since it compares with the track being replaced.
        if (!(m_announced && sameSong(track, *m_announced))) setArtwork(nullptr);
        // Fills the last song only when there is none, so that an announcement of this song that
        // follows is not taken for a new one.
        if (!m_lastSong) m_lastSong = track;
        if (answer.position) m_position = Position{*answer.position, now};
        setAnnounced(track);
    }
    // Checked after the replacement, so an answer that lost to another player's track does not
    // bring its artwork either.
    if (m_announced && sameSong(*m_announced, track) && answer.artwork)
        setArtwork(std::make_shared<const MusicRemote::Picture>(*answer.artwork));
}

void SoundListener::pollPosition(double now) {
    std::optional<LiveTrack> heard = track();
    if (!heard || !heard->playing) return;
    std::optional<MusicApp> app = m_remote->appNamed(heard->app);
    if (!app || m_refused.count(*app)) return;
    // Noted only when a question really goes out; the early returns above leave it as it was.
    m_lastClock = now;
    m_remote->position(*app, weakly([app = *app](SoundListener& self, std::optional<double> position,
                                                 std::optional<double> duration) {
        self.takePosition(position, duration, app);
    }));
}

void SoundListener::takePosition(std::optional<double> position, std::optional<double> duration,
                                 MusicApp app) {
    TESSARON_ASSERT_MAIN();
    // Another player may have taken the place while the question was under way; its position must
    // not be overwritten.
    if (!m_announced || m_announced->app != m_remote->displayName(app)) return;
    if (position) m_position = Position{*position, hostSeconds()};
    // A missing or zero duration keeps the known one, and an equal one is not announced again.
    if (duration && *duration > 0 && m_announced->duration != duration) {
        LiveTrack longer = *m_announced;
        longer.duration = duration;
        setAnnounced(longer);
    }
}

// The announced track as far as this listener hears it: an empty `m_apps` lets every application
// through, and `m_only` narrows further. A filtered track stays in `m_announced`.
std::optional<LiveTrack> SoundListener::track() const {
    if (!m_announced) return std::nullopt;
    const std::string& app = m_announced->app;
    if (!m_apps.empty() && std::find(m_apps.begin(), m_apps.end(), app) == m_apps.end()) return std::nullopt;
    if (m_only && *m_only != app) return std::nullopt;
    return m_announced;
}

// Chooses the player that commands go to: the heard track's player if it runs, then the first of
// `m_apps` that names a player, running or not, then the only one running. A listener of an input
// has none.
std::optional<MusicApp> SoundListener::remoteApp() const {
    if (m_input) return std::nullopt;
    if (std::optional<LiveTrack> heard = track()) {
        if (auto app = m_remote->appNamed(heard->app); app && m_remote->running(*app)) return app;
    }
    for (const std::string& name : m_apps)
        if (auto app = m_remote->appNamed(name)) return app;
    std::optional<MusicApp> only;
    int count = 0;
    for (MusicApp app : {MusicApp::spotify, MusicApp::music}) {
        if (!m_remote->running(app)) continue;
        only = app;
        ++count;
    }
    // With both players running the choice would be a guess, so there is none.
    return count == 1 ? only : std::nullopt;
}

void SoundListener::send(MusicRemote::Command command, MusicApp app) {
    TESSARON_ASSERT_MAIN();
    if (command == MusicRemote::Command::playPause && m_announced &&
        m_announced->app == m_remote->displayName(app)) {
        const double now = hostSeconds();
        // Settled under the old playing state, before the flip below, so that the position neither
        // jumps nor loses time. The flip shows at once, without waiting for the player.
        if (m_position) m_position = Position{elapsed(*m_position, m_announced->playing, now), now};
        LiveTrack flipped = *m_announced;
        flipped.playing = !flipped.playing;
        setAnnounced(flipped);
    }
    m_remote->send(command, app,
                   weakly([app](SoundListener& self, std::optional<MusicRemote::Failure> failure) {
                       if (failure == MusicRemote::Failure::notAllowed) self.refuse(app);
                   }));
}

void SoundListener::seek(double seconds) {
    TESSARON_ASSERT_MAIN();
    std::optional<LiveTrack> heard = track();
    if (!heard) return;
    std::optional<MusicApp> app = m_remote->appNamed(heard->app);
    if (!app) return;
    const double now = hostSeconds();
    // Set ahead of the player, because setPosition() reports nothing back. The value is not
    // limited here; trackProgress() does that when reading.
    m_position = Position{seconds, now};
    m_lastClock = now;
    m_remote->setPosition(*app, seconds);
}

std::optional<std::pair<double, double>> SoundListener::trackProgress(double now) const {
    std::optional<LiveTrack> heard = track();
    if (!heard) return std::nullopt;
    std::optional<MusicApp> app = m_remote->appNamed(heard->app);
    if (!app || m_refused.count(*app) || !heard->duration || !(*heard->duration > 0) || !m_position)
        return std::nullopt;
    const double duration = *heard->duration;
    // The estimate can run past the end before the next song is announced: 195 s noted at clock
    // 100 in a 200 s track gives 205 at 110, shown as 200.
    const double at = std::clamp(elapsed(*m_position, heard->playing, now), 0.0, duration);
    return std::make_pair(at, duration);
}

void SoundListener::refuse(MusicApp app) {
    // A repeated refusal ends here, so the callbacks run once for each insertion. The set is
    // filled before they run, so they already see the player as refused.
    if (!m_refused.insert(app).second) return;
    if (onChange) onChange(Property::refused);
    if (onRefused) onRefused(app);
}

}  // namespace tessaron
