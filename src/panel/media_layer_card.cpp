// The header is one invisible button under the pieces laid over it (the key and, while hovered, the
// three buttons), so a click anywhere else on it opens or folds the card. The export check runs once per
// file on a worker of its own; its answer comes back through the main queue with the path it was asked
// for, and an answer for a file the card no longer shows is dropped.
#include "panel/media_layer_card.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "app/app_model.h"
#include "cards/animate_card.h"
#include "cards/animate_source.h"
#include "cards/live_rows.h"
#include "cards/plain_rows.h"
#include "cards/setting_rows.h"
#include "cards/source_card.h"
#include "cards/space_rows.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/presence.h"
#include "kit/spring.h"
#include "kit/style_alpha.h"
#include "kit/tab_path.h"
#include "kit/with_spring.h"
#include "model/param_scale.h"
#include "panel/clip_controls.h"
#include "panel/layer_switch.h"
#include "platform/core/haptics.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

constexpr double kMediaLayerCardDim = 0.38;
constexpr double kMediaLayerCardFaint = 0.66;
constexpr float kNoteLeading = 30;  // points the export note stands in, within the rows
constexpr float kNoteBottom = 4;

// The whole units of `value`, a hair above so that 0.29 × 100 counts as 29.
long long mediaLayerCardWhole(double value) { return static_cast<long long>(std::floor(value + 1e-9)); }

struct MediaLayerCardCardState {
    RowFocus focus;
    Animated hover{0};  // 0 the title … 1 the buttons
    bool hovering = false;
    // The export check: the file asked about and the answer, shared with the worker's reply.
    struct Check {
        std::optional<std::string> path;  // the file the card now asks about
        bool isExport = false;
    };
    std::shared_ptr<Check> check = std::make_shared<Check>();
    bool checked = false;        // the check has been started for the present path
    Crossfade<SourceKind> kind;  // the kind whose rows show, and the one they replaced
    Uuid shownLayer;             // a card moved onto another layer shows its rows at once
};

// Draws `text` from `at`, broken between words into lines at most `width` wide; returns its height.
float wrappedText(Painter& painter, const FontFace& face, ImVec2 at, float width, std::string_view text,
                  const RGB& colour) {
    const float lineHeight = face.measure("Ag").y;
    float y = at.y;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string word(text.substr(i, end - i));
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && face.measure(longer).x > width) {
            painter.text(face, {at.x, y}, line, colour);
            y += lineHeight;
            line = word;
        } else {
            line = longer;
        }
        i = end + 1;
    }
    if (!line.empty()) {
        painter.text(face, {at.x, y}, line, colour);
        y += lineHeight;
    }
    return y - at.y;
}

SerialQueue& exportChecks() {
    // Never destroyed: a check under way may outlive every card.
    static SerialQueue* const queue = new SerialQueue("tessaron.exportcheck");
    return *queue;
}

// Starts the export check for the card's file when it first shows and whenever its path changes.
void runCheck(MediaLayerCardCardState& state, const SourceSettings& source) {
    const std::optional<std::string> path = source.mediaPath;
    if (state.checked && state.check->path == path) return;
    state.checked = true;
    state.check->path = path;
    if (source.kind != SourceKind::picture || !path) {
        state.check->isExport = false;
        return;
    }
    std::weak_ptr<MediaLayerCardCardState::Check> weak = state.check;
    const std::string asked = *path;
    exportChecks().async([weak, asked] {
        const bool own = MediaSource::isExport(asked);
        MainQueue::shared().post([weak, asked, own] {
            auto check = weak.lock();
            if (check && check->path == asked) check->isExport = own;
        });
    });
}

}  // namespace

std::string MediaLayerCard::hueText(double hue) {
    return std::to_string(mediaLayerCardWhole(hue * 360)) + "\u00b0";
}

std::string MediaLayerCard::scaleText(double scale) {
    return std::to_string(mediaLayerCardWhole(scale * 100)) + "%";
}

VideoPace MediaLayerCard::pace(const std::string& name) {
    const auto& names = JsonEnum<VideoPace>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<VideoPace>(i);
    return VideoPace::own;
}

std::string MediaLayerCard::keyHelp(bool on) { return on ? "Turn this layer off" : "Turn this layer on"; }

std::string MediaLayerCard::headerHelp(bool open) {
    return open ? "Click to close" : "Click to open: this layer's picture";
}

bool MediaLayerCard::isExport(const char* id) {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    const ImGuiID key = ImGui::GetID("card");
    ImGui::PopID();
    if (!kit.onScreen(key)) return false;
    return kit.state<MediaLayerCardCardState>(key).check->isExport;
}

void MediaLayerCard::show(const char* id) const {
    if (!model) return;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const RGB dim = theme.ink.movedTowards(theme.bg, kMediaLayerCardDim);
    const RGB faint = theme.ink.movedTowards(theme.bg, kMediaLayerCardFaint);
    const FontFace face = Font::ui13();
    AppModel* m = model;
    const Uuid lid = layer.id;
    const SourceSettings& source = layer.source;
    ImGui::PushID(id);
    MediaLayerCardCardState& state = kit.state<MediaLayerCardCardState>(ImGui::GetID("card"));
    runCheck(state, source);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float right = at.x + width;
    const bool open = m->defaults().get(settings::layerCardOpen);
    Painter painter = Painter::window();

    // 1. The rule.
    Rule{}.show(width);

    // 2. The header.
    const float top = ImGui::GetCursorScreenPos().y;
    const float middle = top + kHeader / 2;
    ImGui::SetCursorScreenPos({at.x, top});
    const bool headerClicked =
        ImGui::InvisibleButton("header", {width, kHeader}, ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
    const bool overHeader = ImGui::IsMouseHoveringRect({at.x, top}, {right, top + kHeader}) &&
                            ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", headerHelp(open).c_str());
    if (overHeader != state.hovering) {
        state.hovering = overHeader;
        if (kit.reduceMotion()) {
            state.hover.jump(overHeader ? 1 : 0);
        } else {
            state.hover.animate(overHeader ? 1 : 0, Animation::tapSpring);
        }
    }
    state.hover.step(kit.deltaTime());
    const double shownButtons = std::clamp(state.hover.value(), 0.0, 1.0);

    // The key: the layer's picture, sunk while the layer is on.
    ImGui::SetCursorScreenPos({at.x, middle - kKey / 2});
    bool keyHovered = false;
    const bool toggled = KeyStyle{.sunk = layer.enabled, .padding = {0, 0, 0, 0}}.button(
        "key", {kKey, kKey}, [&](ImVec2 corner) {
            keyHovered = ImGui::IsItemHovered();
            const ImVec2 thumb = ImVec2(LayerThumb::kCardWidth, LayerThumb::kCardHeight);
            ImGui::SetCursorScreenPos({corner.x + (kKey - thumb.x) / 2, corner.y + (kKey - thumb.y) / 2});
            LayerThumb{.source = source, .file = source.mediaPath, .on = layer.enabled, .size = thumb}.show(
                "thumb");
        });
    if (keyHovered) ImGui::SetTooltip("%s", keyHelp(layer.enabled).c_str());
    if (toggled) {
        kit.haptics().perform(Haptics::Pattern::generic);
        Animation::withSpring(Animation::uiSpring, [&] { m->toggleMediaLayer(lid); });
    }
    float x = at.x + kKey + kSpacing + kGap + kSpacing;
    const std::string name = "Layer " + std::to_string(number);
    const ImVec2 nameSize = face.measure(name);
    painter.text(face, {x, middle - nameSize.y / 2}, name, layer.enabled ? theme.ink : faint);
    x += nameSize.x + kSpacing;
    const ImVec2 arrow = face.measure(LayerCardOpen::Arrow::kText);
    ImGui::SetCursorScreenPos({x, middle - arrow.y / 2});
    LayerCardOpen::Arrow{open}.show("arrow");
    x += arrow.x + kSpacing;

    // The trailing end: the title, or the three buttons while the pointer is over the header.
    if (shownButtons < 1) {
        StyleAlpha fade(1 - shownButtons);
        const std::string cut = middleTruncated(face, layer.title(), std::max(right - x, 0.0f));
        const ImVec2 size = face.measure(cut);
        painter.text(face, {right - size.x, middle - size.y / 2}, cut, dim);
    }
    if (shownButtons > 0) {
        StyleAlpha fade(shownButtons);
        const std::int64_t count = static_cast<std::int64_t>(m->stack.get().upper.size());
        struct Button {
            const char* glyph;
            const char* help;
            bool dimmed;
            std::function<void()> action;
        };
        const std::vector<Button> buttons{
            {"\u2193", "Move it under the layer below", number == 2,
             [m, lid] { animateCard(CardAnimation::kSlower, [&] { m->moveMediaLayer(lid, -1); }); }},
            {"\u2191", "Move it over the layer above", number == count + 1,
             [m, lid] { animateCard(CardAnimation::kSlower, [&] { m->moveMediaLayer(lid, +1); }); }},
            {"\u00d7", "Remove this layer and its effects", false,
             [m, lid] { animateCard(CardAnimation::kSlower, [&] { m->removeMediaLayer(lid); }); }},
        };
        float bx = right;
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            const ImVec2 size = face.measure(it->glyph);
            bx -= size.x;
            ImGui::SetCursorScreenPos({bx, middle - size.y / 2});
            GlyphButton{.glyph = it->glyph, .help = it->help, .dim = it->dimmed, .action = it->action}.show(
                it->glyph);
            bx -= kButtons;
        }
    }
    if (headerClicked && !toggled) animateSource([&] { m->defaults().set(settings::layerCardOpen, !open); });

    // 3. The rows: they fade in as the card opens and out, in their place, as it folds; a change of kind
    // cross-fades the kind's rows, and the export note fades as the check decides.
    state.kind.follow(source.kind, Animation::uiSpring, kit.reduceMotion() || state.shownLayer != lid,
                      kit.deltaTime());
    state.shownLayer = lid;
    const Presence rows = presence("rowsFade", open, kSourceSpring);
    const Presence note = presence("noteFade", state.check->isExport);
    float y = top + kHeader;
    if (rows.drawn()) {
        FadingScope rowsFade(rows);
        RowFocusScope scope(state.focus);
        const float left = at.x + kLeading;

        ImGui::SetCursorScreenPos({left, y});
        y += SettingRowLayout::kHeight + kRowSpacing;
        {
            CardRow row("Kind", "Kind");
            TabsRow{.title = "Kind",
                    .tabs =
                        [&] {
                            const bool hasFile = source.mediaPath.has_value();
                            TabPath<SourceKind>{
                                .items = {SourceKind::ground, SourceKind::aura, SourceKind::picture},
                                .title = [](const SourceKind& k) { return std::string(title(k)); },
                                .selection = source.kind,
                                .onSelect =
                                    [m, lid, hasFile](const SourceKind& k) {
                                        // A picture without a file asks for one first ("Use"); a
                                        // cancelled chooser changes nothing.
                                        if (k == SourceKind::picture && !hasFile) {
                                            m->changeLayerMedia(lid);
                                            return;
                                        }
                                        Animation::withSpring(Animation::uiSpring,
                                                              [&] { m->setMediaSource(lid, k); });
                                    }}
                                .show("tabs");
                        }}
                .show("kind");
        }

        // The rows of `kind` from `from` down; gives where they end.
        const auto kindRows = [&](SourceKind kind, float from) {
            float ky = from;
            const auto next = [&](float height) {
                ImGui::SetCursorScreenPos({left, ky});
                ky += height + kRowSpacing;
            };
            switch (kind) {
                case SourceKind::ground:
                    break;
                case SourceKind::aura:
                    AuraRows{.hue = source.hue,
                             .scale = source.scale,
                             .hueText = hueText,
                             .scaleText = scaleText,
                             .setHue = [m, lid](double v) { m->setMediaHue(lid, v); },
                             .setScale = [m, lid](double v) { m->setMediaSourceScale(lid, v); }}
                        .show(next);
                    break;
                case SourceKind::picture: {
                    next(SettingRowLayout::kHeight);
                    {
                        CardRow row("Media", "Media");
                        TabsRow{.title = "Media",
                                .tabs =
                                    [&] {
                                        GlyphButton{.glyph = "Change",
                                                    .help = "Use another video or image for this layer",
                                                    .dim = false,
                                                    .action = [m, lid] { m->changeLayerMedia(lid); }}
                                            .show("change");
                                    }}
                            .show("media");
                    }
                    if (note.drawn()) {
                        FadingScope noteFade(note);
                        const FontFace small = Font::ui10_5();
                        ky += wrappedText(painter, small, {left + kNoteLeading, ky},
                                          right - left - kNoteLeading, kExportNote, dim) +
                              kNoteBottom + kRowSpacing;
                    }
                    next(SettingRowLayout::kHeight);
                    FitRow{.fit = source.fit, .choose = [m, lid](int i) { m->setMediaFit(lid, i); }}.show();
                    if (source.mediaPath &&
                        MediaSource::kind(*source.mediaPath) == MediaSource::Kind::video) {
                        ImGui::SetCursorScreenPos({left, ky});
                        ClipControls{.model = m,
                                     .path = *source.mediaPath,
                                     .clip = layer.clip,
                                     .pace = pace(layer.pace),
                                     .compact = false,
                                     .onChange = [m, lid](const ClipSettings& c) { m->setMediaClip(lid, c); },
                                     .onPace = [m, lid](VideoPace p) { m->setMediaPace(lid, p); }}
                            .show("clip");
                        ky = ImGui::GetItemRectMax().y + kRowSpacing;
                    }
                    break;
                }
                case SourceKind::space: {
                    ImGui::SetCursorScreenPos({left, ky});
                    SpaceRows{.source = source,
                              .edit =
                                  [m, lid](const SpaceRows::Change& change) {
                                      m->editMediaLayer(lid, "Change Layer",
                                                        [&change](MediaLayer& l) { change(l.source); });
                                  }}
                        .show("space");
                    ky = ImGui::GetItemRectMax().y + kRowSpacing;
                    break;
                }
            }
            return ky;
        };
        // The new kind's rows first, so that they and not the leaving ones under the same pointer take
        // the hovering; the leaving rows keep their room until they have gone.
        float end = y;
        {
            FadingScope shown(state.kind.shown(), false);
            end = kindRows(state.kind.key(), y);
        }
        if (const auto& gone = state.kind.leaving()) {
            FadingScope going(state.kind.going(), true);
            end = std::max(end, kindRows(*gone, y));
        }
        y = end + kBottom - kRowSpacing;
    }
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({width, y - at.y});
    ImGui::PopID();
}

}  // namespace tessaron
