// Both notes draw the same body (a picture and title, two sentences, "Listen" and "Not now"); what hosts
// it (the popover frame the window's notes share, or the card over the stage) handles the clicks beside
// it. A button's act is kept until the body is drawn, so the flag it clears never changes mid-draw.
#include "window/listening/listen_note.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "app/app_model.h"
#include "cards/dot_picture.h"
#include "chrome/live_note.h"
#include "kit/colour.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/values/dot_icon.h"
#include "kit/view_keys.h"
#include "kit/with_spring.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "window/listening/input_menu_items.h"
#include "window/stage/chip_parts.h"

namespace tessaron {

namespace {

constexpr float kListenNoteSpacing = 10;  // points between the note's parts
constexpr float kListenNoteIconGap = 9;   // points between the picture and the title
constexpr float kButtonGap = 12;          // points between the two buttons
constexpr float kCardRadius = 12;
// Shared by both notes, since drawBody draws the one "Listen" button they have.
constexpr KeyStyle kListenNoteButton{.sunk = false,
                                     .padding = {.top = 5, .leading = 10, .bottom = 5, .trailing = 10}};

// The frame number tells a reader whether the positions belong to this frame or were left by a
// note that has since gone.
struct ListenNoteRecord {
    std::uint64_t frame = 0;
    ListenNote::Shown shown;
};

// Hashes the bare name without ImGui's ID stack, so a record filed while one window is current is
// found again from another.
void keep(const char* name, const ListenNote::Shown& shown) {
    KitContext& kit = KitContext::current();
    kit.state<ListenNoteRecord>(ImHashStr(name)) = {kit.frame(), shown};
}

// Answers nothing unless the record is both on screen and stamped with the current frame, so a
// closed note never reports its old place.
std::optional<ListenNote::Shown> listenNoteRecorded(const char* name) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = ImHashStr(name);
    if (!kit.onScreen(key)) return std::nullopt;
    const ListenNoteRecord& r = kit.state<ListenNoteRecord>(key);
    if (r.frame != kit.frame()) return std::nullopt;
    return r.shown;
}

// What one note says and shows.
struct Texts {
    std::function<void(Painter&, ImVec2 topLeft)> picture;  // 16 points square
    std::string title, text, small, listenHelp, notNowHelp;
};

// `none` means no button was pressed in this frame, and the callers then leave the model alone.
enum class Choice { none, listen, notNow };

// Draws a note's body at the cursor within `inner` points; answers its height and, through `choice`, a
// button pressed (Return presses "Listen").
float drawBody(const Texts& texts, float inner, Choice& choice, ListenNote::Shown& shown) {
    const Theme& theme = KitContext::current().theme();
    Painter painter = Painter::window();
    const FontFace face = Font::ui13(), small = Font::ui10_5();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    float y = start.y;

    // An input's title holds a device name of any length, so it is cut to what the picture leaves:
    // with a picture of 16 points and an `inner` of 250, that is 225.
    const float titleRoom = inner - DotIconView::kSize - kListenNoteIconGap;
    const std::string title = middleTruncated(face, texts.title, titleRoom);
    const ImVec2 titleSize = face.measure(title);
    // The taller of title and picture sets the row, and each is centred in it: beside a title 20
    // points high, a picture of 16 starts 2 points down.
    const float rowHeight = std::max(titleSize.y, DotIconView::kSize);
    if (texts.picture) texts.picture(painter, {start.x, y + (rowHeight - DotIconView::kSize) / 2});
    painter.text(face, {start.x + DotIconView::kSize + kListenNoteIconGap, y + (rowHeight - titleSize.y) / 2},
                 title, theme.ink);
    y += rowHeight + kListenNoteSpacing;
    // `wrapped` answers the height the text took, so the parts below move down when a sentence
    // needs more lines.
    y += NoteFrame::wrapped(face, {start.x, y}, texts.text, inner, chip::inkTowardsBg(theme, 0.38));
    y += kListenNoteSpacing;
    y += NoteFrame::wrapped(small, {start.x, y}, texts.small, inner, chip::inkTowardsBg(theme, 0.66));
    y += kListenNoteSpacing + 2;

    // Pushed so that the buttons use the font their labels are measured in. The PopFont below has
    // the same condition and must keep it, or the font stack goes out of balance.
    if (face.font) ImGui::PushFont(face.font);
    ImGui::SetCursorScreenPos({start.x, y});
    const ImVec2 label = face.measure("Listen");
    if (kListenNoteButton.button("##listen", label,
                                 [&](ImVec2 at) { painter.text(face, at, "Listen", theme.ink); }))
        choice = Choice::listen;
    chip::helpTip(texts.listenHelp);
    // ImGui reports the rectangle of the last item, so this has to be read before "Not now" is
    // submitted.
    const ImVec2 listenMin = ImGui::GetItemRectMin(), listenMax = ImGui::GetItemRectMax();
    shown.listen = {(listenMin.x + listenMax.x) / 2, (listenMin.y + listenMax.y) / 2};
    const ImVec2 notNowSize = face.measure("Not now");
    // Starts 12 points right of the first button and is centred on its height: for a button from
    // 100 to 126 and a label 16 high, the top is 105.
    ImGui::SetCursorScreenPos({listenMax.x + kButtonGap, (listenMin.y + listenMax.y) / 2 - notNowSize.y / 2});
    // The action only notes the choice, in the caller's variable; the model is changed by `body`
    // once drawing is over.
    GlyphButton{.glyph = "Not now",
                .help = texts.notNowHelp,
                .dim = false,
                .action = [&choice] { choice = Choice::notNow; }}
        .show("##notNow");
    const ImVec2 notMin = ImGui::GetItemRectMin(), notMax = ImGui::GetItemRectMax();
    shown.notNow = {(notMin.x + notMax.x) / 2, (notMin.y + notMax.y) / 2};
    if (face.font) ImGui::PopFont();
    // Return counts only when no button was pressed, so a click on "Not now" in the same frame
    // wins.
    if (choice == Choice::none && viewReturnPressed()) choice = Choice::listen;
    return std::max(listenMax.y, notMax.y) - start.y;
}

// The picture looks up the theme when it is drawn, not when the texts are put together.
Texts listenTexts() {
    return {.picture =
                [](Painter& painter, ImVec2 at) {
                    DotIconView{.icon = &DotIcon::forLabel("Grows on"),
                                .colour = KitContext::current().theme().ink,
                                .playing = true,
                                .once = 0}
                        .draw(painter, at, ImGui::GetID("##note icon"));
                },
            .title = ListenNote::kTitle,
            .text = ListenNote::kText,
            .small = ListenNote::kSmall,
            .listenHelp = "Start listening (Ctrl+Shift+L)",
            .notNowHelp = "Stay with your songs"};
}

// `mic` is captured by value because the picture is drawn after this function has returned.
Texts inputTexts(const std::optional<InputChoice>& choice) {
    const bool mic = InputNote::showsMicrophone(choice);
    return {.picture =
                [mic](Painter& painter, ImVec2 at) {
                    DotPicture{.rows = mic ? micDots() : jackDots(),
                               .colour = KitContext::current().theme().ink}
                        .draw(painter, at, {DotIconView::kSize, DotIconView::kSize});
                },
            .title = InputNote::title(choice),
            .text =
                "The stage moves to what comes in: a microphone, a mixer, an instrument. It's never played "
                "back.",
            .small =
                "Your desktop may ask once to let Tessaron hear your inputs. Nothing is kept unless you "
                "record.",
            .listenHelp = "",
            .notNowHelp = "Keep listening to this computer"};
}

}  // namespace

// [SECTION] ListenNote

void ListenNote::listen(AppModel& model) {
    // The changes run inside one spring, so what follows from them eases together. Only this path
    // sets `listenExplained`; dismissing leaves it alone.
    Animation::withSpring(Animation::uiSpring, [&] {
        model.listenIntro.set(false);
        model.defaults().set(settings::listenExplained, true);
        model.startListening();
    });
}

void ListenNote::dismiss(AppModel& model) {
    // Does nothing once the flag is clear. A press on a button and an Escape in the same frame
    // both end up here or in `listen`, and the later call must not start another spring.
    if (!model.listenIntro.get()) return;
    Animation::withSpring(Animation::uiSpring, [&] { model.listenIntro.set(false); });
}

// The buttons' places are filed before the choice is acted on, because `present` and
// `ListenIntro::show` read them back in the same frame, as soon as the drawing returns.
float ListenNote::body(AppModel& model, float inner) {
    Choice choice = Choice::none;
    Shown shown;
    const float height = drawBody(listenTexts(), inner, choice, shown);
    keep("ListenNote.buttons", shown);
    if (choice == Choice::listen) listen(model);
    if (choice == Choice::notNow) dismiss(model);
    return height;
}

void ListenNote::present(AppModel& model, ImVec2 tip) {
    const NoteFrame::Result note =
        NoteFrame::present("##listenNote", tip, kWidth, [&](float inner) { return body(model, inner); });
    // Relies on the frame having called `body` just above, which filed this record. The outer
    // rectangle is known only now, so it is added and the whole is filed under a second name.
    Shown shown = *listenNoteRecorded("ListenNote.buttons");
    shown.min = note.min;
    shown.max = note.max;
    keep("ListenNote.shown", shown);
    // Comes after the buttons have acted; if one of them already cleared the flag, `dismiss`
    // returns at once.
    if (note.clickedOutside || viewKeyPressed(ImGuiKey_Escape)) dismiss(model);
}

std::optional<ListenNote::Shown> ListenNote::shown() { return listenNoteRecorded("ListenNote.shown"); }

// [SECTION] InputNote

std::string InputNote::title(const std::optional<InputChoice>& choice) {
    if (!choice) return "Listen to an input";
    // A device "Mixer" with the pair "1-2" gives "Listen to Mixer · 1-2"; without a pair the dot
    // goes too.
    return "Listen to " + choice->device + (choice->pair ? " \u00b7 " + *choice->pair : std::string());
}

bool InputNote::showsMicrophone(const std::optional<InputChoice>& choice) { return !choice || choice->mic; }

void InputNote::listen(AppModel& model) {
    Animation::withSpring(Animation::uiSpring, [&] {
        // Copied out first, since clearing the flag also discards the input it holds. With no
        // input, the note just closes.
        const std::optional<InputChoice> choice = model.inputIntro.get();
        model.inputIntro.set(std::nullopt);
        if (choice) model.listenToInput(*choice);
    });
}

void InputNote::dismiss(AppModel& model) {
    if (!model.inputIntro.get()) return;
    Animation::withSpring(Animation::uiSpring, [&] { model.inputIntro.set(std::nullopt); });
}

// Works as ListenNote::body does, with texts made from the input held at the start of the draw and
// a record name of its own, so the two notes don't overwrite each other's places.
float InputNote::body(AppModel& model, float inner) {
    Choice choice = Choice::none;
    ListenNote::Shown shown;
    const float height = drawBody(inputTexts(model.inputIntro.get()), inner, choice, shown);
    keep("InputNote.buttons", shown);
    if (choice == Choice::listen) listen(model);
    if (choice == Choice::notNow) dismiss(model);
    return height;
}

void InputNote::present(AppModel& model, ImVec2 tip) {
    const NoteFrame::Result note = NoteFrame::present("##inputNote", tip, ListenNote::kWidth,
                                                      [&](float inner) { return body(model, inner); });
    // Holds a value only because `body` ran within the call above.
    ListenNote::Shown shown = *listenNoteRecorded("InputNote.buttons");
    shown.min = note.min;
    shown.max = note.max;
    keep("InputNote.shown", shown);
    if (note.clickedOutside || viewKeyPressed(ImGuiKey_Escape)) dismiss(model);
}

std::optional<ListenNote::Shown> InputNote::shown() { return listenNoteRecorded("InputNote.shown"); }

// [SECTION] ListenIntro

void ListenIntro::show(AppModel& model, StageBox box) {
    // The card must be placed before its content is measured, so each frame uses the height found
    // in the frame before.
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    struct Card {
        // The 200 serves the first frame only. If the body then needs 180 in all, the next frame's
        // card starts 10 points lower and is centred again.
        float height = 200;  // points, as last measured
    };
    Card& card = kit.state<Card>(ImHashStr("ListenIntro.card"));

    // A window of its own over the stage, so that the stage under the dark takes no pointer.
    ImGui::SetNextWindowPos(box.min);
    ImGui::SetNextWindowSize({box.width(), box.height()});
    // Both style pushes are undone together after End; the count there must match.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin("##listenIntro", nullptr, flags);
    // Repeated every frame, so that no other window stays above the card.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float alpha = ImGui::GetStyle().Alpha;
    // Colours put straight into a draw list don't take on the style's alpha, so it is multiplied
    // in by hand: at an alpha of 0.5 the dark is 0.225.
    list->AddRectFilled(box.min, box.max, toImColour(RGB{0, 0, 0}, 0.45 * alpha));

    const float width = ListenNote::kWidth;
    // In a box from 0 to 1000 across, the card of 280 starts at 360.
    const ImVec2 min{(box.min.x + box.max.x - width) / 2, (box.min.y + box.max.y - card.height) / 2};
    const ImVec2 max{min.x + width, min.y + card.height};
    const FaceShape shape{min, max, kCardRadius};
    // Cast before the card is filled, so that the card covers the part of the shadow under it.
    FaceShadow{.kind = FaceShadow::Kind::drop, .colour = {RGB{0, 0, 0}, 0.3}, .radius = 30, .offset = {0, 12}}
        .cast(list, shape, alpha);
    list->AddRectFilled(min, max, toImColour(theme.bg, alpha), kCardRadius);
    const RGBA edge = theme.keyShadow();
    list->AddRect(min, max, toImColour(edge.rgb, edge.opacity * 0.5 * alpha), kCardRadius, 0, 0.5f);

    ImGui::SetCursorScreenPos({min.x + NoteFrame::kPadding, min.y + NoteFrame::kPadding});
    const float inner = width - 2 * NoteFrame::kPadding;
    const float height = ListenNote::body(model, inner);
    // Kept for the next frame; this frame's rectangle stays as drawn, and the click test below
    // uses that one.
    card.height = height + 2 * NoteFrame::kPadding;
    ListenNote::Shown shown = *listenNoteRecorded("ListenNote.buttons");
    shown.min = min;
    shown.max = max;
    keep("ListenIntro.shown", shown);

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool onCard = mouse.x >= min.x && mouse.x < max.x && mouse.y >= min.y && mouse.y < max.y;
    // Has to be asked before End, while this window is still the current one. The window fills the
    // box, so a hover off the card is a hover on the dark.
    const bool scrimClicked =
        ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !onCard;
    ImGui::End();
    ImGui::PopStyleVar(2);

    // Acts after the window and styles are closed. A click on the dark takes precedence over
    // Escape, so only one way of closing runs in a frame.
    if (scrimClicked) {
        ListenNote::dismiss(model);
    } else if (viewKeyPressed(ImGuiKey_Escape)) {
        model.listenIntro.set(false);  // the exit command: at once, without the spring
    }
}

std::optional<ListenNote::Shown> ListenIntro::shown() { return listenNoteRecorded("ListenIntro.shown"); }

}  // namespace tessaron
