// The caps show the keys as the menus print their chords, so the list and the menus read alike.
#include "settings/shortcut_settings.h"

#include <algorithm>

#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"

namespace tessaron {

namespace {

constexpr const char* kRangeWord = "to";

// The caps and words of one shortcut in a row: their size.
ImVec2 keysSize(const std::vector<std::string>& keys) {
    // Widths add up with a gap before every part but the first, and the tallest part sets the
    // height. Two minimum caps give 26 + 6 + 26 = 58 by 24; no keys give 0 by 0.
    ImVec2 out{0, 0};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const ImVec2 part = ShortcutSettings::partSize(keys[i]);
        out.x += part.x + (i == 0 ? 0 : ShortcutSettings::kKeySpacing);
        out.y = std::max(out.y, part.y);
    }
    return out;
}

// Lays the parts out from the cursor with the same partSize that keysSize sums, so the drawing
// fills exactly the size given to the row. A change to the spacing must be made in both.
void drawKeys(const std::vector<std::string>& keys) {
    const Theme& theme = KitContext::current().theme();
    const FontFace mono = Font::mono12(), small = Font::ui10_5();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = keysSize(keys);
    Painter painter = Painter::window();
    float x = at.x;
    for (const std::string& key : keys) {
        const ImVec2 part = ShortcutSettings::partSize(key);
        // Centres each part on the tallest one, as the range word can be lower than the caps
        // beside it.
        const float y = at.y + (size.y - part.y) / 2;
        if (key == ShortcutSettings::kRange) {
            painter.text(small, {x, y}, kRangeWord, theme.ink.movedTowards(theme.bg, 0.66));
        } else {
            Face{.shape = {{x, y}, {x + part.x, y + part.y}, ShortcutSettings::kCapCorner},
                 .down = false,
                 .lifted = false,
                 .size = 24}
                .draw(ImGui::GetWindowDrawList(), theme);
            const ImVec2 text = mono.measure(key);
            painter.text(mono, {x + (part.x - text.x) / 2, y + (part.y - text.y) / 2}, key,
                         theme.ink.movedTowards(theme.bg, 0.38));
        }
        x += part.x + ShortcutSettings::kKeySpacing;
    }
    // Painting leaves the cursor where it was; this item claims the space, without the gap added
    // after the last part.
    ImGui::Dummy(size);
}

}  // namespace

const std::vector<ShortcutSettings::Group>& ShortcutSettings::groups() {
    // Built on the first call and kept until the program ends, so references into it, such as
    // those show() takes, stay valid.
    static const std::vector<Group> list{
        {"Playing",
         {{"Play or pause", {"Space"}},
          {"Next and previous song", {"Ctrl+Right", "Ctrl+Left"}},
          {"Loop", {"Ctrl+L"}},
          {"Nudge the beat", {",", "."}},
          {"Listen", {"Ctrl+Shift+L"}}}},
        {"Stage",
         {{"Freeze the picture, while held", {"F"}},
          {"Blackout, while held", {"B"}},
          {"Next and previous picture", {"]", "["}},
          {"Expand the stage", {"Ctrl+E"}},
          {"Leave the expanded stage", {"Esc"}}}},
        {"Scenes",
         {{"Bring a scene back", {"1", kRange, "8"}},
          {"Save into a scene", {"Shift+1", kRange, "Shift+8"}},
          {"Pin a scene at the playhead", {"M"}}}},
        {"Window",
         {{"Mini player", {"Alt+Shift+M"}},
          {"Next mini player size", {"Alt+Shift+V"}},
          {"Show or hide the panel", {"Alt+Shift+S"}},
          {"Settings", {"Ctrl+,"}}}},
        {"Files",
         {{"Add songs", {"Ctrl+O"}},
          {"Add images or videos", {"Ctrl+Shift+O"}},
          {"Record", {"Ctrl+R"}},
          {"Export a video", {"Ctrl+Shift+E"}},
          {"Undo and redo", {"Ctrl+Z", "Ctrl+Shift+Z"}}}},
    };
    return list;
}

// The range mark is measured as the word drawn in its place, in that word's smaller font and
// without padding. A cap grows with its text but not below the minimum: text 8 wide gives 24,
// raised to 26, while text 30 wide gives 46.
ImVec2 ShortcutSettings::partSize(std::string_view key) {
    if (key == kRange) return Font::ui10_5().measure(kRangeWord);
    const ImVec2 text = Font::mono12().measure(key);
    return {std::max(kCapMinimum.x, text.x + 2 * kCapPadding), std::max(kCapMinimum.y, text.y)};
}

void ShortcutSettings::show(float width) const {
    const std::vector<Group>& list = groups();
    for (std::size_t g = 0; g < list.size(); ++g) {
        const Group& group = list[g];
        // Every row below is shown under the same "shortcut" id, so the group and row indices on
        // the ID stack are what keep the rows apart.
        ImGui::PushID(static_cast<int>(g));
        if (g > 0) ImGui::Dummy({1, kGroupAbove});
        SectionTitle{group.title}.show();
        for (std::size_t s = 0; s < group.shortcuts.size(); ++s) {
            const Shortcut& shortcut = group.shortcuts[s];
            ImGui::PushID(static_cast<int>(s));
            // The row gets the keys' size up front, from the same list that drawKeys later draws.
            // The last flag is worked out per group, so each group ends with its own last row. The
            // callback holds a reference, which is sound because the list is static.
            SettingRow{.title = shortcut.description,
                       .last = s + 1 == group.shortcuts.size(),
                       .controlSize = keysSize(shortcut.keys),
                       .control = [&shortcut] { drawKeys(shortcut.keys); }}
                .show("shortcut", width);
            ImGui::PopID();
        }
        ImGui::PopID();
    }
}

}  // namespace tessaron
