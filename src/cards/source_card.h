// The source card heads the base layer's cards with what the stage starts from: a plain ground, an
// aura, a picture or video, or the 3D space. Folded it is one header line (the source's glyph, "Source",
// the open arrow and the source's title cut in the middle); open, the Kind row and the rows of the kind
// (Hue and Scale; Fit and the Media row; the Media row alone while nothing is loaded; the space rows).
// Every change is an undoable edit of the stack's source through AppModel ("Change Source", folding
// under "source"). Whether it is open is stored at once under the key the media layer cards share, so
// opening or folding one opens or folds them all.
//
// `LayerCardOpen::Arrow` is the chevron beside a layer card's name: "›" pointing right while folded and
// down while open, turning on the quick spring. `AddEffectMenu` is the "+ Add effect" (or "+ Add object")
// button under a card list: it opens the effect picker in a dropdown, and a pick closes it and adds the
// card (or the preset) to the list the panel shows. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>

#include "app/app_model.h"
#include "kit/theme.h"

namespace tessaron {

struct LayerCardOpen {
    struct Arrow {
        bool open = false;

        static constexpr const char* kText = "\u203a";
        // Ink moved 66 % towards bg.
        static RGB colour(const Theme& theme);
        // Draws it at the cursor in the current font; `id` keys its turn.
        void show(const char* id) const;
        // The turn of view `view` now, radians: 0 pointing right, π/2 down. Read inside a frame.
        static double angle(ImGuiID view);
    };
};

struct SourceCard {
    static constexpr float kHeader = 42;   // points
    static constexpr float kSpacing = 8;   // points between the header's pieces
    static constexpr float kKey = 28;      // points: the glyph's frame
    static constexpr float kGlyph = 18;    // points: the glyph
    static constexpr float kGap = 14;      // points: the clear square after the glyph
    static constexpr float kLeading = 32;  // points before the open rows
    static constexpr float kBottom = 16;   // points under them
    static constexpr float kRowSpacing = 4;

    AppModel* model = nullptr;

    // Whether the card (and every media layer card) is open: the stored setting.
    bool isOpen() const;
    // Opens or folds it inside the 0.34 s spring; stored at once.
    void toggle() const;
    // The pictures chooser (images, videos, folders).
    void pickMedia() const;
    // "Click to close" or "Click to open: what the stage starts from".
    static std::string headerHelp(bool open);
    // 0.5 → "180°"; 0.125 → "13%" (halves away from zero).
    static std::string hueText(double hue);
    static std::string scaleText(double scale);
    // The Fit tab chosen: 1 ("Fit") above 0.5, else 0 ("Fill").
    static int fitSelection(double fit);

    // Draws the card at the cursor, as wide as the window offers. `id` names its state.
    void show(const char* id) const;
};

// The aura's Hue and Scale rows, as the source card and the media layer cards show them: each placed by
// `next` (given the row's height), its value written by its text function; a change or a reset (to 0 and
// 0.4) goes to its setter.
struct AuraRows {
    double hue = 0;
    double scale = 0.4;
    std::string (*hueText)(double) = nullptr;
    std::string (*scaleText)(double) = nullptr;
    std::function<void(double)> setHue;
    std::function<void(double)> setScale;

    void show(const std::function<void(float height)>& next) const;
};

// The picture's Fit row: "Fill" or "Fit" chosen as `fit` stands (`SourceCard::fitSelection`); a choice
// hands 0 or 1 to `choose`. At the cursor.
struct FitRow {
    double fit = 0;
    std::function<void(int)> choose;

    void show() const;
};

struct AddEffectMenu {
    AppModel* model = nullptr;
    bool objects = false;

    // "+ Add object" or "+ Add effect", and its help.
    std::string label() const;
    std::string help() const;
    // Ink while hovered, else ink moved 10 % towards bg.
    static RGB colour(const Theme& theme, bool hovering);

    // The picks, as the picker calls them: the dropdown is closed first, then the card is added inside
    // the 0.34 s spring.
    void pick(EffectKind kind, const std::function<void()>& close) const;
    void pickPreset(const EffectPreset& preset, const std::function<void()>& close) const;

    void show(const char* id) const;
};

}  // namespace tessaron
