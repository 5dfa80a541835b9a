// Menus that open from a control: `MenuAnchor` remembers where its control was last drawn, and the
// menu host shows a list of `ActionItem`s 4 points under that control (`popUpMenu`) or at the pointer
// (`contextMenu`). The host is the kit's one floating panel (`Dropdown`), so a menu closes as any
// dropdown does: on Escape, on a click outside it, when the window loses the keyboard, or when an item is
// chosen (the menu closes first, then the item runs). Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

// Where a control was drawn, kept in the control's view state. Its view is there only while the control
// was drawn in this frame or the last one; a control that never came on screen, or has gone (the window
// turned into the mini player), has none.
class MenuAnchor {
public:
    struct View {
        ImVec2 min;  // the control's rectangle, points in the main window
        ImVec2 max;
    };

    // The control's rectangle when it was drawn in this frame or the last; none otherwise.
    std::optional<View> view() const;

private:
    friend struct MenuAnchorView;
    std::optional<View> m_view;
    std::uint64_t m_frame = 0;  // the kit frame it was drawn in
};

// Records the last drawn ImGui item (the control) and this frame into `anchor`. Call right after the
// control's item, every frame it is drawn.
struct MenuAnchorView {
    MenuAnchor& anchor;

    void show() const;
};

// One item of a menu: a title in the 13-point face, an optional detail line under it (10.5 points, ink
// mixed 38 % towards bg), a check mark, a 10 × 10 image, and what choosing it runs. A disabled item is
// drawn dim and never runs. `divider()` makes a separating line instead of an item.
struct ActionItem {
    static constexpr float kImage = 10;  // points square

    std::string title = {};
    std::optional<std::string> detail = std::nullopt;
    std::function<void()> run = nullptr;
    bool checked = false;
    std::function<void(ImDrawList*, ImVec2 topLeft)> image = nullptr;  // draws into kImage square
    bool enabled = true;
    bool isDivider = false;

    static ActionItem divider() { return ActionItem{.isDivider = true}; }
};

// Opens `items` as a menu whose top-left corner sits 4 points under the bottom-left corner of the
// anchor's control (above the control when there is no room below). False, opening nothing, when the
// anchor has no view.
bool popUpMenu(const MenuAnchor& anchor, std::vector<ActionItem> items);
// Opens `items` as a menu at the pointer. With `scrolls`, a menu taller than the window is held to the
// window's height and scrolls (Dropdown::open), so that every item stays reachable in a small window.
void contextMenu(std::vector<ActionItem> items, bool scrolls = false);
// Whether a menu of these two is open now.
bool menuIsOpen();
// Closes the open menu, if any; nothing else is closed.
void closeMenu();

// The open menu as drawn in the last frame, for tests: its corner, and each item's title, check mark,
// centre and image corner (dividers left out).
struct MenuShown {
    ImVec2 topLeft;
    std::vector<std::string> titles;
    std::vector<bool> checked;
    std::vector<bool> enabled;
    std::vector<float> heights;
    std::vector<ImVec2> rowCentres;
    std::vector<ImVec2> imageMins;
};
std::optional<MenuShown> menuShown();

}  // namespace tessaron
