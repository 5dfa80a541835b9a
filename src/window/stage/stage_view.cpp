// The column is laid out by hand: ImGui has no stacks, so each row measures what it holds first and
// places it from the right where the row ends there. Texts that change fade in under their new identity.
#include "window/stage/stage_view.h"

#include <imgui_internal.h>

#include <algorithm>

#include "app/app_model.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "window/stage/pin_key.h"
#include "window/stage/scene_keys.h"

namespace tessaron {

namespace {

constexpr float kMessageTipDelay = 0.5f;  // seconds under the pointer before a cut message shows whole

// Where the chips at the chip row's right end were drawn, and in which frame.
struct RightChipsRecord {
    std::uint64_t frame = 0;
    StageBox box;
};
const ImGuiID kRightChips = ImHashStr("StageView.rightChips");

bool stageViewHasLayers(const Stack& stack) { return !stack.upper.empty() || !stack.finish.empty(); }

float slotWidth(const StageView::Slot& slot) { return slot.show && slot.width ? slot.width() : 0; }

void showSlot(const StageView::Slot& slot, ImVec2 at, float rowHeight) {
    if (!slot.show) return;
    ImGui::SetCursorScreenPos({at.x, at.y});
    (void)rowHeight;
    slot.show();
}

// `text` cut at its end with "…" to fit `width` points of `face`; whole when it fits.
std::string tailTruncated(const FontFace& face, const std::string& text, float width) {
    if (face.measure(text).x <= width) return text;
    std::string cut = text;
    while (!cut.empty()) {
        // Drop one whole character: its continuation bytes, then its lead byte.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
        if (!cut.empty()) cut.pop_back();
        if (face.measure(cut + "\u2026").x <= width) return cut + "\u2026";
    }
    return {};
}

}  // namespace

std::vector<std::string> StageView::messageLines(const FontFace& face, const std::string& text, float width,
                                                 int most) {
    std::vector<std::string> lines;
    std::string_view rest(text);
    while (!rest.empty() && static_cast<int>(lines.size()) + 1 < most && face.measure(rest).x > width) {
        // The longest start of the rest that ends at a space and fits; a first word alone when none does.
        std::size_t end = std::string_view::npos;
        for (std::size_t space = rest.find(' '); space != std::string_view::npos;
             space = rest.find(' ', space + 1)) {
            if (face.measure(rest.substr(0, space)).x > width) break;
            end = space;
        }
        if (end == std::string_view::npos) end = std::min(rest.find(' '), rest.size());
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    for (std::string& line : lines) line = tailTruncated(face, line, width);
    if (!rest.empty()) lines.push_back(tailTruncated(face, std::string(rest), width));
    return lines;
}

namespace {

// A text that fades in whenever it changes, kept under `id`.
struct FadingText {
    std::string text;
    Animated opacity{1};
};

double fadeFor(const char* id, const std::string& text) {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    FadingText& s = kit.state<FadingText>(ImGui::GetID(id), &appeared);
    if (appeared || s.text != text) {
        s.text = text;
        if (appeared) {
            s.opacity.jump(1);
        } else {
            s.opacity.jump(0);
            s.opacity.animate(1, Animation::uiSpring);
        }
    }
    s.opacity.step(kit.deltaTime());
    return std::clamp(s.opacity.value(), 0.0, 1.0);
}

}  // namespace

std::optional<StageBox> StageView::rightChips() {
    KitContext& kit = KitContext::current();
    if (!kit.onScreen(kRightChips)) return std::nullopt;
    const RightChipsRecord& r = kit.state<RightChipsRecord>(kRightChips);
    if (r.frame == 0 || r.frame + 1 < kit.frame()) return std::nullopt;
    return r.box;
}

StageView::Layout StageView::layout(StageBox slot, bool liveMode) {
    Layout out;
    const float top = slot.min.y + kPadding;
    out.chipRow = {{slot.min.x, top}, {slot.max.x, top + kRowHeight}};
    const float bottom = slot.max.y - (liveMode ? 0 : kPadding);
    float canvasBottom = bottom;
    if (!liveMode) {
        const float rowTop = std::max(out.chipRow.max.y + kSpacing, bottom - kRowHeight);
        out.lowerRow = StageBox{{slot.min.x, rowTop}, {slot.max.x, std::max(rowTop, bottom)}};
        canvasBottom = rowTop - kSpacing;
    }
    const float canvasTop = out.chipRow.max.y + kSpacing;
    out.canvas = {{slot.min.x, canvasTop}, {slot.max.x, std::max(canvasTop, canvasBottom)}};
    return out;
}

StageView::ChipRow StageView::chipRow(const Stack& stack, const LayerRef& shown) {
    ChipRow row;
    row.layerChip = stageViewHasLayers(stack);
    if (shown.which == LayerRef::Case::upper) {
        for (std::size_t i = 0; i < stack.upper.size(); ++i) {
            if (stack.upper[i].id != shown.id) continue;
            if (stack.upper[i].source.kind == SourceKind::picture) {
                row.media = MediaSlot::layerMediaChip;
                row.layerIndex = i;
            }
            return row;
        }
    }
    if (shown.which == LayerRef::Case::base || !stageViewHasLayers(stack)) row.media = MediaSlot::mediaChip;
    return row;
}

StageView::NoticeSlot StageView::noticeSlot(const AppModel& model) {
    if (model.notice.get()) return NoticeSlot::notice;
    if (model.savingInto.get()) return NoticeSlot::saving;
    return NoticeSlot::none;
}

std::string StageView::savingText(std::int64_t slot) {
    return "Saving into scene " + std::to_string(slot + 1);
}

bool StageView::publishesAnchor(const AppModel& model) {
    const std::optional<AppModel::ExportStage>& stage = model.exportStage.get();
    return !(stage && stage->kind == AppModel::ExportStage::Kind::setup);
}

std::optional<StageBox> StageView::show(AppModel& model, StageBox slot) {
    const bool live = model.liveMode.get();
    m_drawn = {};
    m_drawn.layout = layout(slot, live);
    drawChipRow(model, m_drawn.layout.chipRow);
    // The stage's place: transparent, and the pointer passes to the stage layer laid over it.
    if (m_drawn.layout.lowerRow) drawLowerRow(model, *m_drawn.layout.lowerRow);
    if (!publishesAnchor(model)) return std::nullopt;
    return m_drawn.layout.canvas;
}

void StageView::drawChipRow(AppModel& model, StageBox row) {
    m_drawn.chips = chipRow(model.stack.get(), model.shownLayer.get());
    const ChipRow& c = m_drawn.chips;
    ImGui::PushID("chips");

    // From the right end: the media slot, the stage chip, the layer chip.
    const MediaLayer* layer = c.layerIndex ? &model.stack.get().upper[*c.layerIndex] : nullptr;
    float x = row.max.x;
    auto place = [&](float width, const std::function<void()>& show) {
        if (!show || width <= 0) return;
        x -= width;
        ImGui::SetCursorScreenPos({x, row.min.y});
        show();
        x -= kChipSpacing;
    };
    if (c.media == MediaSlot::mediaChip) place(slotWidth(chips.media), chips.media.show);
    if (c.media == MediaSlot::layerMediaChip && layer && chips.layerMedia && chips.layerMediaWidth) {
        const MediaLayer shown = *layer;  // a copy: the chip may change the stack
        place(chips.layerMediaWidth(shown), [&] { chips.layerMedia(shown); });
    }
    place(slotWidth(chips.stage), chips.stage.show);
    if (c.layerChip) place(slotWidth(chips.layer), chips.layer.show);
    if (x < row.max.x) {
        KitContext& kit = KitContext::current();
        kit.state<RightChipsRecord>(kRightChips) = {kit.frame(),
                                                    StageBox{{x + kChipSpacing, row.min.y}, row.max}};
    }
    // The song chip takes what the others leave: in a narrow column its end is cut, never drawn over
    // them nor taking their clicks.
    ImGui::PushClipRect(row.min, {std::max(row.min.x, x), row.max.y}, true);
    showSlot(chips.song, row.min, kRowHeight);
    ImGui::PopClipRect();
    ImGui::PopID();
}

void StageView::drawLowerRow(AppModel& model, StageBox row) {
    const Theme& theme = KitContext::current().theme();
    const FontFace face = Font::ui10_5();
    Painter painter = Painter::window();
    const float mid = (row.min.y + row.max.y) / 2;
    ImGui::PushID("lower row");
    ImGui::PushFont(face.font);

    // From the right end: the pin key, the scene keys, the notice slot, the message.
    float x = row.max.x;
    const float pinWidth = Font::ui13().measure("Pin").x + 18;
    x -= pinWidth;
    m_drawn.pinKey = StageBox{{x, mid - 14}, {x + pinWidth, mid + 14}};
    ImGui::SetCursorScreenPos({x, mid - 14});
    PinKey::show(model);

    const float keysWidth = SceneKeys::width(model);
    x -= keysWidth + kLowerSpacing + kLowerSpacing;  // the row's spacing and the keys' own padding
    m_drawn.sceneKeys = StageBox{{x, mid - SceneKey::kSize / 2}, {x + keysWidth, mid + SceneKey::kSize / 2}};
    ImGui::SetCursorScreenPos({x, mid - SceneKey::kSize / 2});
    SceneKeys::show(model);
    x -= kLowerSpacing;

    m_drawn.notice = noticeSlot(model);
    const float textTop = mid - face.size * 0.6f;
    if (m_drawn.notice == NoticeSlot::notice) {
        const std::string& text = *model.notice.get();
        const std::optional<double> since = model.noticeSince.get();
        m_drawn.countdown = since.has_value();
        const GlyphButton undo{
            .glyph = "Undo", .help = "Undo (Ctrl+Z)", .dim = false, .action = [weak = model.weak()] {
                if (AppModel* m = weak.lock()) m->undo();
            }};
        const float undoWidth = face.measure(undo.glyph).x;
        const float group = face.measure(text).x + 6 + face.measure("/").x + 6 + undoWidth +
                            (since ? 6 + UndoCountdown::width() : 0);
        x -= group;
        const double fade = fadeFor("notice", text);
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * static_cast<float>(fade));
        float at = x;
        painter.text(face, {at, textTop}, text, theme.ink);
        at += face.measure(text).x + 6;
        painter.text(face, {at, textTop}, "/", theme.ink.movedTowards(theme.bg, 0.66));
        at += face.measure("/").x + 6;
        ImGui::SetCursorScreenPos({at, textTop});
        undo.show("undo");
        at += undoWidth + 6;
        if (since) {
            ImGui::SetCursorScreenPos({at, textTop});
            UndoCountdown{.since = *since, .life = kNoticeLife}.show();
        }
        ImGui::PopStyleVar();
        x -= kLowerSpacing;
    } else if (m_drawn.notice == NoticeSlot::saving) {
        const std::string text = savingText(*model.savingInto.get());
        x -= face.measure(text).x;
        painter.text(face, {x, textTop}, text, theme.ink.movedTowards(theme.bg, 0.38),
                     fadeFor("saving", text));
        x -= kLowerSpacing;
    }

    // The message is read whole while it shows: on one line beside the whole chain label, or on two;
    // else the chain label yields to it, which then takes the row's whole width, on two lines if need
    // be. Only a message too long even for that is cut with "…", and shows whole under the pointer.
    const std::optional<std::string>& message = model.message.get();
    const float room = std::max(0.0f, x - row.min.x);
    const float chainWants = chips.chainLabel.width ? chips.chainLabel.width() : 0;
    // Without a message the chain label still ends before the notice and the scene keys.
    float chainRoom = std::min(chainWants, room);
    if (message) {
        m_drawn.message = true;
        const auto widest = [&](const std::vector<std::string>& lines) {
            float w = 0;
            for (const std::string& line : lines) w = std::max(w, face.measure(line).x);
            return w;
        };
        const auto whole = [&](const std::vector<std::string>& lines) {
            std::string joined;
            for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
            return joined == *message;
        };
        const float beside = std::max(0.0f, room - chainWants - kLowerSpacing);
        std::vector<std::string> lines = messageLines(face, *message, beside, 2);
        if (!whole(lines)) {
            lines = messageLines(face, *message, std::max(0.0f, room - kLowerSpacing), 1);
            if (!whole(lines)) lines = messageLines(face, *message, std::max(0.0f, room - kLowerSpacing), 2);
            chainRoom = std::max(0.0f, room - widest(lines) - kLowerSpacing);
        }
        const float width = widest(lines);
        x -= width;
        const float lineHeight = face.measure("Ag").y;
        float top = lines.size() > 1 ? mid - lineHeight : textTop;
        const double fade = fadeFor("message", *message);
        m_drawn.messageLines = lines;
        for (const std::string& line : lines) {
            painter.text(face, {x, top}, line, theme.ink, fade);
            top += lineHeight;
        }
        // A message cut to its room shows whole under the pointer.
        if (!whole(lines) && width > 0) {
            const float height = lineHeight * static_cast<float>(lines.size());
            ImGui::SetCursorScreenPos({x, lines.size() > 1 ? mid - lineHeight : textTop});
            ImGui::InvisibleButton("message", {width, height});
            if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kMessageTipDelay) {
                showTooltip(*message);
                m_drawn.messageTip = true;
            }
        }
    }
    // The chain label ends its line with "…" at the clip's right edge.
    ImGui::PushClipRect(row.min, {row.min.x + chainRoom, row.max.y}, true);
    showSlot(chips.chainLabel, row.min, kRowHeight);
    ImGui::PopClipRect();
    ImGui::PopFont();
    ImGui::PopID();
}

double StageVeil::opacity(bool blackout, bool liveMode, double liveMaster) {
    if (blackout) return 1;
    if (liveMode) return std::clamp(1 - liveMaster, 0.0, 1.0);
    return 0;
}

void StageVeil::draw(const AppModel& model, StageBox box, float corner) {
    KitContext& kit = KitContext::current();
    const double target = opacity(model.blackout.get(), model.liveMode.get(), model.liveMaster.get());
    struct VeilState {
        Animated opacity;
        bool blackout = false;
    };
    bool appeared = false;
    VeilState& s = kit.state<VeilState>(ImGui::GetID("stage veil"), &appeared);
    if (appeared) {
        s.opacity.jump(target);
    } else if (s.blackout != model.blackout.get()) {
        s.opacity.animate(target, Animation::tapSpring);
    } else if (s.opacity.target() != target) {
        s.opacity.jump(target);  // the master moves the veil at once
    }
    s.blackout = model.blackout.get();
    s.opacity.step(kit.deltaTime());
    const double shown = std::clamp(s.opacity.value(), 0.0, 1.0);
    if (shown <= 0) return;
    Painter::window().rect(box.min, box.max, kit.theme().stage, shown, corner);
}

}  // namespace tessaron
