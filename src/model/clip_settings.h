// The stretch of a video that a media layer plays, and how it restarts: kept in a media layer's `clip`
// and, per picture path, by the songs and pictures side. Plain values; any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/core/json.h"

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
