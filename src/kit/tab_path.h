// Three pieces of the panels' typography: `TabPath`, a row of text tabs separated by slashes whose
// selected tab is drawn in full ink and underlined, the underline gliding to a newly chosen tab;
// `ChoicesWithMore`, a row of choices whose first few are tabs and the rest are offered in a dropdown
// list behind a "More ›" label; and `Rule`, a hairline in a faint tone of the theme. Main thread, inside
// an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

struct ActionSection;

// The row under every TabPath, over plain titles: draws the titles at the cursor and gives the index of
// a clicked tab that is not selected (after an alignment tap). The underline lies under the first
// selected one and glides, on the UI spring, from where it was to a newly selected tab.
struct TabRow {
    static constexpr float kSpacing = 7;    // points between the row's elements
    static constexpr float kUnderline = 3;  // points the underline's bottom lies under the label's

    // `selected[i]` marks the tabs equal to the selection; `id` names the row's state.
    static std::optional<std::size_t> show(const char* id, const std::vector<std::string>& titles,
                                           const std::vector<bool>& selected);
    // Where the underline of row `id` is drawn now, relative to the row's left edge: x and width in
    // points; none when no tab is selected. For tests.
    struct Underline {
        double x = 0;
        double width = 0;
    };
    static std::optional<Underline> underline(const char* id);
};

template <class T>
struct TabPath {
    std::vector<T> items = {};
    std::function<std::string(const T&)> title = nullptr;
    T selection = {};  // a value equal to no item selects none
    std::function<void(const T&)> onSelect = nullptr;

    void show(const char* id) const {
        std::vector<std::string> titles;
        std::vector<bool> selected;
        titles.reserve(items.size());
        selected.reserve(items.size());
        for (const T& item : items) {
            titles.push_back(title ? title(item) : std::string());
            selected.push_back(item == selection);
        }
        if (const std::optional<std::size_t> clicked = TabRow::show(id, titles, selected)) {
            if (onSelect) onSelect(items[*clicked]);
        }
    }
};

struct ChoicesWithMore {
    std::vector<std::string> options = {};
    int inlineCount = 0;                    // how many of the first options are tabs; not negative
    int selection = -1;                     // index into options
    std::vector<std::string> details = {};  // by index; may be shorter than options
    std::function<void(int)> onSelect = nullptr;

    static constexpr const char* kHelp = "More ways to blend";
    static constexpr float kListWidth = 300;  // points

    // Whether the chosen option is among those behind "More ›".
    bool moreChosen() const;
    // The text of the more label: the chosen option and " ›", or "More ›".
    std::string moreLabel() const;
    // The more list's one section: the options from inlineCount on, the chosen one checked; running one
    // taps and reports its index.
    ActionSection moreSection() const;

    void show(const char* id) const;
};

struct Rule {
    bool vertical = false;

    // Draws the line at the cursor: 1 point thick and `length` points long (what the window offers when
    // not positive), in ink moved 84 % towards bg.
    void show(float length = 0) const;
};

}  // namespace tessaron
