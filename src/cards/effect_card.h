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
#include "model/param_scale.h"
#include "model/view_choices.h"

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
    std::function<void(const EffectCard&)> body = &EffectCard::openBody;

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

    // ---- The open body (effect_card_body.cpp, effect_card_rows.cpp) ----
    static constexpr float kTabRow = 30;         // points
    static constexpr float kTabRowBottom = 2;    // points under the tab row
    static constexpr float kBodySpacing = 4;     // points between the tab row and the rows
    static constexpr float kRowSpacing = 4;      // points between rows
    static constexpr float kPresetSpacing = 7;   // points between the preset bar's pieces
    static constexpr float kPresetTrailing = 6;  // points after the bar's last piece
    static constexpr float kPresetListWidth = 280;

    // The tab in force: the model's for the card, else Shape.
    CardTab tab() const;
    // "Shape"; "Layer ·" while the layer settings differ from a new card's, else "Layer"; "Music ·" or
    // "Music" likewise.
    std::string tabTitle(CardTab tab) const;
    // Chooses a tab for the card, inside the quick spring.
    void selectTab(CardTab tab) const;
    // The card steps: its blend steps, or a choice parameter of its kind reacts.
    bool steps() const;
    // The content's height for the tab in force, counted from the rows: rows × 30 + gaps × 4, and 16
    // more on Music (its knob row).
    double tabHeight() const;
    double tabHeight(CardTab tab) const;
    // The body the card draws by default: the tab row over the open tab's rows, clipped to tabHeight,
    // which the shown height follows on the quick spring.
    static void openBody(const EffectCard& card);

    // The preset bar's list: the kind's presets, then an untitled section with "Save as Preset"; none
    // for a kind without presets. `close` closes its dropdown.
    std::optional<ActionsList> presetList(std::function<void()> close) const;
    // Draws the preset bar with its right end `trailing` points short of `right`, centred on `middle`:
    // "Presets ⌄" and "/" when the kind has presets, "Shuffle", "/" and the card's ⋯.
    void presetActions(float right, float middle) const;
    float presetActionsWidth() const;

    // One parameter's row: plain (no music) for the grown kinds, else a choice row for a choice and a
    // live value row for any other scale. paramRow wraps it in its CardRow.
    void paramRowBody(int param, const ParamSpec& spec) const;
    void paramRow(int param, const ParamSpec& spec) const;
    // The Shape tab: a row per parameter, then Colours and Point for the kinds that have them.
    void shapeTab() const;
    // The print colours offered (none: no Colours row) and whether the card has a Point row.
    std::vector<PrintColour> colourChoices() const;
    bool hasPointRow() const;
    // The colour wells of the Pick choice, in order: name, the colour shown (the field when it holds
    // three numbers, else the theme's) and the setter ("Change " + name).
    struct ColourWell {
        std::string name;
        RGB colour;
        std::function<void(const RGB&)> set;
    };
    std::vector<ColourWell> colourWells(const Theme& theme) const;
    void coloursRow() const;
    // "Center" (or "Bottom" for mycelium) at home, else the point in whole percent ("33, 75").
    std::string pointText() const;
    // The "Edit on stage" action: a tap, and for an open card, focus on it.
    void editOnStage() const;
    // Puts the point back home, inside the quick spring.
    void resetPoint() const;
    void pointRow() const;

    // The Layer tab's rows: "Made of" (grown kinds), "Mix", "Blend" (not for grown cards of window or
    // glass), "Where", "Spread" (while the region is not All).
    std::vector<std::string> layerRowTitles() const;
    // The regions Where offers: All, Lights, Shadows, Center, and Grown when set or after a grown card.
    std::vector<Region> whereChoices() const;
    // A layer row in its CardRow, and the row for a title alone.
    void layerRow(const std::string& title, int position) const;
    void layerTab(const std::string& title) const;
    // Mix and Spread as text: "100%"; and back from typed text.
    static std::string percentText(double value);

    // ---- The Music tab (music_tab.cpp) ----
    static constexpr float kKnobRow = 46;    // points: a knob row's height
    static constexpr float kTimeField = 76;  // points: the Start and Grown by fields

    // The tab's rows for the card: the growth layout for the grown kinds, else the pulse layout.
    void musicRows() const;
    // Speed, Rhythm, Movement, Grows on, Start, Grown by.
    void musicTab() const;
    // Moves with, Feel, Push, and Step while the card steps.
    void pulseTab() const;
    // The titles of the rows musicRows draws, in order.
    std::vector<std::string> musicRowTitles() const;
    // The knob row of Movement and Push: the knob turns the amount; its reset puts back `home`.
    void knobRow(const std::string& title, const std::string& help, double home, int position) const;
    // "Hurries while Low is loud. Click to keep it steady." or "Click so it hurries while Low is loud".
    static std::string speedHelp(Pulse pulse, bool on);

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
