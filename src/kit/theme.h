// The palettes: the colour triple `RGB` and the five built-in themes with the colours derived from them
// (key faces and edges, muted inks, the variant for dark surfaces). Plain values with no UI include, so
// that the stage renderer, exports and the views share them; how a colour becomes something ImGui draws
// lives with the kit's drawing code.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaron {

// A colour: red, green and blue, each meant to lie in 0…1 (nothing clamps them).
struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;

    // A colour given in whole steps out of 255, as the built-in palettes are written.
    static constexpr RGB bytes(int red, int green, int blue) {
        return {red / 255.0, green / 255.0, blue / 255.0};
    }

    // This colour moved towards `other` by `amount`, clamped to 0…1 first (below 0 and NaN count as 0).
    constexpr RGB mixed(const RGB& other, double amount) const {
        const double a = amount > 1 ? 1 : (amount > 0 ? amount : 0);  // NaN fails both tests: 0
        return movedTowards(other, a);
    }
    // Each component moved towards `target` by `amount`, unclamped: c + (t − c) × a.
    constexpr RGB movedTowards(const RGB& target, double amount) const {
        return {r + (target.r - r) * amount, g + (target.g - g) * amount, b + (target.b - b) * amount};
    }
    // Moved towards black by `amount`: c × (1 − a).
    constexpr RGB darkened(double amount) const {
        return {r * (1 - amount), g * (1 - amount), b * (1 - amount)};
    }

    friend bool operator==(const RGB&, const RGB&) = default;
};

// A colour with an opacity (0…1), for the few derived colours that are not opaque.
struct RGBA {
    RGB rgb;
    double opacity = 1;

    friend bool operator==(const RGBA&, const RGBA&) = default;
};

struct Theme {
    std::string id;            // "dusk", "graphite", "slate", "night", "paper": what settings store
    std::string letter;        // one-letter tag: "D", "G", "S", "N", "P"
    std::string name;          // display name: "Dusk", …
    RGB bg;                    // background colour
    RGB stage;                 // the colour behind the stage picture: the stage clears to it
    RGB ink;                   // main foreground colour (text, lit marks)
    RGB orbEmpty;              // empty, unlit dots
    RGB chip;                  // chips; dark themes build their key colour from it
    RGB accent;                // accent colour
    RGB live;                  // live, music-driven marks and lamps
    std::vector<RGB> sources;  // five source colours, in order
    std::vector<RGB> palette;  // five palette colours, in order
    bool isLight = false;      // dark ink on a light ground
    std::optional<RGB> keyTone =
        std::nullopt;    // the colour of key faces, for device finishes; none in the built-ins
    bool matte = false;  // the finish is matte paint; false in the built-ins

    friend bool operator==(const Theme&, const Theme&) = default;

    static const Theme& dusk();
    static const Theme& graphite();
    static const Theme& slate();
    static const Theme& night();
    static const Theme& paper();

    // The built-in palettes in menu order: dusk, graphite, slate, night, paper.
    static const std::array<const Theme*, 5>& all();
    // The dark ones among them: dusk, graphite, slate, night.
    static const std::array<const Theme*, 4>& darkThemes();

    // The built-in theme with this id (exact, case-sensitive); dusk when none has it. Any thread.
    static const Theme& named(std::string_view id);

    // The finishes catalogue: the colour schemes a mini player device or the own controller is drawn in.
    // Ten rows in a fixed order: the palettes Paper, Graphite and Dusk (appPalettes), then the seven
    // device finishes (deviceFinishes) from the brightest to the darkest. Built once; any thread.
    static const std::vector<Theme>& finishes();
    static const std::vector<Theme>& appPalettes();
    static const std::vector<Theme>& deviceFinishes();
    // The first finish of the catalogue with exactly this id; none for no id or an id it lacks.
    static std::optional<Theme> finish(const std::optional<std::string>& id);
    // An id the catalogue holds: the given id when it does, else "graphite"; with no id, the fallback's id
    // when the catalogue holds it, else "graphite". Any thread.
    static std::string knownFinishID(const std::optional<std::string>& id, const Theme& fallback);
    // The one-line description shown under a finish's name; empty for an id the catalogue lacks.
    static std::string_view finishDescription(std::string_view id);

    // Derived colours.
    // The base colour of key faces: keyTone, else a fixed warm white on light themes, else chip moved
    // a tenth towards ink.
    RGB keyColour() const {
        if (keyTone) return *keyTone;
        if (isLight) return RGB::bytes(245, 242, 237);
        return chip.movedTowards(ink, 0.1);
    }
    // Pressed keys and key edges: the key colour darkened.
    RGB keyEdge() const {
        const double amount = isLight ? (keyTone ? 0.08 : 0.035) : (keyTone ? 0.25 : 0.32);
        return keyColour().darkened(amount);
    }
    // Muted ink.
    RGB dimInk() const { return ink.movedTowards(bg, isLight ? 0.28 : 0.38); }
    // Secondary texts of the transport bar and the mini player.
    RGB softInk() const {
        const RGB& base = (id == "graphite" || id == "paper") ? live : ink;
        return base.movedTowards(bg, isLight ? 0.35 : 0.5);
    }
    // The close shadow under raised keys.
    RGBA keyShadow() const {
        if (keyTone) return {bg.darkened(isLight ? 0.3 : 0.5), 1};
        if (isLight) return {ink, 0.22};
        return {RGB{0, 0, 0}, 0.7};
    }
    // The theme for content on a dark surface: a light theme gets light ink, dark empty dots and lighter
    // sources and stops being light; everything else (bg and palette too) stays. A dark theme is itself.
    Theme onDark() const {
        Theme dark = *this;
        if (isLight) {
            dark.ink = RGB::bytes(232, 227, 219);
            dark.orbEmpty = RGB::bytes(52, 49, 48);
            dark.sources = {RGB::bytes(176, 58, 18), RGB::bytes(240, 83, 28), RGB::bytes(243, 165, 121),
                            RGB::bytes(255, 255, 255), RGB::bytes(138, 131, 123)};
        }
        dark.isLight = false;
        return dark;
    }
};

// Defined inline so that the stage library can use the palettes without linking the views. Each theme is
// made once on first use; the statics are thread-safe. Written with designated initialisers so that a
// new field can never shift the colours of the others.
inline const Theme& Theme::dusk() {
    static const Theme theme{
        .id = "dusk",
        .letter = "D",
        .name = "Dusk",
        .bg = RGB::bytes(76, 72, 96),
        .stage = RGB::bytes(0, 0, 0),
        .ink = RGB::bytes(201, 204, 224),
        .orbEmpty = RGB::bytes(90, 86, 112),
        .chip = RGB::bytes(87, 83, 108),
        .accent = RGB::bytes(110, 105, 146),
        .live = RGB::bytes(180, 162, 255),
        .sources = std::vector<RGB>(5, RGB::bytes(201, 204, 224)),
        .palette = {RGB::bytes(201, 204, 224), RGB::bytes(156, 151, 191), RGB::bytes(122, 116, 153),
                    RGB::bytes(230, 224, 242), RGB::bytes(167, 180, 218)},
        .isLight = false,
        .keyTone = std::nullopt,
        .matte = false,
    };
    return theme;
}

inline const Theme& Theme::graphite() {
    static const Theme theme{
        .id = "graphite",
        .letter = "G",
        .name = "Graphite",
        .bg = RGB::bytes(36, 36, 36),
        .stage = RGB::bytes(0, 0, 0),
        .ink = RGB::bytes(242, 242, 242),
        .orbEmpty = RGB::bytes(53, 53, 53),
        .chip = RGB::bytes(54, 54, 54),
        .accent = RGB::bytes(15, 74, 80),
        .live = RGB::bytes(245, 90, 96),
        .sources = {RGB::bytes(245, 90, 96), RGB::bytes(240, 177, 181), RGB::bytes(111, 155, 192),
                    RGB::bytes(242, 242, 242), RGB::bytes(143, 166, 201)},
        .palette = {RGB::bytes(39, 54, 122), RGB::bytes(245, 90, 96), RGB::bytes(240, 177, 181),
                    RGB::bytes(65, 98, 127), RGB::bytes(216, 216, 216)},
        .isLight = false,
        .keyTone = std::nullopt,
        .matte = false,
    };
    return theme;
}

inline const Theme& Theme::slate() {
    static const Theme theme{
        .id = "slate",
        .letter = "S",
        .name = "Slate",
        .bg = RGB::bytes(42, 45, 49),
        .stage = RGB::bytes(0, 0, 0),
        .ink = RGB::bytes(238, 240, 242),
        .orbEmpty = RGB::bytes(57, 61, 66),
        .chip = RGB::bytes(57, 61, 66),
        .accent = RGB::bytes(28, 125, 126),
        .live = RGB::bytes(26, 154, 154),
        .sources = {RGB::bytes(26, 154, 154), RGB::bytes(107, 143, 168), RGB::bytes(176, 176, 176),
                    RGB::bytes(201, 126, 120), RGB::bytes(156, 115, 112)},
        .palette = {RGB::bytes(62, 90, 115), RGB::bytes(110, 111, 113), RGB::bytes(176, 176, 176),
                    RGB::bytes(122, 88, 86), RGB::bytes(201, 126, 120)},
        .isLight = false,
        .keyTone = std::nullopt,
        .matte = false,
    };
    return theme;
}

inline const Theme& Theme::night() {
    static const std::vector<RGB> colours{RGB::bytes(91, 184, 154), RGB::bytes(111, 143, 208),
                                          RGB::bytes(154, 111, 198), RGB::bytes(200, 101, 154),
                                          RGB::bytes(217, 164, 91)};
    static const Theme theme{
        .id = "night",
        .letter = "N",
        .name = "Night",
        .bg = RGB::bytes(31, 33, 36),
        .stage = RGB::bytes(0, 0, 0),
        .ink = RGB::bytes(230, 230, 230),
        .orbEmpty = RGB::bytes(47, 50, 54),
        .chip = RGB::bytes(48, 51, 56),
        .accent = RGB::bytes(58, 62, 68),
        .live = RGB::bytes(91, 184, 154),
        .sources = colours,
        .palette = colours,
        .isLight = false,
        .keyTone = std::nullopt,
        .matte = false,
    };
    return theme;
}

inline const Theme& Theme::paper() {
    static const Theme theme{
        .id = "paper",
        .letter = "P",
        .name = "Paper",
        .bg = RGB::bytes(236, 232, 225),
        .stage = RGB::bytes(0, 0, 0),
        .ink = RGB::bytes(42, 38, 35),
        .orbEmpty = RGB::bytes(210, 204, 194),
        .chip = RGB::bytes(226, 221, 213),
        .accent = RGB::bytes(240, 83, 28),
        .live = RGB::bytes(240, 83, 28),
        .sources = {RGB::bytes(176, 58, 18), RGB::bytes(240, 83, 28), RGB::bytes(243, 165, 121),
                    RGB::bytes(17, 16, 16), RGB::bytes(107, 100, 93)},
        .palette = {RGB::bytes(42, 38, 35), RGB::bytes(240, 83, 28), RGB::bytes(243, 165, 121),
                    RGB::bytes(255, 255, 255), RGB::bytes(236, 232, 225)},
        .isLight = true,
        .keyTone = std::nullopt,
        .matte = false,
    };
    return theme;
}

inline const std::array<const Theme*, 5>& Theme::all() {
    static const std::array<const Theme*, 5> themes{&dusk(), &graphite(), &slate(), &night(), &paper()};
    return themes;
}

inline const std::array<const Theme*, 4>& Theme::darkThemes() {
    static const std::array<const Theme*, 4> themes{&dusk(), &graphite(), &slate(), &night()};
    return themes;
}

inline const Theme& Theme::named(std::string_view id) {
    for (const Theme* theme : all())
        if (theme->id == id) return *theme;
    return dusk();
}

namespace themedetail {

// A device finish: black stage, a key tone, painted rather than matte.
inline Theme deviceFinish(const char* id, const char* letter, const char* name, bool isLight, RGB bg, RGB ink,
                          RGB orbEmpty, RGB chip, RGB accent, RGB live, RGB keyTone, std::vector<RGB> sources,
                          std::vector<RGB> palette) {
    return Theme{
        .id = id,
        .letter = letter,
        .name = name,
        .bg = bg,
        .stage = RGB::bytes(0, 0, 0),
        .ink = ink,
        .orbEmpty = orbEmpty,
        .chip = chip,
        .accent = accent,
        .live = live,
        .sources = std::move(sources),
        .palette = std::move(palette),
        .isLight = isLight,
        .keyTone = keyTone,
        .matte = false,
    };
}

}  // namespace themedetail

inline const std::vector<Theme>& Theme::appPalettes() {
    static const std::vector<Theme> palettes{paper(), graphite(), dusk()};
    return palettes;
}

inline const std::vector<Theme>& Theme::deviceFinishes() {
    using themedetail::deviceFinish;
    constexpr auto c = RGB::bytes;
    static const std::vector<Theme> devices{
        deviceFinish("device.lemon", "L", "Lydian", true, c(241, 194, 50), c(35, 30, 14), c(221, 174, 34),
                     c(233, 185, 43), c(35, 30, 14), c(35, 30, 14), c(244, 202, 74),
                     {c(138, 90, 0), c(35, 30, 14), c(255, 241, 184), c(17, 16, 16), c(106, 84, 16)},
                     {c(35, 30, 14), c(255, 255, 255), c(255, 241, 184), c(241, 194, 50), c(138, 90, 0)}),
        deviceFinish("device.signal", "I", "Ionian", true, c(232, 88, 42), c(28, 23, 20), c(210, 74, 32),
                     c(223, 81, 36), c(28, 23, 20), c(28, 23, 20), c(236, 100, 52),
                     {c(122, 36, 8), c(28, 23, 20), c(247, 196, 166), c(17, 16, 16), c(91, 42, 24)},
                     {c(28, 23, 20), c(255, 255, 255), c(247, 196, 166), c(232, 88, 42), c(122, 36, 8)}),
        deviceFinish("device.sage", "M", "Mixolydian", true, c(163, 174, 152), c(30, 36, 29),
                     c(144, 156, 134), c(155, 166, 144), c(47, 74, 51), c(47, 74, 51), c(173, 183, 163),
                     {c(47, 74, 51), c(94, 122, 85), c(220, 229, 210), c(17, 16, 16), c(81, 89, 76)},
                     {c(30, 36, 29), c(94, 122, 85), c(220, 229, 210), c(255, 255, 255), c(163, 174, 152)}),
        deviceFinish(
            "device.pool", "D", "Dorian", false, c(47, 109, 191), c(234, 241, 251), c(69, 128, 204),
            c(54, 116, 197), c(234, 241, 251), c(255, 90, 70), c(58, 121, 201),
            {c(255, 106, 85), c(156, 195, 242), c(234, 241, 251), c(255, 255, 255), c(111, 163, 227)},
            {c(47, 109, 191), c(156, 195, 242), c(234, 241, 251), c(22, 58, 110), c(255, 106, 85)}),
        deviceFinish("device.billiard", "A", "Aeolian", false, c(14, 85, 48), c(228, 239, 230),
                     c(34, 105, 67), c(19, 92, 55), c(228, 239, 230), c(255, 197, 48), c(22, 96, 58),
                     {c(255, 197, 48), c(143, 201, 160), c(228, 239, 230), c(255, 255, 255), c(95, 167, 122)},
                     {c(14, 85, 48), c(143, 201, 160), c(228, 239, 230), c(10, 58, 33), c(255, 197, 48)}),
        deviceFinish(
            "device.oxblood", "P", "Phrygian", false, c(91, 31, 37), c(242, 228, 226), c(108, 43, 49),
            c(105, 42, 48), c(201, 112, 111), c(232, 160, 154), c(103, 41, 48),
            {c(232, 160, 154), c(201, 112, 111), c(242, 228, 226), c(245, 199, 154), c(179, 131, 131)},
            {c(232, 160, 154), c(138, 58, 64), c(242, 228, 226), c(201, 112, 111), c(245, 199, 154)}),
        deviceFinish("device.silver", "L", "Locrian", true, c(200, 201, 203), c(31, 32, 34), c(179, 181, 184),
                     c(191, 193, 195), c(240, 83, 28), c(240, 83, 28), c(211, 212, 214),
                     {c(176, 58, 18), c(240, 83, 28), c(243, 165, 121), c(17, 16, 16), c(94, 96, 100)},
                     {c(31, 32, 34), c(240, 83, 28), c(243, 165, 121), c(255, 255, 255), c(200, 201, 203)}),
    };
    return devices;
}

inline const std::vector<Theme>& Theme::finishes() {
    static const std::vector<Theme> catalogue = [] {
        std::vector<Theme> list = appPalettes();
        list.insert(list.end(), deviceFinishes().begin(), deviceFinishes().end());
        return list;
    }();
    return catalogue;
}

inline std::optional<Theme> Theme::finish(const std::optional<std::string>& id) {
    if (!id) return std::nullopt;
    for (const Theme& theme : finishes())
        if (theme.id == *id) return theme;
    return std::nullopt;
}

inline std::string Theme::knownFinishID(const std::optional<std::string>& id, const Theme& fallback) {
    const std::string& wanted = id ? *id : fallback.id;
    for (const Theme& theme : finishes())
        if (theme.id == wanted) return wanted;
    return "graphite";
}

inline std::string_view Theme::finishDescription(std::string_view id) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> descriptions{{
        {"paper", "warm paper, the app's light palette"},
        {"graphite", "near black, the app's dark palette"},
        {"dusk", "lavender grey, the app's dusk"},
        {"device.lemon", "the brightest, dreamy"},
        {"device.signal", "bright, the major scale"},
        {"device.sage", "warm and folky"},
        {"device.pool", "cool and jazzy"},
        {"device.billiard", "deep, the natural minor"},
        {"device.oxblood", "dark, flamenco"},
        {"device.silver", "cold and unresolved"},
    }};
    for (const auto& [finishID, description] : descriptions)
        if (finishID == id) return description;
    return {};
}

}  // namespace tessaron
