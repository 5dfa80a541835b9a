// The chip is drawn from the model each frame; what it keeps is view state only (the list open, the live
// dot's retune and the listen line's change). A retune's end is a kit task that carries its token, so a
// newer change of source keeps the dot hidden for the whole 0.426 s after it.
#include "window/listening/song_chip.h"

#include <imgui_internal.h>

#include <algorithm>
#include <memory>
#include <set>

#include "audio/music_app.h"
#include "cards/live_dots.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/presence.h"
#include "kit/tab_path.h"
#include "kit/values/time_texts.h"
#include "sources/song_services.h"
#include "window/listening/app_picture.h"
#include "window/listening/input_menu_items.h"
#include "window/listening/listen_icon.h"
#include "window/listening/listen_note.h"
#include "window/listening/playlist_view.h"
#include "window/stage/chip_parts.h"

namespace tessaron {

namespace {

// Above zero, so the dot stays faintly visible in silence; only a retune takes its target to 0.
constexpr double kQuietDot = 0.35;
constexpr float kLineRise = 5;             // points a changed listen line moves while it comes and goes
// Shorter than kRetune (0.426 s), so the new line is already coming in while the dot is still
// hidden.
constexpr double kLineDelay = 0.14;        // seconds before a new listen line comes in
constexpr float kChevronRaise = 2;         // points "⌄" sits above the line
// With kLabelSpacing (4) the text starts 7 points after the icon; labelWidth and the label drawn
// in show both add the two.
constexpr float kSongChipIconGap = 3;      // points after the listen icon, besides the label's spacing
constexpr float kSongChipLineSpacing = 5;  // points between the line's title and its state
// lineWidth and drawLine both cut with this limit, so the measured width fits the drawn text.
constexpr float kTitleRoom = 220;          // points the listen line's title may take before it is cut
constexpr const char* kSongChipChevron = "\u2304";

// One record shared by every chip whatever its id: each show overwrites it whole, so with several
// chips the last one drawn is what lastDrawn gives.
SongChip::Drawn& drawnChip() {
    static SongChip::Drawn drawn;
    return drawn;
}

// The glyph buttons and texts sit on the row's text line.
float lineTop(float rowTop) { return rowTop + (chip::kHeight - Font::ui13().size) / 2 - 1; }

ImVec2 centreOf(ImVec2 min, ImVec2 max) { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }

// Measures the title as cut, the way drawLine draws it. The state is never cut, and its spacing
// counts only when there is a state.
float lineWidth(const FontFace& face, const SongChip::ListenLine& line) {
    float w = face.measure(tailTruncated(face, line.title, kTitleRoom)).x;
    if (line.state) w += kSongChipLineSpacing + face.measure(*line.state).x;
    return w;
}

// Draws the title and, right after its cut width, the state. Its layout must stay in step with
// lineWidth, which places the "⌄" behind it.
void drawLine(const FontFace& face, const Theme& theme, const SongChip::ListenLine& line, ImVec2 at,
              double opacity) {
    // A new line waits at opacity 0 until its delay is over, so it is skipped here until then.
    if (opacity <= 0.001) return;
    Painter painter = Painter::window();
    const std::string title = tailTruncated(face, line.title, kTitleRoom);
    painter.text(face, at, title, line.fullInk ? theme.ink : chip::inkTowardsBg(theme, chip::kLabel),
                 opacity);
    if (line.state) {
        painter.text(face, {at.x + face.measure(title).x + kSongChipLineSpacing, at.y}, *line.state,
                     chip::inkTowardsBg(theme, chip::kFaint), opacity);
    }
}

// The listen button's width, summed in the order the label callback in show lays its parts out:
// icon, gap, line, spacing, "⌄". SongChip::width uses it too, so a part added to the label has to
// be added here.
float labelWidth(const FontFace& face, const SongChip::ListenLine& line) {
    return ListenIcon::kSide + kSongChipIconGap + SongChip::kLabelSpacing + lineWidth(face, line) +
           SongChip::kLabelSpacing + face.measure(kSongChipChevron).x;
}

// An absent key is passed on as it is: listenMenu uses it for the row of the whole computer. The
// result is empty when there is no picture for the key.
std::optional<ActionImage> imageFor(const std::optional<std::string>& key, const RGB& ink) {
    const std::optional<AppPicture> picture = AppPicture::forKey(key, ink);
    if (!picture) return std::nullopt;
    return picture->image();
}

}  // namespace

// [SECTION] Derived values

std::string SongChip::positionText(std::int64_t index, std::size_t count) {
    // The index counts from zero: index 2 of 12 songs gives "03 of 12".
    return twoDigits(index + 1) + " of " + twoDigits(static_cast<std::int64_t>(count));
}

// show compares this with the key of the frame before, and a difference is what starts a retune.
// An input wins over a chosen player, and a listener without an input falls through to the player.
// The whole computer gives "", so going back to it from one player counts as a change too, while a
// new description from the same source does not.
std::string SongChip::listenKey(const AppModel& model) {
    if (const ActiveListener* listener = activeListener(model)) {
        if (const std::optional<InputChoice> input = listener->input()) return input->id();
    }
    return model.listenOnly().value_or("");
}

// Takes the same precedence as listenKey but is coarser: two microphones share one icon though
// their ids differ, so switching between them retunes the dot without changing the picture.
std::optional<std::string> SongChip::iconKey(const AppModel& model) {
    if (const ActiveListener* listener = activeListener(model)) {
        if (const std::optional<InputChoice> input = listener->input())
            return std::string(input->mic ? "input:mic" : "input:jack");
    }
    return model.listenOnly();
}

// Picks the title first, then the ink, then the state. With no target and no sound, quiet gives
// "Nothing playing" and notAllowed gives "This computer · not allowed". A target that is silent
// keeps its description and adds "· quiet"; sound without a target shows the description with no
// state while hearing.
SongChip::ListenLine SongChip::listenLine(bool target, bool sounding, AppModel::ListenState state,
                                          const std::string& heard) {
    using State = AppModel::ListenState;
    // A refusal counts as bright even with no target and no sound, so the line names the computer
    // instead of claiming that nothing plays.
    const bool bright = target || sounding || state == State::notAllowed;
    ListenLine line;
    if (!bright)
        line.title = "Nothing playing";
    else if (!target && !sounding)
        line.title = "This computer";
    else
        line.title = heard;
    // Listening to the whole computer never gets full ink, even while sound comes in; it takes a
    // chosen player or input that is being heard.
    line.fullInk = target && state == State::hearing;
    switch (state) {
        case State::quiet:
            // "Nothing playing" already says it, so the state is added only to a line that names a
            // source.
            if (bright) line.state = "\u00b7 quiet";
            break;
        case State::notAllowed:
            line.state = "\u00b7 not allowed";
            break;
        case State::unplugged:
            line.state = "\u00b7 unplugged";
            break;
        case State::hearing:
            break;
    }
    return line;
}

SongChip::ListenLine SongChip::listenLine(const AppModel& model) {
    const ActiveListener* listener = activeListener(model);
    // The null test comes first because there may be no active listener; an input then counts as a
    // target just as a chosen player does.
    const bool input = listener && listener->input();
    return listenLine(input || model.listenOnly().has_value(), model.listenSounding(), model.listenState(),
                      model.heardDescription());
}

double SongChip::dotOpacity(bool retuning, bool sounding) {
    // Retuning wins over sound, so the dot stays hidden even when the new source is heard at once.
    if (retuning) return 0;
    return sounding ? 1 : kQuietDot;
}

std::vector<std::string> SongChip::appList(const std::vector<std::string>& heard,
                                           const std::optional<std::string>& only) {
    // The set both sorts and drops duplicates: heard {"b", "A"} with only "b" gives {"A", "b"}.
    std::set<std::string> names(heard.begin(), heard.end());  // byte order: capitals first
    // Keeps the chosen player in the menu after it falls silent, so its row with the check mark
    // does not vanish.
    if (only) names.insert(*only);
    return {names.begin(), names.end()};
}

// Builds the menu from the model as it stands at the call: rows, details and check marks are a
// snapshot. The row actions hold a weak handle and do nothing once the model is gone.
ActionsList SongChip::listenMenu(AppModel& model, std::function<void()> done) {
    const RGB ink = KitContext::current().theme().ink;
    const ActiveListener* listener = activeListener(model);
    const std::optional<InputChoice> input = listener ? listener->input() : std::nullopt;
    const std::optional<std::string> only = model.listenOnly();
    const std::vector<std::string> heard = model.listenApps();
    AppModel::Weak weak = model.weak();

    ActionSection listenTo{.title = "Listen to"};
    listenTo.items.push_back({.title = "Everything on this computer",
                              .detail = "Whatever is playing, all together.",
                              .icon = std::string("Grows on"),
                              .image = imageFor(std::nullopt, ink),
                              .checked = !only && !input,
                              .run = [weak] {
                                  if (AppModel* m = weak.lock()) m->listenToApp(std::nullopt);
                              }});
    for (const std::string& name : appList(heard, only)) {
        // False only for the chosen player that appList added without its being heard.
        const bool playing = std::find(heard.begin(), heard.end(), name) != heard.end();
        listenTo.items.push_back(
            {.title = "Only " + name,
             .detail = playing ? "Playing now." : "Quiet now: the whole computer until it plays.",
             .icon = std::string("Grows on"),
             .image = imageFor(name, ink),
             .checked = only == name,
             .run = [weak, name] {
                 if (AppModel* m = weak.lock()) m->listenToApp(name);
             }});
    }
    std::vector<ActionSection> sections{std::move(listenTo)};
    const std::vector<InputChoice>& choices = model.inputChoices.get();
    // With no inputs the whole section is left out, so no empty heading shows.
    if (!choices.empty()) {
        sections.push_back(
            {.title = "Inputs", .items = inputMenuItems(choices, input, [weak](const InputChoice& c) {
                                    if (AppModel* m = weak.lock()) m->switchToInput(c);
                                })});
    }
    return ActionsList{
        .sections = std::move(sections), .searchable = false, .width = kMenuWidth, .done = std::move(done)};
}

// [SECTION] State

std::uint64_t SongChip::State::retune() {
    // A new number makes every pending end stale. If a second change comes while the end of token
    // 1 is still waiting, the token is 2, and the end of 1 no longer matches in retuneEnded.
    ++retuneToken;
    retuning = true;
    dot.animate(0, Animation::tapSpring);
    return retuneToken;
}

void SongChip::State::retuneEnded(std::uint64_t token) {
    // Without this test the end of an earlier change would bring the dot back too soon after a
    // later one.
    if (token != retuneToken) return;
    retuning = false;
}

// [SECTION] Drawing

float SongChip::width(const AppModel& model) {
    const FontFace face = Font::ui13();
    // Adds up the same texts and gaps that show walks through with x: the two tabs with their "/",
    // then the double gap before the mode's own parts. A change to the layout in show needs the
    // same change here.
    float w = face.measure("Song").x + face.measure("/").x + face.measure("Listen").x + 2 * TabRow::kSpacing +
              2 * kSpacing;
    if (model.listening.get()) {
        w += LivePulseDot::kSize + kSpacing + labelWidth(face, listenLine(model));
        if (model.listenState() == AppModel::ListenState::notAllowed)
            w += kSpacing + face.measure("Allow \u203a").x;
        // Three gaps: one before "/", one after it and one between the arrows.
        if (model.remoteApp())
            w += 3 * kSpacing + face.measure("/").x + face.measure("\u2190").x + face.measure("\u2192").x;
        return w;
    }
    const std::size_t n = model.playlist.get().size();
    if (n == 0) return w + face.measure(kAddTitle).x;
    return w + face.measure("\u2190").x + face.measure("\u2192").x + face.measure("/").x + 3 * kSpacing +
           face.measure(positionText(model.index.get(), n)).x;
}

const SongChip::Drawn& SongChip::lastDrawn() { return drawnChip(); }

// Works in a fixed order: compare the model with the kept state, step the springs, then draw from
// left to right with x as the running edge. Reacting before drawing lets a change of source hide
// the dot and swap the line in the same frame.
void SongChip::show(AppModel& model, const char* id) {
    KitContext& kit = KitContext::current();
    const Theme theme = kit.theme();
    const FontFace face = Font::ui13();
    ImGui::PushID(id);
    // Taken after PushID, so chips shown under different ids keep separate states.
    const ImGuiID stateKey = ImGui::GetID("state");
    State& st = kit.state<State>(stateKey);
    // Starts fresh each frame, so parts that are not drawn keep their defaults in the record.
    Drawn drawn;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float top = lineTop(origin.y);
    // Read once for the whole frame: when a tab changes the mode, the rest of this frame still
    // draws the mode it began with.
    const bool listening = model.listening.get();
    const std::size_t n = model.playlist.get().size();
    // The callbacks below capture this instead of the reference, and each locks it before touching
    // the model.
    AppModel::Weak weak = model.weak();

    // Reactions: the list closes when the last song goes; a new source retunes the live dot.
    const std::string key = listenKey(model);
    const ListenLine line = listenLine(model);
    // The first frame only takes note of the source, list and line, so a chip that has just
    // appeared does not retune or fade.
    if (!st.appeared) {
        st.appeared = true;
        st.listenKey = key;
        st.empty = n == 0;
        st.line = line;
    } else {
        // Acts only on the step from some songs to none. It clears the flag, so adding songs later
        // does not reopen the list by itself.
        if (n == 0 && !st.empty) st.showingList = false;
        st.empty = n == 0;
        if (key != st.listenKey) {
            st.listenKey = key;
            // Changes the token and starts hiding the dot; the token then goes with the task that
            // ends this retune.
            const std::uint64_t token = st.retune();
            State* held = &st;
            // The task points straight into the chip's state, so it is filed under that state's
            // own key.
            kit.after(stateKey, kRetune, [held, token] { held->retuneEnded(token); });
            // The line of the new source replaces the old one: it leaves upwards, the new one follows.
            st.leavingLine = st.line;
            // Starts the old line at full opacity even if it was still coming in itself.
            st.lineOut.jump(1);
            st.lineOut.animate(0, Animation::tapSpring);
            // Holds the new line invisible until lineEnters.
            st.lineIn.jump(0);
            // Each change sets the time anew: changes at 10.00 and 10.10 bring the line in at
            // 10.24, not 10.14.
            st.lineEnters = kit.now() + kLineDelay;
            st.lineEntering = true;
        }
        // Has to come after the branch above, which takes the old value for leavingLine. When only
        // the text or state of the same source changes, the line is replaced at once with no fade.
        st.line = line;
    }
    // The flag makes this happen once per change; without it the spring would be started again
    // every frame.
    if (st.lineEntering && kit.now() >= st.lineEnters) {
        st.lineEntering = false;
        st.lineIn.animate(1, Animation::softSpring);
    }
    st.lineIn.step(kit.deltaTime());
    st.lineOut.step(kit.deltaTime());
    // Tests the movement as well as the value, since a spring can pass through 0 before it has
    // settled.
    if (st.leavingLine && st.lineOut.value() <= 0.001 && !st.lineOut.moving()) st.leavingLine.reset();
    const double dotTarget = dotOpacity(st.retuning, model.listenSounding());
    // Starts a spring only when the target differs, not on every frame: a fast one for hiding, a
    // gentler one for sound coming and going.
    if (st.dot.target() != dotTarget)
        st.dot.animate(dotTarget, st.retuning ? Animation::tapSpring : Animation::uiSpring);
    st.dot.step(kit.deltaTime());

    // The pop at the end stands under the same test, so the font stack stays balanced when the
    // face has no font.
    if (face.font) ImGui::PushFont(face.font);
    float x = origin.x;

    // The mode: the two tabs, with the listening note hanging from them.
    drawn.tabs = true;
    ImGui::SetCursorScreenPos({x, top});
    TabPath<bool>{.items = {false, true},
                  .title = [](const bool& on) { return std::string(on ? "Listen" : "Song"); },
                  .selection = listening,
                  .onSelect =
                      [weak](const bool& on) {
                          AppModel* m = weak.lock();
                          if (!m) return;
                          if (on)
                              m->startListening();
                          else
                              m->stopListening();
                      }}
        .show("mode");
    // Read right after the tabs, because ImGui reports only the last item and the next one would
    // replace it.
    const ImVec2 tabsMin = ImGui::GetItemRectMin(), tabsMax = ImGui::GetItemRectMax();
    {
        // The tabs are one item, so their centres come from the text widths at its two ends: with
        // the item from 100 to 190 and "Song" 30 wide, the first centre is at 115.
        const float songWidth = face.measure("Song").x;
        drawn.songTab = {tabsMin.x + songWidth / 2, (tabsMin.y + tabsMax.y) / 2};
        drawn.listenTab = {tabsMax.x - face.measure("Listen").x / 2, (tabsMin.y + tabsMax.y) / 2};
        // HoveredIdTimer is an internal ImGui field, hence imgui_internal.h; the help waits until
        // an item has been hovered for half a second.
        if (ImGui::IsMouseHoveringRect(tabsMin, tabsMax) && ImGui::IsWindowHovered() &&
            ImGui::GetCurrentContext()->HoveredIdTimer >= 0.5)
            ImGui::SetTooltip("%s", kModeHelp);
    }
    x = tabsMax.x + 2 * kSpacing;
    const bool expanded = model.expanded.get();
    if (model.listenIntro.get() && !expanded) {
        drawn.listenNote = true;
        // Hangs the note 80 % along the tabs, towards "Listen": tabs from 100 to 200 put it at
        // 180.
        ListenNote::present(model, {tabsMin.x + (tabsMax.x - tabsMin.x) * 0.8f, tabsMax.y + 2});
    }

    const float mid = origin.y + chip::kHeight / 2;
    if (listening) {
        drawn.listening = true;
        // The live dot, hidden while the source changes.
        drawn.dotOpacity = dotTarget;
        // Multiplies the alpha already in force, so a fade around the chip still applies. The
        // clamp is there because a spring can overshoot its target.
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * static_cast<float>(std::clamp(
                                                                               st.dot.value(), 0.0, 1.0)));
        ImGui::SetCursorScreenPos({x, mid - LivePulseDot::kSize / 2});
        LivePulseDot{.pulse = Pulse::beat}.show();
        ImGui::PopStyleVar();
        x += LivePulseDot::kSize + kSpacing;

        // The listen button: icon, line and "⌄", opening the listen menu.
        const float width = labelWidth(face, line);
        const ImVec2 buttonMin{x, origin.y};
        const std::optional<std::string> icon = iconKey(model);
        const bool reduce = kit.reduceMotion();
        ImGui::SetCursorScreenPos(buttonMin);
        DropdownButton{
            .trailing = false,
            .help = kListenHelp,
            .labelSize = {width, chip::kHeight},
            .label =
                [&](ImVec2 at, bool) {
                    // This callback captures the locals of show by reference, so it may only run
                    // during this call; the content callback below captures by value.
                    float lx = at.x;
                    ImGui::SetCursorScreenPos({lx, mid - ListenIcon::kSide / 2});
                    ListenIcon::show("icon", icon);
                    lx += ListenIcon::kSide + kSongChipIconGap + kLabelSpacing;
                    const float textTop = lineTop(at.y);
                    const double in = std::clamp(st.lineIn.value(), 0.0, 1.0);
                    const double out = std::clamp(st.lineOut.value(), 0.0, 1.0);
                    // With reduced motion the lines only fade and stay in place.
                    const float rise = reduce ? 0 : kLineRise;
                    if (st.leavingLine)
                        drawLine(face, theme, *st.leavingLine,
                                 {lx, textTop - rise * static_cast<float>(1 - out)}, out);
                    // At 0.25 the new line is 3.75 points below its place; the old one at the same
                    // opacity is 3.75 above.
                    drawLine(face, theme, line, {lx, textTop + rise * static_cast<float>(1 - in)}, in);
                    lx += lineWidth(face, line) + kLabelSpacing;
                    Painter::window().text(face, {lx, textTop - kChevronRaise}, kSongChipChevron,
                                           chip::inkTowardsBg(theme, chip::kFaint));
                },
            .content =
                [weak,
                 list = std::make_shared<std::optional<ActionsList>>()](const Dropdown::CloseAction& close) {
                    // Builds the menu on the first call and keeps it. The shared pointer lets
                    // copies of this callback use one list instead of each building its own.
                    if (!*list) {
                        AppModel* m = weak.lock();
                        if (!m) return;
                        *list = listenMenu(*m, close);
                    }
                    (*list)->show("listen menu");
                }}
            .show("listen");
        drawn.line = line;
        drawn.listenButton = {x + width / 2, mid};
        if (model.inputIntro.get() && !expanded) {
            drawn.inputNote = true;
            InputNote::present(model, {x + width * 0.3f, origin.y + chip::kHeight});
        }
        x += width + kSpacing;

        // "Allow ›" while the input may not be heard: the desktop's sound settings.
        if (model.listenState() == AppModel::ListenState::notAllowed) {
            drawn.allowShown = true;
            drawn.allowHelp = kAllowHelp;
            ImGui::SetCursorScreenPos({x, top});
            GlyphButton{.glyph = "Allow \u203a",
                        .help = kAllowHelp,
                        .dim = false,
                        .action =
                            [weak] {
                                if (AppModel* m = weak.lock()) m->openMicrophoneSettings();
                            }}
                .show("allow");
            drawn.allow = centreOf(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            // Measures the same text that the button draws and that width() adds; all three have
            // to agree.
            x += face.measure("Allow \u203a").x + kSpacing;
        }

        // "/ ← →" for a player that takes track commands.
        if (const std::optional<MusicApp> app = model.remoteApp()) {
            drawn.remoteArrows = true;
            const std::string name = displayName(*app);
            chip::rowText(face, x, origin.y, "/", chip::inkTowardsBg(theme, chip::kFaint));
            x += face.measure("/").x + kSpacing;
            ImGui::SetCursorScreenPos({x, top});
            GlyphButton{.glyph = "\u2190",
                        .help = "Previous track in " + name + " (Ctrl+Left)",
                        .dim = false,
                        .action =
                            [weak] {
                                if (AppModel* m = weak.lock()) m->skipSong(-1);
                            }}
                .show("previous track");
            drawn.previous = centreOf(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            x += face.measure("\u2190").x + kSpacing;
            ImGui::SetCursorScreenPos({x, top});
            GlyphButton{.glyph = "\u2192",
                        .help = "Next track in " + name + " (Ctrl+Right)",
                        .dim = false,
                        .action =
                            [weak] {
                                if (AppModel* m = weak.lock()) m->skipSong(1);
                            }}
                .show("next track");
            drawn.next = centreOf(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            // No gap follows, as this is the last part while listening.
            x += face.measure("\u2192").x;
        }
    } else if (n > 0) {
        // The songs: the arrows, "/" and the position, which opens the playlist.
        drawn.arrowsDim = n < 2;
        ImGui::SetCursorScreenPos({x, top});
        GlyphButton{.glyph = "\u2190",
                    .help = "Previous song (Ctrl+Left)",
                    .dim = n < 2,
                    .action =
                        [weak] {
                            if (AppModel* m = weak.lock()) m->skipSong(-1);
                        }}
            .show("previous");
        drawn.previous = centreOf(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        x += face.measure("\u2190").x + kSpacing;
        ImGui::SetCursorScreenPos({x, top});
        GlyphButton{.glyph = "\u2192",
                    .help = "Next song (Ctrl+Right)",
                    .dim = n < 2,
                    .action =
                        [weak] {
                            if (AppModel* m = weak.lock()) m->skipSong(1);
                        }}
            .show("next");
        drawn.next = centreOf(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        x += face.measure("\u2192").x + kSpacing;
        chip::rowText(face, x, origin.y, "/", chip::inkTowardsBg(theme, chip::kFaint));
        x += face.measure("/").x + kSpacing;

        const std::string text = positionText(model.index.get(), n);
        drawn.position = text;
        bool appeared = false;
        // Kept under the chip's id across frames. `appeared` tells follow whether this state is
        // new.
        TextFade& fade = kit.state<TextFade>(ImGui::GetID("position text"), &appeared);
        fade.follow(text, appeared, kit.deltaTime());
        const ImVec2 size = face.measure(text);
        ImGui::SetCursorScreenPos({x, top});
        const bool clicked = QuietButtonStyle{}.button("position", size, [&](ImVec2 at) {
            Painter painter = Painter::window();
            const double shown = fade.opacity();
            // The numbers count upwards: the old one leaves upwards as the new one comes from below.
            const float rise = kit.reduceMotion() ? 0 : 4;
            // At 0.25 the old number is 1 point up at opacity 0.75, and the new one 3 points below
            // its place at 0.25.
            if (fade.crossing())
                painter.text(face, {at.x, at.y - rise * static_cast<float>(shown)}, fade.previous, theme.ink,
                             1 - shown);
            painter.text(face, {at.x, at.y + rise * static_cast<float>(1 - shown)}, text, theme.ink, shown);
        });
        chip::helpTip(kListHelp);
        drawn.positionCentre = centreOf(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        // Only flips the flag; the presenter below, given the same flag, shows the list.
        if (clicked) st.showingList = !st.showingList;
        DropdownPresenter{.trailing = false,
                          .panel =
                              [weak, theme] {
                                  // The view is built for this one call from the locked model and
                                  // the theme captured by value, so nothing keeps a reference to
                                  // the model between frames.
                                  if (AppModel* m = weak.lock()) PlaylistView{*m, theme}.show();
                              }}
            .attach("playlist", st.showingList);
    } else {
        drawn.addButton = true;
        ImGui::SetCursorScreenPos({x, top});
        GlyphButton{.glyph = kAddTitle,
                    .help = kAddHelp,
                    .dim = false,
                    .action =
                        [weak] {
                            if (AppModel* m = weak.lock()) m->pickSongs();
                        }}
            .show("add");
        drawn.add = centreOf(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        // With no list to show, its dropdown goes too.
        DropdownPresenter{.trailing = false, .panel = nullptr}.attach("playlist", st.showingList);
    }
    if (face.font) ImGui::PopFont();
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({std::max(x - origin.x, 1.0f), chip::kHeight});
    ImGui::PopID();
    // Taken at the end, so a click on the position in this frame is already counted.
    drawn.showingList = st.showingList;
    drawn.retuning = st.retuning;
    drawnChip() = drawn;
}

}  // namespace tessaron
