// The field is a borderless ImGui text field placed so that its text ends at the field's right edge, as
// ImGui 1.86 has no right-aligned fields.
#include "chrome/tempo_menu.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "app/app_model.h"
#include "cards/menu_row.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/tab_path.h"
#include "platform/core/rounding.h"
#include "sources/tempo_rules.h"

namespace tessaron {

namespace {

// The menu as last drawn, with the kit's frame number at that moment. Frame 0 stands for never
// drawn, which `lastShown` tests for.
struct TempoMenuRecord {
    std::uint64_t frame = 0;
    TempoMenu::Shown shown;
};
TempoMenuRecord& tempoMenuRecord() {
    static TempoMenuRecord r;
    return r;
}

// Rounds before the cast, so 127.6 reads "128" instead of being cut to "127".
std::string wholeText(double value) {
    char buffer[32];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(roundHalfAway(value)));
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The rows' hover from the last frame, by title: a row lights while the pointer is on it.
struct Hover {
    std::map<std::string, bool> in;
};

}  // namespace

TempoMenu::State TempoMenu::opened(const AppModel& model) {
    return State{.typed = text(model.currentBPM().value_or(120)), .focused = false};
}

std::string TempoMenu::text(double bpm) {
    char buffer[64];
    // `to_chars` ignores the locale, so the decimal point stays a point. Six significant digits
    // turn 93.3333333 into "93.3333", and the general form drops trailing zeros, so 128.0 reads
    // "128".
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, bpm, std::chars_format::general, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

void TempoMenu::commit(AppModel& model, const std::string& typed, const std::function<void()>& close) {
    std::string t = typed;
    // `std::isspace` is undefined for negative values, hence the unsigned char.
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!t.empty() && space(static_cast<unsigned char>(t.back()))) t.pop_back();
    const auto first = std::find_if_not(t.begin(), t.end(), space);
    t.erase(t.begin(), first);
    std::replace(t.begin(), t.end(), ',', '.');
    if (const std::optional<double> bpm = parseTypedTempo(t)) model.setTempo(*bpm);
    if (close) close();
}

// Lays the menu out downwards with `y` as the running edge. A Return or a clicked row is only
// noted on the way and carried out at the very end, once the ImGui stacks are balanced and the
// record is written, so closing the menu or changing the tempo can't disturb a half-drawn frame.
void TempoMenu::show(AppModel& model, State& state, const std::function<void()>& close) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace body = Font::ui13(), mono = Font::mono12();
    ImGui::PushID("##tempoMenu");
    // Kept by the kit between frames, because a row learns whether the pointer is on it only by
    // being drawn, too late to light itself in the same frame.
    Hover& hover = kit.state<Hover>(ImGui::GetID("##hover"));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    Shown shown;
    shown.min = origin;
    float y = origin.y + kInset;

    // The tempo row: label, field, unit.
    const float middle = y + kRowHeight / 2;
    const ImVec2 label = body.measure("Tempo");
    painter.text(body, {origin.x + kPadX, middle - label.y / 2}, "Tempo",
                 theme.ink.movedTowards(theme.bg, 0.38));
    const ImVec2 unit = mono.measure("BPM");
    const float unitLeft = origin.x + kWidth - kPadX - unit.x;
    painter.text(mono, {unitLeft, middle - unit.y / 2}, "BPM", theme.ink.movedTowards(theme.bg, 0.66));
    const float fieldRight = unitLeft - 8;
    // The text's end stays on the field's right edge: the field moves left as the text grows, and stays
    // 52 points wide (reaching over the unit when short) so that it never scrolls its text.
    const float textWidth = std::min(mono.measure(state.typed).x, kField);
    // A text 22 points wide starts the field 23 points left of `fieldRight`. Anything wider than
    // 52 counts as 52, so the field never starts more than 53 points to the left.
    ImGui::SetCursorScreenPos({fieldRight - textWidth - 1, middle - mono.size / 2});
    ImGui::SetNextItemWidth(kField);
    // Asked again on each frame until the field reports itself active, since ImGui may grant the
    // focus a frame later. After that the request has to stop, or it would keep pulling the
    // keyboard back.
    if (!state.focused) ImGui::SetKeyboardFocusHere();
    if (mono.font) ImGui::PushFont(mono.font);
    // Without padding the frame is as tall as the font, which is what centres the text on
    // `middle`.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, toImColour(theme.ink));
    const bool entered = ImGui::InputText("##tempo", &state.typed, ImGuiInputTextFlags_EnterReturnsTrue);
    shown.fieldActive = ImGui::IsItemActive();
    if (shown.fieldActive && !state.focused) {
        // Ready for typing over: ImGui keeps the cursor of a field it saw before, so select it all.
        state.focused = true;
        if (ImGuiInputTextState* edit = ImGui::GetInputTextState(ImGui::GetItemID())) {
            edit->SelectAll();
            edit->ScrollX = 0;
        }
    }
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
    if (mono.font) ImGui::PopFont();
    shown.field = state.typed;
    y += kRowHeight;

    std::function<void()> action;
    const auto rule = [&] {
        ImGui::SetCursorScreenPos({origin.x, y + kRuleMargin});
        Rule{}.show(kWidth);
        y += 2 * kRuleMargin + 1;
        ++shown.rules;
    };
    // The title is the key for the row's hover and for its entries in the record, so titles in
    // this menu must differ. A click only stores `run` in `action`.
    const auto row = [&](const std::string& title, std::optional<std::string> keys,
                         std::function<void()> run) {
        ImGui::SetCursorScreenPos({origin.x, y});
        const MenuRow::Result result =
            MenuRow{.title = title,
                    .titleColour = theme.ink,
                    .keys = keys ? std::optional<std::string_view>(*keys) : std::nullopt,
                    .lit = hover.in[title]}
                .show(title.c_str(), kWidth);
        hover.in[title] = result.pointerIn;
        shown.rows[title] = {origin.x + kWidth / 2, y + result.height / 2};
        if (keys) shown.keys[title] = *keys;
        if (result.clicked) action = std::move(run);
        y += result.height;
    };
    rule();
    row("Half tempo", "\u00f72", [&model, close] {
        if (close) close();
        model.scaleTempo(0.5);
    });
    row("Double tempo", "\u00d72", [&model, close] {
        if (close) close();
        model.scaleTempo(2);
    });
    // The heard tempo stands where the other rows have ÷2 and ×2. With none heard the row has no
    // such text but still works.
    if (model.tempoFixed()) {
        rule();
        std::optional<std::string> heard;
        if (const std::optional<double> bpm = model.heardBPM()) heard = wholeText(*bpm);
        row("Back to heard", heard, [&model, close] {
            if (close) close();
            model.clearTempoFix();
        });
    }
    y += kInset;
    ImGui::SetCursorScreenPos(origin);
    // The rows were placed by hand, so this one item spanning the whole menu tells ImGui how much
    // room it took.
    ImGui::Dummy({kWidth, y - origin.y});
    shown.max = {origin.x + kWidth, y};
    ImGui::PopID();
    tempoMenuRecord() = {kit.frame(), shown};

    // Return wins over a row clicked in the same frame, so at most one of the two acts.
    if (entered) {
        commit(model, state.typed, close);
    } else if (action) {
        action();
    }
}

std::optional<TempoMenu::Shown> TempoMenu::lastShown() {
    const TempoMenuRecord& r = tempoMenuRecord();
    // A menu drawn in frame 41 still counts in frames 41 and 42 and is gone from 43, so a caller
    // may ask before this frame's drawing.
    if (r.frame == 0 || r.frame + 1 < KitContext::current().frame()) return std::nullopt;
    return r.shown;
}

// The actions hold the model by reference, so it must outlive the menu they end up in. A heard
// tempo of 123.6 gives "(124)".
std::vector<ActionItem> TempoChoices::items(AppModel& model) {
    std::string back = "Back to Heard Tempo";
    if (const std::optional<double> heard = model.heardBPM()) back += " (" + wholeText(*heard) + ")";
    return {
        ActionItem{.title = "Half Tempo (\u00f72)", .run = [&model] { model.scaleTempo(0.5); }},
        ActionItem{.title = "Double Tempo (\u00d72)", .run = [&model] { model.scaleTempo(2); }},
        ActionItem::divider(),
        ActionItem{.title = back, .run = [&model] { model.clearTempoFix(); }, .enabled = model.tempoFixed()},
    };
}

}  // namespace tessaron
