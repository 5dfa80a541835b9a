// [SECTION] Choosing, using, the tile's menu, showing and deleting a file
// [SECTION] The tile
// [SECTION] The apply pane
//
// The pane's rows are worked out each frame from the model and the browser's choices; a row the pane does
// not show still passes a fixed value when the template is used (see use()).
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

#include "app/app_model.h"
#include "cards/action_menu_items.h"
#include "cards/actions_list.h"
#include "cards/setting_rows.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "kit/theme.h"
#include "kit/with_spring.h"
#include "onboarding/templates_view.h"
#include "platform/core/haptics.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

// Heights and gaps here feed paneHeight() as well as the drawing, so a change to one moves the
// measured size and the drawn layout together.
constexpr float kPicture = 116;  // points: a tile's picture area's height
constexpr float kPictureCorner = 6;
constexpr float kTileSpacing = 9;
constexpr float kTemplatesViewPaneDot = 8;  // points: a palette dot's diameter
constexpr float kDotGap = 3;
constexpr float kPanePadX = 28, kPanePadY = 20, kPaneColumns = 28;
// The name is cut and the blurb wrapped to this width, so the choices start at a fixed 28 + 300 +
// 28 = 356 points from the pane's left edge.
constexpr float kPaneHeader = 300;  // points: the pane's first column
constexpr float kRowHeight = 30;    // points: a choice row at least
constexpr float kTemplatesViewPaneRowGap = 4;
constexpr float kTemplatesViewPaneRowSpacing = 12;
constexpr float kSentence = 240;  // points a sentence may take before it wraps
// Shared by the tile's menu, the measuring in paneHeight() and the key in drawPane(), so the key
// is measured with the very words it shows.
constexpr const char* kUse = "Use Template";

std::string_view groundName(SourceKind kind) {
    switch (kind) {
        case SourceKind::ground:
            return "Ground";
        case SourceKind::aura:
            return "Aura";
        case SourceKind::picture:
            return "Picture";
        case SourceKind::space:
            return "3D";
    }
    // A value outside the four cases reads as "Ground"; without a default in the switch, a
    // compiler can warn when a newly added kind has no name above.
    return "Ground";
}

// A template made for the user's own picture: its source is a picture without a file of its own.
bool takesUsersPicture(const Template& t) {
    // A missing path and an empty one count alike. choiceRows() offers no Picture row for such a
    // template.
    return t.stack.source.kind == SourceKind::picture &&
           (!t.stack.source.mediaPath || t.stack.source.mediaPath->empty());
}

// The pane's blurb broken into lines of `width`: three at most, the last cut with "…" when more follows.
std::vector<std::string> blurbLines(const FontFace& face, const std::string& blurb, float width) {
    constexpr std::size_t kMost = 3;
    const std::vector<std::string_view> lines = wrappedLines(face, blurb, width);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size() && i < kMost; ++i) {
        if (i + 1 == kMost && lines.size() > kMost) {
            // The third line is cut from everything that is left, not from its own words, so that
            // the text runs to the full width before the "…". For a blurb of five lines, lines one
            // and two go out whole and the third starts where line three starts and is cut there.
            // The subtraction needs wrappedLines() to give views into `blurb` itself.
            const std::string rest(blurb.substr(static_cast<std::size_t>(lines[i].data() - blurb.data())));
            out.push_back(tailTruncated(face, rest, width));
        } else {
            out.emplace_back(lines[i]);
        }
    }
    return out;
}

// One tile's memory between frames, held by the kit under the tile's id. The two flags tell a
// picture that was ready at the first draw, which shows at once, from one that came later, which
// fades in.
struct TileState {
    Animated fade;  // the picture's opacity
    bool hadPicture = false;
    bool first = true;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// [SECTION] Choosing, using, the tile's menu, showing and deleting a file

void TemplatesView::choose(const Template& t) {
    // The tap goes at once, before the frame that shows the choice.
    KitContext::current().haptics().perform(Haptics::Pattern::alignment);
    // Only the id is stored, so the choice doesn't point into the model's list, which use() and
    // deleteTemplate() may replace.
    Animation::withSpring(Animation::tapSpring, [&] { m_state.chosen = t.id; });
}

// Turns the pane's choices into what applyTemplate() is told to bring. With no saved scenes there
// is nothing to lose, so the template's scenes come along even while the choice says to keep one's
// own: with 3 in the template and 0 saved the flag is true, with 3 and 5 it follows
// `replaceScenes`. A template without scenes never sets it.
TemplatesView::UseFlags TemplatesView::useFlags(const Template& t) const {
    return {
        .palette = m_state.usePalette && t.palette != m_model.themeInUse(),
        .scenes = Template::sceneCount(t) >= 1 && (m_state.replaceScenes || m_model.savedSceneCount() == 0),
        .ground = m_state.useItsGround};
}

void TemplatesView::use(const Template& t) {
    const UseFlags flags = useFlags(t);
    const Template chosen = t;  // the model replaces the list it may come from
    Animation::withSpring(Animation::uiSpring,
                          [&] { m_model.applyTemplate(chosen, flags.palette, flags.scenes, flags.ground); });
}

// The actions hold their own copy of the template, because running one can replace the list that
// `t` comes from. They also hold a plain `this`, so the view has to outlive the menu.
std::vector<ActionSection> TemplatesView::tileMenu(const Template& t) {
    std::vector<ActionSection> sections{
        ActionSection{.items = {CardAction{.title = kUse, .run = [this, t] { use(t); }}}}};
    // Only the user's own templates get the file actions; deleteTemplate() checks the same flag
    // again for itself.
    if (t.mine)
        sections.push_back(ActionSection{
            .items = {CardAction{.title = "Show in Folder", .run = [this, t] { showInFolder(t); }},
                      CardAction{.title = "Delete Template", .run = [this, t] { deleteTemplate(t); }}}});
    return sections;
}

void TemplatesView::showInFolder(const Template& t) {
    // The file it was listed from, never a path made from its stored id.
    if (t.file.empty() || !reveal) return;
    // The opener runs on a thread of its own so that a slow one can't hold up the frame. The
    // thread is detached and may outlast this view, so it gets copies of the function and the path
    // and no reference to `this` or `t`.
    std::thread([run = reveal, path = t.file.string()] { run({path}); }).detach();
}

void TemplatesView::deleteTemplate(const Template& t) {
    if (!t.mine) return;
    // This has to come before loadMine() below, or the list read there would still hold the
    // deleted file.
    Template::trash(t);
    // The list is built anew, not edited: the built-in templates first, then the user's as they
    // are loaded now. `t` may live in the list that set() replaces, so nothing reads it after that
    // call.
    std::vector<Template> list = Template::builtIn();
    std::vector<Template> mine = Template::loadMine();
    list.insert(list.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
    m_model.templates.set(std::move(list));
}

std::string TemplatesView::countsLine(const Template& t) {
    // The base layer isn't in `upper`, so the count starts at 1 and the plural begins at 2. With
    // two upper layers, 5 cards and 3 scenes the line reads "3 layers · 5 effects · 3 scenes".
    const std::size_t layers = 1 + t.stack.upper.size();
    return std::to_string(layers) + " layer" + (layers >= 2 ? "s" : "") + " \u00B7 " +
           std::to_string(t.stack.allCards().size()) + " effects \u00B7 " + std::to_string(t.scenes.size()) +
           " scenes";
}

// Gives a row only where there is something to decide, so the result may be empty. The titles and
// the order of the two tabs are a contract with setChoice(), which reads them back. Both
// drawPane() and paneHeight() call this, so the pane is measured with the rows it draws.
std::vector<TemplatesView::ChoiceRow> TemplatesView::choiceRows(const Template& t) const {
    std::vector<ChoiceRow> rows;
    const Theme& inUse = m_model.theme();
    const Theme& its = Theme::named(t.palette);
    // Here the first tab takes the template's palette; in the other two rows the first tab keeps
    // what the user has.
    if (its.id != inUse.id)
        rows.push_back({"Palette",
                        {"Use " + its.name, "Keep mine"},
                        m_state.usePalette ? 0 : 1,
                        "Yours is " + inUse.name + "."});
    const int n = Template::sceneCount(t);
    const auto m = m_model.savedSceneCount();
    // Both sides need a scene for a choice to exist. When only the template has some, useFlags()
    // takes them without asking.
    if (n >= 1 && m >= 1)
        rows.push_back({"Scenes",
                        {"Keep mine", "Replace"},
                        m_state.replaceScenes ? 1 : 0,
                        m_state.replaceScenes ? "Its " + std::to_string(n) + " replace your " +
                                                    std::to_string(m) + ". Undo brings them back."
                                              : "Your " + std::to_string(m) + " stay as they are."});
    // A picture source alone isn't enough: media must be there too, or there would be no picture
    // of the user's to keep.
    const bool stageShowsPicture =
        m_model.stack.get().source.kind == SourceKind::picture && m_model.media.get() != nullptr;
    if (stageShowsPicture && !takesUsersPicture(t))
        rows.push_back({"Picture",
                        {"Keep mine", "Use its"},
                        m_state.useItsGround ? 1 : 0,
                        m_state.useItsGround
                            ? "Its " + std::string(groundName(t.stack.source.kind)) + " takes layer 1."
                            : "Your picture stays on layer 1."});
    return rows;
}

// Rows are told apart by title, so a title changed in choiceRows() must change here as well, or
// picking a tab would do nothing. Tab 0 means the template's side for "Palette", tab 1 for
// "Scenes" and "Picture".
void TemplatesView::setChoice(const std::string& title, int tab) {
    if (title == "Palette") m_state.usePalette = tab == 0;
    if (title == "Scenes") m_state.replaceScenes = tab == 1;
    if (title == "Picture") m_state.useItsGround = tab == 1;
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The tile

void TemplatesView::drawTile(const Template& t, const Box& tile, bool isChosen) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const RGBA shadow = theme.keyShadow();
    const FontFace body = Font::ui13(), small = Font::ui10_5();
    Painter painter = Painter::window();
    // While the view is closed the tile can still be drawn, but a click no longer chooses, uses or
    // opens the menu.
    const bool live = m_model.templatesOpen.get();

    // The picture area: the preview filling it (cut to its corners), or a spinner until it comes.
    const Box area{tile.min, {tile.max.x, tile.min.y + kPicture}};
    painter.rect(area.min, area.max, theme.stage, 1, kPictureCorner);
    TileState& st = kit.state<TileState>(ImGui::GetID("##tile"));
    const unsigned texture = m_model.templatePreviews->texture(t.id);
    if (texture != 0 && !st.hadPicture) {
        // A picture there at the first showing is simply there; one that arrives fades in.
        if (st.first)
            st.fade.jump(1);
        else
            st.fade.animate(1, Animation::uiSpring);
    }
    st.hadPicture = texture != 0;
    st.first = false;
    st.fade.step(kit.deltaTime());
    if (texture != 0) {
        // Scaled to fill and centred: the overflow is cut off.
        const float scale = std::max(area.width() / 480.0f, area.height() / 300.0f);
        // The preview is taken as 480 by 300. In an area 200 wide the scale is max(0.417, 0.387) =
        // 0.417, so u is 1 and v is 116 / 125 = 0.928: the full width shows and v runs from 0.036
        // to 0.964. At 160 wide the height decides and the sides are cut instead.
        const float u = area.width() / (480.0f * scale), v = area.height() / (300.0f * scale);
        const ImVec2 uv0{(1 - u) / 2, (1 - v) / 2}, uv1{(1 + u) / 2, (1 + v) / 2};
        // The clamp matters because the alpha is packed into one byte: a fade of 1.02 would give
        // 260, which wraps to 4 and all but hides the picture. The style's alpha is multiplied in
        // by hand, since ImGui doesn't apply it to a colour passed to the draw list.
        const double opacity = std::clamp(st.fade.value(), 0.0, 1.0) * ImGui::GetStyle().Alpha;
        ImGui::GetWindowDrawList()->AddImageRounded(
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), area.min, area.max, uv0, uv1,
            IM_COL32(255, 255, 255, static_cast<int>(255 * opacity)), kPictureCorner);
        // The image above went straight to ImGui's draw list, so it is handed to the kit's
        // recording separately. Corners and texture coordinates both run clockwise from the top
        // left and must keep the same order.
        Painter record(nullptr);
        record.record(kit.recording());
        record.premultipliedPolygon(0,
                                    {area.min, {area.max.x, area.min.y}, area.max, {area.min.x, area.max.y}},
                                    {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}}, st.fade.value(),
                                    reinterpret_cast<const void*>(static_cast<std::uintptr_t>(texture)));
    } else {
        // Eight dots round a circle, the brightest turning once a second.
        const ImVec2 c = area.centre();
        const double turn = std::fmod(kit.now(), 1.0);
        for (int i = 0; i < 8; ++i) {
            const double a = 2 * std::numbers::pi * (i / 8.0 + turn);
            const double lit = std::fmod(i / 8.0 + 1 - turn + 1, 1.0);
            painter.circle(
                {c.x + 7 * static_cast<float>(std::cos(a)), c.y + 7 * static_cast<float>(std::sin(a))}, 1.4f,
                theme.ink, 0.6 * (0.25 + 0.75 * lit));
        }
    }
    if (isChosen) {
        painter.outline(area.min, area.max, theme.ink, 1.5f, 1, kPictureCorner);
    } else {
        painter.outline(area.min, area.max, shadow.rgb, 0.5f, shadow.opacity * 0.6, kPictureCorner);
    }

    // The name, and the palette's dots at the right.
    const Theme& its = Theme::named(t.palette);
    const float nameY = area.max.y + kTileSpacing;
    const float nameHeight = body.measure("Ag").y;
    const float dotsWidth = 3 * kTemplatesViewPaneDot + 2 * kDotGap;
    // The dots take 3 × 8 + 2 × 3 = 30 points and 8 stay free beside them, so a tile 200 wide
    // leaves 162 for the name. The floor of 1 keeps the width positive on a very narrow tile.
    const float nameWidth = std::max(tile.width() - dotsWidth - 8, 1.0f);
    painter.text(body, {tile.min.x, nameY}, middleTruncated(body, t.name, nameWidth), theme.ink);
    float dx = tile.max.x - dotsWidth;
    for (const RGB& colour : {its.bg, its.ink, its.live}) {
        const ImVec2 centre{dx + kTemplatesViewPaneDot / 2, nameY + nameHeight / 2};
        painter.circle(centre, kTemplatesViewPaneDot / 2, colour);
        painter.outline({centre.x - kTemplatesViewPaneDot / 2, centre.y - kTemplatesViewPaneDot / 2},
                        {centre.x + kTemplatesViewPaneDot / 2, centre.y + kTemplatesViewPaneDot / 2},
                        shadow.rgb, 0.5f, shadow.opacity * 0.6, kTemplatesViewPaneDot / 2);
        dx += kTemplatesViewPaneDot + kDotGap;
    }
    // The effects line.
    const float effectsY = nameY + nameHeight + kTileSpacing;
    painter.text(small, {tile.min.x, effectsY},
                 middleTruncated(small, Template::effectsLine(t), tile.width()),
                 theme.ink.movedTowards(theme.bg, 0.38));

    // The whole tile takes clicks: a click chooses, a double-click uses, a right click opens the menu.
    ImGui::SetCursorScreenPos(tile.min);
    // ImGui asserts on an invisible button of zero size, hence the floor of 1 on both sides.
    ImGui::InvisibleButton("##hit", {std::max(tile.width(), 1.0f), std::max(tile.height(), 1.0f)},
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const bool hovered = ImGui::IsItemHovered();
    // The double-click is asked for first because ImGui reports its second press as a click too;
    // the other way round, it would only choose again. The first press has already chosen the tile
    // by then.
    if (live && hovered && ImGui::IsMouseDoubleClicked(0)) {
        use(t);
    } else if (live && hovered && ImGui::IsMouseClicked(0)) {
        choose(t);
    }
    // OpenPopup() runs once, on the release, while BeginPopup() is asked each frame and answers
    // true as long as the menu is open. Both need the same id stack, so they stay at one level
    // here.
    if (live && hovered && ImGui::IsMouseReleased(1)) ImGui::OpenPopup("##tile menu");
    MenuPopupStyle style;
    if (ImGui::BeginPopup("##tile menu")) {
        ActionMenuItems{tileMenu(t)}.show();
        ImGui::EndPopup();
    }
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The apply pane

float TemplatesView::paneHeight(const Template& t, float) const {
    const FontFace body = Font::ui13(), small = Font::ui10_5(), display = Font::glyphic17();
    float header =
        display.measure(middleTruncated(display, t.name, kPaneHeader)).y + 6 + small.measure("Ag").y;
    if (!t.blurb.empty())
        header +=
            6 + static_cast<float>(blurbLines(small, t.blurb, kPaneHeader).size()) * small.measure("Ag").y;
    float choices = 0;
    for (const ChoiceRow& row : choiceRows(t)) {
        const float sentence = static_cast<float>(std::min<std::size_t>(
                                   wrappedLines(small, row.sentence, kSentence).size(), 2)) *
                               small.measure("Ag").y;
        // The gap comes only between rows: three rows of the least height give 30 + 4 + 30 + 4 +
        // 30 = 98, and so a pane of at least 138.
        choices += (choices > 0 ? kTemplatesViewPaneRowGap : 0) +
                   std::max({kRowHeight, sentence, body.measure("Ag").y});
    }
    // The first 10 is the key's padding, 5 above and 5 below; the second is the space between the
    // key and "Cancel".
    const float buttons = body.measure(kUse).y + 10 + 10 + body.measure("Cancel").y;
    return kPanePadY + std::max({header, choices, buttons}) + kPanePadY;
}

void TemplatesView::drawPane(const Template& t, const Box& pane) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.66);
    const FontFace body = Font::ui13(), small = Font::ui10_5(), display = Font::glyphic17();
    const float lineSmall = small.measure("Ag").y;
    Painter painter = Painter::window();
    // `m_drawn` keeps what this frame put on screen: the template's id here, and below the boxes
    // of the name and the two buttons.
    m_drawn.pane = t.id;
    const bool live = m_model.templatesOpen.get();

    // The header: name, blurb, counts.
    float x = pane.min.x + kPanePadX;
    float y = pane.min.y + kPanePadY;
    // The name fits the header's column, as the blurb under it does.
    const std::string name = middleTruncated(display, t.name, kPaneHeader);
    painter.text(display, {x, y}, name, theme.ink);
    m_drawn.paneName = Box{{x, y}, {x + display.measure(name).x, y + display.measure(name).y}};
    y += display.measure(name).y + 6;
    if (!t.blurb.empty()) {
        for (const std::string& line : blurbLines(small, t.blurb, kPaneHeader)) {
            painter.text(small, {x, y}, line, quiet);
            y += lineSmall;
        }
        y += 6;
    }
    painter.text(small, {x, y}, countsLine(t), faint);
    x += kPaneHeader + kPaneColumns;

    // The choices.
    if (body.font) ImGui::PushFont(body.font);
    // Back to the top: the choices are a second column beside the header, not a continuation of
    // it.
    y = pane.min.y + kPanePadY;
    // A pick waits here until all rows are drawn, and is dropped if the view is no longer open. It
    // holds a copy of the title because the rows are gone once the loop ends.
    std::optional<std::pair<std::string, int>> picked;
    for (const ChoiceRow& row : choiceRows(t)) {
        const std::vector<std::string_view> lines = wrappedLines(small, row.sentence, kSentence);
        // The limit of two lines has to match the one in paneHeight(), or the rows would outgrow
        // the pane.
        const std::size_t shownLines = std::min<std::size_t>(lines.size(), 2);
        const float height = std::max({kRowHeight, static_cast<float>(shownLines) * lineSmall});
        const float mid = y + height / 2;
        // "##label" and "##tabs" recur in each row; the title on the id stack keeps their ids
        // apart.
        ImGui::PushID(row.title.c_str());
        const RowLabel label{.title = row.title};
        ImGui::SetCursorScreenPos({x, mid - label.size().y / 2});
        label.show("##label");
        float cx = x + label.size().x + kTemplatesViewPaneRowSpacing;
        ImGui::SetCursorScreenPos({cx, mid - body.size / 2});
        TabPath<int>{.items = {0, 1},
                     .title = [&row](const int& i) { return row.tabs[static_cast<std::size_t>(i)]; },
                     .selection = row.selected,
                     .onSelect =
                         [&](const int& i) {
                             picked = {row.title, i};
                         }}
            .show("##tabs");
        // Without spacing, SameLine() leaves the cursor right where the tabs ended, which is how
        // their width is learnt. Only x is taken from it; the sentence gets its height from `mid`.
        ImGui::SameLine(0, 0);
        cx = ImGui::GetCursorScreenPos().x + kTemplatesViewPaneRowSpacing;
        float sy = mid - static_cast<float>(shownLines) * lineSmall / 2;
        for (std::size_t i = 0; i < shownLines; ++i) {
            painter.text(small, {cx, sy}, lines[i], faint);
            sy += lineSmall;
        }
        ImGui::PopID();
        y += height + kTemplatesViewPaneRowGap;
    }
    if (live && picked) setChoice(picked->first, picked->second);

    // The keys at the right: "Use Template" on a key, "Cancel" under it.
    const ImVec2 useSize = body.measure(kUse);
    const KeyStyle key{.padding = {.top = 5, .leading = 10, .bottom = 5, .trailing = 10}};
    // The 20 added here and the 10 added to the height below are the key's padding on both sides,
    // so `useKey` covers the whole key and not just its label.
    const float useWidth = useSize.x + 20;
    const ImVec2 useMin{pane.max.x - kPanePadX - useWidth, pane.min.y + kPanePadY};
    m_drawn.useKey = Box{useMin, {useMin.x + useWidth, useMin.y + useSize.y + 10}};
    ImGui::SetCursorScreenPos(useMin);
    const bool usePressed = key.button("##use", useSize, [&](ImVec2 at) {
        Painter label = Painter::window();
        label.text(body, at, kUse, theme.ink);
    });
    const ImVec2 cancelSize = body.measure("Cancel");
    const ImVec2 cancelMin{pane.max.x - kPanePadX - cancelSize.x, m_drawn.useKey->max.y + 10};
    m_drawn.cancel = Box{cancelMin, {cancelMin.x + cancelSize.x, cancelMin.y + cancelSize.y}};
    ImGui::SetCursorScreenPos(cancelMin);
    bool cancelled = false;
    GlyphButton{.glyph = "Cancel", .help = kCloseHelp, .dim = false, .action = [&] { cancelled = true; }}
        .show("##cancel");
    if (body.font) ImGui::PopFont();
    // The presses are acted on last, with the drawing done and the font popped, since using the
    // template may replace the list that `t` comes from.
    if (live && usePressed) use(t);
    if (live && cancelled) close();
}

}  // namespace tessaron
