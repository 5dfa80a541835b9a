// The screens are tested in a fixed order, the card sheet first, so that the sheet returns, when closed,
// to whichever screen it was opened over. The editor's device stands between its header and its bottom
// row by their heights as measured in the last frame: the device is drawn first, under them, and the
// overlay measures itself as it draws.
//
// The name field is an ImGui text field whose text is written back every frame, so a commit always sees
// what is typed. It commits on Return, and when it loses the keyboard focus: a click elsewhere, or the
// pane going away with the settings (Esc or the close key) or with another section, which the pane
// hears through the model since it is not drawn then.
#include "mini/mini_player_settings.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/app_model.h"
#include "app/settings_sections.h"
#include "controller_settings/device_gallery.h"
#include "controller_settings/device_stills.h"
#include "device_views/card_sharing.h"
#include "device_views/device_view.h"
#include "devices/mini_device.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/presence.h"
#include "kit/shaped_text.h"
#include "kit/tab_path.h"
#include "kit/with_spring.h"
#include "mini/device_look.h"
#include "mini/key_picker.h"
#include "mini/mini_player_tweaks.h"
#include "mini/readout_picture.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

constexpr double kMiniPaneHelpDelay = 0.5;  // seconds of hovering before a key's help shows
const ImVec2 kMiniPaneNamePadding{0, 2};    // points inside the name field
const KeyStyle::Padding kMiniPaneKeyPadding{5, 10, 5, 10};

// Call this straight after the widget it explains: IsItemHovered asks about the last item
// submitted. HoveredIdTimer, an ImGui internal, counts the seconds the hover has lasted. The text
// goes through "%s", so a percent sign in it prints as it stands.
void miniPaneHelp(const char* help) {
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kMiniPaneHelpDelay)
        ImGui::SetTooltip("%s", help);
}

RGB miniPaneBackdrop(const DeviceStudio& studio) {
    return {studio.backdrop[0], studio.backdrop[1], studio.backdrop[2]};
}

// `alpha` multiplies the colour's own opacity: an opacity of 0.8 with an alpha of 0.25 gives 0.2.
ImU32 miniPaneColour(const RGBA& colour, double alpha = 1) {
    const RGB& c = colour.rgb;
    return ImGui::ColorConvertFloat4ToU32({static_cast<float>(c.r), static_cast<float>(c.g),
                                           static_cast<float>(c.b),
                                           static_cast<float>(colour.opacity * alpha)});
}

// The name is pushed as an ImGui ID around the screen. During a cross-fade two screens are drawn
// in one frame, and different names keep the IDs of their widgets apart.
const char* miniPaneScreenName(MiniPlayerSettings::Screen screen) {
    switch (screen) {
        case MiniPlayerSettings::Screen::gallery:
            return "gallery";
        case MiniPlayerSettings::Screen::editor:
            return "editor";
        case MiniPlayerSettings::Screen::sheet:
            return "sheet";
    }
    // Reached only by a value outside the enum; it gives the function a result on that path too.
    return "gallery";
}

}  // namespace

// `sheet` gets its real drawing here, while `device` and `gallery` stay empty and fall back to the
// real views where they are drawn. The lambdas and both observers capture `this`, so the pane must
// stay at one address for its whole life. The closing reset() also makes m_stills and m_screens,
// which show() uses without a null test.
MiniPlayerSettings::MiniPlayerSettings(AppModel& model) : m_model(model) {
    sheet = [this](const DeviceStudio& studio, const std::function<void()>& done, ImVec2 size) {
        DeviceCardSharing{.model = m_model, .studio = studio, .done = done}.show("##card sheet", size);
    };
    // The field loses its focus when the pane goes with the settings or with the section.
    const auto leave = [this] {
        if (!m_naming) return;
        // Cleared before the commit, so if the settings close and the section changes together,
        // the second notification finds no typing left to commit.
        m_naming = false;
        commitName();
    };
    // `leave` is captured by value, as the local itself ends with the constructor while the
    // observers live on.
    m_openToken = m_model.settingsOpen.observe([this, leave] {
        if (!m_model.settingsOpen.get()) leave();
    });
    m_sectionToken = m_model.settingsSection.observe([this, leave] {
        if (m_model.settingsSection.get() != SettingsSection::mini) leave();
    });
    reset();
}

// Both callbacks hold `this`; left registered, they would run on a destroyed pane at the next
// change.
MiniPlayerSettings::~MiniPlayerSettings() {
    m_model.settingsOpen.forget(m_openToken);
    m_model.settingsSection.forget(m_sectionToken);
}

// Restores the view state only. The observers, the drawing functions, m_shownBefore and
// m_lastFrame keep their values. A name being typed is dropped here without a commit, so that has
// to happen earlier, in the observers or the header.
void MiniPlayerSettings::reset() {
    m_pickingKey = false;
    m_sharing = false;
    m_editing = false;
    m_draftName.clear();
    m_naming = false;
    // With both heights at 0, the first editor frame after a reset gives the device nearly the
    // whole column; the heights measured in that frame correct it in the next.
    m_topRoom = 0;
    m_bottomRoom = 0;
    m_stills = std::make_shared<DeviceStills>();
    m_screens = std::make_unique<Crossfade<Screen>>();
    m_editorShown = false;
    m_nameSeen.clear();
    m_drawn = {};
}

const DeviceStudio& MiniPlayerSettings::studioFor(bool lightPalette) {
    return lightPalette ? DeviceStudio::lightStudio() : DeviceStudio::darkStudio();
}

std::string MiniPlayerSettings::summary(const AppModel& model) {
    std::string out = model.device().theme().name;
    out += " \u00b7 ";
    out += title(model.miniLayout.get());
    out += " \u00b7 ";
    out += title(model.miniFace.get());
    return out;
}

MiniPlayerSettings::Screen MiniPlayerSettings::screen() const {
    // m_sharing counts only while a sheet function is set, so an emptied `sheet` shows the editor
    // or the gallery instead of a blank pane.
    if (m_sharing && sheet) return Screen::sheet;
    if (m_editing) return Screen::editor;
    return Screen::gallery;
}

// ---------------------------------------------------------------------------------------------------
// What the pane does

void MiniPlayerSettings::pressDeviceKey(int index) {
    switch (index) {
        case 0:
            m_model.playPause();
            break;
        case 1: {
            // The old value is kept because loop already holds the new one when the reset is
            // decided.
            const bool was = m_model.loop.get();
            m_model.loop.set(!was);
            if (was) m_model.resetLoop();
            break;
        }
        case 2:
            Animation::withSpring(Animation::uiSpring, [this] { m_pickingKey = !m_pickingKey; });
            break;
        case 3: {
            // Steps through the values 0 to 3 and round again: 2 gives 3, and 3 gives (3 + 1) % 4
            // = 0. A shape with the value 4 would never be reached from here unless the divisor
            // grows with the enum.
            const int next = (static_cast<int>(m_model.miniLayout.get()) + 1) % 4;
            m_model.setMiniLayout(static_cast<MiniLayout>(next));
            break;
        }
        default:
            break;  // the full-window key, and any other, does nothing here
    }
}

void MiniPlayerSettings::nextFace() {
    // The same step as for the shapes, so the 4 must likewise match the number of faces.
    const int next = (static_cast<int>(m_model.miniFace.get()) + 1) % 4;
    m_model.setMiniFace(static_cast<MiniFace>(next));
}

void MiniPlayerSettings::commitName() {
    // A copy, so the id and the old name hold still while the model renames the device.
    const MiniDevice current = m_model.device();
    // This test makes repeated commits harmless: Return, the loss of focus and the back key may
    // each ask for one, and once the name is stored the later ones do nothing.
    if (m_draftName == current.name) return;
    m_model.renameDevice(current.id, m_draftName);
    m_draftName = m_model.device().name;
    // Marks the new name as seen; otherwise keepNameInStep would take the pane's own rename for a
    // change from elsewhere.
    m_nameSeen = m_draftName;
}

// Closes the key picker in the same step, so it is not found open at the next visit. It does not
// commit the name: the back key does that before calling here.
void MiniPlayerSettings::setEditing(bool on) {
    Animation::withSpring(Animation::uiSpring, [this, on] {
        m_editing = on;
        m_pickingKey = false;
    });
}

void MiniPlayerSettings::setSharing(bool on) {
    Animation::withSpring(Animation::uiSpring, [this, on] {
        // m_editing stays as it is under the sheet, which is how closing the sheet leads back to
        // the right screen.
        m_sharing = on;
        m_pickingKey = false;
    });
}

// There is no commitName here. A name still being typed is committed by the settingsOpen observer
// when that value turns false.
void MiniPlayerSettings::openMiniPlayer() {
    Animation::withSpring(Animation::uiSpring, [this] { m_model.closeSettings(); });
    m_model.setMini(true);
}

// Runs in each frame whose current screen is the editor, before the field is drawn. The first such
// frame loads the name. Later ones replace the text only when the model's name differs from the
// one last seen. If it goes from "A" to "B" while nobody types, the field shows "B"; during typing
// "B" is only noted as seen, the typed text stays, and its commit then overwrites "B".
void MiniPlayerSettings::keepNameInStep() {
    const std::string name = m_model.device().name;
    if (!m_editorShown) {
        m_editorShown = true;
        m_draftName = name;
        m_nameSeen = name;
    } else if (name != m_nameSeen) {
        m_nameSeen = name;
        if (!m_naming) m_draftName = name;
    }
}

// ---------------------------------------------------------------------------------------------------
// The screens

void MiniPlayerSettings::show(ImVec2 min, ImVec2 max) {
    KitContext& kit = KitContext::current();
    // One skipped frame counts as having been away: after frame 10, frame 11 carries on, while
    // frame 12 is a new appearance and resets the pane. The very first showing needs no reset, as
    // the constructor has just done it.
    const bool appeared = !m_shownBefore || kit.frame() > m_lastFrame + 1;
    if (appeared && m_shownBefore) reset();
    m_shownBefore = true;
    m_lastFrame = kit.frame();

    // Read once before drawing. A click handled further down changes the flags, and the new screen
    // is taken up in the next frame.
    const Screen now = screen();
    if (now == Screen::editor) {
        keepNameInStep();
    } else {
        // Makes the next visit to the editor load the name afresh, also on the way back from the
        // sheet.
        m_editorShown = false;
    }
    m_screens->follow(now, Animation::uiSpring, appeared || kit.reduceMotion(), kit.deltaTime());

    ImGui::PushID("##mini pane");
    // The leaving screen is drawn first, so the arriving one lies over it.
    if (const std::optional<Screen>& leaving = m_screens->leaving()) {
        FadingScope fade(m_screens->going(), true);
        drawScreen(*leaving, min, max);
    }
    {
        FadingScope fade(m_screens->shown(), false);
        drawScreen(m_screens->key(), min, max);
    }
    ImGui::PopID();
    // The screens leave the cursor wherever they finished. This sets it back and claims the whole
    // pane as one item, so the surrounding layout sees the same size for each screen.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy({std::max(max.x - min.x, 0.0f), std::max(max.y - min.y, 0.0f)});
}

void MiniPlayerSettings::drawScreen(Screen which, ImVec2 min, ImVec2 max) {
    const DeviceStudio& studio = studioFor(KitContext::current().theme().isLight);
    const ImVec2 size{std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)};
    ImGui::PushID(miniPaneScreenName(which));
    ImGui::SetCursorScreenPos(min);
    switch (which) {
        case Screen::sheet:
            // Tested again because the sheet may still be fading out after `sheet` was emptied,
            // and calling an empty std::function throws.
            if (sheet)
                sheet(
                    studio, [this] { setSharing(false); }, size);
            break;
        case Screen::editor:
            drawEditor(min, max);
            break;
        case Screen::gallery: {
            // The view is built anew each frame, so the stills are kept in the pane and shared
            // with it. An empty `share` tells the gallery that there is no card sheet.
            const DeviceGallery view{.model = m_model,
                                     .open = [this] { setEditing(true); },
                                     .share = sheet ? std::function<void()>([this] { setSharing(true); })
                                                    : std::function<void()>(),
                                     .studio = studio,
                                     .scrolls = true,
                                     .stills = m_stills};
            if (gallery) {
                gallery(view, size);
            } else {
                view.show("##devices", size);
            }
            break;
        }
    }
    ImGui::PopID();
}

void MiniPlayerSettings::drawEditor(ImVec2 min, ImVec2 max) {
    const DeviceStudio& studio = studioFor(KitContext::current().theme().isLight);
    const float tweaksWidth = MiniPlayerTweaks::kWidth;
    // The 1 is the width of the rule. If kWidth were 300, a pane from 0 to 1000 would have the
    // rule at 699 and the settings from 700 to 1000. In a pane too narrow for both, the device
    // column shrinks to nothing and the settings run past the right edge.
    const float columnRight = std::max(min.x, max.x - tweaksWidth - 1);
    const float height = std::max(max.y - min.y, 1.0f);

    // The settings column and the rule before it.
    ImGui::SetCursorScreenPos({columnRight, min.y});
    Rule{.vertical = true}.show(height);
    m_drawn.rule = columnRight;
    ImGui::SetCursorScreenPos({columnRight + 1, min.y});
    MiniPlayerTweaks{.scrolls = true}.show(m_model, {tweaksWidth, height});
    m_drawn.tweaks = {{columnRight + 1, min.y}, {columnRight + 1 + tweaksWidth, min.y + height}};

    // The device column, clipped to its bounds.
    const ImVec2 columnMax{columnRight, min.y + height};
    m_drawn.column = {min, columnMax};
    ImGui::PushClipRect(min, columnMax, true);
    Painter::window().rect(min, columnMax, miniPaneBackdrop(studio));
    // The order matters: the device goes down first, then the header and the bottom row over it,
    // then the picker, which needs this frame's rowTop to stand on.
    drawDevice(min, columnMax, studio);
    m_topRoom = drawHeader(min, columnMax, studio) - min.y;
    const float rowTop = drawBottomRow(min, columnMax, studio);
    m_bottomRoom = columnMax.y - rowTop;
    drawPicker(min, columnMax, rowTop, studio);
    ImGui::PopClipRect();
}

void MiniPlayerSettings::drawDevice(ImVec2 min, ImVec2 max, const DeviceStudio& studio) {
    const ImVec2 at{min.x, min.y + m_topRoom + kDeviceBelowHeader};
    // With a column from 0 to 600, a header of 90 and a bottom block of 60, the device starts at 0
    // + 90 + 8 = 98 and is 600 - 60 - 98 = 442 high, so it ends at 540, where the bottom block
    // begins. The floor of 1 covers a column too low for all three.
    const ImVec2 size{std::max(max.x - min.x, 1.0f), std::max(max.y - m_bottomRoom - at.y, 1.0f)};
    m_drawn.device = {at, {at.x + size.x, at.y + size.y}};
    // Callbacks that need only the model hold this pointer; the key and readout clicks go through
    // the pane and hold `this`.
    AppModel* model = &m_model;
    SongPlayer* song = songPlayer(m_model);
    const DeviceView view{
        .look = deviceLook(m_model),
        .readout = [model](const DeviceGeometry& geometry) { return readoutPicture(*model, geometry); },
        .volume = song ? song->volume() : 0.0,
        .rollerRests = m_model.listening.get(),
        .onKey = [this](int index) { pressDeviceKey(index); },
        .onReadout = [this] { nextFace(); },
        .onRoll = [model](double change) { model->nudgeVolume(change); },
        .studio = studio,
        .liveFrom = model,
        .readoutRate = m_model.screenFrameRate(),
        .card = std::nullopt,
        .cardMoves = false,
        .onCardCamera = nullptr,
        .present = nullptr,
        .presentInRoom = nullptr,
    };
    ImGui::SetCursorScreenPos(at);
    if (device) {
        device(view, size);
    } else {
        view.show("##device", size);
    }
}

// Works downwards with `y` and returns the bottom of the last hint line, from which the caller
// takes the header's height.
float MiniPlayerSettings::drawHeader(ImVec2 min, ImVec2 max, const DeviceStudio& studio) {
    Painter painter = Painter::window();
    const FontFace small = Font::ui10_5();
    const FontFace big = Font::ui17();
    const float left = min.x + kPadX;
    const float width = std::max(max.x - min.x - 2 * kPadX, 1.0f);
    float y = min.y + kHeaderTop;

    // The back key.
    const ImVec2 backSize = small.measure(kBack);
    ImGui::SetCursorScreenPos({left, y});
    const bool back = QuietButtonStyle{}.button("##back", backSize, [&](ImVec2 at) {
        Painter::window().text(small, at, kBack, studio.body.rgb, studio.body.opacity);
    });
    miniPaneHelp(kBackHelp);
    m_drawn.back = {{left, y}, {left + backSize.x, y + backSize.y}};
    y += backSize.y + kBackBelow + kHeaderSpacing;

    // The name field, with the finish's name as its placeholder.
    const MiniDevice current = m_model.device();
    const std::string placeholder = current.theme().name;
    const float fieldWidth = std::min(kNameMaxWidth, width);
    // The height ImGui gives a text field: font size plus the frame padding above and below, so 17
    // points would make 21. It must follow the padding pushed below, or the hint would overlap the
    // field or drift from it.
    const float fieldHeight = big.size + 2 * kMiniPaneNamePadding.y;
    ImGui::SetCursorScreenPos({left, y});
    ImGui::SetNextItemWidth(fieldWidth);
    if (big.font) ImGui::PushFont(big.font);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, kMiniPaneNamePadding);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, miniPaneColour(studio.title, ImGui::GetStyle().Alpha));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, miniPaneColour(studio.faint, ImGui::GetStyle().Alpha));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, miniPaneColour(studio.title, 0.25));
    // Last frame's state, saved before the field overwrites it.
    const bool wasNaming = m_naming;
    // The text is only ever compared and handed to the model, never used as a format.
    atlasMeets(m_draftName);
    const bool returned = ImGui::InputTextWithHint("##name", widgetLabel(placeholder).c_str(), &m_draftName,
                                                   ImGuiInputTextFlags_EnterReturnsTrue);
    // This and the next query refer to the last item, so no widget may come between them and the
    // field.
    m_naming = ImGui::IsItemActive();
    const bool deactivated = ImGui::IsItemDeactivated();
    // The counts must match the six colours and two style variables pushed above; the font is
    // popped only if one was pushed.
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(2);
    if (big.font) ImGui::PopFont();
    miniPaneHelp(kNameHelp);
    m_drawn.name = {{left, y}, {left + fieldWidth, y + fieldHeight}};
    // The third test compares with the last frame, so a lost focus counts even when ImGui reports
    // no deactivation for the item.
    if (returned || deactivated || (wasNaming && !m_naming)) commitName();
    y += fieldHeight + kHeaderSpacing;

    // The hint: drawn only, so clicks go through it.
    const float hintTop = y;
    const float line = small.measure("Hg").y;
    float hintRight = left;
    for (std::string_view text : wrappedLines(small, kHint, width)) {
        painter.text(small, {left, y}, text, studio.body.rgb, studio.body.opacity);
        hintRight = std::max(hintRight, left + small.measure(text).x);
        y += line;
    }
    m_drawn.hint = {{left, hintTop}, {hintRight, y}};

    // Back last, once the field has had its say: a name typed and then the key commits first.
    if (back) {
        commitName();
        setEditing(false);
    }
    return y;
}

// Works upwards from the bottom edge and from right to left, because the keys take their full
// width first and the summary gets what remains.
float MiniPlayerSettings::drawBottomRow(ImVec2 min, ImVec2 max, const DeviceStudio& studio) {
    const FontFace mono = Font::mono12();
    const FontFace label = Font::ui13();
    const float left = min.x + kPadX;
    const float right = max.x - kPadX;
    const float bottom = max.y - kRowBottom;
    const ImVec2 pad{kMiniPaneKeyPadding.leading + kMiniPaneKeyPadding.trailing,
                     kMiniPaneKeyPadding.top + kMiniPaneKeyPadding.bottom};
    const float keyHeight = label.size + pad.y;

    // The keys from the trailing edge.
    struct Key {
        const char* id;
        const char* title;
        bool card;  // "Make a Card…"
        ImVec2 at;
        ImVec2 labelSize;
    };
    // Listed from left to right; the placing loop below runs backwards, so the last one ends at
    // the right padding.
    std::vector<Key> keys;
    if (sheet) keys.push_back({"##make card", kMakeCard, true, {}, label.measure(kMakeCard)});
    keys.push_back({"##open mini", kOpenMini, false, {}, label.measure(kOpenMini)});
    float x = right;
    // For keys 100 and 150 wide, padding included, and a right edge of 500, the second stands at
    // 500 - 150 = 350 and the first at 350 - 8 - 100 = 242.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        x -= key->labelSize.x + pad.x;
        key->at = {x, bottom - keyHeight};
        x -= kKeySpacing;
    }
    // Takes back the spacing subtracted after the last key placed: 234 + 8 = 242 in the example.
    // With a left edge of 32, the summary then has 242 - 20 - 32 = 190 points.
    const float keysLeft = x + kKeySpacing;

    // The summary, bottom-aligned with the keys, cut to the room left of them.
    const ImVec2 summarySize = mono.measure("Hg");
    const float rowHeight = std::max(keyHeight, summarySize.y);
    const std::string text =
        middleTruncated(mono, summary(m_model), std::max(keysLeft - kRowMinGap - left, 1.0f));
    const ImVec2 textSize = mono.measure(text);
    Painter::window().text(mono, {left, bottom - textSize.y}, text, studio.body.rgb, studio.body.opacity);
    m_drawn.summary = {{left, bottom - textSize.y}, {left + textSize.x, bottom}};

    // Clicks are noted in the loop and acted on after it, so both keys are drawn before the state
    // changes.
    bool makeCard = false, openMini = false;
    ThemeScope chrome(studio.chrome);
    // Read after the scope opens, so the labels' ink belongs to the studio's chrome and not to the
    // settings palette.
    const Theme& theme = KitContext::current().theme();
    // Without a sheet no pass of the loop sets this box, and the one from an earlier frame would
    // remain.
    m_drawn.makeCard.reset();
    for (const Key& key : keys) {
        ImGui::SetCursorScreenPos(key.at);
        const bool pressed = KeyStyle{.sunk = false, .padding = kMiniPaneKeyPadding}.button(
            key.id, {key.labelSize.x, label.size},
            [&](ImVec2 at) { Painter::window().text(label, at, key.title, theme.ink); });
        const Box box{key.at, {key.at.x + key.labelSize.x + pad.x, key.at.y + keyHeight}};
        if (key.card) {
            miniPaneHelp(kMakeCardHelp);
            m_drawn.makeCard = box;
            makeCard = pressed;
        } else {
            m_drawn.openMini = box;
            openMini = pressed;
        }
    }
    if (makeCard) {
        // Once the sheet is the current screen, the return to the editor reloads the name from the
        // model, so text not committed by then would be lost.
        commitName();
        setSharing(true);
    }
    if (openMini) openMiniPlayer();
    // The top of the row. The caller measures from here to the column's bottom, so its height
    // includes the kRowBottom margin: a row of 23 gives 49.
    return bottom - rowHeight;
}

void MiniPlayerSettings::drawPicker(ImVec2 min, ImVec2 max, float rowTop, const DeviceStudio& studio) {
    // Asked in each editor frame, also while the picker is closed, because it fades in and out by
    // following the flag.
    const Presence shown = presence("##picker shows", m_pickingKey);
    m_drawn.picker.reset();
    if (!shown.drawn()) return;
    const MiniKeyPicker picker{.open = &m_pickingKey, .body = studio.body.rgb, .panel = studio.panel.rgb};
    const ImVec2 size = picker.size();
    // Centred in the column, with its lower edge on the row's top when fully shown. At opacity 0.5
    // it stands 3 points lower, at 0 the full 6.
    const ImVec2 at{(min.x + max.x - size.x) / 2,
                    rowTop - size.y + static_cast<float>(1 - shown.opacity) * kPickerMove};
    m_drawn.picker = Box{at, {at.x + size.x, at.y + size.y}};
    // A window of its own over the device, so that its keys take the clicks there.
    FadingScope fade(shown);
    ImGui::SetCursorScreenPos(at);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::BeginChild(
        "##picker", size, false,
        ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // BeginChild has already read the padding, so it is popped at once and does not reach windows
    // opened by the picker itself.
    ImGui::PopStyleVar();
    ImGui::SetCursorScreenPos(at);
    picker.show(m_model);
    // ImGui wants this call whatever BeginChild returned, which is why that result is not tested.
    ImGui::EndChild();
}

}  // namespace tessaron
