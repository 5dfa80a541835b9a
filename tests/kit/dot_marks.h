// Reading dot pictures back from a Painter's record, and a music hook whose frames a test sets, for
// the tests of the dot views.
#pragma once

#include <imgui.h>

#include <cmath>
#include <optional>
#include <vector>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/values/key_glyph.h"

namespace tessaron::testkit {

// The 12 × 12 picture that the circles of `marks` show on a grid `width` points wide from `topLeft`,
// counting only marks of `colour` when one is given.
inline GlyphPicture pictureOf(const std::vector<Painter::Mark>& marks, float width, ImVec2 topLeft = {0, 0},
                              std::optional<RGB> colour = std::nullopt, int grid = 12) {
    GlyphPicture picture{};
    const float cell = width / static_cast<float>(grid);
    for (const Painter::Mark& m : marks) {
        if (m.kind != Painter::Mark::Kind::circle || (colour && m.colour != *colour)) continue;
        const int c = static_cast<int>(std::floor((m.centre().x - topLeft.x) / cell));
        const int r = static_cast<int>(std::floor((m.centre().y - topLeft.y) / cell));
        if (c >= 0 && c < grid && r >= 0 && r < grid)
            picture[static_cast<std::size_t>(r)] |= static_cast<std::uint16_t>(1u << (grid - 1 - c));
    }
    return picture;
}

inline int litCount(const GlyphPicture& picture) {
    int n = 0;
    for (std::uint16_t row : picture) n += __builtin_popcount(row);
    return n;
}

// A music hook for tests: hands out `music` as the test sets it, counting the asks.
struct FakeMusic {
    LiveEngine::Frame music = LiveEngine::Frame::empty();
    int asks = 0;

    void install(KitContext& kit) {
        kit.setMusicFrame([this](double) {
            ++asks;
            return music;
        });
    }
};

// Records every mark a view draws in one frame.
struct Recorder {
    std::vector<Painter::Mark> marks;
    Painter painter{nullptr};
    Recorder() { painter.record(&marks); }
    Painter& fresh() {
        marks.clear();
        return painter;
    }
};

}  // namespace tessaron::testkit
