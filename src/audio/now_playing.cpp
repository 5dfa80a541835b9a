/*
 * Turns a player's raw MPRIS state into a LiveTrack with trimmed text and times in seconds, and
 * hands it to one callback. The constructor registers a listener; each announcement is parsed
 * where the listener runs, and the result is posted to the main queue for the callback. Callback
 * and stopped flag sit in a shared block that posted jobs hold only weakly, so a job that runs
 * after stop does nothing.
 */
#include "audio/now_playing.h"

#include <cmath>

#include "platform/core/main_queue.h"
#include "platform/core/text_line.h"

namespace tessaron {

namespace {

// White space and line breaks at the start of `s`: ASCII ones, and the no-break, ideographic and
// line/paragraph separators that tags copied from the web carry. Returns the byte length, 0 if none.
std::size_t spaceAt(std::string_view s) {
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (s.substr(0, 2) == "\xC2\xA0" || s.substr(0, 2) == "\xC2\x85") return 2;
    for (std::string_view wide : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xE3\x80\x80", "\xE2\x80\xAF"})
        if (s.substr(0, 3) == wide) return 3;
    if (s.size() >= 3 && s.substr(0, 2) == "\xE2\x80" && static_cast<unsigned char>(s[2]) >= 0x80 &&
        static_cast<unsigned char>(s[2]) <= 0x8A)
        return 3;  // U+2000…U+200A
    return 0;
}

// Asks whether the last one, two or three bytes are exactly one space. A match cannot cut into a
// longer character, because UTF-8 lead bytes never occur inside one.
std::size_t spaceBefore(std::string_view s) {
    for (std::size_t n : {1u, 2u, 3u})
        if (s.size() >= n && spaceAt(s.substr(s.size() - n)) == n) return n;
    return 0;
}

}  // namespace

std::optional<std::string> NowPlaying::trimmedText(const DbusValue* value) {
    if (!value || !value->text()) return std::nullopt;
    // One line: each run of line breaks, tabs and other control characters inside is one space.
    const std::string line = oneLine(*value->text());
    std::string_view s = line;
    while (std::size_t n = spaceAt(s)) s.remove_prefix(n);
    while (std::size_t n = spaceBefore(s)) s.remove_suffix(n);
    if (s.empty()) return std::nullopt;
    return std::string(s);
}

std::optional<LiveTrack> NowPlaying::parse(const MprisState& state, const std::string& app) {
    if (state.metadata.empty() && !state.playbackStatus) return std::nullopt;
    // Checked apart from the title, since metadata can remain after a stop.
    if (state.playbackStatus == "Stopped") return std::nullopt;
    auto title = trimmedText(findIn(state.metadata, "xesam:title"));
    if (!title) return std::nullopt;  // MPRIS has no stream title to fall back on

    LiveTrack track;
    track.title = *title;
    track.app = app;
    // A paused player and one without a status both give false, and the track is still returned.
    track.playing = state.playbackStatus == "Playing";
    if (const DbusValue* artist = findIn(state.metadata, "xesam:artist")) {
        if (const auto* names = artist->list()) {
            // The first name with visible text wins: " " and "Duo" give "Duo". If there is none,
            // the artist stays absent.
            for (const auto& name : *names) {
                if (auto text = trimmedText(&name)) {
                    track.artist = *text;
                    break;
                }
            }
        } else {
            track.artist = trimmedText(artist);  // some players send one text
        }
    }
    if (const DbusValue* length = findIn(state.metadata, "mpris:length")) {
        auto micro = length->number();
        if (micro && std::isfinite(*micro) && *micro > 0) track.duration = *micro / 1e6;
    }
    return track;
}

// Looks only at what this announcement carried, so absent does not mean 0; a position of 0 is
// kept.
std::optional<double> NowPlaying::position(const DbusValue::Dict& changed) {
    const DbusValue* value = findIn(changed, "Position");
    if (!value) return std::nullopt;
    auto micro = value->number();
    if (!micro || !std::isfinite(*micro) || *micro < 0) return std::nullopt;
    return *micro / 1e6;
}

NowPlaying::NowPlaying(Callback callback) : m_shared(std::make_shared<Shared>()) {
    TESSARON_ASSERT_MAIN();
    m_shared->callback = std::move(callback);
    std::weak_ptr<Shared> weak = m_shared;
    m_listener = NowPlayingPlayers::shared().addListener(
        [weak](const PlayerName& player, const MprisState& state, const DbusValue::Dict& changed) {
            const std::string app = player.displayName();
            // Worked out here and captured by value, because the listener's references may not
            // outlast its call.
            auto track = parse(state, app);
            auto at = position(changed);
            MainQueue::shared().post([weak, track, app, at] {
                // Holding the block during the call keeps the callback alive even if it destroys
                // its NowPlaying.
                auto shared = weak.lock();
                if (!shared || shared->stopped || !shared->callback) return;
                shared->callback(track, app, at);
            });
        });
}

NowPlaying::~NowPlaying() { stop(); }

// May run twice, as when the destructor follows an explicit stop: m_listener is then 0 and nothing
// is removed again.
void NowPlaying::stop() {
    TESSARON_ASSERT_MAIN();
    if (m_listener) NowPlayingPlayers::shared().removeListener(m_listener);
    m_listener = 0;
    // Jobs already posted cannot be recalled, so they test this flag. Both sides run on the main
    // thread, so it needs no lock.
    m_shared->stopped = true;
}

}  // namespace tessaron
