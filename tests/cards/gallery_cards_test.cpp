// The gallery of effect cards, one column per theme: a folded card with its preview and live label, a
// card under the pointer with its buttons, a soloed card with the lit Solo, a card that is off, an open
// card (its body cut off by its slot), the lifted ghost of a dragged card, and a card halfway through
// leaving; then open cards, one per tab: halftone on Shape with a setting that moves with the music,
// riso on Shape with picked colours, ripple on Shape with its point moved, flow on Layer with a stepping
// blend and a region, glow on Music (what it moves with, stepping) and bloom on Music (how it grows); then
// source cards of each kind, open, with the add-effect and add-object buttons. Measured in each theme: the
// cards' names in their ink (the leaving card's at half strength), the grip only beside the card under the
// pointer, the on switch's lit dot, the ghost's raised face, every text of the open and source cards in its
// ink, and riso's picked ink. With TESSARON_KIT_GALLERY naming a file, the pictures are written beside it
// (".cards.ppm", ".open-cards.ppm" and ".source-cards.ppm" added).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "card_rig.h"
#include "cards/source_card.h"
#include "kit/knob.h"
#include "kit/setting_switch.h"
#include "model/effect_kind.h"
#include "platform/store/settings_keys.h"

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
    std::vector<Painter::Mark> marks;
    rig.h.kit().setRecording(&marks);
    const gl::Image picture = rig.h.render(draw, 2, 0.01);
    rig.h.kit().setRecording(nullptr);
    ASSERT_FALSE(picture.rgba.empty());
    const auto at = [&](float x, float y) {
        return testkit::colourAt(picture, static_cast<int>(2 * x), static_cast<int>(2 * y));
    };
    for (std::size_t c = 0; c < Theme::all().size(); ++c) {
        const Theme& theme = *Theme::all()[c];
        SCOPED_TRACE(theme.id);
        const float left = kColumn * static_cast<float>(c), x0 = left + 20, x1 = x0 + kCardWidth;
        const auto middle = [](std::size_t row) {
            return 20 + kPitch * static_cast<float>(row) + 1 + EffectCard::kHeader / 2;
        };
        // Each card's name shows in its ink; the leaving card's at half strength, three of its six steps in.
        for (std::size_t row = 0; row < 7; ++row) {
            const float nameX =
                x0 + EffectCard::kKey + EffectCard::kSpacing + Grip::kSide + EffectCard::kSpacing;
            const Painter::Mark* name = nullptr;
            for (const Painter::Mark& m : marks)
                if (m.kind == Painter::Mark::Kind::text && m.min.x == nameX &&
                    std::abs(m.centre().y - middle(row)) < 1)
                    name = &m;
            ASSERT_TRUE(name) << row;
            EXPECT_NEAR(
                testkit::inkStrength(picture, name->colour, testkit::pixelsOf(name->min, name->max, 2)),
                row == 6 ? 0.5 : 0.9, row == 6 ? 0.1 : 0.15)
                << name->text;
        }
        // The grip shows beside the name of the card under the pointer only (the first column's second).
        const auto gripInk = [&](std::size_t row) {
            const float gx = x0 + EffectCard::kKey + EffectCard::kSpacing, gy = middle(row) - Grip::kSide / 2;
            return testkit::inkBounds(picture, theme.bg, 24,
                                      testkit::pixelsOf({gx, gy}, {gx + Grip::kSide, gy + Grip::kSide}, 2));
        };
        EXPECT_EQ(gripInk(1)[2] > 0, c == 0);
        EXPECT_EQ(gripInk(0), (std::array<int, 4>{}));
        // The on card's switch shows its lit dot at the start of the track; the off card's knob covers it.
        const auto dot = [&](std::size_t row) {  // the dot with the track round it
            const float dx = x1 - SettingSwitch::kSize.x + SettingSwitch::kDotInset + SettingSwitch::kDot / 2;
            return testkit::inkStrength(
                picture, theme.ink,
                testkit::pixelsOf({dx - 6, middle(row) - 6}, {dx + 6, middle(row) + 6}, 2));
        };
        EXPECT_GT(dot(0), 0.7);
        EXPECT_LT(dot(3), 0.3);
        // The dragged card's ghost is lifted: its raised face shows between the header's pieces, where the
        // ground shows on the others.
        EXPECT_FALSE(testkit::near(at(x0 + 210, middle(5)), testkit::bytesOf(theme.bg), 6));
        EXPECT_EQ(at(x0 + 210, middle(0)), testkit::bytesOf(theme.bg));
    }
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(picture, std::string(path) + ".cards.ppm"));
    }
}

TEST(CardGallery, OpenCardsOnEachTab) {
    constexpr float kOpenColumn = 500;
    constexpr float kOpenWidth = 460;  // a card in the narrowest panel
    Stack stack;
    stack.layers = {EffectLayer(EffectKind::halftone), EffectLayer(EffectKind::riso),
                    EffectLayer(EffectKind::ripple),   EffectLayer(EffectKind::flow),
                    EffectLayer(EffectKind::bloom),    EffectLayer(EffectKind::poppies)};
    stack.layers[0].reacts[0] = true;
    stack.layers[0].reach[0] = 0.6;
    stack.layers[1].printColour = PrintColour::pick;
    stack.layers[1].inkColour = std::vector<double>{0.1, 0.2, 0.5};
    stack.layers[2].pointX = 0.333;
    stack.layers[2].pointY = 0.75;
    stack.layers[3].blendSteps = true;
    stack.layers[3].blend = BlendMode::screen;
    stack.layers[3].region = Region::lights;
    stack.layers[3].mixReacts = true;
    stack.layers[4].blendSteps = true;
    stack.layers[5].speedReacts = true;
    const CardTab tabs[] = {CardTab::shape, CardTab::shape, CardTab::shape,
                            CardTab::layer, CardTab::music, CardTab::music};

    // Each card's height: header, tab row and its tab's rows.
    std::vector<float> tops;
    float height = 20;
    {
        for (std::size_t i = 0; i < stack.layers.size(); ++i) {
            tops.push_back(height);
            EffectCard card{.layer = stack.layers[i]};
            height += EffectCard::kHeader + EffectCard::kTabRow + EffectCard::kTabRowBottom +
                      EffectCard::kBodySpacing + static_cast<float>(card.tabHeight(tabs[i])) +
                      EffectCard::kBodyBottom + 12;
        }
    }
    testkit::CardRig rig({kOpenColumn * static_cast<float>(Theme::all().size()), height + 8});
    AppModel& model = *rig.model;
    model.stack.set(stack);
    std::set<Uuid> open;
    for (std::size_t i = 0; i < stack.layers.size(); ++i) {
        open.insert(stack.layers[i].id);
        model.setCardTab(tabs[i], stack.layers[i].id);
    }
    model.expandedLayers.set(open);
    model.expandedLayer.set(stack.layers[0].id);
    rig.h.kit().setMusicFrame([](double) {
        LiveEngine::Frame frame = LiveEngine::Frame::empty();
        frame.pulses = {0.8, 0.5, 0.3, 0.9, 0.6};
        frame.playing = true;
        frame.beats = 5;
        return frame;
    });
    auto draw = [&] {
        testkit::eachThemeColumn(kOpenColumn, [&](const Theme& theme, float left) {
            Painter::window().rect({left, 0}, {left + kOpenColumn, height + 8}, theme.bg);
            ThemeScope scope(theme);
            for (std::size_t i = 0; i < stack.layers.size(); ++i) {
                const std::string name = "open" + std::to_string(i);
                ImGui::SetCursorScreenPos({left + 20, tops[i]});
                ImGui::BeginChild(name.c_str(),
                                  {kOpenWidth, tops.size() > i + 1 ? tops[i + 1] - tops[i] : 300}, false,
                                  ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
                rig.card(i).show("card");
                ImGui::EndChild();
            }
        });
    };
    for (int i = 0; i < 40; ++i) rig.h.frame(draw);
    std::vector<Painter::Mark> marks;
    rig.h.kit().setRecording(&marks);
    const gl::Image picture = rig.h.render(draw, 1, 0.01);
    rig.h.kit().setRecording(nullptr);
    ASSERT_FALSE(picture.rgba.empty());
    // Every text of every open card shows in its ink, in every theme (but the arrow, which is turned off
    // its mark on an open card).
    std::erase_if(marks, [](const Painter::Mark& m) { return m.text == "›"; });
    EXPECT_EQ(testkit::unseenTexts(picture, marks, 1), std::vector<std::string>{});
    // The riso card's picked ink shows on its Shape tab.
    EXPECT_LE(testkit::nearest(picture, testkit::bytesOf(RGB{0.1, 0.2, 0.5}),
                               testkit::pixelsOf({20, tops[1]}, {20 + kOpenWidth, tops[2]}, 1)),
              3);
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(picture, std::string(path) + ".open-cards.ppm"));
    }
}

TEST(CardGallery, SourceCardsOfEachKind) {
    constexpr float kSourceColumn = 500;
    constexpr float kSourceWidth = 460;
    const std::vector<SourceKind> kinds{SourceKind::ground, SourceKind::aura, SourceKind::picture,
                                        SourceKind::space};
    const std::vector<float> heights{90, 160, 130, 370};
    float height = 20;
    std::vector<float> tops;
    for (float h : heights) {
        tops.push_back(height);
        height += h;
    }
    const float buttons = height;
    height += 40;
    testkit::CardRig rig({kSourceColumn * static_cast<float>(Theme::all().size()), height});
    AppModel& model = *rig.model;
    model.defaults().set(settings::layerCardOpen, true);
    rig.h.kit().setMusicFrame([](double) {
        LiveEngine::Frame frame = LiveEngine::Frame::empty();
        frame.pulses = {0.8, 0.5, 0.3, 0.9, 0.6};
        frame.playing = true;
        return frame;
    });
    auto draw = [&] {
        testkit::eachThemeColumn(kSourceColumn, [&](const Theme& theme, float left) {
            Painter::window().rect({left, 0}, {left + kSourceColumn, height}, theme.bg);
            ThemeScope scope(theme);
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                Stack stack = model.stack.get();
                stack.source.kind = kinds[i];
                stack.source.hue = 0.3;
                stack.source.speedReacts = true;
                stack.source.look = SpaceLook::terrain;
                model.stack.set(stack);
                const std::string name = "source" + std::to_string(i);
                ImGui::SetCursorScreenPos({left + 20, tops[i]});
                ImGui::BeginChild(name.c_str(), {kSourceWidth, heights[i]}, false,
                                  ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
                SourceCard{.model = &model}.show("card");
                ImGui::EndChild();
            }
            ImGui::SetCursorScreenPos({left + 20, buttons + 10});
            AddEffectMenu{.model = &model}.show("effect");
            ImGui::SetCursorScreenPos({left + 200, buttons + 10});
            AddEffectMenu{.model = &model, .objects = true}.show("object");
        });
    };
    for (int i = 0; i < 40; ++i) rig.h.frame(draw);
    std::vector<Painter::Mark> marks;
    rig.h.kit().setRecording(&marks);
    const gl::Image picture = rig.h.render(draw, 1, 0.01);
    rig.h.kit().setRecording(nullptr);
    ASSERT_FALSE(picture.rgba.empty());
    // Every text of every source card and of the two add buttons shows in its ink, in every theme (but the
    // arrow, which is turned off its mark on an open card).
    std::erase_if(marks, [](const Painter::Mark& m) { return m.text == "›"; });
    EXPECT_EQ(testkit::unseenTexts(picture, marks, 1), std::vector<std::string>{});
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(picture, std::string(path) + ".source-cards.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
