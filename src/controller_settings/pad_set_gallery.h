// The pad-set gallery: one controller model's pad sets as picture cards, the default first, then each set
// of the user's in book order, last a card that makes a new set; above them chips that switch between
// the controllers plugged in. A card makes its set the one the model plays by and opens it; menus
// duplicate, share and remove sets. Every card's picture is a still of the controller with the set's jobs
// lit, drawn one a main-queue turn by the stills cache. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chrome/menu_anchor.h"
#include "controller_settings/gallery_cards.h"
#include "controllers/controller_profile.h"
#include "controllers/controller_watch.h"
#include "controllers/pad_set.h"
#include "devices/share/share_picture.h"

namespace tessaron {

class AppModel;
class PadSetStills;
struct DeviceStudio;

struct PadSetGallery {
    AppModel& model;
    ControllerProfile standard;  // the controller with no pad set laid on
    std::string title;
    std::vector<MIDIController> controllers;  // offered as chips when more than one
    std::optional<std::int32_t> shownID;      // the chip selected
    std::function<void(std::int32_t)> choose;
    std::function<void()> open;  // after a card opened or made a set
    const DeviceStudio& studio;
    PadSetStills& stills;
    CardAnchors& anchors;

    static constexpr AdaptiveGrid kColumns{250, 330, 28, 30};
    static constexpr const char* kText =
        "Its pad sets: what its pads, keys and dials do in live mode. Open one to change it; the one you "
        "open is the one it plays by. Give a pad Next pad set to switch between them as you play.";

    // A set's detail line: "The same as the default", "1 part changed", "<n> parts changed".
    static std::string detail(const PadSet& set);
    // A chip's label: the controller's name, "Tessaron's own" for the own one.
    static std::string chipTitle(const MIDIController& controller);

    // The cards in order: the default, the sets in book order, the new set.
    struct Card {
        enum class Kind { standard, set, add };
        Kind kind = Kind::standard;
        std::optional<PadSet> set = std::nullopt;
        std::string title = {};
        std::string detail = {};
        bool inUse = false;
    };
    std::vector<Card> cards() const;
    // The profile a card's picture shows.
    ControllerProfile picture(const Card& card) const;

    // A click on a chip: nothing on the selected one; else a tick and `choose`.
    void chip(const MIDIController& controller) const;
    // A click on a card: the default or the set chosen, or a new set made; then `open`.
    void click(const Card& card) const;
    // A card's menu: Open and Duplicate; a set's also Share… and, after a divider, Remove.
    std::vector<ActionItem> menu(const Card& card) const;

    // Draws the gallery at the cursor over `size` points (the backdrop fills it; the content scrolls).
    void show(const char* id, ImVec2 size) const;
};

// The colours of a shared pad set's picture: the studio's backdrop and texts.
SharePicture::Colours padSetShareColours(const DeviceStudio& studio);

}  // namespace tessaron
