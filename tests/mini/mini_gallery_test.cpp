// The mini readout's gallery: the four faces full and compact, the scene card waiting for its beat and
// gliding in, the volume card and the volume roller, under each theme (columns) on the dark of a screen.
// With TESSARON_KIT_GALLERY naming a file, the picture is written beside it (".mini.ppm" added) to be
// looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/painter.h"
#include "kit_harness.h"
#include "mini/mini_readout.h"
#include "mini/scene_screen.h"
#include "mini/volume_card.h"
#include "mini/volume_roller.h"

namespace tessaron {
namespace {

using testkit::eachThemeColumn;
using testkit::KitHarness;

constexpr float kColumn = 340;  // points per theme
constexpr float kFullHeight = 96;
constexpr float kCompactHeight = 60;
constexpr float kSceneHeight = 150;  // the full scene card needs about 143 points
const ImVec2 kFull{304, kFullHeight};
const ImVec2 kCompact{304, kCompactHeight};
constexpr float kGap = 18;
constexpr float kTop = 30;
constexpr float kHeight = kTop + 5 * (kFullHeight + kGap) + 2 * (kSceneHeight + kGap) +
                          4 * (kCompactHeight + kGap) + 130 + kGap + 70;
float volumeTop = 0;  // where the volume card was drawn
constexpr RGB kScreen{0, 0, 0};

MiniReadout::Tick sampleTick(MiniFace face, double now) {
    MiniReadout::Tick t;
    t.frame.pulses = {0.72, 0.41, 0.55, 0.18, 0.9};
    t.frame.spectrum = {0.9, 0.75, 0.6, 0.62, 0.45, 0.3, 0.22, 0.12};
    t.frame.beats = 6.5;
    t.frame.playing = true;
    t.now = now;
    t.date = 0;
    t.position = 0.3;
    t.duration = 214;
    t.time = "1:04";
    t.title = {"Night Drive", RGB{}, std::nullopt};
    t.seekable = true;
    t.face = face;
    return t;
}

void drawColumn(const Theme& base, float left) {
    const Theme theme = base.onDark();
    Painter painter = Painter::window();
    painter.rect({left, 0}, {left + kColumn, kHeight}, base.bg);
    painter.text(Font::ui13(), {left + 18, 8}, base.name, base.ink);
    const double now = KitContext::current().now();
    float y = kTop;
    const float x = left + 18;
    auto screen = [&](ImVec2 size) {
        painter.rect({x - 8, y - 8}, {x + size.x + 8, y + size.y + 8}, kScreen, 1, 6);
        const ImVec2 min{x, y};
        y += size.y + kGap;
        return min;
    };
    for (const bool compact : {false, true}) {
        for (const MiniFace face : {MiniFace::meters, MiniFace::spectrum, MiniFace::tape, MiniFace::clock}) {
            if (compact && (face == MiniFace::spectrum || face == MiniFace::tape)) continue;
            const ImVec2 size = compact ? kCompact : kFull;
            MiniReadout::Tick t = sampleTick(face, now);
            t.title.colour = theme.ink;
            MiniReadout::Meters meters;
            const ImVec2 min = screen(size);
            MiniReadout{.k = 1, .face = face, .compact = compact}.draw(
                painter, min, {min.x + size.x, min.y + size.y}, theme, t, meters);
        }
    }
    // The meters with the spectrum under the rings, as in a landscape readout.
    {
        MiniReadout::Tick t = sampleTick(MiniFace::meters, now);
        t.title.colour = theme.ink;
        MiniReadout::Meters meters;
        const ImVec2 size{304, 130};
        const ImVec2 min = screen(size);
        MiniReadout{.fill = true, .face = MiniFace::meters}.draw(
            painter, min, {min.x + size.x, min.y + size.y}, theme, t, meters);
    }
    for (const bool compact : {false, true}) {
        const ImVec2 size = compact ? kCompact : ImVec2{304, kSceneHeight};
        const ImVec2 a = screen(size);
        SceneScreen{.number = 3, .rows = 4, .compact = compact}.draw(painter, a, {a.x + size.x, a.y + size.y},
                                                                     theme);
        const ImVec2 b = screen(size);
        SceneScreen{.number = 12, .glided = 0.45, .compact = compact}.draw(
            painter, b, {b.x + size.x, b.y + size.y}, theme);
    }
    const ImVec2 v = screen(kFull);
    volumeTop = v.y;
    VolumeCard{.volume = 0.65}.draw(painter, v, {v.x + kFull.x, v.y + kFull.y}, theme);
    // The roller at rest and resting, on the body's colour, at scale 1.5.
    for (int i = 0; i < 2; ++i) {
        const ImVec2 min{x + static_cast<float>(i) * 60, y};
        VolumeRoller{.k = 1.5, .volume = 0.4, .rests = i == 1}.draw(
            painter, min, {min.x + VolumeRoller::kWidth * 1.5f, min.y + VolumeRoller::kHeight * 1.5f}, base);
    }
}

gl::Image drawGallery() {
    KitHarness h({kColumn * 5, kHeight});
    return h.render([] { eachThemeColumn(kColumn, drawColumn); }, 2);
}

TEST(MiniGallery, FacesCardsAndRollerInEveryTheme) {
    const gl::Image first = drawGallery();
    for (std::size_t t = 0; t < Theme::all().size(); ++t) {
        const Theme theme = Theme::all()[t]->onDark();
        SCOPED_TRACE(theme.id);
        const int left = static_cast<int>(kColumn * t) * 2;
        // The volume card's row: 13 of 20 dots lit in ink (0.65 reaches dot 12).
        const int row = static_cast<int>(volumeTop);
        const auto lit = testkit::dots(first, kScreen, theme.ink,
                                       {left + 36, (row + 30) * 2, left + 36 + 608, (row + 50) * 2});
        int large = 0;
        for (const auto& d : lit)
            if (d.area > 90) ++large;  // a lit dot is 12 pixels across, an unlit one 8.8
        EXPECT_EQ(large, 13);
    }
    const gl::Image second = drawGallery();
    EXPECT_EQ(first.rgba, second.rgba) << "two runs differ";
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(first, std::string(path) + ".mini.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
