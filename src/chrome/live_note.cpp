/*
 * Hangs a small note window with an arrow beneath a point and fills it with the Live mode
 * introduction. `NoteFrame::present` picks the position, draws the arrow in the caller's window,
 * runs the body for content and height, then reports the bounds and any click outside them.
 * `LiveNote::present` supplies that body, stores what was drawn under the current frame number for
 * `shown` to read, and clears `liveIntro` on dismissal. It doesn't test that flag itself, so the
 * caller decides when the note is drawn.
 */
#include "chrome/live_note.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <string>

#include "app/app_model.h"
#include "chrome/header_view.h"
#include "kit/colour.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/view_keys.h"
#include "window/stage/stage_view.h"

namespace tessaron {

namespace {

constexpr float kSpacing = 10;
constexpr float kIconGap = 9;
constexpr KeyStyle kButton{.sunk = false, .padding = {.top = 5, .leading = 10, .bottom = 5, .trailing = 10}};

struct Record {
    std::uint64_t frame = 0;
    LiveNote::Shown shown;
};
// Where the note keeps what it drew, in the kit's state for this id.
const ImGuiID kRecord = ImHashStr("LiveNote.shown");

}  // namespace

// [SECTION] NoteFrame

float NoteFrame::wrapped(const FontFace& face, ImVec2 at, const std::string& text, float width,
                         const RGB& colour) {
    // Without a font nothing is drawn, but a height is still returned so that the caller's layout
    // goes on.
    if (!face.font) return face.measure(text).y;
    drawWrapped(ImGui::GetWindowDrawList(), face, at, text, width, colour);
    return measureWrapped(face, text, width).y;
}

NoteFrame::Result NoteFrame::present(const char* name, ImVec2 tip, float width,
                                     const std::function<float(float)>& body, std::optional<Clear> clear) {
    const Theme& theme = KitContext::current().theme();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Centred on the tip, then held 8 points inside the viewport: with a viewport from 0 to 1000,
    // a tip at 950 and a width of 300, left goes from 800 to 692. The max keeps the upper bound
    // from falling below the lower, which std::clamp requires; a viewport too narrow pins the note
    // to the left margin.
    float left = std::clamp(tip.x - width / 2, viewport->Pos.x + 8,
                            std::max(viewport->Pos.x + 8, viewport->Pos.x + viewport->Size.x - width - 8));
    ImVec2 topLeft{left, tip.y + kArrow};
    // Kept clear of `clear`: moved to its left where the window has room there, else below it. The
    // note's height is the one it had in the last frame.
    if (clear) {
        const ImGuiWindow* shown = ImGui::FindWindowByName(name);
        // Before the note's window first exists there is no size to read, so 160 stands in.
        const float height = shown ? shown->Size.y : 160;
        const bool across = left < clear->max.x && left + width > clear->min.x;
        const bool along = topLeft.y < clear->max.y && topLeft.y + height > clear->min.y;
        if (across && along) {
            // With `clear` starting at 700 and a width of 300, the note moves to 392.
            const float leftOfIt = clear->min.x - 8 - width;
            if (leftOfIt >= viewport->Pos.x + 8)
                left = topLeft.x = leftOfIt;
            else
                topLeft.y = clear->max.y + 8;
        }
    }
    // The arrow, drawn in the owner's window above the note, its foot inside the note's top edge.
    const float foot =
        std::clamp(tip.x, left + 12 + kArrow, std::max(left + 12 + kArrow, left + width - 12 - kArrow));
    // The arrow may reach past the owner window's clip rectangle, so the clip is widened while it
    // is drawn.
    ImGui::GetWindowDrawList()->PushClipRectFullScreen();
    ImGui::GetWindowDrawList()->AddTriangleFilled({tip.x, tip.y}, {foot - kArrow, topLeft.y + 1},
                                                  {foot + kArrow, topLeft.y + 1}, toImColour(theme.bg, 1));
    ImGui::GetWindowDrawList()->PopClipRect();

    ImGui::SetNextWindowPos(topLeft);
    // A height of 0 leaves that axis to ImGui, which fits it to the content.
    ImGui::SetNextWindowSize({width, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kPadding, kPadding});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, toImColour(theme.bg, 1));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::Begin(name, nullptr, flags);
    // Raised on every frame, since the note takes no focus on appearing and could otherwise lie
    // behind other windows.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float height = body ? body(width - 2 * kPadding) : 0;
    // The body may paint straight to the draw list, which ImGui doesn't count as content. Going
    // back to the start and placing a Dummy of the body's size makes the window fit it.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy({width - 2 * kPadding, std::max(height, 0.0f)});
    const ImVec2 windowMin = ImGui::GetWindowPos();
    const ImVec2 windowMax{windowMin.x + ImGui::GetWindowSize().x, windowMin.y + ImGui::GetWindowSize().y};
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The arrow's tip lies above the window, so a click there counts as outside.
    const bool inside =
        mouse.x >= windowMin.x && mouse.x < windowMax.x && mouse.y >= windowMin.y && mouse.y < windowMax.y;
    return {windowMin, windowMax, ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !inside};
}

// [SECTION] LiveNote

void LiveNote::dismiss(AppModel& model) { model.liveIntro.set(false); }

std::optional<LiveNote::Shown> LiveNote::shown() {
    KitContext& kit = KitContext::current();
    if (!kit.onScreen(kRecord)) return std::nullopt;
    const Record& r = kit.state<Record>(kRecord);
    // An older stamp means the note hasn't been drawn in this frame, so a call made before
    // `present` gets nothing.
    if (r.frame != kit.frame()) return std::nullopt;
    return r.shown;
}

void LiveNote::present(AppModel& model, ImVec2 trayMin, ImVec2 trayMax) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    // Three quarters along is the middle of the tray's right half: a tray from 100 to 300 puts the
    // tip at 250.
    const ImVec2 tip{trayMin.x + (trayMax.x - trayMin.x) * 0.75f, trayMax.y + 2};
    bool pressed = false;
    ImVec2 button;
    // The note hangs clear of the chips at the stage's top right, which it would hide.
    std::optional<NoteFrame::Clear> chips;
    if (const std::optional<StageBox> right = StageView::rightChips())
        chips = NoteFrame::Clear{right->min, right->max};
    // The body runs before this call returns, so `pressed` and `button`, which it fills by
    // reference, can be read below.
    const NoteFrame::Result note = NoteFrame::present(
        "##liveNote", tip, kWidth,
        [&](float inner) {
            Painter painter = Painter::window();
            const FontFace face = Font::ui13();
            const ImVec2 start = ImGui::GetCursorScreenPos();
            float y = start.y;
            const ImVec2 title = face.measure("Live mode");
            // The row takes the taller of title and icon, and each is centred in it.
            const float rowHeight = std::max(title.y, DotIconView::kSize);
            DotIconView{.icon = &HeaderView::liveIcon(), .colour = theme.ink, .playing = false, .once = 0}
                .draw(painter, {start.x, y + (rowHeight - DotIconView::kSize) / 2}, ImGui::GetID("##icon"));
            painter.text(face, {start.x + DotIconView::kSize + kIconGap, y + (rowHeight - title.y) / 2},
                         "Live mode", theme.ink);
            y += rowHeight + kSpacing;
            const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
            y +=
                NoteFrame::wrapped(face, {start.x, y},
                                   "Play the stage from your controller, or the one under it.", inner, quiet);
            y += kSpacing;
            y += NoteFrame::wrapped(face, {start.x, y}, "Panel, or Esc, takes you back.", inner, quiet);
            y += kSpacing + 2;
            // The text above was placed by coordinates, so the cursor has to be moved to `y`
            // before the button is laid out.
            ImGui::SetCursorScreenPos({start.x, y});
            const ImVec2 label = face.measure("Got it");
            pressed = kButton.button("##gotIt", label,
                                     [&](ImVec2 at) { painter.text(face, at, "Got it", theme.ink); });
            // These read the last item, so they must directly follow the button. Its bottom edge
            // also gives the body's height.
            const ImVec2 buttonMin = ImGui::GetItemRectMin(), buttonMax = ImGui::GetItemRectMax();
            button = {(buttonMin.x + buttonMax.x) / 2, (buttonMin.y + buttonMax.y) / 2};
            return buttonMax.y - start.y;
        },
        chips);

    // Recorded before any dismissal, so `shown` still reports the note in the frame that closes
    // it.
    kit.state<Record>(kRecord) = {kit.frame(), {note.min, note.max, button, tip}};

    // Return presses the default button; a click anywhere outside the note dismisses it.
    if (pressed || viewReturnPressed() || note.clickedOutside) dismiss(model);
}

}  // namespace tessaron
