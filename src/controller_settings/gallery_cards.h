// The cards both galleries of the settings show (the devices' and the pad sets'): a card with a still
// picture, a title, an "In use" mark and a detail line; the dashed card that adds a new one; the menu
// anchors kept by card id; and the adaptive grid the cards are laid out in. Main thread, inside a kit
// frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "chrome/menu_anchor.h"
#include "platform/core/uuid.h"

namespace tessaron {

struct DeviceStudio;
namespace gl {
struct Image;
}

// Columns as wide as the room allows between a least and a greatest width, as many as fit at the least
// width with `spacing` between them (at least one); the columns share the room, each no wider than the
// greatest. Pure.
struct AdaptiveGrid {
    float minimum = 230;  // points
    float maximum = 300;  // points
    float spacing = 28;   // points between columns
    float rowSpacing = 30;

    int columns(float width) const;
    float columnWidth(float width) const;
};

// A card with a still: a button with no chrome over its whole rectangle. The picture (drawn at 2 pixels a
// point, fitted in a frame 210 points high and as wide as the card) rises 3 points while the pointer is
// over the card; under it the title, "In use" with its dot on the card in use, and the detail. The
// still's texture is made when the card first shows it and goes with the card.
struct GalleryCard {
    static constexpr float kPictureHeight = 210;  // points
    static constexpr float kRaise = 3;            // points, under the pointer
    static constexpr float kPictureScale = 2;     // pixels a point of the still

    std::string title = {};
    std::string detail = {};
    std::shared_ptr<const gl::Image> still = nullptr;  // none: an empty picture area
    const DeviceStudio& studio;
    // The still is on its way: while there is none, the picture area holds the empty card's outline (the
    // new card's dashed area, without its "+") as a placeholder.
    bool waiting = false;
    bool inUse = false;
    std::function<void()> action = nullptr;
    // The items of the card's context menu (opened at the pointer on a right click); none: no menu.
    std::function<std::vector<ActionItem>()> menu = nullptr;
    MenuAnchor* anchor = nullptr;  // records where the card was drawn, when given

    // Draws the card at the cursor, `width` points wide, and moves the cursor under it. Its height comes
    // back. `id` names its state.
    float show(const char* id, float width) const;
    // The card's height in points, whatever its width.
    static float height();
    // The picture's rectangle for a still of `pixels` in a frame `width` wide at `top`, fitted and centred.
    static std::pair<ImVec2, ImVec2> pictureRect(ImVec2 pixels, float left, float top, float width);
};

// The card that adds one: a 170 × 190 dashed rounded rectangle with "+" and the title, the detail under
// it; the dashes darken while the pointer is over the card.
struct NewGalleryCard {
    static constexpr float kAreaWidth = 170;  // points
    static constexpr float kAreaHeight = 190;
    static constexpr float kRadius = 14;

    std::string title = {};
    std::string detail = {};
    const DeviceStudio& studio;
    std::function<void()> action = nullptr;

    float show(const char* id, float width) const;
    static float height();
};

// The menu anchors of a gallery's cards, by card id: made on the first request, the same one after.
class CardAnchors {
public:
    MenuAnchor& anchor(const Uuid& id);

private:
    std::unordered_map<Uuid, std::unique_ptr<MenuAnchor>> m_anchors;
};

}  // namespace tessaron
