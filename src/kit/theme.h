// The palettes: the colour triple `RGB` and the five built-in themes, as far as the stage renderer reads
// them (its clear colour and the colours of its passes). Plain values with no UI include, so that the
// renderer and the views share them; what views alone need (display colours, derived key colours,
// fonts) is kept out of this header.
#pragma once

#include <array>
#include <string>
#include <string_view>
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

    friend bool operator==(const RGB&, const RGB&) = default;
};

struct Theme {
    std::string id;            // "dusk", "graphite", "slate", "night", "paper": what settings store
    RGB bg;                    // background colour
    RGB stage;                 // the colour behind the stage picture: the stage clears to it
    RGB ink;                   // main foreground colour
    RGB live;                  // colour of live, music-driven marks
    std::vector<RGB> palette;  // five palette colours, in order
    bool isLight = false;      // dark ink on a light ground

    friend bool operator==(const Theme&, const Theme&) = default;

    static const Theme& dusk();
    static const Theme& graphite();
    static const Theme& slate();
    static const Theme& night();
    static const Theme& paper();

    // The built-in palettes in menu order: dusk, graphite, slate, night, paper.
    static const std::array<const Theme*, 5>& all();

    // The built-in theme with this id (exact, case-sensitive); dusk when none has it. Any thread.
    static const Theme& named(std::string_view id);
};

// Defined inline so that the stage library can use the palettes without linking the views. Each theme is
// made once on first use; the statics are thread-safe.
inline const Theme& Theme::dusk() {
    static const Theme theme{"dusk",
                             RGB::bytes(76, 72, 96),
                             RGB::bytes(0, 0, 0),
                             RGB::bytes(201, 204, 224),
                             RGB::bytes(180, 162, 255),
                             {RGB::bytes(201, 204, 224), RGB::bytes(156, 151, 191), RGB::bytes(122, 116, 153),
                              RGB::bytes(230, 224, 242), RGB::bytes(167, 180, 218)},
                             false};
    return theme;
}

inline const Theme& Theme::graphite() {
    static const Theme theme{"graphite",
                             RGB::bytes(36, 36, 36),
                             RGB::bytes(0, 0, 0),
                             RGB::bytes(242, 242, 242),
                             RGB::bytes(245, 90, 96),
                             {RGB::bytes(39, 54, 122), RGB::bytes(245, 90, 96), RGB::bytes(240, 177, 181),
                              RGB::bytes(65, 98, 127), RGB::bytes(216, 216, 216)},
                             false};
    return theme;
}

inline const Theme& Theme::slate() {
    static const Theme theme{"slate",
                             RGB::bytes(42, 45, 49),
                             RGB::bytes(0, 0, 0),
                             RGB::bytes(238, 240, 242),
                             RGB::bytes(26, 154, 154),
                             {RGB::bytes(62, 90, 115), RGB::bytes(110, 111, 113), RGB::bytes(176, 176, 176),
                              RGB::bytes(122, 88, 86), RGB::bytes(201, 126, 120)},
                             false};
    return theme;
}

inline const Theme& Theme::night() {
    static const Theme theme{"night",
                             RGB::bytes(31, 33, 36),
                             RGB::bytes(0, 0, 0),
                             RGB::bytes(230, 230, 230),
                             RGB::bytes(91, 184, 154),
                             {RGB::bytes(91, 184, 154), RGB::bytes(111, 143, 208), RGB::bytes(154, 111, 198),
                              RGB::bytes(200, 101, 154), RGB::bytes(217, 164, 91)},
                             false};
    return theme;
}

inline const Theme& Theme::paper() {
    static const Theme theme{"paper",
                             RGB::bytes(236, 232, 225),
                             RGB::bytes(0, 0, 0),
                             RGB::bytes(42, 38, 35),
                             RGB::bytes(240, 83, 28),
                             {RGB::bytes(42, 38, 35), RGB::bytes(240, 83, 28), RGB::bytes(243, 165, 121),
                              RGB::bytes(255, 255, 255), RGB::bytes(236, 232, 225)},
                             true};
    return theme;
}

inline const std::array<const Theme*, 5>& Theme::all() {
    static const std::array<const Theme*, 5> themes{&dusk(), &graphite(), &slate(), &night(), &paper()};
    return themes;
}

inline const Theme& Theme::named(std::string_view id) {
    for (const Theme* theme : all())
        if (theme->id == id) return *theme;
    return dusk();
}

}  // namespace tessaron
