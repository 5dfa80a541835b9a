// The stretch of a video that a media layer plays, and how it restarts: kept in a media layer's `clip`
// and, per picture path, by the songs and pictures side; the pace arithmetic of clips, and the automatic
// change of pictures, which the live stage and the export's scene playback both follow. Plain values and
// pure functions; any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/core/json_fwd.h"

namespace tessaron {

// A video's pace against the tempo, stored by raw name ("own", "half", "beat", "double").
enum class VideoPace { own, half, beat, double_ };

// Where a video starts when it is shown again, stored by raw name.
enum class ClipPlays { restart, resume, random, song };

template <>
struct JsonEnum<VideoPace> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 4> names{"own", "half", "beat", "double"};
};
template <>
struct JsonEnum<ClipPlays> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 4> names{"restart", "resume", "random", "song"};
};

// The playback rate of a clip at this pace: own is always 1; the tempo paces run at tempo ÷ 120 held
// within 0.5…2 (half of it, or twice it at most 4) while music plays, and stand still (0) without music
// or without a tempo above 0. Tempo in BPM.
float factor(VideoPace pace, std::optional<double> tempo, bool playing);

// The video seconds that one bar of the song spans at this pace, given the bar's length in seconds: the
// rate while music plays × barSeconds with a tempo above 0; without one, barSeconds for own and nothing
// for the tempo paces (a clip counted in bars then falls back to its start…end loop).
std::optional<double> barLength(VideoPace pace, double barSeconds, std::optional<double> tempo);

// The automatic change of pictures: never, every 1, 2, 4 or 8 bars, or on hits. Stored by raw name.
enum class PictureAuto { off, bar1, bar2, bar4, bar8, hits };

template <>
struct JsonEnum<PictureAuto> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 6> names{"off", "bar1", "bar2", "bar4", "bar8", "hits"};
};

// The picture chip's text for the choice ("every bar", "2 bars", …, "on hits"); nothing for off.
std::optional<std::string_view> label(PictureAuto value);
// The choice's short title on tabs ("Off", "1", "2", "4", "8 bars", "Hits").
std::string_view tabTitle(PictureAuto value);

struct ClipSettings {
    double start = 0;  // where the loop starts, as a fraction of the video
    double end = 1;    // where it ends, as a fraction
    int bars = 0;      // the loop's length in bars; 0 runs from start to end
    ClipPlays plays = ClipPlays::restart;
    std::optional<VideoPace> pace;  // the clip's own pace, when it has one

    // A wrong type under "start", "end" or "bars" fails; an unreadable "plays" is restart and an
    // unreadable "pace" absent, never a failure.
    static std::optional<ClipSettings> fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const ClipSettings&, const ClipSettings&) = default;
};

}  // namespace tessaron
