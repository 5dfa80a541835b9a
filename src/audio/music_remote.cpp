/*
 * Steers players and reads what they play through blocking D-Bus calls made on one serial queue. A
 * public call queues its work there; the work looks up the player that stands for the case at that
 * moment, calls it and posts any outcome to the main queue. A now-playing answer that names a
 * cover takes one more step, through the cover queue, before it is posted.
 */
#include "audio/music_remote.h"

#include <cmath>

#include "audio/now_playing.h"
#include "audio/now_playing_players.h"
#include "audio/player_names.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"

namespace tessaron {

namespace {

// Covers are fetched here, never on the remote queue.
SerialQueue& coverQueue() {
    static SerialQueue* queue = new SerialQueue("tessaron.cover");  // kept until the process ends
    return *queue;
}

const char* methodOf(MusicRemote::Command command) {
    switch (command) {
        case MusicRemote::Command::playPause:
            return "PlayPause";
        case MusicRemote::Command::next:
            return "Next";
        case MusicRemote::Command::previous:
            return "Previous";
    }
    // For a value outside the three cases, which an enum class does not rule out.
    return "PlayPause";
}

// The player that stands for `app` now, when the bus is followed and it runs. Remote queue.
std::optional<PlayerName> runningPlayer(MusicApp app) {
    // Callers return when this is absent, which keeps bus() from being reached while no bus is
    // followed.
    if (!NowPlayingPlayers::shared().following()) return std::nullopt;
    return PlayerNames::shared().playerFor(app);
}

// Dereferences the pointer unchecked, so call it only after runningPlayer has returned a player.
SessionBus& bus() { return *NowPlayingPlayers::shared().bus(); }

// MPRIS counts in microseconds: 215000000 becomes 215.0. Zero is a real position at the start of a
// track but says nothing as a length, so the caller tells through zeroCounts whether it is kept.
std::optional<double> secondsOf(const DbusValue* micro, bool zeroCounts) {
    if (!micro) return std::nullopt;
    auto n = micro->number();
    if (!n || !std::isfinite(*n) || *n < 0 || (!zeroCounts && *n == 0)) return std::nullopt;
    return *n / 1e6;
}

// Only the address is lowered, so the scheme must be given in lower case, with its colon. An
// address that is nothing but the scheme fails.
bool hasScheme(const std::string& url, std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

}  // namespace

SerialQueue& MusicRemote::queue() {
    static SerialQueue* queue = new SerialQueue("tessaron.remote");  // kept until the process ends
    return *queue;
}

MusicRemote::Failure MusicRemote::failureOf(const DbusError& error) {
    return error.name == "org.freedesktop.DBus.Error.AccessDenied" ? Failure::notAllowed : Failure::other;
}

// Builds the same MprisState that announcements carry, so NowPlaying::parse judges both alike.
MusicRemote::Answer MusicRemote::parseAnswer(const DbusValue::Dict& properties, const std::string& app) {
    MprisState state;
    // A value of the wrong type is left out as if the player had not sent it.
    if (const DbusValue* m = findIn(properties, "Metadata"); m && m->dict()) state.metadata = *m->dict();
    if (const DbusValue* s = findIn(properties, "PlaybackStatus"); s && s->text())
        state.playbackStatus = *s->text();
    Answer answer;
    answer.track = NowPlaying::parse(state, app);
    if (!answer.track) return answer;  // nothing usable plays: every field absent
    answer.position = secondsOf(findIn(properties, "Position"), true);
    // Other schemes, http: among them, leave coverURL absent, and nowPlaying then skips the cover
    // queue.
    if (auto art = NowPlaying::trimmedText(findIn(state.metadata, "mpris:artUrl"))) {
        if (hasScheme(*art, "file:") || hasScheme(*art, "https:")) answer.coverURL = *art;
    }
    return answer;
}

void MusicRemote::send(Command command, MusicApp app, SendCompletion completion) {
    NowPlayingPlayers::shared();  // the players on the bus are listed before the call is queued
    queue().async([command, app, completion = std::move(completion)] {
        // Looked up when the work runs, not when it is queued, since the player may have quit
        // meanwhile.
        auto player = runningPlayer(app);
        if (!player) return;
        auto result = bus().call(player->busName, NowPlayingPlayers::objectPath,
                                 NowPlayingPlayers::playerInterface, methodOf(command));
        std::optional<Failure> failure;
        if (!result.ok()) failure = failureOf(result.error);
        MainQueue::shared().post([completion, failure] {
            if (completion) completion(failure);
        });
    });
}

void MusicRemote::setPosition(MusicApp app, double seconds) {
    // llround has no usable result for these two. Minus infinity needs no check, as max turns it
    // into 0.
    if (std::isnan(seconds) || seconds == INFINITY) return;
    // 12.5 seconds become 12500000, and -3 becomes 0.
    const auto micro = static_cast<std::int64_t>(std::llround(std::max(seconds, 0.0) * 1e6));
    NowPlayingPlayers::shared();
    queue().async([app, micro] {
        auto player = runningPlayer(app);
        if (!player) return;
        // SetPosition is ignored unless it names the current track.
        auto metadata = bus().property(player->busName, NowPlayingPlayers::objectPath,
                                       NowPlayingPlayers::playerInterface, "Metadata");
        if (!metadata.ok()) return;
        const DbusValue* track = metadata.value->find("mpris:trackid");
        if (!track || !track->text() || track->text()->empty()) return;
        // The id is wrapped because the method takes a D-Bus object path there, not a string.
        bus().call(player->busName, NowPlayingPlayers::objectPath, NowPlayingPlayers::playerInterface,
                   "SetPosition", {DbusObjectPath{*track->text()}, micro});
    });
}

void MusicRemote::position(MusicApp app, PositionCompletion completion) {
    NowPlayingPlayers::shared();
    queue().async([app, completion = std::move(completion)] {
        auto player = runningPlayer(app);
        if (!player) return;
        // One call fetches all properties, so status, position and length come from the same
        // reply.
        auto props = bus().properties(player->busName, NowPlayingPlayers::objectPath,
                                      NowPlayingPlayers::playerInterface);
        std::optional<double> at, length;
        if (props.ok()) {
            const DbusValue* status = findIn(*props.value, "PlaybackStatus");
            // A player that sends no status counts as not stopped, so its position is still read.
            const bool stopped = status && status->text() && *status->text() == "Stopped";
            if (!stopped) {
                at = secondsOf(findIn(*props.value, "Position"), true);
                if (const DbusValue* m = findIn(*props.value, "Metadata"))
                    length = secondsOf(m->find("mpris:length"), false);
            }
        }
        MainQueue::shared().post([completion, at, length] {
            if (completion) completion(at, length);
        });
    });
}

void MusicRemote::nowPlaying(MusicApp app, AnswerCompletion completion) {
    NowPlayingPlayers::shared();
    auto run = [app, completion = std::move(completion)] {
        // Copied into the cover job below, so either queue can finish the query.
        auto deliver = [completion](std::variant<Answer, Failure> result) {
            MainQueue::shared().post([completion, result = std::move(result)] {
                if (completion) completion(result);
            });
        };
        auto player = runningPlayer(app);
        if (!player) {
            deliver(Answer{});  // a player that does not run plays nothing
            return;
        }
        auto props = bus().properties(player->busName, NowPlayingPlayers::objectPath,
                                      NowPlayingPlayers::playerInterface);
        if (!props.ok()) {
            deliver(failureOf(props.error));
            return;
        }
        Answer answer = parseAnswer(*props.value, player->displayName());
        if (!answer.coverURL) {
            deliver(std::move(answer));
            return;
        }
        // A cover that fails to load leaves artwork absent; the rest of the answer is still
        // delivered.
        coverQueue().async([answer = std::move(answer), deliver]() mutable {
            answer.artwork = loadCover(*answer.coverURL);
            deliver(std::move(answer));
        });
    };
    // For a caller already on the queue the D-Bus call is done before this returns, ahead of
    // waiting work; the completion is still posted.
    if (queue().isCurrent())
        run();
    else
        queue().async(std::move(run));
}

}  // namespace tessaron
