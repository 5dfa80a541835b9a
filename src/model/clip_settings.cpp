#include "model/clip_settings.h"

namespace tessaron {

std::optional<ClipSettings> ClipSettings::fromJSON(const Json& json) {
    ClipSettings c;
    JsonObjectReader r(json);
    r.optional("start", c.start).optional("end", c.end).optional("bars", c.bars);
    if (!r.ok()) return std::nullopt;
    if (const Json* plays = r.find("plays"); plays && !readJson(*plays, c.plays))
        c.plays = ClipPlays::restart;
    if (const Json* pace = r.find("pace")) {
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
