// `ThemeSelect`: the header's palette key. It names the palette in use beside a dot of its live colour;
// a click opens the palette menu 4 points under the key (on its menu anchor): "Auto" (Paper, or Graphite when
// the system is dark) and the built-in palettes, each with its swatch and a check mark on the one chosen.
// Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chrome/menu_anchor.h"
#include "kit/theme.h"

namespace tessaron {

class AppModel;

struct ThemeSelect {
    static constexpr float kSwatch = 10;  // points square

    // The menu's entries for the model as it is now: Auto, then every built-in palette in menu order, each
    // with its swatch as its image.
    static std::vector<ActionItem> entries(AppModel& model);
    // The key's text, dot colour and tooltip.
    static std::string keyTitle(const AppModel& model);
    static std::string help(const AppModel& model);

    // The key's height in points.
    static float height();

    // Draws the key at the cursor; a click opens the menu under it. `id` keys the key's place.
    void show(AppModel& model, const char* id) const;
    // Opens the menu (Auto, a divider, the palettes) under the key that `anchor` belongs to; a key not
    // drawn in this frame or the last opens nothing. Gives whether it opened.
    static bool openMenu(AppModel& model, const MenuAnchor& anchor);
};

// Draws a swatch `kSwatch` points square from `topLeft`: the oval inset by 1 point in the first colour,
// its right half in the second when there are two.
void drawSwatch(ImDrawList* list, ImVec2 topLeft, const std::vector<RGB>& colours);

}  // namespace tessaron
