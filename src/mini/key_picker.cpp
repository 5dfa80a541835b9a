/*
 * Lays out and draws a panel of job keys and stores the one clicked. `size` and `show` share the
 * same constants and row width, so a change to the layout must be made in both. `show` draws the
 * panel and title in the owner's colours, then switches to the device's theme for the keys, where
 * `drawCap` fills each cap. The click is remembered during the loop and acted on after the last
 * key.
 */
#include "mini/key_picker.h"

#include <imgui_internal.h>

#include <algorithm>
#include <span>
#include <string>

#include "app/app_model.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "kit/values/key_glyph.h"
#include "kit/with_spring.h"
#include "platform/core/haptics.h"
#include "platform/core/json.h"

namespace tessaron {

namespace {

constexpr double kKeyPickerTooltipDelay = 0.5;  // seconds of hovering before a help shows

// There is one gap fewer than there are keys: 12 × 28 + 11 × 7 = 413 points.
float keyPickerRowWidth() {
    const auto n = static_cast<float>(MiniKeyPicker::keys().size());
    return n * MiniKeyPicker::kKey + (n - 1) * MiniKeyPicker::kKeySpacing;
}

// The still cap of `key` centred in the key square from `topLeft`, in `theme`.
void drawCap(Painter& painter, MiniKey key, ImVec2 topLeft, const Theme& theme) {
    // Jobs with a glyph are finished here; the rest get text below. The picture is a local that
    // the span only points at, so it must live until the draw ends. The glyph is inset by (28 −
    // 18) / 2 = 5 points.
    if (const std::optional<KeyGlyph> glyph = keyGlyph(key)) {
        const GlyphPicture picture = glyph->picture(false);
        const float inset = (MiniKeyPicker::kKey - MiniKeyPicker::kGlyph) / 2;
        EffectGlyph{
            .frames = std::span<const GlyphPicture>(&picture, 1), .frame = 0, .colour = theme.dimInk()}
            .draw(painter, {topLeft.x + inset, topLeft.y + inset}, MiniKeyPicker::kGlyph);
        return;
    }
    std::string text;
    RGB colour;
    switch (key) {
        case MiniKey::scene1:
        case MiniKey::scene2:
        case MiniKey::scene3:
        case MiniKey::scene4:
            // Counts from `scene1`, so the four scene values must stay consecutive in the enum:
            // `scene3` gives 2 + 1 = "3".
            text = std::to_string(static_cast<int>(key) - static_cast<int>(MiniKey::scene1) + 1);
            colour = theme.ink.movedTowards(theme.bg, 0.38);
            break;
        default:
            text = "–";
            colour = theme.ink.movedTowards(theme.bg, 0.66);
            break;
    }
    const FontFace face = Font::ui15();
    const ImVec2 size = face.measure(text);
    painter.text(
        face,
        {topLeft.x + (MiniKeyPicker::kKey - size.x) / 2, topLeft.y + (MiniKeyPicker::kKey - size.y) / 2},
        text, colour);
}

}  // namespace

const std::array<MiniKey, 12>& MiniKeyPicker::keys() {
    static const std::array<MiniKey, 12> all{MiniKey::none,   MiniKey::previous, MiniKey::next,
                                             MiniKey::freeze, MiniKey::blackout, MiniKey::bypass,
                                             MiniKey::record, MiniKey::listen,   MiniKey::scene1,
                                             MiniKey::scene2, MiniKey::scene3,   MiniKey::scene4};
    return all;
}

Theme MiniKeyPicker::keyTheme(const AppModel& model) {
    if (auto finish = Theme::finish(model.miniFinish.get())) return *finish;
    return model.theme();
}

ImVec2 MiniKeyPicker::size() const {
    const FontFace title = Font::ui10_5();
    // A title wider than the keys widens the panel. Otherwise the width is 413 + 2 × 16 = 445
    // points.
    const float inner = std::max(keyPickerRowWidth(), title.measure(kTitle).x);
    return {inner + 2 * kPaddingH, kPaddingV + title.size + kSpacing + kKey + kPaddingV + kPaddingBottom};
}

void MiniKeyPicker::show(AppModel& model, const char* id) const {
    KitContext& kit = KitContext::current();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 whole = size();
    Painter painter = Painter::window();
    // The fill stops above the bottom padding, which belongs to the size but stays unpainted.
    painter.rect(origin, {origin.x + whole.x, origin.y + whole.y - kPaddingBottom}, panel, 1, kRadius);

    const FontFace title = Font::ui10_5();
    const float middle = origin.x + whole.x / 2;
    float y = origin.y + kPaddingV;
    painter.text(title, {middle - title.measure(kTitle).x / 2, y}, kTitle, body);
    y += title.size + kSpacing;

    ImGui::PushID(id);
    const Theme theme = keyTheme(model);
    // Set after the panel and title are drawn and before the keys, whose style takes the theme in
    // force.
    ThemeScope scope(theme);
    const MiniKey chosen = model.miniKey.get();
    std::optional<MiniKey> picked;
    float x = middle - keyPickerRowWidth() / 2;
    for (const MiniKey key : keys()) {
        ImGui::SetCursorScreenPos({x, y});
        const std::string name(enumName(key));
        const bool pressed = KeyStyle{.sunk = key == chosen, .padding = {0, 0, 0, 0}}.button(
            name.c_str(), {kKey, kKey}, [&](ImVec2 at) { drawCap(painter, key, at, theme); });
        // The function needs its namespace because the local font `title` hides it.
        if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kKeyPickerTooltipDelay)
            ImGui::SetTooltip("%s", std::string(tessaron::title(key)).c_str());
        if (pressed) picked = key;
        x += kKey + kKeySpacing;
    }
    ImGui::PopID();
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(whole);

    // Picking the job already chosen also ticks and closes the panel. Without an `open` flag the
    // choice is still stored, but nothing is closed.
    if (picked) {
        kit.haptics().perform(Haptics::Pattern::alignment);
        model.setMiniKey(*picked);
        if (open) Animation::withSpring(Animation::uiSpring, [this] { *open = false; });
    }
}

}  // namespace tessaron
