// A short choice drawn as a row of hardware keys of which the chosen one is pressed in: the settings
// panes' and the mini player's choices of a few values. Keys are 6 points apart, their titles at 13
// points, in ink on the chosen key and 38 % towards bg on the others. A click on another key gives an
// alignment tick and reports the item; the chosen key takes no click at all. The keys never change
// what they show: the owner hands the new choice back on the next frame. Main thread, inside an ImGui
// frame.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

// The row for titles already made; the generic KeyChoices below builds one.
struct KeyChoiceRow {
    static constexpr float kSpacing = 6;    // points between keys
    static constexpr float kPaddingV = 4;   // points above and below a title
    static constexpr float kPaddingH = 10;  // points left and right of a title

    std::vector<std::string> titles;                   // drawn as they stand
    std::optional<std::size_t> chosen = std::nullopt;  // none: every key raised and quiet

    ImVec2 size() const;
    // Draws the keys at the cursor; gives the index of an unchosen key clicked this frame, after its tick.
    std::optional<std::size_t> show(const char* id) const;
};

template <class Item>
struct KeyChoices {
    std::vector<Item> items;                                  // in the order shown
    std::function<std::string(const Item&)> title = nullptr;  // the text on an item's key
    Item chosen{};                                            // need not be among items
    std::function<void(const Item&)> onSelect = nullptr;      // never called for `chosen`

    KeyChoiceRow row() const {
        KeyChoiceRow out;
        for (std::size_t i = 0; i < items.size(); ++i) {
            out.titles.push_back(title ? title(items[i]) : std::string());
            if (!out.chosen && items[i] == chosen) out.chosen = i;
        }
        return out;
    }
    ImVec2 size() const { return row().size(); }
    void show(const char* id) const {
        if (const auto clicked = row().show(id); clicked && onSelect) onSelect(items[*clicked]);
    }
};

}  // namespace tessaron
