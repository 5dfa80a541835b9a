// The card preview in pixels: black while its card has no texture, the card's texture stretched to its
// frame when it has one, and another card's texture on the very next frame after its id changes.
#include "cards/card_preview.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cards/view_model.h"
#include "platform/gl/texture.h"

namespace tessaron {
namespace {

using testkit::bytesOf;
using testkit::colourAt;
using testkit::near;

// A 128 × 72 texture of one colour, as the stage renderer files them.
gl::Texture plain(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    gl::Texture texture(128, 72, gl::TextureFormat::rgba8);
    std::vector<std::uint8_t> pixels(128 * 72 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    texture.upload(pixels.data());
    return texture;
}

TEST(CardPreview, ShowsItsCardsTextureOrBlack) {
    testkit::ViewModel rig({80, 60});
    const Uuid first = Uuid::random(), second = Uuid::random();
    Uuid shown = first;
    auto draw = [&] {
        Painter::window().rect({0, 0}, {80, 60}, RGB{1, 1, 1});  // white round the preview
        ImGui::SetCursorScreenPos({8, 8});
        CardPreview{.model = rig.model.get(), .id = shown}.show({64, 36});
    };
    auto middle = [](const gl::Image& image) { return colourAt(image, 40, 26); };

    gl::Image image = rig.h.render(draw);  // the GL context is current from here on
    EXPECT_TRUE(near(middle(image), {0, 0, 0}));
    EXPECT_TRUE(near(colourAt(image, 4, 4), {255, 255, 255}));

    const gl::Texture orange = plain(240, 120, 20), teal = plain(20, 160, 150);
    rig.model->cardPreviews[first] = orange.id();
    rig.model->cardPreviews[second] = teal.id();
    image = rig.h.render(draw);
    EXPECT_TRUE(near(middle(image), {240, 120, 20}));
    EXPECT_TRUE(near(colourAt(image, 9, 9), {240, 120, 20}));  // stretched over the whole frame
    EXPECT_TRUE(near(colourAt(image, 70, 42), {240, 120, 20}));

    shown = second;
    image = rig.h.render(draw);
    EXPECT_TRUE(near(middle(image), {20, 160, 150}));

    rig.model->cardPreviews.erase(second);
    image = rig.h.render(draw);
    EXPECT_TRUE(near(middle(image), {0, 0, 0}));
    EXPECT_EQ((CardPreview{.model = nullptr, .id = first}.texture()), 0u);
}

}  // namespace
}  // namespace tessaron
