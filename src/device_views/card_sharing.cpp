/*
 * Draws the card sharing sheet anew each frame from one CardSheet kept in the kit context under
 * the sheet's ImGui id. The first show() fills that sheet from the stored style and shot; later
 * frames draw the card first, then the panel and the output area, so a change made in the panel
 * reaches the card on the next frame. Knobs, slider, position pad and the device view's camera
 * reports all end in CardSheet::useYours, and the shot is stored when that changes it. The back
 * action, the Esc hook and the camera reports hold the shared state weakly, since they can run
 * after the frame that made them.
 */
#include "device_views/card_sharing.h"

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "device_views/card_output.h"
#include "device_views/device_view.h"
#include "device_views/trading_card_view.h"
#include "kit/colour.h"
#include "kit/dot_slider.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/knob.h"
#include "kit/painter.h"
#include "kit/setting_switch.h"
#include "kit/tab_path.h"
#include "mini/device_look.h"
#include "mini/readout_picture.h"
#include "platform/core/haptics.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "settings/key_choices.h"
#include "sources/song_services.h"
#include "window/key_dispatch.h"

namespace tessaron {

namespace {

// What the sheet keeps while it shows, shared with the device views' camera reports and the Esc hook,
// which may arrive after a frame.
struct CardSharingShared {
    CardSheet sheet;
    std::function<void()> back;  // the back key's action as last drawn
};

struct CardSharingState {
    std::shared_ptr<CardSharingShared> shared = std::make_shared<CardSharingShared>();
    // False until the first show(). The static sheet() can make this state earlier, and what it
    // holds then is replaced when show() opens the sheet.
    bool opened = false;
    // The device whose name the sheet holds, compared each frame to notice that another one was
    // chosen.
    Uuid device;
    std::optional<DeviceLook> look;  // the devices' look, taken once a second
    double lookAt = -1;
};

// GetID hashes `id` with the current ID stack, so the same `id` finds the same state only from the
// same ID scope.
CardSharingState& cardSharingState(const char* id) {
    return KitContext::current().state<CardSharingState>(ImGui::GetID(id));
}

void cardTap() { KitContext::current().haptics().perform(Haptics::Pattern::alignment); }

RGB cardSheetDim(const Theme& theme) { return theme.ink.movedTowards(theme.bg, 0.38); }

// A text in the kit's painter at the cursor, then the cursor below it.
void cardSheetText(const FontFace& face, std::string_view text, const RGB& colour) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Painter::window().text(face, at, text, colour);
    // The painter draws without moving ImGui's cursor; the Dummy claims the text's size and leaves
    // the cursor one item spacing below it.
    ImGui::Dummy(face.measure(text));
}

// The card's shadow: layers of black growing out from the card, fading, so that the whole shadow holds
// about `opacity` under the card and falls off over `radius` points.
void cardSheetShadow(ImVec2 min, ImVec2 max, const CardShadow& shadow, float corner) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const int steps = 10;
    const float offset = static_cast<float>(shadow.offset);
    for (int i = steps; i >= 1; --i) {
        const float grow = static_cast<float>(shadow.radius) * static_cast<float>(i) / steps;
        const double alpha = shadow.opacity / steps * 1.6 * (1 - static_cast<double>(i - 1) / steps);
        // The corner grows with the layer, which keeps the rounded corners concentric.
        list->AddRectFilled({min.x - grow, min.y - grow + offset}, {max.x + grow, max.y + grow + offset},
                            toImColour(RGB{0, 0, 0}, alpha), corner + grow);
    }
}

}  // namespace

DeviceGeometry DeviceCardSharing::geometry(const AppModel& model) {
    return DeviceGeometry(model.miniLayout.get(), model.stageShape.get());
}

CardSheet& DeviceCardSharing::sheet(const char* id) { return cardSharingState(id).shared->sheet; }

std::shared_ptr<CardSheet> DeviceCardSharing::sharedSheet(const char* id) {
    const std::shared_ptr<CardSharingShared> shared = cardSharingState(id).shared;
    // An aliasing pointer: it points at the sheet but owns the whole shared state, so a holder
    // keeps the sheet alive and the weak callbacks working too.
    return {shared, &shared->sheet};
}

void DeviceCardSharing::commitName(AppModel& model, CardSheet& sheet) {
    if (sheet.name != model.device().name) model.renameDevice(model.deviceID.get(), sheet.name);
    // Read again after the rename, so the field shows the name the model kept even where it
    // differs from the typed text.
    sheet.name = model.device().name;
}

// The name is committed before `done` runs, because closing may end the sheet's state.
void DeviceCardSharing::back(CardSheet& sheet) const {
    commitName(model, sheet);
    if (done) done();
}

namespace card_sharing {

// Stored by the enumerator's name, which openedSheet() looks up again; after an enumerator is
// renamed, values stored under its old name fall back to the default.
void storeStyle(AppModel& model, CardStyle style) {
    model.defaults().set(settings::shareCardStyle, std::string(enumName(style)));
}

void storeShot(AppModel& model, CardShot shot) {
    model.defaults().set(settings::shareCardShot, std::string(enumName(shot)));
}

// A missing or unknown stored name gives the spec style or the front shot.
CardSheet openedSheet(AppModel& model) {
    const std::optional<std::string> style = model.defaults().find(settings::shareCardStyle);
    const std::optional<std::string> shot = model.defaults().find(settings::shareCardShot);
    const CardStyle storedStyle =
        style ? enumFromName<CardStyle>(*style).value_or(CardStyle::spec) : CardStyle::spec;
    const CardShot storedShot =
        shot ? enumFromName<CardShot>(*shot).value_or(CardShot::front) : CardShot::front;
    CardSheet sheet = CardSheet::opened(storedStyle, storedShot, model.device().name);
    // The sheet may open on another shot than the stored one; storing it back keeps the two in
    // step.
    if (sheet.shot != storedShot) storeShot(model, sheet.shot);
    return sheet;
}

}  // namespace card_sharing

namespace {

// The framing panel and the column round it, drawn from the sheet's state.
class CardSheetPanel {
public:
    CardSheetPanel(const DeviceCardSharing& view, CardSharingShared& shared, float width)
        : m_view(view), m_shared(shared), m_sheet(shared.sheet), m_width(width) {}

    void show() {
        const Theme& theme = KitContext::current().theme();
        // Set before the first section, since each section returns the cursor to this edge.
        m_left = ImGui::GetCursorScreenPos().x + 24;
        ImGui::SetCursorScreenPos({m_left, ImGui::GetCursorScreenPos().y + 22});
        backKey(theme);
        section("Card", true, [&] { styleKeys(); });
        section("Shot", true, [&] { shotKeys(); });
        section("Fade", true, [&] { fadeRow(theme); });
        section("Camera", true, [&] { cameraControls(theme); });
        section("Position", false, [&] { positionRow(theme); });
    }

private:
    // The column less 24 points on either side: 330 − 48 = 282.
    float inner() const { return m_width - 48; }
    DeviceGeometry geometry() const { return DeviceCardSharing::geometry(m_view.model); }
    // Takes a camera made by one of the controls. The shot is compared before and after, so a drag
    // that reports a camera each frame writes to the defaults only when the shot really changes.
    void useYours(const CardCamera& camera) {
        const CardShot before = m_sheet.shot;
        m_sheet.useYours(camera);
        if (m_sheet.shot != before) card_sharing::storeShot(m_view.model, m_sheet.shot);
    }

    void backKey(const Theme& theme) {
        const FontFace face = Font::ui10_5();
        const std::string title = "\u2039 " + m_view.model.device().name;
        const RGB dim = cardSheetDim(theme);
        // The id is fixed while the title shows the device's name, so a rename doesn't change the
        // button's identity. The click is kept and acted on last, after the tooltip and the
        // spacing are done.
        const bool pressed = QuietButtonStyle{}.button(
            "##back", face.measure(title), [&](ImVec2 at) { Painter::window().text(face, at, title, dim); });
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Back to the device");
        ImGui::Dummy({0, 6});
        if (pressed && m_shared.back) m_shared.back();
    }

    // Lays out a title, the content and an optional rule with exact gaps. ImGui adds its item
    // spacing after each item, so it is taken off again each time: with a spacing of 4, the
    // 14-point Dummy moves the cursor 18 down and the subtraction leaves 14. The content must
    // therefore end with an item that leaves the cursor one spacing below it, or the gap under it
    // comes out wrong. The title is also the ID scope for the controls inside.
    template <class Content>
    void section(const char* title, bool rule, Content&& content) {
        const float left = m_left;
        ImGui::SetCursorScreenPos({left, ImGui::GetCursorScreenPos().y});
        ImGui::PushID(title);
        ImGui::Dummy({0, 14});
        ImGui::SetCursorScreenPos({left, ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y});
        cardSheetText(Font::ui10_5(), title, cardSheetDim(KitContext::current().theme()));
        ImGui::SetCursorScreenPos(
            {left, ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y + 10});
        content();
        ImGui::SetCursorScreenPos(
            {left, ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y + 14});
        if (rule) {
            Rule{}.show(inner());
            ImGui::SetCursorScreenPos(
                {left, ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y});
        }
        ImGui::PopID();
    }

    void styleKeys() {
        KeyChoices<CardStyle> choices;
        choices.items = {CardStyle::spec, CardStyle::colour};
        choices.title = [](const CardStyle& style) { return std::string(title(style)); };
        choices.chosen = m_sheet.style;
        choices.onSelect = [this](const CardStyle& style) {
            m_sheet.style = style;
            card_sharing::storeStyle(m_view.model, style);
        };
        choices.show("##style");
    }

    // Stored only when the sheet reports that it took the shot.
    void chooseShot(CardShot shot) {
        if (m_sheet.chooseShot(shot)) card_sharing::storeShot(m_view.model, shot);
    }

    void shotKeys() {
        const float left = ImGui::GetCursorScreenPos().x;
        static constexpr std::array<CardShot, 3> first{CardShot::front, CardShot::back, CardShot::crown};
        // `chosen` is set only in the row that holds the current shot, so the other row shows no
        // key as chosen.
        KeyChoiceRow top;
        for (std::size_t i = 0; i < first.size(); ++i) {
            top.titles.emplace_back(title(first[i]));
            if (m_sheet.shot == first[i]) top.chosen = i;
        }
        if (const auto clicked = top.show("##shots1")) chooseShot(first[*clicked]);
        ImGui::SetCursorScreenPos(
            {left, ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y + 6});
        // The Yours key appears once the sheet has a camera of its own. The click's index is
        // looked up in this same list, so titles and shots must stay in the same order.
        std::vector<CardShot> second{CardShot::pair};
        if (m_sheet.yours) second.push_back(CardShot::yours);
        KeyChoiceRow bottom;
        for (std::size_t i = 0; i < second.size(); ++i) {
            bottom.titles.emplace_back(title(second[i]));
            if (m_sheet.shot == second[i]) bottom.chosen = i;
        }
        if (const auto clicked = bottom.show("##shots2")) chooseShot(second[*clicked]);
    }

    void fadeRow(const Theme& theme) {
        const float left = ImGui::GetCursorScreenPos().x, top = ImGui::GetCursorScreenPos().y;
        const FontFace face = Font::ui13();
        // The row is as high as the taller of the text and the switch, and both are centred in it:
        // with a 16-point line and a 20-point switch, the text starts 2 points down.
        const float height = std::max(face.measure("Hg").y, SettingSwitch::kSize.y);
        Painter::window().text(face, {left, top + (height - face.measure("Hg").y) / 2},
                               "Blur the edges into the card", theme.ink);
        ImGui::SetCursorScreenPos(
            {left + inner() - SettingSwitch::kSize.x, top + (height - SettingSwitch::kSize.y) / 2});
        SettingSwitch fade;
        fade.on = m_sheet.fade;
        fade.label = "Fade";
        fade.action = [this](bool on) { m_sheet.fade = on; };
        fade.show("##fade");
        ImGui::SetCursorScreenPos({left, top});
        // Claims the whole row from its top, whatever the switch did to the cursor, so the section
        // measures its gap from the row's bottom.
        ImGui::Dummy({inner(), height});
    }

    void cameraControls(const Theme& theme) {
        namespace cc = card_controls;
        const DeviceGeometry g = geometry();
        // `c` is the camera as it stands and `f` the shot's framing, which the zoom value and the
        // turn and zoom resets are measured against. The callbacks below copy both, so each change
        // starts from the camera this frame was drawn with.
        const CardCamera c = m_sheet.currentCamera(g);
        const CardCamera f = m_sheet.framing(g);
        const float left = ImGui::GetCursorScreenPos().x, top = ImGui::GetCursorScreenPos().y;
        const FontFace small = Font::ui10_5();
        const RGB dim = cardSheetDim(theme);
        const float knobSide = 30 + Knob::kMargin;

        // Turn and Tilt, each over its word.
        const auto knob = [&](const char* id, const char* word, double value, std::optional<double> detent,
                              float x, std::function<void(double)> change, std::function<void()> reset) {
            ImGui::SetCursorScreenPos({x, top});
            Knob k;
            k.value = value;
            k.label = word;
            k.detent = detent;
            k.size = 30;
            k.onChange = std::move(change);
            k.onReset = std::move(reset);
            k.show(id);
            const ImVec2 wordSize = small.measure(word);
            Painter::window().text(small, {x + (knobSide - wordSize.x) / 2, top + knobSide + 6}, word, dim);
        };
        knob(
            "##turn", "Turn", cc::turnValue(c), 0.0, left,
            [this, c](double v) { useYours(cc::turned(c, v)); },
            [this, c, f] { useYours(cc::turnReset(c, f)); });
        knob(
            "##tilt", "Tilt", cc::tiltValue(c), cc::tiltDetent(), left + knobSide + 22,
            [this, c](double v) { useYours(cc::tilted(c, v)); }, [this, c] { useYours(cc::tiltReset(c)); });
        // Below the knobs, the 6-point gap, one line of words and 12 points more. "Hg" gives the
        // full line height whichever words are shown.
        float y = top + knobSide + 6 + small.measure("Hg").y + 12;

        // Zoom.
        const FontFace face = Font::ui13();
        const float rowHeight = std::max(face.measure("Hg").y, DotSlider::kHeight);
        Painter::window().text(face, {left, y + (rowHeight - face.measure("Hg").y) / 2}, "Zoom", theme.ink);
        ImGui::SetCursorScreenPos({left + 44 + 10, y + (rowHeight - DotSlider::kHeight) / 2});
        DotSlider zoom;
        zoom.value = cc::zoomValue(c, f);
        zoom.label = "Zoom";
        zoom.detent = cc::zoomDetent();
        zoom.onChange = [this, c, f](double v) { useYours(cc::zoomed(c, f, v)); };
        zoom.onReset = [this, c, f] { useYours(cc::zoomReset(c, f)); };
        // The slider starts 44 + 10 points in, so it is 54 narrower than the content: 282 − 54 =
        // 228.
        zoom.show("##zoom", inner() - 54);
        y += rowHeight + 12;

        // Reset, only while the shot is Yours.
        ImGui::SetCursorScreenPos({left, y});
        // Read once, so that BeginDisabled and EndDisabled stay paired and the click is judged by
        // the state the key was drawn in.
        const bool enabled = m_sheet.shot == CardShot::yours;
        if (!enabled) ImGui::BeginDisabled();
        KeyStyle key;
        key.padding = {4, 10, 4, 10};
        const bool pressed = key.button("##reset", face.measure("Reset"),
                                        [&](ImVec2 at) { Painter::window().text(face, at, "Reset", dim); });
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", "Back to the shot as it was framed");
        if (!enabled) ImGui::EndDisabled();
        if (pressed && enabled) {
            cardTap();
            const CardShot before = m_sheet.shot;
            // Run after EndDisabled, since this may change the shot. As in useYours, the shot is
            // stored only if it changed.
            m_sheet.backToFraming();
            if (m_sheet.shot != before) card_sharing::storeShot(m_view.model, m_sheet.shot);
        }
    }

    void positionRow(const Theme& theme) {
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const float w = static_cast<float>(card_pad::kWidth), h = static_cast<float>(card_pad::kHeight);
        Painter painter = Painter::window();
        painter.rect(origin, {origin.x + w, origin.y + h}, theme.chip, 1,
                     static_cast<float>(card_pad::kCorner));
        // Inset by half a point, so the 1-point line lies inside the pad's edge instead of
        // straddling it; the corner radius shrinks by the same half.
        painter.outline({origin.x + 0.5f, origin.y + 0.5f}, {origin.x + w - 0.5f, origin.y + h - 0.5f},
                        theme.ink.movedTowards(theme.bg, 0.84), 1, 1,
                        static_cast<float>(card_pad::kCorner) - 0.5f);
        const DeviceGeometry g = geometry();
        const card_pad::Point dot = card_pad::dot(m_sheet.currentCamera(g));
        painter.circle({origin.x + static_cast<float>(dot.x), origin.y + static_cast<float>(dot.y)},
                       static_cast<float>(card_pad::kDot / 2), theme.ink);
        ImGui::InvisibleButton("##pad", {w, h});
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Position on the card");
        // The button stays active while the mouse is held, even outside the pad, so the point
        // passed on can lie beyond its edges: with the pad at (100, 200) and the mouse at (90,
        // 230), it is (−10, 30).
        if (ImGui::IsItemActive()) {
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            useYours(card_pad::moved(m_sheet.currentCamera(g), {mouse.x - origin.x, mouse.y - origin.y}));
        }
        // The help beside it, wrapped to its full height.
        const FontFace face = Font::ui10_5();
        // At least 1 point, so the wrapping gets a positive width however narrow the column is.
        const float textLeft = origin.x + w + 14, textWidth = std::max(1.0f, inner() - w - 14);
        float y = origin.y;
        const RGB faint = theme.ink.movedTowards(theme.bg, 0.66);
        for (std::string_view line : wrappedLines(
                 face, "Drag the dot to move the device on the card, or scroll on the card with two fingers.",
                 textWidth)) {
            painter.text(face, {textLeft, y}, line, faint);
            y += face.measure("Hg").y;
        }
        // The row ends at the lower of the pad and the help text. The empty Dummy then adds the
        // item spacing that section() takes off.
        ImGui::SetCursorScreenPos({origin.x, std::max(origin.y + h, y)});
        ImGui::Dummy({0, 0});
    }

    const DeviceCardSharing& m_view;
    CardSharingShared& m_shared;
    CardSheet& m_sheet;
    float m_width;
    float m_left = 0;  // the panel's content edge, 24 points in
};

}  // namespace

void DeviceCardSharing::show(const char* id, ImVec2 size) const {
    KitContext& kit = KitContext::current();
    // Looked up before PushID, so that sheet() and sharedSheet() called with the same `id` from
    // the caller's scope find this state.
    CardSharingState& state = cardSharingState(id);
    ImGui::PushID(id);
    // Held for the whole frame, which keeps `s` valid while the callbacks below run.
    const std::shared_ptr<CardSharingShared> shared = state.shared;
    CardSheet& s = shared->sheet;
    const MiniDevice device = model.device();
    if (!state.opened) {
        state.opened = true;
        s = card_sharing::openedSheet(model);
        state.device = device.id;
    } else if (state.device != device.id) {
        // Another device was chosen elsewhere: the field follows it, dropping what was typed.
        state.device = device.id;
        s.name = device.name;
    }
    AppModel* modelPointer = &model;
    const std::function<void()> close = done;
    // Set anew each frame to follow the current `done`. It copies the model's address and `done`
    // instead of `this`, which may be gone when Esc arrives. The pointer is weak because the
    // function is stored inside the object it points to; a strong one would form a cycle and keep
    // the state for good.
    shared->back = [modelPointer, close, weak = std::weak_ptr<CardSharingShared>(shared)] {
        if (const auto alive = weak.lock()) commitName(*modelPointer, alive->sheet);
        if (close) close();
    };
    // Esc, while the sheet shows, is its back key's.
    settingsEscapeHook() = [weak = std::weak_ptr<CardSharingShared>(shared)] {
        const auto alive = weak.lock();
        if (!alive || !alive->back) return false;
        // Copied out before it runs, so that assigning a new action to `back` while the sheet
        // closes doesn't destroy the one being run.
        const std::function<void()> back = alive->back;
        back();
        return true;
    };
    // A look taken at 12.0 seconds is reused until 13.0. The second test covers the first frame,
    // so `state.look` holds a value from here on.
    if (kit.now() - state.lookAt >= 1 || !state.look) {
        state.look = deviceLook(model);
        state.lookAt = kit.now();
    }

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The column's 330 points and the 1-point rule come off first: 900 wide leaves 569 for the
    // card, and 200 leaves 0 instead of −131.
    const float sideWidth = std::max(0.0f, size.x - kColumnWidth - 1);
    Painter backdrop = Painter::window();
    backdrop.rect(origin, {origin.x + sideWidth, origin.y + size.y},
                  RGB{studio.backdrop[0], studio.backdrop[1], studio.backdrop[2]});

    // The card, centred in the side inside its padding; nothing when the side has no room for it.
    if (const std::optional<double> k = cardScale(sideWidth, size.y)) {
        DeviceTradingCard card;
        card.device = device;
        card.style = s.style;
        card.k = *k;
        // The card's field edits the sheet's name in place; the model learns of it only when
        // commitName runs.
        card.naming = &s.name;
        card.onNamed = [this, &s] { commitName(model, s); };
        card.fades = s.fade;
        card.liveArt = true;
        const DeviceStudio cardStudioNow = cardStudio(s.style, device.theme());
        const DeviceLook look = *state.look;
        // Draws the device into the card and hands back its pictures. It refers to this frame's
        // locals, so it must not be kept beyond the card's own show().
        card.art = [this, &s, shared, cardStudioNow, look](CardRect place, CardSize cardSize) {
            // Written before the cameras are asked for, so that the sheet answers with this
            // frame's place and size.
            if (s.place != place) s.place = place;
            if (s.cardSize != cardSize) s.cardSize = cardSize;
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const DeviceGeometry g = geometry(model);
            const std::vector<CardCamera> cameras = s.cameras(g);
            CardArt out;
            const auto deviceView = [&](const CardCamera& camera, bool live, bool moves) {
                DeviceView view;
                view.look = look;
                AppModel* m = &model;
                view.readout = [m](const DeviceGeometry& geometry) { return readoutPicture(*m, geometry); };
                // Without a player the view keeps its own default volume.
                if (const SongPlayer* player = songPlayer(model)) view.volume = player->volume();
                view.rollerRests = true;
                // These handlers do nothing, so a click or a roll on the card's device changes
                // neither the playback nor the sheet.
                view.onKey = [](int) {};
                view.onReadout = [] {};
                view.onRoll = [](double) {};
                view.studio = cardStudioNow;
                // A view that isn't live gets no model to follow and a readout rate of 0, which is
                // how the second device stays still.
                view.liveFrom = live ? &model : nullptr;
                view.readoutRate = live ? model.screenFrameRate() : 0;
                view.card = camera;
                view.cardMoves = moves;
                view.onCardCamera = [m,
                                     weak = std::weak_ptr<CardSharingShared>(shared)](const CardCamera& c) {
                    const auto alive = weak.lock();
                    if (!alive) return;
                    // The same compare and store as the panel's useYours, so moving the device on
                    // the card and turning a knob end in the same state.
                    const CardShot before = alive->sheet.shot;
                    alive->sheet.useYours(c);
                    if (alive->sheet.shot != before) card_sharing::storeShot(*m, alive->sheet.shot);
                };
                return view;
            };
            // On the pair shot this view is still live but doesn't take camera moves.
            DeviceView main = deviceView(cameras.front(), true, s.shot != CardShot::pair);
            // Both callbacks write to the local `out`, so the view has to call them within its
            // show(), before `out` is returned.
            main.present = [&out](unsigned texture, ImVec2, ImVec2) { out.texture = texture; };
            main.presentInRoom = [&out](const std::shared_ptr<RoomPicture>& p) { out.picture = p; };
            ImGui::SetCursorScreenPos(at);
            main.show("##device", {static_cast<float>(cardSize.width), static_cast<float>(cardSize.height)});
            if (s.shot == CardShot::pair) {
                const CardRect r = rightHalf(place);
                DeviceView second = deviceView(pairBackCamera(g, place), false, false);
                second.present = [&out](unsigned texture, ImVec2, ImVec2) { out.second = texture; };
                second.presentInRoom = [&out](const std::shared_ptr<RoomPicture>& p) {
                    out.secondPicture = p;
                };
                // The half's rectangle is relative to the card: with the card at (100, 80) and the
                // half at (240, 30), the second view goes to (340, 110). Its size is kept to at
                // least 1 point each way.
                ImGui::SetCursorScreenPos({at.x + static_cast<float>(r.x), at.y + static_cast<float>(r.y)});
                second.show("##back", {static_cast<float>(std::max(1.0, r.width)),
                                       static_cast<float>(std::max(1.0, r.height))});
                out.secondRect = r;
            }
            return out;
        };
        const ImVec2 cardSize = card.size();
        const ImVec2 cardAt{origin.x + (sideWidth - cardSize.x) / 2, origin.y + (size.y - cardSize.y) / 2};
        // Drawn before the card, since ImGui paints in the order of the calls and the shadow
        // belongs underneath.
        cardSheetShadow(cardAt, {cardAt.x + cardSize.x, cardAt.y + cardSize.y}, cardShadow(*k, studio.dark),
                        static_cast<float>(kCardCorner * *k));
        ImGui::SetCursorScreenPos(cardAt);
        card.show("##card");
    }

    // The rule and the column.
    ImGui::SetCursorScreenPos({origin.x + sideWidth, origin.y});
    Rule{true}.show(size.y);
    const ImVec2 column{origin.x + sideWidth + 1, origin.y};
    ThemeScope themed(kit.theme());
    const Theme& theme = kit.theme();
    Painter::window().rect(column, {column.x + kColumnWidth, column.y + size.y}, theme.bg);
    // The 16 points above and below the output area.
    float outputHeight = 16 + 16;
    // The output area's height from the last frame, so that the scroll area knows its own.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID outputKey = ImGui::GetID("##outputHeight");
    outputHeight += storage->GetFloat(outputKey, 0);
    // With a height of 700 and 150 drawn last frame, the panel gets 700 − 182 − 1 = 517, and the
    // output runs from 534 to 684, leaving 16 below. On the first frame the stored height is 0, so
    // the panel is too tall until the next one.
    const float panelHeight = std::max(1.0f, size.y - outputHeight - 1);
    ImGui::SetCursorScreenPos(column);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild("##panel", {kColumnWidth, panelHeight}, false,
                      ImGuiWindowFlags_AlwaysVerticalScrollbar);
    // Popped straight after BeginChild, which has already read them; left pushed, they would also
    // apply to what is drawn inside the panel.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    CardSheetPanel(*this, *shared, kColumnWidth).show();
    ImGui::Dummy({0, 22});
    // EndChild is due whatever BeginChild returned, even when the panel is clipped away.
    ImGui::EndChild();
    ImGui::SetCursorScreenPos({column.x, column.y + panelHeight});
    Rule{}.show(kColumnWidth);
    ImGui::SetCursorScreenPos({column.x + 24, column.y + panelHeight + 1 + 16});
    const float drawnOutput =
        card_output::show(model, std::shared_ptr<CardSheet>(shared, &shared->sheet), kColumnWidth - 48);
    storage->SetFloat(outputKey, drawnOutput);

    // The parts were placed by hand, so the cursor goes back and one Dummy claims the whole sheet
    // for the caller's layout.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(size);
    ImGui::PopID();
}

}  // namespace tessaron
