// The effect picker's list, highlight and Return, drawn: the pointer's highlight, keys, scrolling to the
// highlight and clicks on preset chips; and the preset chips' help, wrapping and menus.
#include "cards/effect_picker.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>

#include "cards/menu_row.h"
#include "cards/preset_chips.h"
#include "cards/view_model.h"
#include "kit/painter.h"

namespace tessaron {
namespace {

TEST(EffectPicker, ListsFiltersAndPicks) {
    std::vector<EffectKind> picked;
    EffectPicker picker{.pick = [&](EffectKind kind) { picked.push_back(kind); }};
    EXPECT_EQ(picker.kinds().size(), 22u);
    EXPECT_EQ(picker.sections().size(), 6u);
    EXPECT_FALSE(picker.highlighted);
    EXPECT_FLOAT_EQ(picker.height(), 420);

    picker.setQuery(" grid & SLICES ");
    ASSERT_GE(picker.kinds().size(), 3u);
    EXPECT_EQ(picker.highlighted, picker.kinds().front());
    picker.submit();
    EXPECT_EQ(picked, std::vector<EffectKind>{picker.kinds().front()});

    picked.clear();
    picker.setQuery("no such effect");
    EXPECT_TRUE(picker.kinds().empty());
    EXPECT_FALSE(picker.highlighted);
    picker.moveHighlight(1);
    picker.submit();
    EXPECT_FALSE(picker.highlighted);
    EXPECT_TRUE(picked.empty());

    picker.setQuery("lens");  // the highlight moves to the new first
    const auto listed = picker.kinds();
    ASSERT_EQ(listed.size(), 2u);
    picker.highlighted = std::nullopt;
    for (int i = 0; i < 3; ++i) picker.moveHighlight(1);
    EXPECT_EQ(picker.highlighted, listed.back());

    const EffectPicker objects{.objects = true};
    EXPECT_EQ(objects.kinds(), std::vector<EffectKind>{EffectKind::flower});
    EXPECT_FLOAT_EQ(objects.height(), 320);
}

TEST(PresetChips, HelpAndMenus) {
    EffectPreset builtIn;
    builtIn.name = "Soft";
    builtIn.kind = EffectKind::bloom;
    EffectPreset mine = builtIn;
    mine.mine = true;
    EXPECT_EQ(PresetChips::help(builtIn),
              "Click to add " + std::string(title(EffectKind::bloom)) + " set this way");
    EXPECT_EQ(PresetChips::help(mine), "Yours. Click to add it.");
    EXPECT_TRUE(PresetChips{}.menu(builtIn).empty());
}

using Mark = Painter::Mark;

std::vector<Mark> textMarks(const std::vector<Mark>& marks, const std::string& text) {
    std::vector<Mark> found;
    for (const Mark& mark : marks)
        if (mark.kind == Mark::Kind::text && mark.text == text) found.push_back(mark);
    return found;
}

// The picker drawn on a real model at the top left of the harness, what it picks written down.
class PickerTest : public ::testing::Test {
protected:
    PickerTest() {
        picker = EffectPicker{.model = &model,
                              .pick = [this](EffectKind kind) { log.push_back(std::string(title(kind))); },
                              .pickPreset =
                                  [this](const EffectPreset& preset) {
                                      log.push_back(std::string(title(preset.kind)) + ": " + preset.name);
                                  }};
    }
    std::vector<Mark> frame() {
        std::vector<Mark> marks;
        rig.h.kit().setRecording(&marks);
        rig.h.frame([this] {
            ImGui::SetCursorScreenPos({0, 0});
            picker.show("picker");
        });
        rig.h.kit().setRecording(nullptr);
        return marks;
    }
    void press(int scancode) {
        rig.h.holdKey(scancode);
        frame();
        rig.h.holdKey(scancode, false);
        frame();
    }
    // Where the title of `kind` is drawn now.
    float titleTop(EffectKind kind) { return textMarks(frame(), std::string(title(kind))).at(0).min.y; }

    testkit::ViewModel rig{{360, 440}};
    AppModel& model = *rig.model;
    EffectPicker picker;
    std::vector<std::string> log;
};

TEST_F(PickerTest, ReturnWithNothingListedKeepsTheFieldTyping) {
    frame();
    frame();
    ImGui::GetIO().AddInputCharactersUTF8("zzz");
    frame();
    ASSERT_EQ(picker.query, "zzz");
    press(SDL_SCANCODE_RETURN);
    frame();
    ImGui::GetIO().AddInputCharactersUTF8("q");
    frame();
    EXPECT_EQ(picker.query, "zzzq");
    EXPECT_TRUE(log.empty());
}

TEST_F(PickerTest, ThePointerHighlightsTheRowItEntersAndReturnPicksTheHighlight) {
    rig.h.pointer({350, 430});
    frame();
    frame();
    EXPECT_FALSE(picker.highlighted);

    // The pointer entering the first row highlights it.
    const Mark first = textMarks(frame(), std::string(title(EffectKind::poppies))).at(0);
    rig.h.pointer({300, first.centre().y});
    frame();
    EXPECT_EQ(picker.highlighted, EffectKind::poppies);

    // Down walks on past the rows in view while the pointer rests on the first row; the list scrolls
    // under it, and Return still picks what the keys chose.
    const EffectKind sixth = picker.kinds().at(5);
    for (int i = 0; i < 5; ++i) press(SDL_SCANCODE_DOWN);
    frame();
    EXPECT_EQ(picker.highlighted, sixth);
    press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(log, std::vector<std::string>{std::string(title(sixth))});

    // A click on a preset chip picks that preset; a preset's name finds its kind.
    log.clear();
    picker.setQuery("newsprint");
    EXPECT_EQ(picker.kinds(), std::vector<EffectKind>{EffectKind::halftone});
    frame();  // the shorter list's scroll settles
    const Mark newsprint = textMarks(frame(), "Newsprint").at(0);
    rig.h.pointer(newsprint.centre(), true);
    frame();
    rig.h.pointer(newsprint.centre(), false);
    frame();
    EXPECT_EQ(log, std::vector<std::string>{std::string(title(EffectKind::halftone)) + ": Newsprint"});
}

// The menu ImGui has open over the picker (its own window, drawn by ImGui rather than the painter), or
// none.
const ImGuiWindow* openMenu() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.empty()) return nullptr;
    return g.OpenPopupStack.back().Window;
}

TEST_F(PickerTest, TheUsersOwnPresetIsDeletedFromItsChipsMenu) {
    EffectPreset mine = EffectPreset::builtIn(EffectKind::grain).at(0);
    mine.id = "mine";
    mine.name = "My Grain";
    mine.mine = true;
    model.myPresets.set({mine});
    picker.setQuery("grain");
    frame();
    frame();
    const Mark chip = textMarks(frame(), "My Grain").at(0);
    const auto rightClick = [&](ImVec2 at) {
        rig.h.pointer(at);
        frame();
        ImGui::GetIO().MouseDown[1] = true;
        frame();
        ImGui::GetIO().MouseDown[1] = false;
        frame();
        frame();
    };

    // A built-in chip of the same kind offers nothing.
    const std::string builtIn = EffectPreset::builtIn(EffectKind::grain).at(0).name;
    rightClick(textMarks(frame(), builtIn).at(0).centre());
    EXPECT_EQ(openMenu(), nullptr);

    // A right click on the user's chip opens its menu, whose one item deletes the preset.
    rightClick(chip.centre());
    const ImGuiWindow* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const ImVec2 item{menu->Pos.x + menu->Size.x / 2, menu->Pos.y + menu->Size.y / 2};
    rig.h.pointer(item);
    frame();
    rig.h.pointer(item, true);
    frame();
    rig.h.pointer(item, false);
    frame();
    EXPECT_TRUE(model.myPresets.get().empty());
    EXPECT_TRUE(log.empty());  // deleting adds nothing
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_TRUE(textMarks(frame(), "My Grain").empty());
    EXPECT_EQ(textMarks(frame(), builtIn).size(), 1u);
}

TEST_F(PickerTest, KeysScrollTheHighlightIntoViewAndNoFurther) {
    rig.h.pointer({350, 430});
    frame();
    const auto kinds = picker.kinds();
    const EffectKind last = kinds.back();
    const float searchRow = 36;
    EXPECT_GT(titleTop(last), picker.height());  // out of view at first
    for (std::size_t i = 0; i < kinds.size(); ++i) press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(picker.highlighted, last);
    const float shown = titleTop(last);
    EXPECT_GT(shown, searchRow);
    EXPECT_LT(shown, picker.height());

    // Up to the row before, in view: nothing moves; the pointer onto another row in view: nothing moves.
    const EffectKind before = kinds[kinds.size() - 2];
    const float top = titleTop(before);
    press(SDL_SCANCODE_UP);
    EXPECT_EQ(picker.highlighted, before);
    EXPECT_EQ(titleTop(before), top);
    rig.h.pointer({300, shown + 4});
    frame();
    EXPECT_EQ(picker.highlighted, last);
    frame();
    EXPECT_EQ(titleTop(before), top);

    // Back to the first: the list scrolls up to show it, its section title above it off the top.
    for (std::size_t i = 0; i < kinds.size(); ++i) press(SDL_SCANCODE_UP);
    EXPECT_EQ(picker.highlighted, kinds.front());
    EXPECT_GE(titleTop(kinds.front()), searchRow);
    EXPECT_LT(titleTop(kinds.front()), searchRow + 30);
}

TEST_F(PickerTest, DeletePresetRemovesTheUsersOwnAndChipsWrapFourPointsApart) {
    EffectPreset mine = EffectPreset::builtIn(EffectKind::grain).at(0);
    mine.id = "mine";
    mine.name = "Mine";
    mine.mine = true;
    model.myPresets.set({mine});
    const PresetChips chips{.model = &model, .presets = model.presets(EffectKind::grain)};
    const auto menu = chips.menu(mine);
    ASSERT_EQ(menu.size(), 1u);
    ASSERT_EQ(menu[0].items.size(), 1u);
    EXPECT_EQ(menu[0].items[0].title, "Delete Preset");
    menu[0].items[0].run();
    EXPECT_TRUE(model.myPresets.get().empty());

    // Too narrow for two chips on a line: each wraps under the last, 4 points down.
    std::vector<Mark> marks;
    rig.h.kit().setRecording(&marks);
    rig.h.frame([&] {
        ImGui::SetCursorScreenPos({10, 10});
        chips.show("chips", 60);
    });
    rig.h.kit().setRecording(nullptr);
    const Mark fine = textMarks(marks, "Fine").at(0), film = textMarks(marks, "Film").at(0);
    EXPECT_FLOAT_EQ(fine.min.x, film.min.x);
    EXPECT_FLOAT_EQ(film.min.y - fine.min.y, ChoiceChip{"Fine"}.size().y + 4);
}

}  // namespace
}  // namespace tessaron
