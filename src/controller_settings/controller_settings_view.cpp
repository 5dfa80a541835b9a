// The pane's drawing: the gallery, or the editor page with the controller on its studio backdrop (the lit
// model where the window can draw one, else the flat sheet), the header, blurb and foot bar over it, a
// rule and the part editor. A change of page fades the new one in from the backdrop on the ui spring.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "app/app_model.h"
#include "controller_settings/controller_settings.h"
#include "controller_settings/controller_sheet.h"
#include "controller_settings/controller_tweaks.h"
#include "controller_settings/live_deck.h"
#include "controller_settings/pad_set_gallery.h"
#include "controller_settings/pad_set_stills.h"
#include "controllers/deck_screen.h"
#include "devices/render/device_look.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "models3d/model_device.h"
#include "models3d_views/controller_model_view.h"

namespace tessaron {

namespace {

// Draws the settings pane anew on each call from the kept State. show() fetches that state, lets
// update() react to changes, then draws either the gallery or showEditor(), with a veil in the
// backdrop colour on top while a new page fades in. showEditor() splits its area into a stage, a
// one-point rule and a fixed-width part editor. The stage holds the lit model or the flat sheet,
// with showOverlay() painted over it. Widgets act by writing to State, so a click on a gallery
// card or on the back key changes the page at a later call, not halfway through this one.
constexpr float kPaneOverlayPadX = 32;  // points left and right of the header and the foot bar
constexpr float kPaneOverlayPadTop = 30;
constexpr float kPaneOverlayPadBottom = 26;
constexpr float kPaneHeaderGap = 4;
constexpr float kPaneNameWidth = 360;  // at most, the name field
constexpr float kPaneBlurbWidth = 520;
constexpr float kPaneFootGap = 20;  // at least, between the summary and the keys
constexpr float kPaneFootKeyGap = 8;
constexpr float kPaneTooltipDelay = 0.5f;
// showEditor() uses this one ID both to show the model and to look up its turn view afterwards, so
// the two must stay the same and be used in the same ID scope.
constexpr const char* kPaneModelId = "##controller model";
constexpr const char* kPaneShareHelp =
    "A picture of it and a file that adds it to another Tessaron: send it on";
constexpr const char* kPaneLiveHelp = "The stage with this controller under it, to play (Alt+Shift+L)";
constexpr const char* kPaneNameHelp = "The pad set's name. Click to rename it.";
constexpr KeyStyle::Padding kPaneFootKeyPadding{5, 10, 5, 10};

// Refers to the item submitted last, so call it before any other widget is added. HoveredIdTimer
// counts the seconds the pointer has rested on the hovered item, so the tip appears after half a
// second.
void paneHelp(const char* help) {
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kPaneTooltipDelay)
        ImGui::SetTooltip("%s", help);
}

// What the pane keeps for its drawing beside its state: the page's fade.
struct ControllerSettingsLook {
    // The value runs between the two pages: 0.25 on the way to the editor means the editor is a
    // quarter in, and the same value on the way to the gallery means the gallery is three quarters
    // in.
    Animated page{0};  // 0: the gallery shows, 1: the editor page
    // The page drawn last. Comparing it with the page wanted now is how show() notices a change.
    bool editorShown = false;
    // False until the first drawing, which lets the first page appear at once without a fade.
    bool set = false;
};

// A foot-bar key: KeyStyle, 5 points above and below, 10 at the sides, its label at 13 points in ink.
bool paneFootKey(const char* id, const std::string& title) {
    // The label box passed here is the measured width by the font size. paneFootKeySize() repeats
    // that sum, so change both together or the right-aligned keys will sit wrongly.
    const FontFace face = Font::ui13();
    return KeyStyle{.sunk = false, .padding = kPaneFootKeyPadding}.button(
        id, {face.measure(title).x, face.size}, [&](ImVec2 at) {
            Painter painter = Painter::window();
            painter.text(face, at, title, KitContext::current().theme().ink);
        });
}

// The whole key with its padding, needed before the key is drawn because the foot bar is laid out
// from the right. A label 50 points wide gives a key 70 wide.
ImVec2 paneFootKeySize(const std::string& title) {
    const FontFace face = Font::ui13();
    return {face.measure(title).x + kPaneFootKeyPadding.leading + kPaneFootKeyPadding.trailing,
            face.size + kPaneFootKeyPadding.top + kPaneFootKeyPadding.bottom};
}

}  // namespace

// The order matters: the ID scope is pushed before the state is looked up, and update() runs
// before anything is read for drawing, so a strike or a focus request shows in the same frame.
void ControllerSettings::show(AppModel& model, const char* id, ImVec2 min, ImVec2 max) {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    bool appeared = false;
    State& kept = paneState(model, "##pane", &appeared);
    // Just a pair of references made for this call. Callbacks therefore capture the State or the
    // model by pointer, not this object.
    const ControllerSettings pane{model, kept};
    pane.update(appeared);
    ControllerSettingsLook& look = kit.state<ControllerSettingsLook>(ImGui::GetID("##look"));

    const DeviceStudio& studio =
        kit.theme().isLight ? DeviceStudio::lightStudio() : DeviceStudio::darkStudio();
    const RGB backdrop{studio.backdrop[0], studio.backdrop[1], studio.backdrop[2]};
    const ImVec2 size{max.x - min.x, max.y - min.y};
    const bool gallery = pane.galleryShown();
    // editorShown should be the opposite of gallery, so finding the two equal means the page has
    // changed since the last drawing.
    if (!look.set || look.editorShown == gallery) {
        const double target = gallery ? 0 : 1;
        if (!look.set || kit.reduceMotion()) {
            look.page.jump(target);
        } else {
            // Start from the other page's end and spring to the new one. Going to the editor, the
            // target is 1, so the value jumps to 0 and climbs. A change made halfway through a
            // fade restarts it from the backdrop.
            look.page.jump(1 - target);
            look.page.animate(target, Animation::uiSpring);
        }
        look.set = true;
        look.editorShown = !gallery;
    }
    look.page.step(kit.deltaTime());
    // How far the current page has come in, whichever direction the value runs. It is clamped
    // where it is used as an opacity, because a spring may pass its target.
    const double shown = gallery ? 1 - look.page.value() : look.page.value();

    ImGui::SetCursorScreenPos(min);
    if (gallery) {
        // Made at the first showing of the gallery and kept in the state, so the pictures last
        // from frame to frame and while the editor page is open.
        if (!kept.stills) kept.stills = std::make_shared<PadSetStills>();
        // The gallery shows only with a shown profile, which is why the optional is dereferenced
        // below without a test.
        const std::optional<ControllerProfile> standard = pane.shownProfile();
        const std::optional<MIDIController> controller = pane.shownController();
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, static_cast<float>(std::clamp(shown, 0.0, 1.0)));
        PadSetGallery{
            .model = model,
            .standard = *standard,
            .title = pane.showingOwn() || !controller ? std::string("Tessaron") : controller->name,
            .controllers = pane.offered(),
            .shownID = pane.shownID(),
            .choose = [s = &kept](std::int32_t chosen) { s->chosen = chosen; },
            .open = [s = &kept] { s->editing = true; },
            .studio = studio,
            .stills = *kept.stills,
            .anchors = kept.anchors,
        }
            .show("##gallery", size);
        ImGui::PopStyleVar();
    } else {
        pane.showEditor(studio, min, max);
    }
    // The new page comes in from the backdrop.
    if (shown < 1) {
        // Drawn last so that it covers the whole page, the part editor included. With shown at 0.3
        // the backdrop lies over the page at 0.7.
        Painter fade = Painter::window();
        fade.rect(min, max, backdrop, std::clamp(1 - shown, 0.0, 1.0));
    }
    ImGui::PopID();
    ImGui::SetCursorScreenPos({min.x, max.y});
}

// The profile, controller and own flag are read once at the top, so the top padding, the model
// test and the part editor agree within a frame.
void ControllerSettings::showEditor(const DeviceStudio& studio, ImVec2 min, ImVec2 max) const {
    const std::optional<ControllerProfile> profile = shownProfile();
    const std::optional<MIDIController> controller = shownController();
    const bool own = showingOwn();
    // The extra point is the rule's width. In a pane 1000 points wide starting at 0 the stage ends
    // at 669, the rule takes one point and the editor the last 330. A pane too narrow for the
    // column gets an empty stage, not a negative one.
    const float stageRight = std::max(min.x, max.x - kColumnWidth - 1);

    // The stage area: the backdrop, the controller, the overlay.
    ImGui::PushClipRect(min, {stageRight, max.y}, true);
    Painter painter = Painter::window();
    painter.rect(min, {stageRight, max.y}, RGB{studio.backdrop[0], studio.backdrop[1], studio.backdrop[2]});
    const float top = profile ? kTopPadding : kTopPaddingUnknown;
    const ImVec2 drawMin{min.x + kSidePadding, min.y + top};
    const ImVec2 drawMax{stageRight - kSidePadding, max.y - kBottomPadding};
    // Clamped because a small window can push drawMax past drawMin. With the stage ending at 669
    // the width is 645 - 24 = 621.
    const ImVec2 drawSize{std::max(0.0f, drawMax.x - drawMin.x), std::max(0.0f, drawMax.y - drawMin.y)};
    {
        // The studio's own theme covers the controller and the overlay. The scope closes before
        // the rule and the part editor, which take the theme of the rest of the settings.
        ThemeScope themed(studio.chrome);
        bool drawn = false;
        if (profile && ModelDevice::shared()) {
            ImGui::SetCursorScreenPos(drawMin);
            modelView().show(kPaneModelId, drawSize);
            // Asked after show(), since having a shared device does not mean this view got a
            // renderer. Without one the flat sheet is drawn in the same place.
            drawn = controllerTurnView(kPaneModelId).renderer != nullptr;
        }
        if (!drawn) {
            // The sheet is drawn further in than the model: of a width of 621 it takes 541, with
            // 40 left free at each side.
            const ImVec2 sheetMin{drawMin.x + kSheetSidePadding, drawMin.y};
            const ImVec2 sheetSize{std::max(0.0f, drawSize.x - 2 * kSheetSidePadding), drawSize.y};
            ImGui::SetCursorScreenPos(sheetMin);
            sheet().show(sheetSize);
        }
        showOverlay(studio, min, {stageRight, max.y});
    }
    ImGui::PopClipRect();

    // The rule and the part editor.
    ImGui::SetCursorScreenPos({stageRight, min.y});
    Rule{.vertical = true}.show(max.y - min.y);
    ImGui::SetCursorScreenPos({stageRight + 1, min.y});
    // The callback writes the choice into the state, where the next reading of shownController()
    // finds it. The drawn controller is passed only when there is no profile to edit by.
    ControllerTweaks{
        .model = model,
        .watch = *state.watch,
        .own = own,
        .controllers = offered(),
        .shownID = shownID(),
        .choose = [s = &state](std::int32_t chosen) { s->chosen = chosen; },
        .standard = profile,
        .playing = playingProfile(),
        .picked = state.picked,
        .drawn = profile ? std::nullopt : controller,
        .scrolls = true,
    }
        .show({kColumnWidth, max.y - min.y});
}

// Filled in an order that matters: the controller before the playable test, which reads its id,
// and the profile before the screen size, which is worked out from it.
ControllerModelView ControllerSettings::modelView() const {
    ControllerModelView view;
    view.watch = state.watch.get();
    const bool own = showingOwn();
    const std::optional<MIDIController> controller = shownController();
    view.controller = own || !controller ? ownEntry() : *controller;
    const std::optional<ControllerProfile> drawn = playingProfile();
    // An unknown controller has no playing profile and would leave the view's default one.
    // showEditor() calls this only when a profile is shown.
    if (drawn) view.profile = *drawn;
    view.selected = state.picked;
    // The mouse plays only the own and the simulated controller. For a plugged-in one a click just
    // picks the part.
    view.playable = own || view.controller->id == kSimulatedID;
    State* s = &state;
    // Captures pointers to the state and the model and rebuilds the pane from them when called,
    // because this object may be gone by then.
    view.onPick = [s, m = &model](int index) { ControllerSettings{*m, *s}.pickPart(index); };
    const DeckScreenSize size = deckScreenSize(view.profile);
    if (!size.noScreen) {
        AppModel* m = &model;
        // Makes the picture when called, not here, so the screen follows the model's current
        // state. No picture is passed on as none.
        view.screen = [m, size]() -> std::optional<BytePixels> {
            std::optional<gl::Image> picture = controllerScreenPicture(*m, size.width, size.height);
            if (!picture) return std::nullopt;
            return BytePixels{picture->width, picture->height, std::move(picture->rgba)};
        };
    }
    view.screenRate = model.screenFrameRate();
    view.margin = 16;
    view.softShadow = true;
    view.studioLights = 1;
    return view;
}

// The own controller's profile is handed over ready made, with its jobs already laid on, so no
// separate jobs are given. For any other controller the sheet finds the profile by name and lays
// these jobs on itself.
ControllerSheet ControllerSettings::sheet() const {
    if (showingOwn()) {
        const std::optional<ControllerProfile> drawn = playingProfile();
        return ControllerSheet(*state.watch, ownEntry(), state.picked, false, std::nullopt, drawn);
    }
    const std::optional<MIDIController> controller = shownController();
    std::optional<ControllerProfile::PadJobs> jobs;
    // Jobs are given only for a known model with a chosen pad set. Otherwise they stay empty and
    // the sheet draws the standard profile, or one learned from what was heard.
    if (controller)
        if (const std::optional<ControllerProfile> known = ControllerProfile::matching(controller->name))
            if (const std::optional<PadSet> set = model.chosenPadSet(known->model)) jobs = set->jobs;
    return ControllerSheet(*state.watch, controller, state.picked, false, jobs);
}

// Lays the header out downwards with y and the foot bar leftwards with x. The header's height
// depends on the text; the foot bar is tied to the bottom edge.
void ControllerSettings::showOverlay(const DeviceStudio& studio, ImVec2 min, ImVec2 max) const {
    const std::optional<ControllerProfile> profile = shownProfile();
    const std::optional<MIDIController> controller = shownController();
    Painter painter = Painter::window();
    const FontFace small = Font::ui10_5();
    const FontFace name = Font::ui17();
    const float left = min.x + kPaneOverlayPadX;
    float y = min.y + kPaneOverlayPadTop;

    if (profile) {
        // The back key.
        const std::string backText = backTitle();
        ImGui::SetCursorScreenPos({left, y});
        if (QuietButtonStyle{}.button("##back", small.measure(backText), [&](ImVec2 at) {
                Painter label = Painter::window();
                label.text(small, at, backText, studio.body.rgb, studio.body.opacity);
            }))
            back();
        paneHelp("All its pad sets");
        y += small.measure(backText).y + kPaneHeaderGap + 4;

        // The name: "Default", or the field.
        ImGui::SetCursorScreenPos({left, y});
        // Read after the back key, so a name stored by back() is already in the set drawn below
        // it.
        const std::optional<PadSet> set = padSet();
        if (!set) {
            painter.text(name, {left, y}, "Default", studio.title.rgb, studio.title.opacity);
            y += name.measure("Hg").y;
        } else {
            // The width is the smaller of 360 points and the room left, but at least 1, since
            // ImGui reads zero and negative item widths as special requests.
            ImGui::SetNextItemWidth(
                std::min(kPaneNameWidth, std::max(1.0f, max.x - left - kPaneOverlayPadX)));
            if (name.font) ImGui::PushFont(name.font);
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, 0});
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
            // Clear frames in all three states, with no padding or border, make the field look
            // like a plain title. The six colours and two variables pushed here must match the
            // counts popped below.
            ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
            ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
            ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
            ImGui::PushStyleColor(ImGuiCol_Text, toImColour(studio.title.rgb, studio.title.opacity));
            ImGui::PushStyleColor(ImGuiCol_TextDisabled, toImColour(studio.faint.rgb, studio.faint.opacity));
            ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, toImColour(studio.title.rgb, 0.25));
            // The text is only stored as a name, never used as a format.
            atlasMeets(state.draftName);
            // The hint is the stored name, so clearing the field leaves the old name showing
            // faintly instead of a blank header.
            const bool entered =
                ImGui::InputTextWithHint("##name", widgetLabel(set->name).c_str(), &state.draftName,
                                         ImGuiInputTextFlags_EnterReturnsTrue);
            // These three readings refer to the field as the last item, so they come before
            // anything else is submitted.
            const bool ended = ImGui::IsItemDeactivated();
            state.naming = ImGui::IsItemActive();
            const float height = ImGui::GetItemRectSize().y;
            ImGui::PopStyleColor(6);
            ImGui::PopStyleVar(2);
            if (name.font) ImGui::PopFont();
            paneHelp(kPaneNameHelp);
            // Enter and leaving the field both store the name. When both happen in one frame the
            // second reason adds nothing, as commitName() runs once.
            if (entered || ended) commitName();
            y += height;
        }
    } else if (controller) {
        painter.text(name, {left, y}, controller->name, studio.title.rgb, studio.title.opacity);
        y += name.measure("Hg").y;
    }

    // The blurb.
    y += kPaneHeaderGap;
    const float blurbWidth = std::min(kPaneBlurbWidth, std::max(1.0f, max.x - left - kPaneOverlayPadX));
    const std::string explanation = blurb();  // the lines point into it
    for (std::string_view line : wrappedLines(small, explanation, blurbWidth)) {
        painter.text(small, {left, y}, line, studio.body.rgb, studio.body.opacity);
        y += small.measure("Hg").y;
    }

    // The foot bar: the summary, then the keys at the right.
    const float bottom = max.y - kPaneOverlayPadBottom;
    const float right = max.x - kPaneOverlayPadX;
    // Moves left as keys are placed. With the right edge at 800, a live key 100 wide starts at 700
    // and a share key 60 wide at 700 - 8 - 60 = 632.
    float x = right;
    const std::string live = "Open live mode";
    const std::string shareTitle = "Share\u2026";
    const ImVec2 liveSize = paneFootKeySize(live);
    x -= liveSize.x;
    ImGui::SetCursorScreenPos({x, bottom - liveSize.y});
    if (paneFootKey("##live", live)) openLiveMode();
    paneHelp(kPaneLiveHelp);
    if (canShare()) {
        const ImVec2 shareSize = paneFootKeySize(shareTitle);
        x -= kPaneFootKeyGap + shareSize.x;
        ImGui::SetCursorScreenPos({x, bottom - shareSize.y});
        const bool pressed = paneFootKey("##share", shareTitle);
        // Shown before share() is called, since the files are offered under this anchor.
        MenuAnchorView{state.shareAnchor}.show();
        paneHelp(kPaneShareHelp);
        if (pressed) share(studio);
    }
    const FontFace mono = Font::mono12();
    // The room left after the keys, so the summary gets more when there is no share key. With none
    // left the summary is skipped.
    const float summaryRoom = x - kPaneFootGap - left;
    if (summaryRoom > 0) {
        const std::string line = summary();
        // A summary that is too long is cut off at the gap and does not run under the keys.
        ImGui::PushClipRect({left, bottom - mono.size - 4}, {left + summaryRoom, bottom}, true);
        painter.text(mono, {left, bottom - mono.measure("Hg").y}, line, studio.body.rgb, studio.body.opacity);
        ImGui::PopClipRect();
    }
}

}  // namespace tessaron
