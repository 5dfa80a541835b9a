// The effect card: the side panel's editor of one effect card (`EffectLayer`). Every card shows its
// header — the picture key (on and off; Alt-click or Ctrl+Shift-click for solo), the name group (the
// grip, the name, the learned-link and "Heavy" badges and the open arrow, which opens or folds the card
// and drags it), a trailing slot (a Discover hint while dragged, the button row while hovered, the lit
// Solo, or the live label), a small live preview and the switch. An open card also shows its body (the
// tab row and the rows of the open tab) in a slot its maker fills. The panel draws one card per card of
// the list it shows and one more, a ghost, for the card being dragged; Discover draws cards as samples.
//
// Views are immediate: an EffectCard value is made each frame from the model and drawn; what the card
// keeps between frames (hover, the leaving step, its RowFocus, its animations) lives in the kit's view
// state under the ImGui id it is shown with. A card that comes back through an undo fades in over six
// steps of 0.04 s; a card being removed fades out over six and is then removed. Main thread, inside an
// ImGui frame (actionSections and the tests on the card need no frame).
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_model.h"
#include "cards/actions_list.h"
#include "kit/theme.h"
#include "model/effect_layer.h"

namespace tessaron {

class StackReorder;

// The "Solo" text button of a card's trailing slot: ink while on or hovered, else ink moved 10 %
// towards bg, underlined 3 points below the text while on.
struct SoloButton {
    bool on = false;
    std::function<void()> action = nullptr;

    static RGB colour(const Theme& theme, bool on, bool hovering);
    // "On its own. Click to bring the others back." while on, else "See this card on its own
    // (Alt-click its picture)".
    static std::string_view help(bool on);
    // Its size in the current font.
    static ImVec2 size();
    void show(const char* id) const;
};

struct EffectCard {
    static constexpr float kHeader = 42;          // points
    static constexpr float kSpacing = 8;          // points between the header's pieces
    static constexpr float kKey = 28;             // points: the picture key's square
    static constexpr float kPicture = 18;         // points: the picture inside it
    static constexpr float kOverhang = 6;         // points content may reach past the card's sides
    static constexpr float kLiftedReach = 10;     // points the lifted face reaches past the sides
    static constexpr float kBodyLeading = 32;     // points
    static constexpr float kBodyBottom = 16;      // points
    static constexpr float kControlPadding = 10;  // points before the preview and the switch
    inline static const ImVec2 kPreview{40, 22};  // points
    static constexpr float kButtonSpacing = 14;   // points between the trailing buttons
    static constexpr float kDragStart = 4;        // points the pointer moves before a press drags
    static constexpr int kSteps = 6;              // leaving steps: 0 there … 6 gone
    static constexpr double kStep = 0.04;         // seconds between leaving steps

    // ---- From the environment ----
    AppModel* model = nullptr;
    StackReorder* reorder = nullptr;  // the panel's drag engine; none: the card cannot be dragged
    bool sample = false;              // drawn as a sample outside the panel (Discover)

    // ---- From the maker ----
    EffectLayer layer = {};
    std::int64_t index = 0;  // its place in its list
    std::int64_t count = 1;  // how many cards its list holds
    std::optional<AppModel::Arrival> arrival = std::nullopt;
    bool ghost = false;  // the copy drawn while the card is dragged
    // The open body: the tab row and the rows of the open tab, drawn at the cursor with the card's
    // RowFocus in scope. None draws an empty body.
    std::function<void(const EffectCard&)> body = nullptr;

    // The view the card was shown as (set by show() in the copies its controls keep); 0 before.
    ImGuiID view = 0;

    // ---- Tests on the card ----
    // A ghost, or the card being moved (not copied) by a drag.
    bool isLifted() const;
    // Not a sample, and the model's soloed card.
    bool isSoloed() const;
    bool isOpen() const;
    bool isLive() const;
    // Any setting, the mix, the spread, the blend or the speed reacts, or the kind is grown.
    bool movesWithMusic() const;
    // "effects" for the card Discover's note points at, else (no note) the first card of its list; none
    // for ghosts and samples.
    std::optional<std::string> discoverAnchor() const;

    // ---- Header words ----
    // Whether a kind is heavy on the graphics card (the grown kinds, bloom, trails, slit-scan, flower).
    static bool isHeavy(EffectKind kind);
    // "Low", "Mid", "High", "Hit", "Beat".
    static std::string_view pulseName(Pulse pulse);
    // The model's links acting on this card, in their order.
    std::vector<ControlMapping> links() const;
    // One link in words: its trigger's label, ": " and what it drives ("Note 36: Glow on and off").
    std::string linkWords(const ControlMapping& link) const;
    // The badge's text: the links' trigger labels joined by " · "; empty without links (or as a sample).
    std::string linkBadge() const;
    // The badge's help: one line of linkWords per link.
    std::string linkHelp() const;
    // "Turn off. Alt-click to see it on its own." or "Turn on. …".
    std::string pictureHelp() const;

    // What the trailing slot shows, first match: the hint while dragged (not a ghost or sample) and
    // Discover has one for "effects"; the buttons while hovered or dragged; the lit Solo while soloed;
    // the live label when it moves with the music, is on, and is a sample or folded; else nothing.
    enum class Trail { hint, buttons, solo, pulse, none };
    Trail trail(bool hovering) const;

    // The card's actions menu, made from the model at this moment; sections without items are left out.
    std::vector<ActionSection> actionSections() const;

    // ---- Drawing ----
    // Draws the card at the cursor, as wide as the window offers, and acts on its input. `id` names its
    // view state.
    void show(const char* id) const;
    // The header's trailing slot, its right edge at `right`, centred on `middle`.
    void headerTrail(Trail shown, float right, float middle) const;
    // The trailing button row: Solo, ↑, ↓, ⋯ and ×, 14 points apart, and its width.
    void cardButtons(ImVec2 topLeft) const;
    float cardButtonsWidth() const;
    // The live dot of the card's pulse and its name, 6 points apart, in ink moved 38 % towards bg.
    void pulseLabel(ImVec2 topLeft) const;

    // Plays the leaving steps of the card's view, then runs `action` inside the slower spring: nothing
    // while the card is already leaving or coming back; at once with Reduce Motion, or when the view is
    // not on screen. A view that stops being drawn during its steps still runs the action, at the next
    // drain of the main queue.
    void removeWithLeaving(std::function<void()> action) const;

    // How view `view` stands, for tests: its leaving step, whether it is hovered, the body's shown
    // height (points) and the lifted face's opacity.
    struct Look {
        int leaving = 0;
        bool hovering = false;
        double body = 0;
        double lifted = 0;
    };
    static Look look(ImGuiID view);
};

}  // namespace tessaron
