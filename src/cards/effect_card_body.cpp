// The open card's body: the tab row (the tab bar, then the preset bar at the right end) over the rows
// of the tab in force. The content's height is counted from the rows the tab will show, not measured,
// so a tab chosen inside the quick spring grows or shrinks the area smoothly while the new rows stand
// in it at once; the area is clipped to the height shown.
#include <imgui_internal.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "cards/animate_card.h"
#include "cards/card_tab_bar.h"
#include "cards/effect_card.h"
#include "cards/more_button.h"
#include "editing/point_handle.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/spring.h"
#include "model/effect_kind.h"
#include "model/effect_preset.h"

namespace tessaron {

namespace {

constexpr const char* kPresetsWord = "Presets";
constexpr const char* kPresetsMark = "\u2304";
constexpr float kMarkSpacing = 4;

struct BodyState {
    Animated height;
    float barHeight = 0;                   // the tab bar's, measured on the frame before
    std::map<std::string, Animated> rows;  // the Layer rows' tops, points under the content's top
};

}  // namespace

// [SECTION] Tabs

CardTab EffectCard::tab() const {
    if (!model) return CardTab::shape;
    const auto& tabs = model->cardTabs.get();
    const auto found = tabs.find(layer.id);
    return found == tabs.end() ? CardTab::shape : found->second;
}

std::string EffectCard::tabTitle(CardTab tab) const {
    switch (tab) {
        case CardTab::shape:
            return "Shape";
        case CardTab::layer:
            return layer.mixIsChanged() ? "Layer \u00b7" : "Layer";
        case CardTab::music:
            return layer.musicIsChanged() ? "Music \u00b7" : "Music";
    }
    return "Shape";
}

void EffectCard::selectTab(CardTab tab) const {
    if (!model) return;
    AppModel* m = model;
    const Uuid id = layer.id;
    animateCard(CardAnimation::kQuick, [&] { m->setCardTab(tab, id); });
}

bool EffectCard::steps() const {
    if (layer.blendSteps) return true;
    const auto& specs = params(layer.kind);
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (specs[i].scale.isOptions() && i < layer.reacts.size() && layer.reacts[i]) return true;
    return false;
}

double EffectCard::tabHeight() const { return tabHeight(tab()); }

double EffectCard::tabHeight(CardTab tab) const {
    std::size_t rows = 0;
    switch (tab) {
        case CardTab::shape:
            rows = params(layer.kind).size() + (hasPointRow() ? 1 : 0) + (colourChoices().empty() ? 0 : 1);
            break;
        case CardTab::layer:
            rows = layerRowTitles().size();
            break;
        case CardTab::music:
            rows = isGrown(layer.kind) ? 6 : (steps() ? 4 : 3);
            break;
    }
    const double gaps = rows > 0 ? static_cast<double>(rows - 1) : 0.0;
    return static_cast<double>(rows) * 30 + gaps * kRowSpacing + (tab == CardTab::music ? 16 : 0);
}

bool EffectCard::hasPointRow() const { return hasPointHandle(layer.kind); }

std::vector<PrintColour> EffectCard::colourChoices() const {
    switch (layer.kind) {
        case EffectKind::halftone:
        case EffectKind::dither:
        case EffectKind::riso:
            return {PrintColour::palette, PrintColour::picture, PrintColour::pick};
        case EffectKind::ascii:
            return {PrintColour::palette, PrintColour::pick};
        default:
            return {};
    }
}

void EffectCard::openBody(const EffectCard& card) {
    KitContext& kit = KitContext::current();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    ImGui::PushID("body");
    bool appeared = false;
    BodyState& state = kit.state<BodyState>(ImGui::GetID("state"), &appeared);

    // 1. The tab row: the bar at its natural size, the preset bar at the right end.
    const float middle = at.y + kTabRow / 2;
    ImGui::SetCursorScreenPos({at.x, middle - state.barHeight / 2});
    const EffectCard self = card;
    CardTabBar{.selection = card.tab(),
               .title = [&card](CardTab t) { return card.tabTitle(t); },
               .onSelect = [self](CardTab t) { self.selectTab(t); }}
        .show("tabs");
    state.barHeight = ImGui::GetItemRectSize().y;
    // The bar keeps at least 12 points from the tabs, reaching past the right edge on a narrow card.
    const float barEnd = ImGui::GetItemRectMax().x + 12 + card.presetActionsWidth();
    card.presetActions(std::max(at.x + width, barEnd), middle);

    // 2. The content area, as high as the tab's rows count, the shown height following on the quick
    // spring.
    const double target = card.tabHeight();
    if (appeared || kit.reduceMotion()) {
        state.height.jump(target);
    } else if (state.height.target() != target) {
        state.height.animate(target, CardAnimation::kQuick);
    }
    state.height.step(kit.deltaTime());
    const float shown = static_cast<float>(std::max(state.height.value(), 0.0));
    const float top = at.y + kTabRow + kTabRowBottom + kBodySpacing;
    // Rows standing past the shown height are clipped and must not count towards the body's size: the
    // extent the window has seen is put back after them.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 extent = window->DC.CursorMaxPos;
    ImGui::PushClipRect({at.x - kOverhang, top}, {at.x + width + kOverhang, top + shown}, true);
    ImGui::SetCursorScreenPos({at.x, top});
    switch (card.tab()) {
        case CardTab::shape:
            card.shapeTab();
            break;
        case CardTab::layer: {
            // When a row comes or goes, the rows below it move to their new places on the quick spring;
            // a row that comes fades in (its CardRow).
            const std::vector<std::string> titles = card.layerRowTitles();
            std::map<std::string, Animated> places;
            for (std::size_t i = 0; i < titles.size(); ++i) {
                const double y = static_cast<double>(i) * (30 + kRowSpacing);
                const auto found = state.rows.find(titles[i]);
                Animated place = found == state.rows.end() ? Animated(y) : found->second;
                if (kit.reduceMotion()) {
                    place.jump(y);
                } else if (place.target() != y) {
                    place.animate(y, CardAnimation::kQuick);
                }
                place.step(kit.deltaTime());
                ImGui::SetCursorScreenPos({at.x, top + static_cast<float>(place.value())});
                card.layerRow(titles[i], static_cast<int>(i));
                places.emplace(titles[i], place);
            }
            state.rows = std::move(places);
            break;
        }
        case CardTab::music:
            card.musicRows();
            break;
    }
    ImGui::PopClipRect();
    window->DC.CursorMaxPos = extent;
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({width, top - at.y + shown});
    ImGui::PopID();
}

// [SECTION] The preset bar

std::optional<ActionsList> EffectCard::presetList(std::function<void()> close) const {
    if (!model) return std::nullopt;
    const std::vector<EffectPreset> presets = model->presets(layer.kind);
    if (presets.empty()) return std::nullopt;
    AppModel* m = model;
    const Uuid id = layer.id;
    ActionSection looks{.title = std::string(title(layer.kind)) + " presets"};
    for (const EffectPreset& preset : presets) {
        looks.items.push_back(CardAction{.title = preset.name,
                                         .detail = preset.mine ? "Yours." : "Tessaron's.",
                                         .icon = "Palette",
                                         .run = [m, preset, id] {
                                             animateCard(CardAnimation::kQuick,
                                                         [&] { m->applyPreset(preset, id); });
                                         }});
    }
    ActionSection save{.title = "",
                       .items = {CardAction{.title = "Save as Preset",
                                            .detail = "Keep these settings to start from again.",
                                            .icon = "Palette",
                                            .run = [m, id] { m->savePreset(id); }}}};
    return ActionsList{.sections = {std::move(looks), std::move(save)},
                       .searchable = false,
                       .width = kPresetListWidth,
                       .done = std::move(close)};
}

namespace {

struct PresetBarSizes {
    ImVec2 presets;  // "Presets ⌄", or 0 × 0 without presets
    ImVec2 slash;
    ImVec2 shuffle;
    ImVec2 more;
};

PresetBarSizes presetBarSizes(bool withPresets) {
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    PresetBarSizes sizes{.presets = {},
                         .slash = face.measure("/"),
                         .shuffle = face.measure("Shuffle"),
                         .more = MoreButton::size()};
    if (withPresets) {
        const ImVec2 word = face.measure(kPresetsWord);
        const ImVec2 mark = face.measure(kPresetsMark);
        sizes.presets = {word.x + kMarkSpacing + mark.x, std::max(word.y, mark.y)};
    }
    return sizes;
}

}  // namespace

float EffectCard::presetActionsWidth() const {
    const bool withPresets = model && !model->presets(layer.kind).empty();
    const PresetBarSizes s = presetBarSizes(withPresets);
    float w = s.shuffle.x + kPresetSpacing + s.slash.x + kPresetSpacing + s.more.x + kPresetTrailing;
    if (withPresets) w += s.presets.x + kPresetSpacing + s.slash.x + kPresetSpacing;
    return w;
}

void EffectCard::presetActions(float right, float middle) const {
    const Theme& theme = KitContext::current().theme();
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const bool withPresets = model && !model->presets(layer.kind).empty();
    const PresetBarSizes s = presetBarSizes(withPresets);
    const std::string kindTitle(title(layer.kind));
    const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.66);
    Painter painter = Painter::window();
    float x = right - presetActionsWidth();
    const auto slash = [&] {
        painter.text(face, {x, middle - s.slash.y / 2}, "/", faint);
        x += s.slash.x + kPresetSpacing;
    };

    EffectCard self = *this;
    self.body = nullptr;
    if (withPresets) {
        ImGui::SetCursorScreenPos({x, middle - s.presets.y / 2});
        DropdownButton{
            .trailing = true,
            .help = "Start from one of " + kindTitle + "'s presets, or save this one",
            .labelSize = s.presets,
            .label =
                [&](ImVec2 topLeft, bool) {
                    const ImVec2 word = face.measure(kPresetsWord);
                    painter.text(face, topLeft, kPresetsWord, quiet);
                    painter.text(face, {topLeft.x + word.x + kMarkSpacing, topLeft.y}, kPresetsMark, faint);
                },
            // The list is made on the dropdown's first frame and kept in a block the copies of
            // the content share, so its highlight lasts while it is open.
            .content =
                [self,
                 list = std::make_shared<std::optional<ActionsList>>()](const Dropdown::CloseAction& close) {
                    if (!*list) *list = self.presetList(close);
                    if (*list) (*list)->show("presets");
                }}
            .show("presets");
        x += s.presets.x + kPresetSpacing;
        slash();
    }

    ImGui::SetCursorScreenPos({x, middle - s.shuffle.y / 2});
    AppModel* m = model;
    const Uuid id = layer.id;
    GlyphButton{.glyph = "Shuffle",
                .help = "New settings, picked at random",
                .dim = false,
                .action =
                    [m, id] {
                        if (m) animateCard(CardAnimation::kQuick, [&] { m->shuffleCard(id); });
                    }}
        .show("shuffle");
    x += s.shuffle.x + kPresetSpacing;
    slash();

    ImGui::SetCursorScreenPos({x, middle - s.more.y / 2});
    MoreButton{.help = "Everything " + kindTitle + " can do",
               .sections = [self] { return self.actionSections(); }}
        .show("more");
}

}  // namespace tessaron
