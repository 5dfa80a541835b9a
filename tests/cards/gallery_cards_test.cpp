// The gallery of effect cards, one column per theme: a folded card with its preview and live label, a
// card under the pointer with its buttons, a soloed card with the lit Solo, a card that is off, an open
// card over its (empty) body, the lifted ghost of a dragged card, and a card halfway through leaving.
// With TESSARON_KIT_GALLERY naming a file, the picture is written beside it (".cards.ppm" added).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "card_rig.h"
#include "model/effect_kind.h"

namespace tessaron {
namespace {

constexpr float kColumn = 440;  // points per theme
constexpr float kCardWidth = 400;
constexpr float kPitch = 56;
constexpr float kHeight = 7 * kPitch + 40;

TEST(CardGallery, CardsInEveryTheme) {
    testkit::CardRig rig({kColumn * static_cast<float>(Theme::all().size()), kHeight});
    AppModel& model = *rig.model;
    Stack stack;
    stack.layers = {EffectLayer(EffectKind::poppies), EffectLayer(EffectKind::halftone),
                    EffectLayer(EffectKind::bloom),   EffectLayer(EffectKind::grain),
                    EffectLayer(EffectKind::ripple),  EffectLayer(EffectKind::mycelium),
                    EffectLayer(EffectKind::crt)};
    stack.layers[3].enabled = false;
    model.stack.set(stack);
    model.soloLayer.set(std::nullopt);
    model.expandedLayers.set({stack.layers[4].id});
    model.mappings.set({{Uuid::random(), ControlMapping::Trigger::note(0, 36),
                         ControlMapping::Action::cardOn(stack.layers[2].id)}});
    rig.h.kit().setMusicFrame([](double) {
        LiveEngine::Frame frame = LiveEngine::Frame::empty();
        frame.pulses = {0.8, 0.5, 0.3, 0.9, 0.6};
        frame.playing = true;
        return frame;
    });
    std::vector<ImGuiID> leaving;
    auto draw = [&] {
        leaving.clear();
        testkit::eachThemeColumn(kColumn, [&](const Theme& theme, float left) {
            Painter::window().rect({left, 0}, {left + kColumn, kHeight}, theme.bg);
            ThemeScope scope(theme);
            const auto& list = model.stack.get().layers;
            for (std::size_t i = 0; i < list.size(); ++i) {
                EffectCard card = rig.card(i);
                card.ghost = i == 5;
                const std::string name = "card" + std::to_string(i);
                ImGui::SetCursorScreenPos({left + 20, 20 + kPitch * static_cast<float>(i)});
                ImGui::BeginChild(name.c_str(), {kCardWidth, kPitch}, false,
                                  ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
                card.show("card");
                if (i == 6) leaving.push_back(ImGui::GetID("card"));
                ImGui::EndChild();
            }
        });
    };
    rig.h.pointer({20 + 300, 20 + kPitch + 22});  // over the second card of the first column
    for (int i = 0; i < 40; ++i) rig.h.frame(draw);
    // The last card starts leaving, then stands three steps in.
    rig.h.frame([&] {
        draw();
        for (const ImGuiID view : leaving) {
            EffectCard card = rig.card(6);
            card.view = view;
            card.removeWithLeaving([] {});
        }
    });
    rig.h.frame(draw, 0.04);
    rig.h.frame(draw, 0.04);
    const gl::Image picture = rig.h.render(draw, 2, 0.01);
    ASSERT_FALSE(picture.rgba.empty());
    EXPECT_EQ(testkit::colourAt(picture, 4, 4), testkit::bytesOf(Theme::all()[0]->bg));
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(picture, std::string(path) + ".cards.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
