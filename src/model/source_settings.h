// The source every picture starts from: a plain ground, an aura of one hue, a picture or video file, or
// a generated 3D space. A stack holds one as its background and every media layer one as its picture.
// Plain values; any thread (mediaMissing touches the file system).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/layer_enums.h"
#include "platform/core/json_fwd.h"

namespace tessaron {

// Stored by raw name.
enum class SourceKind { ground, aura, picture, space };
// Stored by number.
enum class SpaceLook { field, terrain, tunnel };
enum class SpaceStyle { dots, studio, print };

template <>
struct JsonEnum<SourceKind> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 4> names{"ground", "aura", "picture", "space"};
};
template <>
struct JsonEnum<SpaceLook> {
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 3> names{"field", "terrain", "tunnel"};
};
template <>
struct JsonEnum<SpaceStyle> {
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 3> names{"dots", "studio", "print"};
};

std::string_view title(SourceKind kind);   // "Ground", "Aura", "Picture", "3D"
std::string_view title(SpaceLook look);    // "Field", "Terrain", "Tunnel"
std::string_view title(SpaceStyle style);  // "Dots", "Studio", "Print"

struct SourceSettings {
    // Settings of the grown "bloom" source of older stored stacks, waiting to become a card. Never written.
    struct LegacyBloom {
        std::vector<double> values;
        double pointX = 0.5;
        double pointY = 0.5;
        int growsOn = 0;      // becomes the card's pulse (clamped to low … high)
        double tremor = 0.5;  // becomes the card's amount
        friend bool operator==(const LegacyBloom&, const LegacyBloom&) = default;
    };

    SourceKind kind = SourceKind::aura;
    double hue = 0;                        // aura
    double scale = 0.4;                    // aura
    double fit = 0;                        // picture: how it is fitted to the stage
    double zoom = 1;                       // picture
    double panX = 0;                       // picture
    double panY = 0;                       // picture
    std::optional<std::string> mediaPath;  // picture: the picture or video file
    SpaceLook look = SpaceLook::field;
    SpaceStyle style = SpaceStyle::dots;
    double speed = 0.5;
    bool speedReacts = false;
    Rhythm rhythm = Rhythm::free;
    double movement = 0.4;
    double height = 0.5;
    double colour = 0.3;
    std::optional<LegacyBloom> legacyBloom;

    // A wrong type under a current key, or a look, style or rhythm outside 0 … 2, fails. An unknown kind
    // falls back to picture (with a media path) or aura; the old kind "bloom" reads as ground with its
    // old settings in legacyBloom, whose malformed keys never fail.
    static std::optional<SourceSettings> fromJSON(const Json& json);
    // "kind", "hue", "scale", "fit"; the framing keys unless at their defaults; "mediaPath" when present;
    // the eight space keys for a space or when any differs from its default.
    Json toJSON() const;
    // Held to the ranges the source's editors give: hue, scale, fit, speed, movement, height and colour
    // to 0 … 1, zoom to 1 … 4, the pan to −1 … 1; a value that is no number goes back to its default.
    void clampToRanges();

    friend bool operator==(const SourceSettings&, const SourceSettings&) = default;

    // A picture source whose file is gone. False for other kinds and without a path.
    bool mediaMissing() const;

    // The kinds the source pickers offer: ground, aura, picture.
    static const std::array<SourceKind, 3>& allButSpace();
};

}  // namespace tessaron
