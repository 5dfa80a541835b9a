// The panel is drawn from the model each frame. A click or a × is kept until the whole panel is drawn
// and run then, so the rows never change under the loop that draws them. The rows' hover is told by their
// rectangles rather than by ImGui's one hovered item, so that the × over a row never takes the row's own
// hover away; rows are named by their occurrence ids, so a file listed twice makes two rows.
#include "window/listening/playlist_view.h"

#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/app_model.h"
#include "cards/live_dots.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "kit/text_direction.h"
#include "kit/tip_beside.h"
#include "kit/values/time_texts.h"
#include "kit/with_spring.h"
#include "window/stage/chip_parts.h"
#include "window/util/occurrence_ids.h"

namespace tessaron {

namespace fs = std::filesystem;

namespace {

constexpr float kInset = 6;                    // points above the first row and below the last
constexpr float kPadding = 14;                 // points left and right of rows and the footer
constexpr float kPlaylistViewRowSpacing = 10;  // points between a row's parts
constexpr float kPlaylistViewMinGap = 8;       // points at least between the line and the trailing item

std::optional<PlaylistView::Drawn>& drawnList() {
    static std::optional<PlaylistView::Drawn> drawn;
    return drawn;
}

struct PanelState {
    std::optional<std::int64_t> hovered;
    std::map<std::int64_t, bool> inside;  // whether the pointer was over each row last frame
};

struct PlaylistViewRowState {
    Animated lit;      // the hover's background
    Animated current;  // the current song's ink
};

}  // namespace

float PlaylistView::listHeight(std::size_t count) {
    return std::min(static_cast<float>(count) * kRowHeight + 2 * kInset, kListCap);
}

bool PlaylistView::scrolls(std::size_t count) { return static_cast<float>(count) * kRowHeight > kListCap; }

std::string PlaylistView::line(const SongTags& tags) {
    if (!tags.artist) return tags.title;
    return tags.title + "  " + *tags.artist;
}

void PlaylistView::hoverChanged(std::optional<std::int64_t>& hovered, std::int64_t position, bool inside) {
    if (inside) {
        hovered = position;
    } else if (hovered == position) {
        hovered.reset();
    }
}

void PlaylistView::rowClicked(AppModel& model, std::int64_t position) {
    const auto n = static_cast<std::int64_t>(model.playlist.get().size());
    if (position < 0 || position >= n) return;
    if (position == model.index.get()) {
        if (!model.player->isPlaying()) model.playPause();
        return;
    }
    model.loadSong(position, true);
}

void PlaylistView::removeClicked(AppModel& model, std::optional<std::int64_t>& hovered,
                                 std::int64_t position) {
    hovered.reset();
    Animation::withSpring(Animation::uiSpring, [&] { model.removeSong(position); });
}

const std::optional<PlaylistView::Drawn>& PlaylistView::lastDrawn() { return drawnList(); }

void PlaylistView::show() const {
    KitContext& kit = KitContext::current();
    ThemeScope scope(theme);
    const FontFace body = Font::ui13(), mono = Font::mono12();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::PushID("playlist view");
    bool appeared = false;
    PanelState& state = kit.state<PanelState>(ImGui::GetID("state"), &appeared);
    Drawn drawn;
    std::function<void()> act;  // run once the panel is drawn

    const std::vector<fs::path> songs = model.playlist.get();
    const std::vector<std::string> ids = occurrenceIDs(songs);
    const std::int64_t index = model.index.get();
    const bool playing = model.player->isPlaying();
    const float height = listHeight(songs.size());
    drawn.listHeight = height;
    drawn.scrollBar = scrolls(songs.size());

    ImGui::SetCursorScreenPos(origin);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, drawn.scrollBar ? 6.0f : 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoBackground | (drawn.scrollBar ? 0 : ImGuiWindowFlags_NoScrollbar);
    ImGui::BeginChild("list", {kWidth, height}, false, flags);
    const bool listHovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                                    ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy({width, kInset});
    Painter rows = Painter::window();
    for (std::size_t p = 0; p < songs.size(); ++p) {
        const auto position = static_cast<std::int64_t>(p);
        ImGui::PushID(ids[p].c_str());
        const ImVec2 top = ImGui::GetCursorScreenPos();
        const ImVec2 rowMax{top.x + width, top.y + kRowHeight};
        const bool current = position == index;
        const SongTags tags = model.songTagsFor(songs[p]);
        Row row{.id = ids[p],
                .number = twoDigits(position + 1),
                .line = line(tags),
                .centre = {top.x + width / 2, top.y + kRowHeight / 2},
                .current = current};
        const bool inside = listHovered && ImGui::IsMouseHoveringRect(top, rowMax, false);
        bool& was = state.inside[position];
        if (inside != was) {
            hoverChanged(state.hovered, position, inside);
            was = inside;
        }
        const bool hovered = state.hovered == position;
        row.hovered = hovered;

        // The background and the current song's ink, eased.
        bool fresh = false;
        PlaylistViewRowState& rs = kit.state<PlaylistViewRowState>(ImGui::GetID("row state"), &fresh);
        if (fresh) {
            rs.lit.jump(hovered ? 1 : 0);
            rs.current.jump(current ? 1 : 0);
        } else {
            if (rs.lit.target() != (hovered ? 1 : 0)) rs.lit.animate(hovered ? 1 : 0, Animation::tapSpring);
            if (rs.current.target() != (current ? 1 : 0))
                rs.current.animate(current ? 1 : 0, Animation::uiSpring);
        }
        rs.lit.step(kit.deltaTime());
        rs.current.step(kit.deltaTime());
        rows.rect(top, rowMax, theme.bg.movedTowards(theme.chip, std::clamp(rs.lit.value(), 0.0, 1.0)));

        // The trailing item first: the × takes the pointer before the row under it.
        const float markWidth = body.measure("\u00d7").x;
        const float markLeft = rowMax.x - kPadding - markWidth;
        if (hovered) {
            row.remove = true;
            if (body.font) ImGui::PushFont(body.font);
            ImGui::SetCursorScreenPos({markLeft, top.y + (kRowHeight - body.size) / 2 - 1});
            GlyphButton{.glyph = "\u00d7",
                        .help = "Take it out of the list",
                        .dim = false,
                        .action =
                            [&, position] {
                                act = [this, &state, position] {
                                    removeClicked(model, state.hovered, position);
                                };
                            }}
                .show("remove");
            row.removeCentre = {(ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                                (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2};
            if (body.font) ImGui::PopFont();
        } else if (current && playing) {
            row.dot = true;
            ImGui::SetCursorScreenPos(
                {rowMax.x - kPadding - LivePulseDot::kSize, top.y + (kRowHeight - LivePulseDot::kSize) / 2});
            LivePulseDot{.pulse = Pulse::beat}.show();
        }

        ImGui::SetCursorScreenPos(top);
        if (ImGui::InvisibleButton("row", {width, kRowHeight}) && !act)
            act = [this, position] { rowClicked(model, position); };
        // Its tips go beside the list, off the rows they explain.
        if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= 0.5)
            showTipBesideItem(current ? "On now" : "Click to play", TipSide::after);

        // The number, then the title and artist on one line, cut at its end.
        float x = top.x + kPadding;
        rows.text(mono, {x, top.y + (kRowHeight - mono.size) / 2 - 1}, row.number,
                  theme.ink.movedTowards(theme.bg, 0.66));
        x += mono.measure(row.number).x + kPlaylistViewRowSpacing;
        const float room = std::max(markLeft - kPlaylistViewMinGap - x, 0.0f);
        const std::string shown = tailTruncated(body, row.line, room);
        const float textTop = top.y + (kRowHeight - body.size) / 2 - 1;
        const RGB titleInk =
            theme.ink.movedTowards(theme.bg, 0.38 * (1 - std::clamp(rs.current.value(), 0.0, 1.0)));
        // The artist's part is fainter: it is what follows the whole title, when the cut left it.
        const bool split =
            shown.size() > tags.title.size() && shown.compare(0, tags.title.size(), tags.title) == 0;
        const std::string title = split ? tags.title : shown;
        // The gap is kept apart from the artist, who may run right to left; a right-to-left title with a
        // right-to-left artist reads from the right, the title there.
        std::string_view artist = std::string_view(shown).substr(split ? title.size() : shown.size());
        const std::size_t name = std::min(artist.find_first_not_of(' '), artist.size());
        const float gap = body.measure(artist.substr(0, name)).x;
        artist.remove_prefix(name);
        const bool fromRight = split && runsRightToLeft(title) && runsRightToLeft(artist);
        rows.text(body, {fromRight ? x + body.measure(artist).x + gap : x, textTop}, title, titleInk);
        if (split && !artist.empty())
            rows.text(body, {fromRight ? x : x + body.measure(title).x + gap, textTop}, artist,
                      theme.ink.movedTowards(theme.bg, 0.66));
        // The title's own help is the file's name.
        if (ImGui::IsMouseHoveringRect({x, top.y}, {x + body.measure(shown).x, rowMax.y}) && listHovered &&
            ImGui::GetCurrentContext()->HoveredIdTimer >= 0.5)
            showTipBeside(songs[p].filename().string(), top, rowMax, TipSide::after);

        ImGui::SetCursorScreenPos({top.x, rowMax.y});
        drawn.rows.push_back(std::move(row));
        ImGui::PopID();
    }
    ImGui::Dummy({width, kInset});
    // Opened, the list shows the current song in its middle.
    if (appeared && index >= 0 && index < static_cast<std::int64_t>(songs.size())) {
        const float centre = kInset + (static_cast<float>(index) + 0.5f) * kRowHeight;
        ImGui::SetScrollY(std::max(0.0f, centre - height / 2));
    }
    drawn.scrollY = ImGui::GetScrollY();
    ImGui::EndChild();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
    drawn.hovered = state.hovered;

    // The footer, under the list whatever it scrolls to.
    float y = origin.y + height;
    ImGui::SetCursorScreenPos({origin.x, y});
    Rule{}.show(kWidth);
    y += 1;
    if (body.font) ImGui::PushFont(body.font);
    ImGui::SetCursorScreenPos({origin.x + kPadding, y + (kFooter - body.size) / 2 - 1});
    AppModel::Weak weak = model.weak();
    GlyphButton{.glyph = kAddTitle,
                .help = kAddHelp,
                .dim = false,
                .action =
                    [&act, weak] {
                        act = [weak] {
                            Dropdown::shared().close();
                            if (AppModel* m = weak.lock()) m->pickSongs();
                        };
                    }}
        .show("add");
    drawn.add = {(ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                 (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2};
    if (body.font) ImGui::PopFont();
    y += kFooter;
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({kWidth, y - origin.y});
    ImGui::PopID();
    drawn.min = origin;
    drawn.max = {origin.x + kWidth, y};
    drawnList() = drawn;
    if (act) act();
}

}  // namespace tessaron
