// The header row above a group of effect cards in the side panel: a rule over a 40-point row with the
// fold button, the group's name, a key per card (turning that card on or off), the group's mix as a
// slider and a percentage, the ⋯ button with the group's menu and the group's switch. A right click
// anywhere on the header opens the same menu. Every change goes through the model as one undoable
// step. Main thread, inside an ImGui frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cards/actions_list.h"
#include "kit/theme.h"
#include "model/card_group.h"
#include "model/effect_layer.h"

namespace tessaron {

class AppModel;

struct GroupHeader {
    static constexpr float kRow = 40;                      // points
    static constexpr float kSpacing = 10;                  // points between the row's items
    static constexpr float kFold = 16;                     // points: the fold button's width
    static constexpr float kGlyph = 12;                    // points: a member key's effect glyph
    static constexpr float kKeyInset = 4;                  // points around the glyph
    static constexpr float kKey = kGlyph + 2 * kKeyInset;  // points: a member key's square
    static constexpr float kKeySpacing = 4;                // points
    static constexpr float kSlider = 110;                  // points
    static constexpr float kPercent = 38;                  // points
    static constexpr double kHeight = kRow + 1;            // the rule and the row

    AppModel* model = nullptr;
    CardGroup group = {};
    std::int64_t count = 0;
    std::vector<EffectLayer> members = {};
    bool takesClicks = true;

    // "13%" for 0.125: the nearest whole percent, halves away from zero.
    static std::string percentText(double mix);
    // "Show its cards" while folded, else "Fold it to this row".
    std::string foldHelp() const;
    // "Turn Halftone off" while the card is on, else "Turn Halftone on".
    static std::string keyHelp(const EffectLayer& card);
    // The group's menu: "This group" (Rename, Fold or Unfold, Turn Off or Turn On), then Ungroup.
    std::vector<ActionSection> sections() const;

    // Draws the header at the cursor across the width available.
    void show(const char* id) const;
};

}  // namespace tessaron
