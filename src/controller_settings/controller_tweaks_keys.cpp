// The part editor's "On the keyboard" and "Screen" sections: capturing the next key pressed as a pad's
// computer key, and the five tiles that choose what every controller's screen shows, each a live readout.
// A capture waits in the model's single key listener, so at most one runs; its handler holds the
// editor's flags weakly and does nothing once the editor has gone. Linux has no alert sound to play for
// a refused key: the cap is tinted in the live colour for a moment instead. The modifiers are those the
// key came with, not the keyboard's state when it is handed over, which a quick chord has already left.
#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "app/app_model.h"
#include "controller_settings/controller_tweaks.h"
#include "controllers/pad_set.h"
#include "kit/fonts.h"
#include "kit/glass.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "mini/mini_readout.h"
#include "platform/core/clock.h"
#include "platform/core/haptics.h"
#include "settings/picture_choice.h"
#include "window/key_dispatch.h"

namespace tessaron {

namespace {

constexpr double kControllerTweaksKeysTooltipDelay = 0.5;  // seconds of hovering before a key's help shows
constexpr float kRowSpacing = 6;                           // points between the cap and the keys
constexpr float kCapPadding = 8;                           // points each side of the cap's text
constexpr float kCapTrailing = 6;                          // points after the cap
constexpr float kCapRadius = 5;
constexpr float kHintSpacing = 8;  // points between the row and the hint, the hint and the tiles
constexpr double kTintOpacity = 0.45;
const KeyStyle::Padding kKeyPadding{4, 10, 4, 10};

constexpr const char* kCaptureHint = "Esc to cancel. Space plays the song, so it can't be a pad's.";
constexpr const char* kChangeHelp = "Press the key that should press this pad in live mode";
constexpr const char* kCancelHelp = "Keep the key it has (Esc)";
constexpr const char* kScreenHint = "What its screen shows, here and in live mode.";
constexpr const char* kAsTheMini = "As the mini player";

// The preview: the readout laid out at 300 × 191 with 14 points round it, shown at 0.4 in 120 × 76 on
// glass of inset 3 in a 126 × 82 frame.
const ImVec2 kPreviewLayout{300, 191};
constexpr float kPreviewPadding = 14;
constexpr float kPreviewScale = 0.4f;
const ImVec2 kPreviewGlass{126, 82};
constexpr float kPreviewInset = 3;

constexpr std::array<MiniFace, 4> kFaces{MiniFace::meters, MiniFace::spectrum, MiniFace::tape,
                                         MiniFace::clock};

RGB towardsBg(const Theme& theme, double amount) { return theme.ink.movedTowards(theme.bg, amount); }

void helpOnHover(const char* help) {
    if (ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kControllerTweaksKeysTooltipDelay)
        ImGui::SetTooltip("%s", help);
}

// The hint's lines at `width`, as the editor wraps its hints.
std::vector<std::string_view> hintLines(std::string_view text, float width) {
    return wrappedLines(Font::ui10_5(), text, width);
}

void drawHint(std::string_view text, ImVec2 at, float width) {
    const FontFace face = Font::ui10_5();
    Painter painter = Painter::window();
    const RGB ink = towardsBg(KitContext::current().theme(), 0.66);
    for (const std::string_view line : hintLines(text, width)) {
        painter.text(face, at, line, ink);
        at.y += face.size;
    }
}

float hintHeight(std::string_view text, float width) {
    return Font::ui10_5().size * static_cast<float>(hintLines(text, width).size());
}

// Shrinks the vertices added to `list` since `start` by `scale` about `centre`.
void shrink(ImDrawList* list, int start, ImVec2 centre, float scale) {
    for (int i = start; i < list->VtxBuffer.Size; ++i) {
        ImDrawVert& v = list->VtxBuffer[i];
        v.pos = {centre.x + (v.pos.x - centre.x) * scale, centre.y + (v.pos.y - centre.y) * scale};
    }
}

// Ends a capture: nothing waits for a key any more.
void endCapture(AppModel& model, ControllerTweaks::Flags& flags) {
    flags.listening = false;
    model.padKeyListener = nullptr;
}

}  // namespace

// ---- The computer key -------------------------------------------------------------------------------

std::optional<std::string> ControllerTweaks::computerKey(int index) const {
    if (!standard) return std::nullopt;
    const ControllerPart& part = standard->parts.at(static_cast<std::size_t>(index));
    if (!part.key) return std::nullopt;
    const std::map<std::string, std::string> keys = model.padKeys(standard->model);
    const auto found = keys.find(part.key->padSetKey());
    if (found == keys.end()) return std::nullopt;
    return found->second;
}

const char* ControllerTweaks::keyCaptureHelp(bool listening) { return listening ? kCancelHelp : kChangeHelp; }

const char* ControllerTweaks::captureHint() { return kCaptureHint; }

std::string ControllerTweaks::upperKey(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string ControllerTweaks::keyCapText(const std::optional<std::string>& current, bool listening) {
    if (listening) return "Press a key";
    return current ? upperKey(*current) : "None";
}

std::string ControllerTweaks::keyCapLabel(const std::optional<std::string>& current, bool listening) {
    if (listening) return "Waiting for a key";
    return "Key " + (current ? upperKey(*current) : std::string("none"));
}

void ControllerTweaks::toggleKeyCapture(const std::shared_ptr<Flags>& flags, MIDIControlKey key) const {
    if (flags->listening) {
        endCapture(model, *flags);
        return;
    }
    if (!standard) return;
    flags->listening = true;
    model.padKeyListener = [weak = model.weak(), held = std::weak_ptr<Flags>(flags), key,
                            name = standard->model](const KeyEvent& event) {
        AppModel* m = weak.lock();
        const std::shared_ptr<Flags> f = held.lock();
        if (!m) return;
        if (!f) {  // the editor has gone: let the keys be
            m->padKeyListener = nullptr;
            return;
        }
        capturedKey(event, key, name, *m, *f);
    };
}

void ControllerTweaks::capturedKey(const KeyEvent& event, MIDIControlKey key, const std::string& modelName,
                                   AppModel& model, Flags& flags) {
    if (event.code == keycode::escape) {
        endCapture(model, flags);
        return;
    }
    if (event.code != keycode::space && !event.command && padtext::length(event.text) == 1) {
        KitContext::current().haptics().perform(Haptics::Pattern::alignment);
        model.setComputerKey(event.text, key, modelName);
        endCapture(model, flags);
        return;
    }
    ++flags.refusals;
    flags.refusedAt = hostSeconds();
}

void ControllerTweaks::clearComputerKey(MIDIControlKey key) const {
    if (standard) model.setComputerKey(std::nullopt, key, standard->model);
}

float ControllerTweaks::keyCaptureHeight(const Flags& flags, float width) {
    const float row = std::max(kCapHeight, Font::ui13().size + kKeyPadding.top + kKeyPadding.bottom);
    return flags.listening ? row + kHintSpacing + hintHeight(kCaptureHint, width) : row;
}

void ControllerTweaks::keyCapture(const std::shared_ptr<Flags>& flags,
                                  const std::optional<std::string>& current, MIDIControlKey key,
                                  float width) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const bool listening = flags->listening;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float row = std::max(kCapHeight, Font::ui13().size + kKeyPadding.top + kKeyPadding.bottom);
    const float mid = at.y + row / 2;

    // The cap.
    const FontFace mono = Font::mono12();
    const std::string capText = keyCapText(current, listening);
    const float capWidth = std::max(kCapMinWidth, mono.measure(capText).x + 2 * kCapPadding);
    const ImVec2 capMin{at.x, mid - kCapHeight / 2}, capMax{at.x + capWidth, mid + kCapHeight / 2};
    Face{.shape = {capMin, capMax, kCapRadius}, .down = listening, .lifted = false, .size = kCapHeight}.draw(
        ImGui::GetWindowDrawList(), theme);
    Painter painter = Painter::window();
    const double sinceRefusal = kit.now() - flags->refusedAt;
    if (sinceRefusal >= 0 && sinceRefusal < kRefusalTint)
        painter.rect(capMin, capMax, theme.live, kTintOpacity * (1 - sinceRefusal / kRefusalTint),
                     kCapRadius);
    const RGB capInk = towardsBg(theme, !current && !listening ? 0.66 : 0.38);
    const ImVec2 textSize = mono.measure(capText);
    painter.text(mono, {capMin.x + (capWidth - textSize.x) / 2, mid - mono.size / 2}, capText, capInk);
    float x = capMax.x + kCapTrailing + kRowSpacing;

    // "Change" or "Cancel", then "No key".
    const char* change = listening ? "Cancel" : "Change";
    const float keyTop = mid - (Font::ui13().size + kKeyPadding.top + kKeyPadding.bottom) / 2;
    ImGui::SetCursorScreenPos({x, keyTop});
    if (keyButton("change key", change, {}, false, listening)) toggleKeyCapture(flags, key);
    helpOnHover(keyCaptureHelp(listening));
    x += keyButtonSize(change).x + kRowSpacing;
    if (current && !listening) {
        ImGui::SetCursorScreenPos({x, keyTop});
        if (keyButton("no key", "No key")) clearComputerKey(key);
    }

    if (listening) drawHint(kCaptureHint, {at.x, at.y + row + kHintSpacing}, width);
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({width, keyCaptureHeight(*flags, width)});
}

// ---- The screen's readout ---------------------------------------------------------------------------

void ControllerTweaks::facePreview(AppModel& model, MiniFace face, ImVec2 centre, const char* id) {
    KitContext& kit = KitContext::current();
    ThemeScope dark(model.ownControllerFinish().onDark());
    const ImVec2 glassMin{centre.x - kPreviewGlass.x / 2, centre.y - kPreviewGlass.y / 2};
    GlassScreen{.corner = 6, .sheen = 1.0, .inset = kPreviewInset}.draw(
        glassMin, {glassMin.x + kPreviewGlass.x, glassMin.y + kPreviewGlass.y}, [&](ImVec2, ImVec2) {
            const MiniReadout readout{.k = 1, .fill = true, .face = face, .shows = {}, .compact = false};
            MiniReadout::Meters& meters =
                kit.state<MiniReadout::Meters>(ImGui::GetID((std::string("preview meters ") + id).c_str()));
            MiniReadout::Tick tick =
                readout.tick(model, kit.musicFrame(), std::nullopt, kit.now(), referenceSeconds());
            tick.title = MiniReadout::titleText(model, kit.theme());
            ImDrawList* list = ImGui::GetWindowDrawList();
            const int start = list->VtxBuffer.Size;
            Painter painter = Painter::window();
            const ImVec2 half{kPreviewLayout.x / 2 - kPreviewPadding, kPreviewLayout.y / 2 - kPreviewPadding};
            readout.draw(painter, {centre.x - half.x, centre.y - half.y},
                         {centre.x + half.x, centre.y + half.y}, kit.theme(), tick, meters);
            shrink(list, start, centre, kPreviewScale);
        });
}

float ControllerTweaks::screenChoiceHeight(float width) const {
    const float tile =
        PictureChoice{.name = kAsTheMini, .width = kScreenTile.x, .height = kScreenTile.y}.size().y;
    return hintHeight(kScreenHint, width) + kHintSpacing + 3 * tile + 2 * kScreenRowGap;
}

void ControllerTweaks::screenChoice(float width) const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    drawHint(kScreenHint, at, width);
    const float top = at.y + hintHeight(kScreenHint, width) + kHintSpacing;

    const std::optional<MiniFace> chosen = model.controllerFace.get();
    AppModel& m = model;
    std::vector<PictureChoice> tiles;
    tiles.push_back(
        {.name = kAsTheMini,
         .chosen = !chosen,
         .width = kScreenTile.x,
         .height = kScreenTile.y,
         .action = [&m] { m.setControllerFace(std::nullopt); },
         .picture = [&m](Painter&,
                         ImVec2 centre) { facePreview(m, m.miniFace.get(), centre, "as the mini player"); }});
    for (const MiniFace face : kFaces)
        tiles.push_back({.name = std::string(title(face)),
                         .chosen = chosen == face,
                         .width = kScreenTile.x,
                         .height = kScreenTile.y,
                         .action = [&m, face] { m.setControllerFace(face); },
                         .picture =
                             [&m, face](Painter&, ImVec2 centre) {
                                 facePreview(m, face, centre, std::string(title(face)).c_str());
                             }});

    // Two columns as wide as the tile, rows 8 apart; the captions make a row as high as its tallest.
    float y = top;
    for (std::size_t i = 0; i < tiles.size(); i += 2) {
        float rowHeight = 0;
        for (std::size_t j = i; j < std::min(i + 2, tiles.size()); ++j) {
            const ImVec2 size = tiles[j].size();
            const float column = static_cast<float>(j - i);
            ImGui::SetCursorScreenPos(
                {at.x + column * (kScreenTile.x + kScreenColumnGap) + (kScreenTile.x - size.x) / 2, y});
            tiles[j].show(tiles[j].name.c_str());
            rowHeight = std::max(rowHeight, size.y);
        }
        y += rowHeight + kScreenRowGap;
    }
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({width, screenChoiceHeight(width)});
}

}  // namespace tessaron
