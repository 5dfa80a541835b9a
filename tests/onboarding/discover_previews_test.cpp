// The Discover previews: where their pieces stand along the loop (tables of the moments that matter),
// their loop and still times, and the previews drawn on the kit's harness with the fake clock: opacity,
// the group bar and rule, the row's text or card, the pointer, a theme change, and clicks and drags
// over them reaching nothing. With TESSARON_KIT_GALLERY naming a file, a picture of both previews under
// Reduce Motion in every theme is written beside it (".discover.ppm" added) to be looked at, and one
// of them in motion (".discover-moving.ppm").
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "cards/view_model.h"
#include "kit/painter.h"
#include "onboarding/group_effects_preview.h"
#include "onboarding/objects_preview.h"
#include "onboarding/preview_canvas.h"
#include "panel/stack_reorder.h"
#include "platform/core/main_queue.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

const ImVec2 kAt{10, 10};  // where the tests draw a preview
const ImVec2 kDisplay{336, 246};

// ---- Placements ---------------------------------------------------------------------------------

TEST(GroupEffectsPreview, PlacementsAlongTheLoop) {
    struct Case {
        double t;
        double opacity;
        double y1, y2, y3;
        double bar;  // the bar's height while the group shows; -1: no group yet
        bool setDown;
        ImVec2 pointer;
        double rule;
    };
    const std::vector<Case> cases{
        {0.0, 0, 43, 86, 129, -1, false, {192, 213}, 172}, {0.45, 1, 43, 86, 129, -1, false, {92, 153}, 172},
        {1.4, 1, 43, 129, 49, -1, false, {92, 73}, 172},   {2.0, 1, 84, 170, 127, 35, false, {92, 151}, 213},
        {2.46, 1, 84, 170, 127, 78, true, {92, 151}, 213}, {3.4, 1, 84, 170, 127, 78, true, {202, 191}, 213},
        {4.3, 0, 84, 170, 127, 78, true, {202, 191}, 213}, {4.39, 0, 84, 170, 127, 78, true, {202, 191}, 213},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        const GroupEffectsPreview::Placement p = GroupEffectsPreview::at(k.t);
        EXPECT_NEAR(p.opacity, k.opacity, 1e-9);
        EXPECT_NEAR(p.y1, k.y1, 1e-9);
        EXPECT_NEAR(p.y2, k.y2, 1e-9);
        EXPECT_NEAR(p.y3, k.y3, 1e-9);
        if (k.bar < 0) {
            EXPECT_EQ(p.group, 0);
        } else {
            EXPECT_EQ(p.group, 1);
            EXPECT_NEAR(p.barHeight, k.bar, 1e-9);
        }
        EXPECT_EQ(p.setDown, k.setDown);
        EXPECT_NEAR(p.pointer.x, k.pointer.x, 1e-4);
        EXPECT_NEAR(p.pointer.y, k.pointer.y, 1e-4);
        EXPECT_NEAR(p.ruleY, k.rule, 1e-9);
    }
    // Just before the drop's middle the card is still held.
    EXPECT_FALSE(GroupEffectsPreview::at(2.45).setDown);
    EXPECT_NEAR(GroupEffectsPreview::at(2.0).inset1, 14, 1e-9);

    // Reduce Motion's still picture: the pointer moving off, the rule under the group, fully shown.
    const GroupEffectsPreview::Placement still =
        GroupEffectsPreview::at(GroupEffectsPreview::time(12.3, true));
    EXPECT_NEAR(still.pointer.x, 121, 1);
    EXPECT_NEAR(still.pointer.y, 161, 1);
    EXPECT_NEAR(still.ruleY, 213, 1e-9);
    EXPECT_EQ(still.opacity, 1);
    EXPECT_TRUE(still.setDown);
}

TEST(ObjectsPreview, PlacementsAlongTheLoop) {
    struct Case {
        double t;
        double opacity;
        bool pressed, added;
        double rise;
        ImVec2 pointer;
    };
    const std::vector<Case> cases{
        {0.0, 0, false, false, 0, {300, 246}},
        {0.7, 1, false, false, 0, {270, 206}},
        {0.8, 1, true, false, 0, {270, 206}},
        {0.9, 1, false, true, 0, {270, 206}},
        {1.65, 1, false, true, 0.5, {198.80859f, 146.67383f}},
        {2.0, 1, false, true, 0.864816, {150, 106}},
        {3.5, 1, false, true, 1, {150, 106}},
        {4.8, 0.5, false, true, 1, {150, 106}},
        {4.9999, 0, false, true, 1, {150, 106}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        const ObjectsPreview::Placement p = ObjectsPreview::at(k.t);
        EXPECT_NEAR(p.opacity, k.opacity, 1e-6);
        EXPECT_EQ(p.pressed, k.pressed);
        EXPECT_EQ(p.added, k.added);
        EXPECT_NEAR(p.rise, k.rise, 1e-3);
        EXPECT_NEAR(p.pointer.x, k.pointer.x, 1e-3);
        EXPECT_NEAR(p.pointer.y, k.pointer.y, 1e-3);
    }
    const Stack stack = ObjectsPreview::sampleStack(0.5);
    EXPECT_EQ(stack.source.kind, SourceKind::ground);
    EXPECT_EQ(stack.source.scale, 0.4);
    EXPECT_EQ(stack.source.colour, 0.3);
    ASSERT_EQ(stack.layers.size(), 1u);
    EXPECT_EQ(stack.layers[0].kind, EffectKind::flower);
    EXPECT_EQ(stack.layers[0].id, ObjectsPreview::flowerCard().id);  // made once, kept
    EXPECT_EQ(stack.layers[0].mix, 0.5);
    EXPECT_TRUE(stack.upper.empty() && stack.finish.empty() && stack.groups.empty());
}

TEST(DiscoverPreviews, LoopAndStillTimes) {
    struct Case {
        double seconds;
        bool reduceMotion;
        double group, objects;
    };
    const std::vector<Case> cases{
        {0, false, 0, 0},       {1.25, false, 1.25, 1.25}, {4.5, false, 0.1, 4.5},
        {9.9, false, 1.1, 4.9}, {0, true, 3.0, 3.5},       {77.7, true, 3.0, 3.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.seconds);
        EXPECT_NEAR(GroupEffectsPreview::time(k.seconds, k.reduceMotion), k.group, 1e-9);
        EXPECT_NEAR(ObjectsPreview::time(k.seconds, k.reduceMotion), k.objects, 1e-9);
    }
    // The sample data is made once for the run.
    EXPECT_EQ(&GroupEffectsPreview::sampleCards(), &GroupEffectsPreview::sampleCards());
    const std::vector<EffectLayer>& cards = GroupEffectsPreview::sampleCards();
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].kind, EffectKind::flow);
    EXPECT_EQ(cards[1].kind, EffectKind::halftone);
    EXPECT_EQ(cards[2].kind, EffectKind::bloom);
    EXPECT_EQ(cards[3].kind, EffectKind::grain);
    EXPECT_EQ(GroupEffectsPreview::sampleGroup().name, "Halftone + Grain");
}

// ---- Drawn --------------------------------------------------------------------------------------

void drawGroup() {
    ImGui::SetCursorScreenPos(kAt);
    GroupEffectsPreview{}.show("group");
}

void drawObjects() {
    ImGui::SetCursorScreenPos(kAt);
    ObjectsPreview{}.show("objects");
}

// A point of the preview in the picture's pixels (one pixel a point).
testkit::Rgb8 at(const gl::Image& image, float x, float y) {
    return testkit::colourAt(image, static_cast<int>(kAt.x + x), static_cast<int>(kAt.y + y));
}

const testkit::Rgb8 kClear{0, 0, 0};  // what the harness clears to: no picture drawn

// The whole picture fades in and out, a theme change shows on the very next frame, and the pointer is
// drawn where its placement says.
TEST(GroupEffectsPreviewDrawn, FadesFollowsThemeAndPlacesThePointer) {
    KitHarness h(kDisplay);
    const Theme& paper = Theme::paper();
    // Column x 5 holds only the background at every moment.
    gl::Image image = h.render(drawGroup, 1, KitHarness::kFrame, paper);
    EXPECT_EQ(at(image, 5, 100), kClear);

    image = h.render(drawGroup, 1, 0.45, paper);  // t = 0.45
    EXPECT_TRUE(testkit::near(at(image, 5, 100), testkit::bytesOf(paper.bg)));
    EXPECT_EQ(at(image, 92 + 3, 153 + 8), kClear) << "inside the arrow, black";
    EXPECT_NE(at(image, 92 + 3, 153 - 4), kClear) << "above the tip";

    image = h.render(drawGroup, 1, 3.4 - 0.45, Theme::dusk());  // t = 3.4, another theme
    EXPECT_TRUE(testkit::near(at(image, 5, 100), testkit::bytesOf(Theme::dusk().bg)));
    EXPECT_EQ(at(image, 202 + 3, 191 + 8), kClear);

    image = h.render(drawGroup, 1, 4.32 - 3.4, paper);  // faded out
    EXPECT_EQ(at(image, 5, 100), kClear);
    image = h.render(drawGroup, 1, 4.45 - 4.32, paper);  // the loop starts again: t = 0.05
    const testkit::Rgb8 rising = at(image, 5, 100);
    EXPECT_GT(rising.r, 0);
    EXPECT_LT(rising.r, testkit::bytesOf(paper.bg).r - 20);
}

// The group's bar and rule as drawn, read from the marks the preview paints.
TEST(GroupEffectsPreviewDrawn, BarAndRuleFollowTheGroup) {
    KitHarness h(kDisplay);
    std::vector<Painter::Mark> marks;
    h.kit().setRecording(&marks);
    h.frame(drawGroup);  // t = 0
    struct Case {
        double t;
        double bar;  // -1: none drawn
        double rule;
    };
    const std::vector<Case> cases{{1.4, -1, 172}, {2.0, 35, 213}, {2.6, 78, 213}, {3.0, 78, 213}};
    double t = 0;
    const RGB ruleColour = Theme::dusk().ink.movedTowards(Theme::dusk().bg, 0.84);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        marks.clear();
        h.frame(drawGroup, k.t - t);
        t = k.t;
        std::optional<Painter::Mark> bar;
        bool rule = false;
        for (const Painter::Mark& m : marks) {
            if (m.kind != Painter::Mark::Kind::rect) continue;
            if (m.min.x == kAt.x + 12 + 4 && m.max.x == m.min.x + 1) bar = m;
            if (m.min.x == kAt.x + 12 && m.max.x - m.min.x == 520 && m.max.y - m.min.y == 1 &&
                m.colour == ruleColour && std::abs(m.min.y - (kAt.y + 6 + k.rule)) < 1e-3)
                rule = true;
        }
        if (k.bar < 0) {
            EXPECT_FALSE(bar);
        } else {
            ASSERT_TRUE(bar);
            EXPECT_NEAR(bar->min.y, kAt.y + 6 + 92, 1e-3);
            EXPECT_NEAR(bar->max.y - bar->min.y, k.bar, 1e-3);
        }
        EXPECT_TRUE(rule);
    }
    h.kit().setRecording(nullptr);
}

// The row: "+ Add object" dimmed while pressed, then the Flower card in its place; at 4.8 s the picture
// is at half opacity, and after the loop the row is back.
TEST(ObjectsPreviewDrawn, RowPressedThenTheFlowerCard) {
    KitHarness h(kDisplay);
    std::vector<Painter::Mark> marks;
    h.kit().setRecording(&marks);
    const Theme& theme = Theme::dusk();
    const auto text = [&](const std::string& s) -> std::optional<Painter::Mark> {
        for (const Painter::Mark& m : marks)
            if (m.kind == Painter::Mark::Kind::text && m.text == s) return m;
        return std::nullopt;
    };
    const auto background = [&]() -> double {
        for (const Painter::Mark& m : marks)
            if (m.kind == Painter::Mark::Kind::rect && m.min.x == kAt.x && m.min.y == kAt.y &&
                m.max.x == kAt.x + 316)
                return m.opacity;
        return -1;
    };
    h.frame(drawObjects);
    struct Case {
        double t;
        bool pressed;  // "+ Add object" shown dimmed
        bool card;     // the Flower card shown instead
        double opacity;
    };
    const std::vector<Case> cases{{0.5, false, false, 1},  {0.8, true, false, 1},
                                  {0.91, false, true, 1},  {3.0, false, true, 1},
                                  {4.8, false, true, 0.5}, {5.05, false, false, 7.0 / 27}};
    double t = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        marks.clear();
        h.frame(drawObjects, k.t - t);
        t = k.t;
        const std::optional<Painter::Mark> add = text("+ Add object");
        EXPECT_EQ(add.has_value(), !k.card);
        EXPECT_EQ(text("Objects").has_value(), !k.card);
        EXPECT_EQ(text("Flower").has_value(), k.card);
        if (add) {
            EXPECT_EQ(add->colour, ObjectsPreview::addColour(theme, k.pressed));
            EXPECT_NEAR(add->max.x, kAt.x + 316 - 2, 1e-3);
            EXPECT_GT(add->min.y, kAt.y + 178 + 6);
        }
        EXPECT_NEAR(background(), k.opacity, 1e-6);
    }
    EXPECT_EQ(ObjectsPreview::addColour(theme, true), theme.ink.movedTowards(theme.bg, 0.38));
    h.kit().setRecording(nullptr);
}

// The stage of the objects preview draws on EGL (the Flower risen, under Reduce Motion), inside its
// rounded corners, and the pointer stands over it.
TEST(ObjectsPreviewDrawn, StageAndPointerUnderReduceMotion) {
    KitHarness h(kDisplay);
    h.reduceMotion = true;
    const Theme& paper = Theme::paper();
    gl::Image image;
    for (int i = 0; i < 3; ++i) image = h.render(drawObjects, 1, 1.0 / 30, paper);
    EXPECT_EQ(at(image, 150 + 3, 106 + 8), kClear) << "the pointer, black";
    // The stage shows something other than the background in its middle, but not in its very corner.
    EXPECT_FALSE(testkit::near(at(image, 60, 60), testkit::bytesOf(paper.bg), 4));
    EXPECT_TRUE(testkit::near(at(image, 0, 0), testkit::bytesOf(paper.bg), 40));
}

// Clicks and drags over either preview change neither the model nor any drag engine, and tap nothing.
TEST(DiscoverPreviewsDrawn, ClicksAndDragsReachNothing) {
    testkit::ViewModel rig({kDisplay.x, kDisplay.y * 2});
    AppModel& model = *rig.model;
    Stack stack;
    stack.layers = {EffectLayer(EffectKind::bloom), EffectLayer(EffectKind::grain)};
    model.stack.set(stack);
    StackReorder panelReorder;
    const Stack before = model.stack.get();
    const std::size_t undo = model.undoSteps.get().size();
    const auto draw = [] {
        drawGroup();
        ImGui::SetCursorScreenPos({kAt.x, kAt.y + 236});
        ObjectsPreview{}.show("objects");
    };
    rig.h.frame(draw);
    rig.h.frame(draw, 1.0);  // the group preview's held card rising, the Flower card shown
    // Press on a card's name, drag it down and let go; right-click; click the group header's switch area.
    const std::vector<std::pair<ImVec2, bool>> gestures{
        {{kAt.x + 12 + 60, kAt.y + 6 + 20}, true},  {{kAt.x + 12 + 60, kAt.y + 6 + 60}, true},
        {{kAt.x + 12 + 60, kAt.y + 6 + 120}, true}, {{kAt.x + 12 + 60, kAt.y + 6 + 120}, false},
        {{kAt.x + 300, kAt.y + 20}, true},          {{kAt.x + 300, kAt.y + 20}, false},
        {{kAt.x + 40, kAt.y + 236 + 200}, true},    {{kAt.x + 80, kAt.y + 236 + 205}, true},
        {{kAt.x + 80, kAt.y + 236 + 205}, false},   {{kAt.x + 280, kAt.y + 236 + 200}, true},
        {{kAt.x + 280, kAt.y + 236 + 200}, false},
    };
    for (const auto& [point, down] : gestures) {
        rig.h.pointer(point, down);
        rig.h.frame(draw, 0.3);
    }
    ImGui::GetIO().MouseDown[1] = true;
    rig.h.frame(draw);
    ImGui::GetIO().MouseDown[1] = false;
    rig.h.frame(draw);
    EXPECT_EQ(model.stack.get(), before);
    EXPECT_EQ(model.undoSteps.get().size(), undo);
    EXPECT_FALSE(panelReorder.draggingID.get());
    EXPECT_EQ(panelReorder.transitions, 0u);
    EXPECT_TRUE(rig.h.haptics.performed.empty());
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
}

// The gallery picture: both previews under Reduce Motion, one column per theme.
TEST(DiscoverPreviewsDrawn, Gallery) {
    constexpr float column = 336;
    KitHarness h({column * 5, 492});
    h.reduceMotion = true;
    const auto draw = [&] {
        testkit::eachThemeColumn(column, [&](const Theme& theme, float left) {
            ThemeScope scope(theme);
            Painter::window().rect({left, 0}, {left + column, 492}, theme.bg);
            ImGui::SetCursorScreenPos({left + 10, 10});
            GroupEffectsPreview{}.show("group");
            ImGui::SetCursorScreenPos({left + 10, 256});
            ObjectsPreview{}.show("objects");
        });
    };
    gl::Image image;
    for (int i = 0; i < 4; ++i) image = h.render(draw, 2, 1.0 / 30);
    for (std::size_t i = 0; i < Theme::all().size(); ++i) {
        const Theme& theme = *Theme::all()[i];
        SCOPED_TRACE(theme.id);
        const int left = static_cast<int>(column * static_cast<float>(i)) * 2;
        // The group preview's background, and its pointer (black) at about (121, 161).
        EXPECT_TRUE(
            testkit::near(testkit::colourAt(image, left + 2 * 15, 2 * 110), testkit::bytesOf(theme.bg)));
        EXPECT_EQ(testkit::colourAt(image, left + 2 * (10 + 121 + 3), 2 * (10 + 162 + 8)), kClear);
    }
    const char* path = std::getenv("TESSARON_KIT_GALLERY");
    if (path) {
        EXPECT_TRUE(testkit::writePpm(image, std::string(path) + ".discover.ppm"));
    }

    // In motion, 1.45 s into the loops: the held card lifted over the halftone card, the Flower rising.
    h.reduceMotion = false;
    for (int i = 0; i < 3; ++i) h.render([] {}, 2, 1.0 / 30);  // the previews go, to start afresh
    image = h.render(draw, 2, 1.0 / 30);
    image = h.render(draw, 2, 1.45);
    for (std::size_t i = 0; i < Theme::all().size(); ++i) {
        SCOPED_TRACE(Theme::all()[i]->id);
        const int left = static_cast<int>(column * static_cast<float>(i)) * 2;
        // The pointer over the held card, at (92, 73).
        EXPECT_EQ(testkit::colourAt(image, left + 2 * (10 + 92 + 3), 2 * (10 + 73 + 8)), kClear);
    }
    if (path) {
        EXPECT_TRUE(testkit::writePpm(image, std::string(path) + ".discover-moving.ppm"));
    }
    // The previews go and the steps of the Flower card's arrival run out, leaving the main queue empty
    // for the tests after this one.
    for (int i = 0; i < 10; ++i) h.frame([] {}, 0.1);
    EXPECT_EQ(MainQueue::shared().pending(), 0u);
}

}  // namespace
}  // namespace tessaron
