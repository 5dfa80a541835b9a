// Typing happens in ImGui's own text field, which ends alike on Return, on a click elsewhere and on
// Escape, and puts the old text back on Escape. So Escape is looked for before the field sees it, and
// cancels; Return commits and the field's ending in the same frame then finds typing already over; any
// other ending commits. ImGui's field only aligns text to the left: a trailing field is made as wide as
// its text (the monospaced face makes that easy to know before the frame's keys are typed) and set against
// the slot's right edge.
#include "kit/value_field.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr double kValueFieldTooltipDelay = 0.5;  // seconds of hovering before the help shows

struct FieldState {
    bool editing = false;
    bool wantFocus = false;  // the field takes the keyboard in the frame after the click
    std::string draft;
};

// UTF-8 characters in `text`.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

float offsetIn(float slot, float content, Alignment alignment) {
    switch (alignment.horizontal) {
        case Alignment::Horizontal::leading:
            return 0;
        case Alignment::Horizontal::centre:
            return (slot - content) / 2;
        case Alignment::Horizontal::trailing:
            return slot - content;
    }
    return 0;
}

}  // namespace

// [SECTION] CountingText

std::string CountingText::frameText(ImGuiID id, std::optional<Spring> spring) const {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    Animated& shown = kit.state<Animated>(id, &appeared);
    if (appeared || !spring || !std::isfinite(value) || !std::isfinite(shown.value())) {
        shown.jump(value);
    } else if (value != shown.target()) {
        shown.animate(value, *spring);
    }
    shown.step(kit.deltaTime());
    return format ? format(shown.value()) : std::string();
}

void CountingText::show(const char* id, std::optional<Spring> spring) const {
    const std::string text = frameText(ImGui::GetID(id), spring);
    ImGui::TextUnformatted(text.c_str());
}

// [SECTION] ValueField

bool ValueField::editing(const char* id) {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    const ImGuiID key = ImGui::GetID("##slot");
    ImGui::PopID();
    return kit.onScreen(key) && kit.state<FieldState>(key).editing;
}

void ValueField::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace face = Font::mono12();
    ImGui::PushID(id);
    FieldState& state = kit.state<FieldState>(ImGui::GetID("##slot"));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float slot = std::max(width, 1.0f);
    float height = face.measure("0").y;
    Painter painter = Painter::window();

    if (!state.editing) {
        const std::string shown = value && format ? CountingText{*value, format}.frameText(
                                                        ImGui::GetID("##count"), Animation::tapSpring)
                                                  : text;
        const ImVec2 size = face.measure(shown);
        height = size.y;
        ImGui::SetCursorScreenPos({origin.x + offsetIn(slot, size.x, alignment), origin.y});
        const bool clicked =
            QuietButtonStyle{}.button("##show", {std::max(size.x, 1.0f), std::max(size.y, 1.0f)},
                                      [&](ImVec2 at) { painter.text(face, at, shown, theme.ink); });
        if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kValueFieldTooltipDelay)
            ImGui::SetTooltip("%s", kHelp);
        if (clicked) {
            state.draft.clear();
            state.editing = true;
            state.wantFocus = true;
        }
    } else {
        const auto commit = [&] {
            if (!state.editing) return;  // typing already ended: by Return, Escape or an earlier commit
            state.editing = false;
            const std::optional<double> parsed = parse ? parse(state.draft) : std::nullopt;
            if (!parsed || !std::isfinite(*parsed)) return;
            kit.haptics().perform(Haptics::Pattern::alignment);
            if (onCommit) onCommit(*parsed);
        };
        if (state.wantFocus) {
            ImGui::SetKeyboardFocusHere();
            state.wantFocus = false;
        }
        const ImGuiID field = ImGui::GetID("##field");
        if (ImGui::GetActiveID() == field &&
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
            state.editing = false;  // cancel: the ending that follows commits nothing
        }
        const bool leadingTyped = alignment == Alignment::leading();
        float fieldWidth = slot;
        if (!leadingTyped) {
            const std::size_t queued = static_cast<std::size_t>(ImGui::GetIO().InputQueueCharacters.Size);
            const float typed =
                static_cast<float>(characters(state.draft) + queued) * face.measure("0").x + 2;
            const float wanted =
                state.draft.empty() && queued == 0 ? std::max(face.measure(text).x + 1, typed) : typed;
            fieldWidth = std::min(slot, wanted);
        }
        ImGui::SetCursorScreenPos({origin.x + (leadingTyped ? 0 : slot - fieldWidth), origin.y});
        ImGui::SetNextItemWidth(fieldWidth);
        if (face.font) ImGui::PushFont(face.font);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, 0});
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_Text, toImColour(theme.ink));
        ImGui::PushStyleColor(ImGuiCol_TextDisabled, toImColour(theme.ink.movedTowards(theme.bg, 0.66)));
        ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, toImColour(theme.ink, 0.25));
        const bool entered = ImGui::InputTextWithHint("##field", text.c_str(), &state.draft,
                                                      ImGuiInputTextFlags_EnterReturnsTrue);
        const bool ended = ImGui::IsItemDeactivated();
        height = ImGui::GetItemRectSize().y;
        ImGui::PopStyleColor(6);
        ImGui::PopStyleVar(2);
        if (face.font) ImGui::PopFont();
        painter.rect({origin.x, origin.y + height + 2}, {origin.x + slot, origin.y + height + 3}, theme.ink,
                     0.45);
        if (entered) commit();
        if (ended) commit();
    }
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({slot, height});
    ImGui::PopID();
}

}  // namespace tessaron
