// The device's readout picture: its size and black plate, the meters face with the spectrum under its
// rings, and the strip, the volume card and the scene card found in it where the live readout draws them.
#include <gtest/gtest.h>

#include <cmath>

#include "mini/device_look.h"
#include "mini/mini_readout.h"
#include "mini/readout_picture.h"
#include "mini_fixture.h"
#include "platform/core/clock.h"

namespace tessaron {
namespace {

using testkit::circlesOf;
using testkit::hasText;

class ReadoutPictureTest : public testkit::MiniFixture {
protected:
    ReadoutPictureTest() : geometry(MiniLayout::portrait, StageShape::window) {
        geometry.readoutSize = {308, 124};
        geometry.readoutFills = false;
    }
    // The picture made inside a kit frame, with the marks it drew.
    std::optional<DevicePicture> picture(std::vector<Painter::Mark>* marks = nullptr) {
        std::optional<DevicePicture> made;
        std::vector<Painter::Mark> kept = recorded([&] { made = readoutPicture(*model, geometry); });
        if (marks) *marks = std::move(kept);
        return made;
    }
    static std::array<int, 4> at(const DevicePicture& p, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + x) * 4;
        return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
    }
    DeviceGeometry geometry;
};

TEST_F(ReadoutPictureTest, TwoPixelsAPointOnABlackRoundedPlate) {
    loadSong(20);
    const std::optional<DevicePicture> p = picture();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 616);
    EXPECT_EQ(p->height, 248);
    // Clear at the very corners, opaque black inside the plate's margin.
    for (auto [x, y] : {std::pair{0, 0}, {615, 0}, {0, 247}, {615, 247}}) EXPECT_EQ(at(*p, x, y)[3], 0);
    for (auto [x, y] : {std::pair{8, 124}, {308, 6}, {607, 124}, {308, 241}, {6, 6}})
        EXPECT_EQ(at(*p, x, y), (std::array<int, 4>{0, 0, 0, 255})) << x << ", " << y;
}

TEST_F(ReadoutPictureTest, FillingPutsTheSpectrumUnderTheRings) {
    loadSong(20);
    model->miniFace.set(MiniFace::meters);
    std::vector<Painter::Mark> plain, filled;
    ASSERT_TRUE(picture(&plain));
    geometry.readoutFills = true;
    ASSERT_TRUE(picture(&filled));
    // The spectrum's dots come in under the rings.
    float ringsBottom = 0;
    for (const Painter::Mark& m : plain)
        if (m.kind == Painter::Mark::Kind::stroke) ringsBottom = std::max(ringsBottom, m.max.y);
    int below = 0;
    for (const Painter::Mark& m : filled)
        if (m.kind == Painter::Mark::Kind::circle && m.min.y >= ringsBottom) ++below;
    EXPECT_GT(below, 20);
}

TEST_F(ReadoutPictureTest, StripAndVolumeCardAsTheLiveReadoutDrawsThem) {
    loadSong(50);
    const Theme theme = deviceFinish(*model).onDark();
    // The live readout over the picture's inner box, in the picture's theme.
    std::vector<Painter::Mark> live;
    h.kit().setRecording(&live);
    h.frame(
        [&] {
            MiniReadout{.k = 1}.show(*model, {14, 14}, {294, 110});
        },
        testkit::KitHarness::kFrame, theme);
    h.kit().setRecording(nullptr);
    const Painter::Mark* dot = nullptr;
    for (const Painter::Mark& m : live)
        if (m.kind == Painter::Mark::Kind::circle && std::abs((m.max.x - m.min.x) - 3) < 0.01f &&
            m.colour == theme.ink)
            dot = &m;  // the last lit dot of the strip
    ASSERT_NE(dot, nullptr);
    const std::optional<DevicePicture> p = picture();
    ASSERT_TRUE(p);
    const auto c = at(*p, static_cast<int>(std::lround(dot->centre().x * 2)),
                      static_cast<int>(std::lround(dot->centre().y * 2)));
    EXPECT_NEAR(c[0], std::lround(theme.ink.r * 255), 10);
    EXPECT_NEAR(c[1], std::lround(theme.ink.g * 255), 10);
    EXPECT_NEAR(c[2], std::lround(theme.ink.b * 255), 10);

    // The volume card shows at once in the picture.
    std::vector<Painter::Mark> before, during;
    picture(&before);
    model->volumeShowing.set(true);
    picture(&during);
    EXPECT_FALSE(hasText(before, "Volume"));
    EXPECT_TRUE(hasText(during, "Volume"));
    EXPECT_EQ(circlesOf(during, 6, theme.ink), 16);  // 80 % of 20 dots
}

TEST_F(ReadoutPictureTest, TheSceneCardShowsInThePicture) {
    loadSong(20);
    // A glide into scene 3 under way: the card shows its number in ink.
    SceneBook book;
    book.scope = "base";
    book.shelves["base"].current = 2;
    model->book.set(book);
    model->glide = SceneGlide{{}, {}, hostSeconds() - 1, 2};
    const Theme theme = deviceFinish(*model).onDark();
    std::vector<Painter::Mark> marks;
    const std::optional<DevicePicture> p = picture(&marks);
    ASSERT_TRUE(p);
    ASSERT_TRUE(hasText(marks, "Scene"));
    // A dot of the scene's number, in ink, lands in the picture in that colour.
    const Painter::Mark* dot = nullptr;
    for (const Painter::Mark& m : marks)
        if (m.kind == Painter::Mark::Kind::circle && std::abs((m.max.x - m.min.x) - 7.9f) < 0.01f &&
            m.colour == theme.ink)
            dot = &m;
    ASSERT_NE(dot, nullptr);
    const auto c = at(*p, static_cast<int>(std::lround(dot->centre().x * 2)),
                      static_cast<int>(std::lround(dot->centre().y * 2)));
    EXPECT_NEAR(c[0], std::lround(theme.ink.r * 255), 10);
    EXPECT_NEAR(c[1], std::lround(theme.ink.g * 255), 10);
    EXPECT_NEAR(c[2], std::lround(theme.ink.b * 255), 10);
    EXPECT_EQ(c[3], 255);
}

TEST_F(ReadoutPictureTest, NothingWithoutASize) {
    geometry.readoutSize = {0, 124};
    EXPECT_FALSE(picture());
}

}  // namespace
}  // namespace tessaron
