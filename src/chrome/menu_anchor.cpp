// Menus are drawn as dropdown content, so the dropdown places, frames, fades and closes them. The
// items are copied into the content when the menu opens; the record for tests is kept here beside them.
#include "chrome/menu_anchor.h"

#include <imgui.h>

#include <algorithm>
#include <memory>

#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

namespace {

constexpr float kMenuAnchorInset = 6;       // points above the first item and under the last
constexpr float kPadLeft = 10;              // before the check column
constexpr float kCheck = 14;                // the check column
constexpr float kImageGap = 6;              // between the image and the title
constexpr float kPadRight = 16;             // after the longest text
constexpr float kMenuAnchorPadY = 3;        // above and below an item's text
constexpr float kMinRow = 22;               // an item's least height
constexpr float kMenuAnchorRuleMargin = 4;  // above and below a divider

// Every call hands back the same token, made on the first one, so `menuIsOpen` can tell a menu
// from any other dropdown by comparing owners.
Dropdown::Owner hostOwner() {
    static const Dropdown::Owner owner = Dropdown::newOwner();
    return owner;
}

struct MenuAnchorRecord {
    std::uint64_t frame = 0;
    MenuShown shown;
};
MenuAnchorRecord& record() {
    static MenuAnchorRecord r;
    return r;
}

// Draws the items as the dropdown's inside and runs the one chosen after closing the menu.
void drawItems(const std::vector<ActionItem>& items, std::vector<bool>& hovered) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace title = Font::ui13(), detail = Font::ui10_5();
    // One item with an image moves the text of every item, so all titles share a left edge: 10 +
    // 14 = 24 points without images, 24 + 10 + 6 = 40 with them.
    const bool images =
        std::any_of(items.begin(), items.end(), [](const ActionItem& i) { return !!i.image; });
    const float textLeft = kPadLeft + kCheck + (images ? ActionItem::kImage + kImageGap : 0);
    float width = 0;
    for (const ActionItem& item : items) {
        if (item.isDivider) continue;
        width = std::max(width, title.measure(item.title).x);
        if (item.detail) width = std::max(width, detail.measure(*item.detail).x);
    }
    width += textLeft + kPadRight;

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    MenuShown shown;
    shown.topLeft = origin;
    float y = origin.y + kMenuAnchorInset;
    // The choice waits here as a copy until all items are drawn and the record is stored, because
    // running it inside the loop could change the menu while it is being walked.
    std::function<void()> chosen;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ActionItem& item = items[i];
        if (item.isDivider) {
            // The half point centres the line in the single point left between the margins; a
            // divider takes 4 + 1 + 4 = 9 points in all.
            painter.line({origin.x + kPadLeft, y + kMenuAnchorRuleMargin + 0.5f},
                         {origin.x + width - kPadLeft, y + kMenuAnchorRuleMargin + 0.5f},
                         theme.ink.movedTowards(theme.bg, 0.84));
            y += 2 * kMenuAnchorRuleMargin + 1;
            continue;
        }
        const ImVec2 titleSize = title.measure(item.title);
        const float textHeight = titleSize.y + (item.detail ? detail.measure(*item.detail).y : 0);
        // A 13-point text would need 13 + 6 = 19 points and is raised to 22; a title and detail of
        // 28 together get 34.
        const float height = std::max(textHeight + 2 * kMenuAnchorPadY, kMinRow);
        const ImVec2 min{origin.x, y}, max{origin.x + width, y + height};
        // The flag comes from the frame before, since the button that reports the hover is
        // submitted only after the highlight and text are painted. The highlight therefore follows
        // the pointer one frame late.
        const bool lit = item.enabled && hovered[i];
        if (lit) painter.rect({min.x + 4, min.y}, {max.x - 4, max.y}, theme.ink, 0.08, 5);
        const float top = y + (height - textHeight) / 2;
        const RGB ink = item.enabled ? theme.ink : theme.ink.movedTowards(theme.bg, 0.66);
        if (item.checked) painter.text(title, {origin.x + kPadLeft, top}, "\u2713", ink);
        const ImVec2 imageAt{origin.x + kPadLeft + kCheck, top + (titleSize.y - ActionItem::kImage) / 2};
        if (item.image) item.image(ImGui::GetWindowDrawList(), imageAt);
        painter.text(title, {origin.x + textLeft, top}, item.title, ink);
        if (item.detail)
            painter.text(detail, {origin.x + textLeft, top + titleSize.y}, *item.detail,
                         theme.ink.movedTowards(theme.bg, 0.38));
        ImGui::SetCursorScreenPos(min);
        // The index keeps the "##item" buttons apart, even for items with the same title.
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = ImGui::InvisibleButton("##item", {width, height});
        ImGui::PopID();
        hovered[i] = ImGui::IsItemHovered();
        // A disabled item still has its button, so the click is dropped here. An item without a
        // `run` leaves `chosen` empty, and clicking it neither closes the menu nor runs anything.
        if (clicked && item.enabled) chosen = item.run;
        shown.titles.push_back(item.title);
        shown.checked.push_back(item.checked);
        shown.enabled.push_back(item.enabled);
        shown.heights.push_back(height);
        shown.rowCentres.push_back({(min.x + max.x) / 2, (min.y + max.y) / 2});
        shown.imageMins.push_back(imageAt);
        y += height;
    }
    ImGui::SetCursorScreenPos(origin);
    // The painter's drawing takes no layout space, so one dummy from the origin claims the whole
    // menu: two 22-point items give 6 + 44 + 6 = 56 points of height.
    ImGui::Dummy({width, y + kMenuAnchorInset - origin.y});
    record() = {kit.frame(), std::move(shown)};
    if (chosen) {
        // Closing first lets the action open a menu of its own without it being closed here. Since
        // `chosen` is a copy, it stays callable even if closing releases the items.
        Dropdown::shared().close();
        chosen();
    }
}

void openAt(const Dropdown::Rect& at, std::vector<ActionItem> items, bool scrolls = false) {
    // The callback outlives this call, so it shares ownership of the items and of the hover flags.
    // The flags have one slot for each item, dividers included, which keeps `hovered[i]` in range.
    auto held = std::make_shared<std::vector<ActionItem>>(std::move(items));
    auto hovered = std::make_shared<std::vector<bool>>(held->size(), false);
    Dropdown::shared().open([held, hovered] { drawItems(*held, *hovered); }, at, false, hostOwner(), nullptr,
                            std::nullopt, scrolls);
}

}  // namespace

std::optional<MenuAnchor::View> MenuAnchor::view() const {
    const std::uint64_t now = KitContext::current().frame();
    // The last frame counts too, so a menu can be opened before its control is drawn again in this
    // one. Drawn in frame 41, the view is there in 41 and 42 and gone in 43.
    if (!m_view || !(m_frame == now || m_frame + 1 == now)) return std::nullopt;
    return m_view;
}

void MenuAnchorView::show() const {
    anchor.m_view = MenuAnchor::View{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    anchor.m_frame = KitContext::current().frame();
}

bool popUpMenu(const MenuAnchor& anchor, std::vector<ActionItem> items) {
    const std::optional<MenuAnchor::View> view = anchor.view();
    if (!view) return false;
    // The dropdown puts its panel 4 points under the rectangle's bottom, from its left edge.
    openAt({view->min, view->max}, std::move(items));
    return true;
}

void contextMenu(std::vector<ActionItem> items, bool scrolls) {
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    // An empty rectangle raised by the dropdown's gap makes the menu's corner land on the pointer
    // itself when it opens downwards.
    const ImVec2 at{pointer.x, pointer.y - Dropdown::kGap};
    openAt({at, at}, std::move(items), scrolls);
}

bool menuIsOpen() { return Dropdown::shared().owner() == hostOwner(); }

void closeMenu() {
    if (menuIsOpen()) Dropdown::shared().close();
}

std::optional<MenuShown> menuShown() {
    const MenuAnchorRecord& r = record();
    // The record outlives its menu, so it counts only while a menu is open and only if it was
    // drawn in this frame or the last.
    if (!menuIsOpen() || r.frame + 1 < KitContext::current().frame()) return std::nullopt;
    return r.shown;
}

}  // namespace tessaron
