// Asks the MPRIS players what they play and steers them: the now-playing answer with the cover
// picture, the position and length, play or pause, next, previous and set position. Every D-Bus call
// runs on the serial queue "tessaron.remote", one at a time in the order asked; every completion is
// delivered on the main queue. Cover pictures are fetched on a queue of their own ("tessaron.cover"),
// so a slow cover never holds up a command.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "audio/live_track.h"
#include "audio/music_app.h"
#include "platform/dbus/dbus_value.h"

namespace tessaron {

class SerialQueue;

class MusicRemote {
public:
    MusicRemote() = delete;

    enum class Command { playPause, next, previous };  // MPRIS PlayPause, Next, Previous

    // notAllowed: the player or the bus refused (org.freedesktop.DBus.Error.AccessDenied);
    // other: any other failure.
    enum class Failure { notAllowed, other };

    // A decoded picture: 8-bit RGBA, rows top to bottom.
    struct Picture {
        int width = 0;   // pixels
        int height = 0;  // pixels
        std::vector<std::uint8_t> rgba;
    };

    // The answer of a now-playing query.
    struct Answer {
        std::optional<LiveTrack> track;       // absent when nothing usable plays
        std::optional<Picture> artwork;       // the cover picture when it loaded
        std::optional<double> position;       // seconds
        std::optional<std::string> coverURL;  // the player's mpris:artUrl when it is file: or https:
    };

    using SendCompletion = std::function<void(std::optional<Failure> failure)>;
    using PositionCompletion =
        std::function<void(std::optional<double> position, std::optional<double> duration)>;
    using AnswerCompletion = std::function<void(const std::variant<Answer, Failure>& result)>;

    // The serial queue "tessaron.remote", made on first use and kept for the rest of the run.
    static SerialQueue& queue();

    // Sends the command when the player runs; the completion gets the failure, or nothing on success,
    // on the main queue. When the player does not run nothing is sent and the completion never runs.
    // Any thread.
    static void send(Command command, MusicApp app, SendCompletion completion);
    // Moves the player to `seconds` (below 0 taken as 0) in its current track (MPRIS SetPosition with
    // the track's mpris:trackid) when it runs. Nothing is reported; a failed set is dropped. Any thread.
    static void setPosition(MusicApp app, double seconds);
    // Asks a running player for its position and its track's length in seconds, each absent when
    // unknown (both when it is stopped or the call fails); main queue. Nothing happens when the player
    // does not run. Any thread.
    static void position(MusicApp app, PositionCompletion completion);
    // Asks the player what it plays (an empty answer when it does not run or is stopped) and, when the
    // answer names a cover, loads it first; the completion gets the answer or the failure on the main
    // queue. Runs on "tessaron.remote" (queued there when called from elsewhere).
    static void nowPlaying(MusicApp app, AnswerCompletion completion);

    // The answer read from the player's org.mpris.MediaPlayer2.Player properties (Metadata,
    // PlaybackStatus, Position), before any cover is loaded. Pure.
    static Answer parseAnswer(const DbusValue::Dict& properties, const std::string& app);
    // The failure of a D-Bus error.
    static Failure failureOf(const DbusError& error);

    // The icon of the player shown as `displayName`: the Icon of its desktop entry, found in the icon
    // theme; for "Spotify" its desktop entry is looked for also when it does not run. Absent for any
    // other name, or when no PNG icon is found. Any thread; reads files.
    static std::optional<Picture> appIcon(const std::string& displayName);

    // Loads a cover from a file: or https: address: at most coverByteLimit bytes, within
    // coverTimeoutSeconds, decoding to at most coverPixelLimit pixels. Absent on any failure or for any
    // other scheme. Blocking; any thread.
    static std::optional<Picture> loadCover(const std::string& url);
    // Decodes PNG or JPEG data; absent when it is no picture or larger than coverPixelLimit. Pure.
    static std::optional<Picture> decodePicture(const std::vector<std::uint8_t>& data);

    static constexpr std::size_t coverByteLimit = 8u << 20;
    static constexpr double coverTimeoutSeconds = 10;
    static constexpr std::int64_t coverPixelLimit = 4096 * 4096;
};

}  // namespace tessaron
