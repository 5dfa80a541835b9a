/*
 * Works out how fast a video clip runs against the song's tempo, supplies the texts of the
 * automatic picture change, and stores clip settings as JSON. `barLength` takes its rate from
 * `factor`, so a clip counted in bars and the speed it plays at follow the same rule. Nothing here
 * keeps state between calls.
 */
#include "model/clip_settings.h"

#include <algorithm>

#include "platform/core/json.h"

namespace tessaron {

float factor(VideoPace pace, std::optional<double> tempo, bool playing) {
    if (pace == VideoPace::own) return 1.0f;
    // Written as a negated comparison so that a NaN tempo also stands still; `*tempo <= 0` would
    // be false for NaN and let it through.
    if (!playing || !tempo || !(*tempo > 0)) return 0.0f;
    // 120 BPM is rate 1 and 90 BPM is 0.75; 30 BPM would be 0.25 and is held at 0.5.
    const double base = std::clamp(*tempo / 120.0, 0.5, 2.0);
    switch (pace) {
        case VideoPace::half:
            return static_cast<float>(base * 0.5);
        case VideoPace::double_:
            return static_cast<float>(std::min(base * 2.0, 4.0));
        case VideoPace::beat:
        case VideoPace::own:
            break;
    }
    return static_cast<float>(base);
}

std::optional<double> barLength(VideoPace pace, double barSeconds, std::optional<double> tempo) {
    // Asks for the rate as if music played, so a pause does not shrink the span to 0. At 120 BPM
    // with bars of 2 seconds, half spans 1 second of video.
    if (tempo && *tempo > 0) return static_cast<double>(factor(pace, tempo, true)) * barSeconds;
    if (pace == VideoPace::own) return barSeconds;
    return std::nullopt;
}

std::string_view tabTitle(PictureAuto value) {
    switch (value) {
        case PictureAuto::off:
            return "Off";
        case PictureAuto::bar1:
            return "1";
        case PictureAuto::bar2:
            return "2";
        case PictureAuto::bar4:
            return "4";
        case PictureAuto::bar8:
            return "8 bars";
        case PictureAuto::hits:
            return "Hits";
    }
    return "Off";
}

std::optional<std::string_view> label(PictureAuto value) {
    switch (value) {
        case PictureAuto::off:
            return std::nullopt;
        case PictureAuto::bar1:
            return "every bar";
        case PictureAuto::bar2:
            return "2 bars";
        case PictureAuto::bar4:
            return "4 bars";
        case PictureAuto::bar8:
            return "8 bars";
        case PictureAuto::hits:
            return "on hits";
    }
    return std::nullopt;
}

std::optional<ClipSettings> ClipSettings::fromJSON(const Json& json) {
    ClipSettings c;
    JsonObjectReader r(json);
    r.optional("start", c.start).optional("end", c.end).optional("bars", c.bars);
    if (!r.ok()) return std::nullopt;
    if (const Json* plays = r.find("plays"); plays && !readJson(*plays, c.plays))
        c.plays = ClipPlays::restart;
    if (const Json* pace = r.find("pace")) {
        // Read into a local first, so that an unreadable pace leaves `c.pace` empty.
        VideoPace p{};
        if (readJson(*pace, p)) c.pace = p;
    }
    return c;
}

Json ClipSettings::toJSON() const {
    Json j = Json::object();
    j["start"] = jsonNumber(start, 0);
    j["end"] = jsonNumber(end, 1);
    j["bars"] = bars;
    j["plays"] = jsonValue(plays);
    if (pace) j["pace"] = jsonValue(*pace);
    return j;
}

}  // namespace tessaron
