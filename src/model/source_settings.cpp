/*
 * Reads, limits and writes the settings of one picture source, and gives its enums their display
 * titles. Decoding is strict for current keys and lenient for the old bloom keys, which are parked
 * in legacyBloom until Stack::upgrade turns them into a card. Since toJSON leaves legacyBloom out,
 * that upgrade has to come before the settings are written again, or the old values are lost.
 * Decoding does not limit numbers either; clampToRanges does that as a separate step, which the
 * same upgrade calls.
 */
#include "model/source_settings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/core/json.h"

namespace tessaron {

// The enum value is the index, so the titles must stand in the enum's order and a new kind needs
// an entry here. The same holds for the two functions below.
std::string_view title(SourceKind kind) {
    static constexpr std::array<std::string_view, 4> titles{"Ground", "Aura", "Picture", "3D"};
    return titles[static_cast<std::size_t>(kind)];
}

std::string_view title(SpaceLook look) {
    static constexpr std::array<std::string_view, 3> titles{"Field", "Terrain", "Tunnel"};
    return titles[static_cast<std::size_t>(look)];
}

std::string_view title(SpaceStyle style) {
    static constexpr std::array<std::string_view, 3> titles{"Dots", "Studio", "Print"};
    return titles[static_cast<std::size_t>(style)];
}

namespace {

// An old key: its value when it reads as T, else the fallback. Never a failure.
template <class T>
T oldKey(const JsonObjectReader& r, std::string_view key, T fallback) {
    T v = fallback;
    if (const Json* j = r.find(key); j && readJson(*j, v)) return v;
    // Returns the fallback itself, so whatever a failed read left in v is not used.
    return fallback;
}

}  // namespace

std::optional<SourceSettings> SourceSettings::fromJSON(const Json& json) {
    SourceSettings s;
    JsonObjectReader r(json);
    r.optional("hue", s.hue).optional("scale", s.scale).optional("fit", s.fit).optional("zoom", s.zoom);
    r.optional("panX", s.panX).optional("panY", s.panY).optional("mediaPath", s.mediaPath);
    r.optional("look", s.look).optional("style", s.style).optional("speed", s.speed);
    r.optional("speedReacts", s.speedReacts).optional("rhythm", s.rhythm).optional("movement", s.movement);
    r.optional("height", s.height).optional("colour", s.colour);
    // Read as text rather than as the enum, so that an unknown name reaches the fallback at the
    // end instead of failing the reader.
    std::optional<std::string> kind;
    r.optional("kind", kind);
    if (!r.ok()) return std::nullopt;

    // Tested first because "bloom" is not among the SourceKind names and would otherwise end as a
    // picture or an aura.
    if (kind == "bloom") {
        s.kind = SourceKind::ground;
        LegacyBloom old;
        if (const Json* grown = r.find("grownValues"); grown && grown->is_object()) {
            auto bloom = grown->find("bloom");
            // A list that fails to read is emptied, so the card made from it later keeps its own
            // values instead of mixing in a few old ones.
            if (bloom != grown->end() && !readJson(*bloom, old.values)) old.values.clear();
        }
        old.pointX = oldKey(r, "pointX", 0.5);
        old.pointY = oldKey(r, "pointY", 0.5);
        // Taken over as stored; Stack::upgrade limits it to 0 … 2 when it builds the card.
        old.growsOn = oldKey(r, "growsOn", 0);
        old.tremor = oldKey(r, "tremor", 0.5);
        s.legacyBloom = std::move(old);
    } else if (std::optional<SourceKind> k = kind ? enumFromName<SourceKind>(*kind) : std::nullopt) {
        s.kind = *k;
    } else {
        s.kind = s.mediaPath ? SourceKind::picture : SourceKind::aura;
    }
    return s;
}

void SourceSettings::clampToRanges() {
    const SourceSettings d;
    auto hold = [](double& v, double fallback, double low, double high) {
        // NaN needs its own case because clamp would return it unchanged. Infinities go to a
        // bound: a zoom of plus infinity becomes 4, a NaN zoom becomes 1.
        v = std::isnan(v) ? fallback : std::clamp(v, low, high);
    };
    // The pairs hold pointers, so hold changes the members themselves and not copies of them.
    for (auto [v, fallback] : {std::pair{&hue, d.hue},
                               {&scale, d.scale},
                               {&fit, d.fit},
                               {&speed, d.speed},
                               {&movement, d.movement},
                               {&height, d.height},
                               {&colour, d.colour}})
        hold(*v, fallback, 0, 1);
    hold(zoom, d.zoom, 1, 4);
    hold(panX, d.panX, -1, 1);
    hold(panY, d.panY, -1, 1);
}

Json SourceSettings::toJSON() const {
    const SourceSettings d;
    Json j = Json::object();
    j["kind"] = jsonValue(kind);
    j["hue"] = jsonNumber(hue, d.hue);
    j["scale"] = jsonNumber(scale, d.scale);
    j["fit"] = jsonNumber(fit, d.fit);
    // The three framing keys are written together or not at all: a zoom of 1 with a panX of 0.2
    // writes all three.
    if (!(zoom == 1 && panX == 0 && panY == 0)) {
        j["zoom"] = jsonNumber(zoom, d.zoom);
        j["panX"] = jsonNumber(panX, d.panX);
        j["panY"] = jsonNumber(panY, d.panY);
    }
    if (mediaPath) j["mediaPath"] = *mediaPath;
    // Compared for the other kinds as well, so a picture that still carries a space speed of 0.7
    // keeps it when saved and has it again if it is turned back into a space.
    bool spaceChanged = look != d.look || style != d.style || speed != d.speed ||
                        speedReacts != d.speedReacts || rhythm != d.rhythm || movement != d.movement ||
                        height != d.height || colour != d.colour;
    if (kind == SourceKind::space || spaceChanged) {
        j["look"] = jsonValue(look);
        j["style"] = jsonValue(style);
        j["speed"] = jsonNumber(speed, d.speed);
        j["speedReacts"] = speedReacts;
        j["rhythm"] = jsonValue(rhythm);
        j["movement"] = jsonNumber(movement, d.movement);
        j["height"] = jsonNumber(height, d.height);
        j["colour"] = jsonNumber(colour, d.colour);
    }
    return j;
}

bool SourceSettings::mediaMissing() const {
    if (kind != SourceKind::picture || !mediaPath) return false;
    std::error_code error;
    // With an error code passed in, a failed check gives false instead of throwing, so a path that
    // cannot be checked counts as missing.
    return !std::filesystem::exists(*mediaPath, error);
}

const std::array<SourceKind, 3>& SourceSettings::allButSpace() {
    static constexpr std::array<SourceKind, 3> kinds{SourceKind::ground, SourceKind::aura,
                                                     SourceKind::picture};
    return kinds;
}

}  // namespace tessaron
