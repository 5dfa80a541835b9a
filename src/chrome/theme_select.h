// `ThemeSelect`: the header's palette key. It names the palette in use beside a dot of its live colour;
// a click opens the palette menu 4 points under the key: "Auto" (Paper, or Graphite when the system is
// dark) and the built-in palettes, each with its swatch and a check mark on the one chosen. Main thread,
// inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

class AppModel;

struct ThemeSelect {
    static constexpr float kSwatch = 10;  // points square

    // One entry of the palette menu.
    struct Entry {
        std::string title;
        std::optional<std::string> detail;
        bool checked = false;
        std::vector<RGB> swatch;  // one colour, or two split down the middle
        std::function<void()> run;
    };
    // The menu's entries for the model as it is now: Auto, then every built-in palette in menu order.
    static std::vector<Entry> entries(AppModel& model);
    // The key's text, dot colour and tooltip.
    static std::string keyTitle(const AppModel& model);
    static std::string help(const AppModel& model);

    // The key's height in points.
    static float height();

    // Draws the key at the cursor and, while it is open, its menu. `id` keys the key's place.
    void show(AppModel& model, const char* id) const;
    // Opens the menu under the key drawn as `id` in this frame; a key not drawn this frame opens nothing.
    // Gives whether it opened.
    static bool openMenu(const char* id);

    // The open menu as drawn in this frame, for tests: each entry's rectangle and its swatch's.
    struct MenuShown {
        ImVec2 topLeft;
        std::vector<std::string> titles;
        std::vector<bool> checked;
        std::vector<ImVec2> rowCentres;
        std::vector<ImVec2> swatchMins;
    };
    static std::optional<MenuShown> menuShown();
};

// Draws a swatch `kSwatch` points square from `topLeft`: the oval inset by 1 point in the first colour,
// its right half in the second when there are two.
void drawSwatch(ImDrawList* list, ImVec2 topLeft, const std::vector<RGB>& colours);

}  // namespace tessaron
