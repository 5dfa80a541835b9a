/*
 * Draws the export setup card for one frame and turns clicks and Return into calls on AppModel.
 * setupFacts reads the model into plain values, setupLayout turns the window size into rectangles,
 * and show uses both to paint from back to front: scrim, shadow, card, header, song strip, shape
 * tiles, settings key and the buttons at the foot. A click on the scrim is handled early, while
 * button and Return presses are acted on once the card is drawn. One static Drawn record, shared
 * by all views, keeps what the last frame drew.
 */
#include "export_sheet/export_setup_view.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/app_model.h"
#include "export_sheet/export_settings.h"
#include "export_sheet/export_shape_tiles.h"
#include "export_sheet/export_song_strip.h"
#include "kit/dot_glyph_views.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/tab_path.h"
#include "kit/values/file_size_text.h"
#include "kit/view_keys.h"

namespace tessaron {

namespace {

// Every shape that can be an output has to be listed here: setupFacts looks sizes up by an
// output's format, and a format left out would get a default-made size.
constexpr std::array<VideoFormat, 5> kShapes{VideoFormat::stage, VideoFormat::reel, VideoFormat::post,
                                             VideoFormat::square, VideoFormat::wide};
constexpr double kTooShort = 0.5;  // seconds: shorter parts make no export (stills excepted)
constexpr float kButtonHeight = 26;
constexpr KeyStyle::Padding kButtonPadding{5, 10, 5, 10};
constexpr double kExportSetupViewHelpDelay = 0.5;

// A function-local static, so the record outlives the frame. Two cards shown in one frame would
// overwrite each other's values.
ExportSetupView::Drawn& exportSetupViewLastDrawn() {
    static ExportSetupView::Drawn drawn;
    return drawn;
}

// Call it straight after the item it explains, because IsItemHovered asks about the last item
// submitted. AllowWhenDisabled lets the tooltip appear over the buttons while a part that is too
// short has them disabled.
void help(const std::string& text) {
    if (!text.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kExportSetupViewHelpDelay)
        showTooltip(text.c_str());
}

}  // namespace

// Works from the outside in: card, header, rule, then the body split into two columns. For a 1440
// × 900 window and a 94-point strip the card is 1240 × 760 at (100, 70), the rule lies at y 138
// and the body runs from 157 to 806. The right column takes 440 points from x 872, the left keeps
// 716, and the stage gets 649 − 26 − 94 = 529 points of height.
SetupLayout setupLayout(double width, double height, double stripHeight) {
    SetupLayout l;
    const double w = std::clamp(std::min(width - 96, SetupLayout::kMaxWidth), 0.0, SetupLayout::kMaxWidth);
    const double h =
        std::clamp(std::min(height - 120, SetupLayout::kMaxHeight), 0.0, SetupLayout::kMaxHeight);
    l.card = {(width - w) / 2, (height - h) / 2, w, h};
    // Without area the card becomes a point in the middle of the window, and the other rectangles
    // stay zero, which show's early return builds on.
    if (w <= 0 || h <= 0) {
        l.card = {width / 2, height / 2, 0, 0};
        return l;
    }
    const double x = l.card.x + SetupLayout::kSides;
    const double inner = std::max(0.0, w - 2 * SetupLayout::kSides);
    l.header = {x, l.card.y + SetupLayout::kTop, inner, SetupLayout::kHeader};
    l.rule = {x, l.header.y + SetupLayout::kHeader + 12, inner, 1};
    const double top = l.rule.y + 1 + 18;
    const double bottom = l.card.y + h - SetupLayout::kBottom;
    const double body = std::max(0.0, bottom - top);
    const double leftWidth = std::max(0.0, inner - SetupLayout::kRight - SetupLayout::kColumnGap);
    l.right = {x + leftWidth + SetupLayout::kColumnGap, top, std::min(SetupLayout::kRight, inner), body};
    // The strip's height is taken off first, so in a low window the stage shrinks, down to 0,
    // before the strip loses anything.
    const double stageHeight = std::max(0.0, body - SetupLayout::kLeftGap - stripHeight);
    l.stage = {x, top, leftWidth, stageHeight};
    l.strip = {x, top + stageHeight + SetupLayout::kLeftGap, leftWidth, std::min(stripHeight, body)};
    return l;
}

// No outputs at all reads like one: a number appears from 2 up.
std::string primaryLabel(bool busy, VideoKind kind, std::size_t outputs) {
    if (busy) return "Add to Queue";
    if (kind == VideoKind::still)
        return outputs < 2 ? "Export Still" : "Export " + std::to_string(outputs) + " Stills";
    return outputs < 2 ? "Export" : "Export " + std::to_string(outputs) + " Videos";
}

SetupFacts setupFacts(const AppModel& model) {
    SetupFacts f;
    const VideoKind kind = model.exportKind.get();
    f.rate = kind == VideoKind::gif ? gifFps : model.videoFPS.get();
    const auto [start, end] = model.exportRange();
    f.seconds = std::max(0.0, end - start);
    // The cap comes before the size estimate below, so a GIF cut from a long part is estimated at
    // the length it is limited to.
    if (kind == VideoKind::gif) f.seconds = std::min(f.seconds, static_cast<double>(gifMaxSeconds));
    f.tooShort = f.seconds < kTooShort && kind != VideoKind::still;
    f.busy = model.exportJob.get() != nullptr || !model.exportQueue.get().empty();
    const auto [sw, sh] = model.stagePixelSize();
    // Clamped as 64-bit values, so the narrowing to int cannot overflow; the lower bounds keep a
    // stage without size from reaching pixelSize as zero.
    const int stageWidth = static_cast<int>(std::clamp<std::int64_t>(sw, 16, 1 << 20));
    const int stageHeight = static_cast<int>(std::clamp<std::int64_t>(sh, 9, 1 << 20));
    for (VideoFormat shape : kShapes)
        f.sizes[shape] = pixelSize(shape, model.videoQuality.get(), stageWidth, stageHeight);
    const std::vector<ExportOutput> outputs = model.exportOutputs();
    for (const ExportOutput& output : outputs) {
        // The sum stops at the largest 64-bit value. Comparing with the room that is left tests
        // for overflow without causing it, which signed addition would do.
        const std::int64_t one = outputEstimate(kind, f.sizes[output.format], f.rate, f.seconds);
        f.bytes = one > std::numeric_limits<std::int64_t>::max() - f.bytes
                      ? std::numeric_limits<std::int64_t>::max()
                      : f.bytes + one;
    }
    f.primary = primaryLabel(f.busy, kind, outputs.size());
    // The count is the waiting exports plus the running one: with one running and two waiting the
    // text says 3.
    if (f.busy)
        f.primaryHelp = "Made after the " + std::to_string(model.exportQueue.get().size() + 1) +
                        " before it, behind, while you carry on";
    f.note = detail(kind);
    return f;
}

const ExportSetupView::Drawn& ExportSetupView::drawn() { return exportSetupViewLastDrawn(); }

// Works out busy afresh instead of taking the frame's facts. It does not test for a part that is
// too short, so the caller has to, as show does.
void ExportSetupView::primary() const {
    if (setupFacts(model).busy) {
        model.enqueueExport();
    } else {
        model.queueExport();
    }
}

ExportSetupView::Box ExportSetupView::show(ImVec2 min, ImVec2 max) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.38);
    const RGB pale = theme.ink.movedTowards(theme.bg, 0.66);
    const SetupFacts facts = setupFacts(model);
    // The layout counts from the window's corner; the lambda below adds `min` to turn its
    // rectangles into screen points.
    const SetupLayout l = setupLayout(max.x - min.x, max.y - min.y, ExportSongStrip::height());
    auto at = [&](double x, double y) {
        return ImVec2{min.x + static_cast<float>(x), min.y + static_cast<float>(y)};
    };
    const ImVec2 cmin = at(l.card.x, l.card.y), cmax = at(l.card.x + l.card.width, l.card.y + l.card.height);
    Drawn& drawn = exportSetupViewLastDrawn();
    // Cleared at the start, so the Queue button's box is empty in a frame that does not draw it.
    drawn = {};
    drawn.card = {cmin, cmax};
    const ImVec2 smin = at(l.stage.x, l.stage.y),
                 smax = at(l.stage.x + l.stage.width, l.stage.y + l.stage.height);
    drawn.stage = {smin, smax};
    drawn.enabled = !facts.tooShort;

    ImDrawList* list = ImGui::GetWindowDrawList();
    Painter painter(list);
    // The scrim, and a click on it closes the card.
    painter.rect(min, max, RGB{0, 0, 0}, theme.isLight ? 0.22 : 0.45);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool overCard = mouse.x >= cmin.x && mouse.y >= cmin.y && mouse.x < cmax.x && mouse.y < cmax.y;
    // A press that closed an open dropdown (its filter sees the press first) closes only the dropdown.
    bool& dropdownWasOpen = kit.state<bool>(ImGui::GetID("dropdown was open"));
    const bool dropdownOpen = Dropdown::shared().isOpen();
    // The hover tests keep a press from closing the card when it lands on another window or on an
    // item.
    if (ImGui::IsMouseClicked(0) && !overCard && ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered() &&
        !dropdownOpen && !dropdownWasOpen) {
        if (close) {
            close();
        } else {
            model.closeExportSetup();
        }
    }
    dropdownWasOpen = dropdownOpen;
    // With no room for a card the scrim is still painted and still closes on a click. The stage
    // rectangle is zero here, so the result is an empty box at `min`.
    if (l.card.width <= 0 || l.card.height <= 0) return {smin, smax};

    // The card's shadow (black 0.3, radius 40, 18 down), then the card and its border.
    for (int i = 8; i >= 1; --i) {
        // Eight faint rectangles from widest to narrowest, growing by 40 down to 5 points in all,
        // half on either side. They overlap towards the middle, which makes the edge fade out.
        const float grow = 40.0f * static_cast<float>(i) / 8;
        painter.rect({cmin.x - grow / 2, cmin.y + 18 - grow / 2}, {cmax.x + grow / 2, cmax.y + 18 + grow / 2},
                     RGB{0, 0, 0}, 0.3 / 8, 12 + grow / 2);
    }
    painter.rect(cmin, cmax, theme.bg, 1, 12);
    const RGBA edge = theme.keyShadow();
    painter.outline(cmin, cmax, edge.rgb, 0.5f, edge.opacity * 0.5, 12);

    // The header: the export key, "Export", and the song's title at the right.
    const ImVec2 hmin = at(l.header.x, l.header.y);
    const float hmid = hmin.y + static_cast<float>(l.header.height) / 2;
    KeyFace{}.draw(list, {hmin.x, hmid - 14}, {hmin.x + 28, hmid + 14}, theme);
    KeyGlyphView{.glyph = KeyGlyph{KeyGlyph::Kind::export_}, .on = false, .colour = faint}.draw(
        painter, {hmin.x + 5, hmid - 9}, 18, ImGui::GetID("export glyph"));
    const FontFace ui = Font::ui13();
    painter.text(ui, {hmin.x + 28 + 8, hmid - ui.size / 2 - 1}, "Export", theme.ink);
    if (const std::optional<std::string> title = model.playingTitle()) {
        const FontFace display = Font::glyphic17();
        const ImVec2 size = display.measure(*title);
        const float right = hmin.x + static_cast<float>(l.header.width);
        // A short title ends at the right edge. One too long for the row starts 100 points in,
        // clear of the "Export" label, and the clip rectangle cuts its tail.
        const float left = std::max(hmin.x + 100, right - size.x);
        ImGui::PushClipRect({left, hmin.y}, {right, hmin.y + static_cast<float>(l.header.height)}, true);
        painter.text(display, {left, hmid - size.y / 2}, *title, faint);
        ImGui::PopClipRect();
    }
    ImGui::SetCursorScreenPos(at(l.rule.x, l.rule.y));
    Rule{}.show(static_cast<float>(l.rule.width));

    // The left column: the stage window (left clear for the stage), then the strip.
    ImGui::SetCursorScreenPos(at(l.strip.x, l.strip.y));
    ExportSongStrip{model}.show("strip", static_cast<float>(l.strip.width));

    // The right column.
    const ImVec2 rmin = at(l.right.x, l.right.y);
    const float rbottom = rmin.y + static_cast<float>(l.right.height);
    float y = rmin.y;
    ImGui::SetCursorScreenPos({rmin.x, y});
    ExportShapeTiles{model, facts.sizes}.show("shapes");
    // The running `y` moves by the fixed heights of the tiles and the settings key, not by ImGui's
    // cursor, so those constants must match what is drawn.
    y += ExportShapeTiles::rowSize().y + 14;
    ImGui::SetCursorScreenPos({rmin.x, y});
    ExportSettingsKey{model}.show("settings");
    y += ExportSettingsKey::kHeight + 14;
    if (facts.note) {
        const FontFace small = Font::ui10_5();
        ImGui::PushFont(small.font);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertFloat4ToU32(
                                                 {static_cast<float>(pale.r), static_cast<float>(pale.g),
                                                  static_cast<float>(pale.b), ImGui::GetStyle().Alpha}));
        ImGui::SetCursorScreenPos({rmin.x, y});
        ImGui::PushTextWrapPos(rmin.x + static_cast<float>(l.right.width));
        textUnformatted(*facts.note);
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }

    // The foot: the buttons, then the key line.
    const FontFace small = Font::ui10_5();
    // The foot is placed upwards from the bottom of the column: the key line first, then the
    // buttons 8 points above it.
    const float keysY = rbottom - small.size - 2;
    const float buttonsY = keysY - 8 - (kButtonHeight + kButtonPadding.top + kButtonPadding.bottom);
    painter.text(small, {rmin.x, keysY}, kKeysLine, pale);
    const float queueWidth = ui.measure("Queue").x + 8;
    const float queueKey = queueWidth + kButtonPadding.leading + kButtonPadding.trailing;
    // The two keys and their gap fill the column exactly. If "Queue" measures 40 points, its key
    // is 40 + 8 + 20 = 68 wide and the primary key 440 − 76 = 364. When busy there is no Queue key
    // and the primary takes the full width.
    const float primaryKey = static_cast<float>(l.right.width) - (facts.busy ? 0 : queueKey + 8);
    const float primaryLabelWidth =
        std::max(1.0f, primaryKey - kButtonPadding.leading - kButtonPadding.trailing);
    ImGui::BeginDisabled(facts.tooShort);
    ImGui::SetCursorScreenPos({rmin.x, buttonsY});
    const std::string estimate = "about " + fileSizeText(facts.bytes);
    const bool pressed = KeyStyle{.sunk = false, .padding = kButtonPadding}.button(
        "primary", {primaryLabelWidth, kButtonHeight}, [&](ImVec2 p) {
            Painter label = Painter::window();
            label.text(ui, {p.x + 4, p.y + (kButtonHeight - ui.size) / 2 - 1}, facts.primary, theme.ink);
            const FontFace mono = Font::mono12();
            const float ew = mono.measure(estimate).x;
            label.text(mono, {p.x + primaryLabelWidth - 4 - ew, p.y + (kButtonHeight - mono.size) / 2 - 1},
                       estimate, pale);
        });
    // The rectangle and the tooltip both refer to the last item, so they must be read before the
    // next button is submitted.
    drawn.primary = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    help(facts.primaryHelp);
    bool queued = false;
    // While busy the primary button itself adds to the queue, so a second button would do the same
    // thing.
    if (!facts.busy) {
        ImGui::SetCursorScreenPos({rmin.x + primaryKey + 8, buttonsY});
        queued = KeyStyle{.sunk = false, .padding = kButtonPadding}.button(
            "queue", {queueWidth, kButtonHeight}, [&](ImVec2 p) {
                Painter::window().text(ui, {p.x + 4, p.y + (kButtonHeight - ui.size) / 2 - 1}, "Queue",
                                       faint);
            });
        drawn.queue = Box{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
        help(kQueueHelp);
    }
    ImGui::EndDisabled();

    // Return (or keypad Enter) presses the primary button while no dropdown, popup or text field holds
    // the keys (nor an alert: viewReturnPressed).
    const ImGuiIO& io = ImGui::GetIO();
    // BeginDisabled holds back the buttons but not this key, which is why the length is tested
    // again below.
    const bool returnKey = viewReturnPressed();
    const bool keysFree = !Dropdown::shared().isOpen() &&
                          !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) && !io.WantTextInput;
    // One action at most per frame, and the primary one wins.
    if (!facts.tooShort && (pressed || (returnKey && keysFree))) {
        primary();
    } else if (!facts.tooShort && queued) {
        model.enqueueExport();
    }
    return {smin, smax};
}

}  // namespace tessaron
