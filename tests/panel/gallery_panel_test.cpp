// The gallery of the panel's header pieces and the cards' shared pieces, under a dark and a light theme
// (columns): the sources view with music playing, the scene line armed and half way through its wait,
// a card tab bar, setting rows of a card with one held, the live dots and a preview without a texture.
// A second picture shows the layer menus: the "+ Add layer" label over its list, and the menu of a media
// layer's line with a learned link. With TESSARON_KIT_GALLERY naming a file, the pictures are written
// beside it (".panel.ppm" and ".panel-menus.ppm" added). Measured in both themes: every text in its ink,
// the armed scene's wait bar at half the key, and the learned links named in the layer's menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cards/actions_list.h"
#include "cards/card_preview.h"
#include "cards/card_tab_bar.h"
#include "cards/live_dots.h"
#include "cards/setting_rows.h"
#include "cards/view_model.h"
#include "kit/painter.h"
#include "panel/add_layer_menu.h"
#include "panel/mix_card.h"
#include "panel/scene_line.h"
#include "panel/sources_view.h"

namespace tessaron {
namespace {

constexpr float kColumn = 560;  // points per theme
constexpr float kHeight = 360;

void drawColumn(AppModel& model, RowFocus& focus, const Theme& theme, float left) {
    Painter painter = Painter::window();
    painter.rect({left, 0}, {left + kColumn, kHeight}, theme.bg);
    ThemeScope scope(theme);

    ImGui::SetCursorScreenPos({left + 12, 12});
    SourcesView{}.show();

    ImGui::SetCursorScreenPos({left + 12, 130});
    ImGui::PushItemWidth(kColumn - 24);
    ImGui::BeginChild("line", {kColumn - 24, 30}, false, ImGuiWindowFlags_NoBackground);
    SceneLine{}.show(model);
    ImGui::EndChild();
    ImGui::PopItemWidth();

    ImGui::SetCursorScreenPos({left + 12, 176});
    CardTabBar{.selection = CardTab::layer}.show("tabs");

    RowFocusScope rows(focus);
    const char* titles[] = {"Speed", "Size", "Colour"};
    for (int i = 0; i < 3; ++i) {
        ImGui::SetCursorScreenPos({left + 12, 220 + 26.0f * static_cast<float>(i)});
        CardRow row(titles[i], titles[i], i);
        RowLabel{.title = titles[i]}.show("label");
    }

    ImGui::SetCursorScreenPos({left + 200, 226});
    CardLiveDot{.pulse = Pulse::low}.show();
    ImGui::SetCursorScreenPos({left + 216, 226});
    LivePulseDot{.pulse = Pulse::hit}.show();
    ImGui::SetCursorScreenPos({left + 260, 220});
    CardPreview{.model = &model, .id = Uuid::random()}.show({128, 72});
}

gl::Image drawGallery(std::vector<Painter::Mark>& marks) {
    testkit::ViewModel rig({kColumn * 2, kHeight});
    AppModel& model = *rig.model;
    model.book.modify([](SceneBook& b) { b.setCurrent(1); });
    model.armedScene.set(2);
    model.armedFrom.set(4.0);
    model.armedUntil.set(8.0);
    model.stack.modify([](Stack& s) { s.upper.emplace_back(SourceSettings{}); });
    rig.h.kit().setMusicFrame([](double) {
        LiveEngine::Frame frame = LiveEngine::Frame::empty();
        frame.pulses = {0.8, 0.5, 0.3, 0.9, 0.6};
        frame.spectrum = {0.9, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1};
        frame.beats = 6;
        frame.playing = true;
        return frame;
    });
    RowFocus focus;
    RowFocus::hold(focus, "Speed", true);
    const Theme* themes[] = {&Theme::graphite(), &Theme::paper()};
    auto draw = [&] {
        for (int i = 0; i < 2; ++i) {
            ImGui::PushID(i);
            drawColumn(model, focus, *themes[i], kColumn * static_cast<float>(i));
            ImGui::PopID();
        }
    };
    for (int i = 0; i < 60; ++i) rig.h.frame(draw);  // rows arrive, springs settle
    rig.h.kit().setRecording(&marks);
    gl::Image picture = rig.h.render(draw, 2);
    rig.h.kit().setRecording(nullptr);
    return picture;
}

TEST(PanelGallery, HeaderAndCardPiecesInTwoThemes) {
    std::vector<Painter::Mark> marks;
    const gl::Image picture = drawGallery(marks);
    ASSERT_FALSE(picture.rgba.empty());
    EXPECT_EQ(testkit::colourAt(picture, 4, 4), testkit::bytesOf(Theme::graphite().bg));
    EXPECT_EQ(testkit::colourAt(picture, static_cast<int>(kColumn) * 2 + 4, 4),
              testkit::bytesOf(Theme::paper().bg));
    // Every text shows in its ink, in both themes.
    EXPECT_EQ(testkit::unseenTexts(picture, marks, 2), std::vector<std::string>{});
    // The armed scene's key fills halfway with its wait (beat 6 of 4 to 8): near the key's foot, below
    // the number, the bar's ink stands over the key's left half and ends at its middle.
    int keys = 0;
    for (const Painter::Mark& m : marks) {
        if (m.kind != Painter::Mark::Kind::rect || m.opacity >= 1 || m.min.y < 130 || m.max.y > 160) continue;
        ++keys;
        const float w = m.max.x - m.min.x, y = m.min.y + 0.9f * (m.max.y - m.min.y);
        const auto at = [&](float share) {
            return testkit::colourAt(picture, static_cast<int>(2 * (m.min.x + share * w)),
                                     static_cast<int>(2 * y));
        };
        EXPECT_TRUE(testkit::near(at(0.3f), at(0.45f), 4));
        EXPECT_TRUE(testkit::near(at(0.55f), at(0.7f), 4));
        EXPECT_FALSE(testkit::near(at(0.45f), at(0.55f), 4));
    }
    EXPECT_EQ(keys, 2);  // one a theme
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(picture, std::string(path) + ".panel.ppm"));
    }
}

TEST(PanelGallery, LayerMenusInTwoThemes) {
    constexpr float width = 680, height = 520;
    testkit::ViewModel rig({width * 2, height});
    AppModel& model = *rig.model;
    model.stack.modify([](Stack& s) {
        s.upper.emplace_back(SourceSettings{});
        s.upper.emplace_back(SourceSettings{});
    });
    const MediaLayer layer = model.stack.get().upper[0];
    model.mappings.set(
        {{Uuid::random(), ControlMapping::Trigger::note(0, 36), ControlMapping::Action::layerOn(layer.id)},
         {Uuid::random(), ControlMapping::Trigger::control(0, 70),
          ControlMapping::Action::layerMix(layer.id)}});
    const Theme* themes[] = {&Theme::graphite(), &Theme::paper()};
    std::vector<ActionsList> menus, adds;
    for (int i = 0; i < 2; ++i) {
        menus.push_back(
            {.sections = MixCard::layerMenu(model, layer, false, true), .searchable = true, .width = 340});
        adds.push_back({.sections = AddLayerMenu::sections(model), .width = AddLayerMenu::kWidth});
    }
    auto draw = [&] {
        for (int i = 0; i < 2; ++i) {
            ImGui::PushID(i);
            const float left = width * static_cast<float>(i);
            Painter::window().rect({left, 0}, {left + width, height}, themes[i]->bg);
            ThemeScope scope(*themes[i]);
            ImGui::SetCursorScreenPos({left + 12, 12});
            menus[static_cast<std::size_t>(i)].show("menu");
            ImGui::SetCursorScreenPos({left + 368 + AddLayerMenu::kWidth - 80, 12});
            AddLayerMenu{.model = &model}.show("add");
            ImGui::SetCursorScreenPos({left + 368, 36});
            adds[static_cast<std::size_t>(i)].show("list");
            ImGui::PopID();
        }
    };
    for (int i = 0; i < 30; ++i) rig.h.frame(draw);
    std::vector<Painter::Mark> marks;
    rig.h.kit().setRecording(&marks);
    const gl::Image picture = rig.h.render(draw, 2);
    rig.h.kit().setRecording(nullptr);
    ASSERT_FALSE(picture.rgba.empty());
    EXPECT_EQ(testkit::colourAt(picture, 2, 2), testkit::bytesOf(Theme::graphite().bg));
    // Every text of both menus shows in its ink, in both themes.
    EXPECT_EQ(testkit::unseenTexts(picture, marks, 2), std::vector<std::string>{});
    // The layer's menu names its learned links.
    for (const char* link : {"Note 36", "Knob 70"})
        EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const Painter::Mark& m) {
            return m.text == link;
        })) << link;
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(picture, std::string(path) + ".panel-menus.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
