/*
 * Builds the keys afresh on each draw: every key takes its flag's present value and a callback
 * that writes the flag back, so the model remains the one place where the state lives. The row
 * follows the vector's order, under the caller's ID.
 */
#include "chrome/hold_keys.h"

#include <imgui.h>

#include "app/app_model.h"

namespace tessaron {

namespace {

// The callback holds a reference to `flag`, so a key must not outlive the model it was made from.
HoldKey keyFor(Observable<bool>& flag, std::string title, std::string help, KeyGlyph::Kind glyph) {
    return HoldKey{std::move(title), flag.get(), std::move(help), KeyGlyph{glyph},
                   [&flag](bool on) { flag.set(on); }};  // set() tells only when the value differs
}

}  // namespace

std::vector<HoldKey> HoldKeys::keys(AppModel& model) {
    return {keyFor(model.frozen, "Freeze",
                   "Freeze. Hold to freeze the picture, or click to keep it frozen (hold F)",
                   KeyGlyph::Kind::freeze),
            keyFor(model.blackout, "Blackout",
                   "Blackout. Hold to fade the picture to the backdrop, or click to keep it there (hold B)",
                   KeyGlyph::Kind::blackout),
            keyFor(model.bypass, "Bypass",
                   "Bypass. Hold to see the picture without its effects, or click to keep them off",
                   KeyGlyph::Kind::bypass)};
}

void HoldKeys::show(const char* id) const {
    ImGui::PushID(id);
    bool first = true;
    for (const HoldKey& key : keys(model)) {
        if (!first) ImGui::SameLine(0, kSpacing);
        first = false;
        key.show(key.title.c_str());
    }
    ImGui::PopID();
}

}  // namespace tessaron
