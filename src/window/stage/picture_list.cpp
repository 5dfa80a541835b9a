// The panel is drawn from the model each frame. Actions that change the list (a click, a drop, the ×, a
// menu row) are kept until the whole panel is drawn and run then, so the rows never change under the
// loop that draws them. The rows' hover is told by their rectangles rather than by ImGui's one hovered
// item, so that the × over a row never takes the row's own hover away.
#include "window/stage/picture_list.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "app/app_model.h"
#include "cards/menu_row.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "kit/values/time_texts.h"
#include "kit/with_spring.h"
#include "platform/dbus/show_in_folder.h"
#include "platform/gl/texture.h"
#include "sources/thumbnails.h"
#include "stage/media_source.h"
#include "window/stage/chip_parts.h"

namespace tessaron {

namespace fs = std::filesystem;

namespace {

constexpr float kPictureListInset = 6;        // points above and below the panel's content
constexpr float kPictureListPadding = 14;     // points left and right of rows
constexpr float kPictureListRowSpacing = 10;  // points between a row's parts
constexpr float kRuleMargin = 4;              // points above and below the menu's rules
// The drag source and the drop target must name the same type. The payload is the dragged row's
// index as an std::int64_t.
constexpr const char* kPayload = "tessaron.picture.row";

std::optional<PictureList::Drawn>& pictureListDrawnList() {
    static std::optional<PictureList::Drawn> drawn;
    return drawn;
}

// Hover is kept by file rather than by row number, so it stays with its picture when the list is
// reordered. `inside` lets the loop call `hoverChanged` only on the frame the pointer crosses a
// row's edge.
struct PictureListPanelState {
    std::optional<fs::path> hovered;
    std::map<fs::path, bool> inside;  // whether the pointer was over each row last frame
};

// 0 is the panel's background, 1 the chip colour of a hovered row.
struct PictureListRowState {
    Animated lit;
};

// The part of a `width` × `height` picture that fills the thumbnail's box, as UVs.
std::array<float, 4> coverUVs(double width, double height) {
    // Written as "not greater than zero" so that NaN is caught as well; such a size shows the
    // whole texture instead of dividing by zero.
    if (!(width > 0) || !(height > 0)) return {0, 0, 1, 1};
    const double want = static_cast<double>(PictureThumb::kWidth) / PictureThumb::kHeight;
    const double have = width / height;
    if (have > want) {
        // Too wide: the sides are cut equally. A 1920 × 1080 picture has ratio 1.778 against the
        // box's 44 / 28 = 1.571, so cut is (1 - 0.884) / 2 = 0.058 and u runs from 0.058 to 0.942.
        const auto cut = static_cast<float>((1 - want / have) / 2);
        return {cut, 0, 1 - cut, 1};
    }
    // Too tall, or an exact fit with a cut of 0. A square picture gives (1 - 1 / 1.571) / 2 =
    // 0.182, so v runs from 0.182 to 0.818.
    const auto cut = static_cast<float>((1 - have / want) / 2);
    return {0, cut, 1, 1 - cut};
}

// The picture a thumb keeps: the file it asked for and the last answer (kept until a new one comes).
struct ThumbState {
    // Held through a shared pointer so that a pending request can watch it weakly and find it
    // gone. `file` belongs to `image`, and can differ from `asked` while a new answer is awaited.
    struct Held {
        fs::path file;
        Thumbnails::Image image;
        std::uint64_t version = 0;
    };
    std::shared_ptr<Held> held = std::make_shared<Held>();
    std::optional<fs::path> asked;
    Animated shown;
};

// Clicks keep a file and look up its index only when they act, so a file no longer in the list
// gives none instead of a wrong row.
std::optional<std::int64_t> indexOf(const AppModel& model, const fs::path& file) {
    const std::vector<fs::path>& pictures = model.pictures.get();
    const auto found = std::find(pictures.begin(), pictures.end(), file);
    if (found == pictures.end()) return std::nullopt;
    return found - pictures.begin();
}

}  // namespace

// [SECTION] PictureThumb

void PictureThumb::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 end{at.x + kWidth, at.y + kHeight};
    ImGui::PushID(id);
    ThumbState& st = kit.state<ThumbState>(ImGui::GetID("thumb"));
    // `asked` starts empty, so the first draw asks. It is set before the request and whatever the
    // answer, so a file that fails is not asked for again on each frame.
    if (st.asked != file) {
        st.asked = file;
        std::weak_ptr<ThumbState::Held> weak = st.held;
        const fs::path path = file;
        // Twice the drawn size, 88 × 56, keeps the thumbnail sharp on dense screens. The callback
        // holds only a weak pointer and its own copy of the path, so it does nothing once the
        // thumb's state is gone.
        Thumbnails::shared().thumbnail(path, kWidth * 2, kHeight * 2, [weak, path](Thumbnails::Image image) {
            if (!image) return;  // a failure keeps what is shown
            if (auto held = weak.lock()) {
                held->file = path;
                held->image = std::move(image);
                ++held->version;
            }
        });
    }
    Painter painter = Painter::window();
    painter.rect(at, end, theme.chip);
    const Thumbnails::Image image = st.held->image;
    const bool has = image && image->width > 0 && image->height > 0;
    // The spring is started only when its target changes, not again on every frame.
    if (st.shown.target() != (has ? 1 : 0)) st.shown.animate(has ? 1 : 0, Animation::uiSpring);
    st.shown.step(kit.deltaTime());
    if (has) {
        // The version is part of the key, so a new image for the same file is looked up under a
        // new name and not mistaken for the texture made before it.
        const std::string key =
            "pictureThumb." + st.held->file.string() + "." + std::to_string(st.held->version);
        const unsigned texture = kit.texture(key, [&image] {
            auto made = std::make_unique<gl::Texture>(image->width, image->height, gl::TextureFormat::rgba8);
            made->upload(image->rgba.data());
            return made;
        });
        const std::array<float, 4> uv = coverUVs(image->width, image->height);
        // Without a texture only the chip-coloured box is left.
        if (texture != 0) {
            // Corners and UVs go in the same order, clockwise from the top left. The fade is
            // clamped because a spring can run past its target.
            painter.premultipliedPolygon(texture, {at, {end.x, at.y}, end, {at.x, end.y}},
                                         {{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}},
                                         std::clamp(st.shown.value(), 0.0, 1.0), image.get());
        }
    }
    // Painting doesn't move ImGui's cursor; this reserves the box in the layout.
    ImGui::Dummy({kWidth, kHeight});
    ImGui::PopID();
}

bool PictureThumb::hasImage(const char* id) {
    // Builds the same ID as `show`, so it must be called from the ID scope the thumb was drawn in.
    ImGui::PushID(id);
    const ImGuiID key = ImGui::GetID("thumb");
    ImGui::PopID();
    KitContext& kit = KitContext::current();
    // Tested first, so state is read only for a thumb that is on screen.
    if (!kit.onScreen(key)) return false;
    const ThumbState& st = kit.state<ThumbState>(key);
    return st.held->image != nullptr;
}

// [SECTION] PictureList

PictureList::LoopView& PictureList::loopView() {
    static LoopView view;
    return view;
}

PictureList::Reveal& PictureList::reveal() {
    static Reveal run = [](const fs::path& file) {
        // The thread takes its own copy of the path, since the caller's reference may end before
        // the detached thread runs.
        std::thread([file] { showInFolder({file.string()}); }).detach();
    };
    return run;
}

float PictureList::listHeight(std::size_t count, bool videoOnStage) {
    // The cap covers the rows only. Three rows take 3 × 38 + 8 = 122 points; nine would take 350
    // and are held to 320. A video on stage adds its 166 after the cap, so the most is 486.
    const float rows = std::min(static_cast<float>(count) * kRowHeight + 8, kListCap);
    return rows + (videoOnStage ? kLoopRoom : 0);
}

std::optional<fs::path> PictureList::shownVideo(const AppModel& model) {
    const std::optional<std::int64_t> at = model.pictureIndex();
    const std::vector<fs::path>& pictures = model.pictures.get();
    // The index and the list are read separately, so the index is checked against the list before
    // it is used.
    if (!at || *at < 0 || *at >= static_cast<std::int64_t>(pictures.size())) return std::nullopt;
    const fs::path& file = pictures[static_cast<std::size_t>(*at)];
    if (MediaSource::kind(file) != MediaSource::Kind::video) return std::nullopt;
    return file;
}

// Dropping on the upper half of row 2 gives 2, on its lower half 3. The lower half of the last of
// five rows gives 5, the end of the list.
std::int64_t PictureList::destination(std::int64_t row, bool lowerHalf) { return lowerHalf ? row + 1 : row; }

void PictureList::hoverChanged(std::optional<fs::path>& hovered, const fs::path& file, bool inside) {
    // Rows report from top to bottom within a frame. Moving up from row 3 to row 2, row 2 takes
    // the hover first and row 3's leaving then finds another file there and keeps off. Moving
    // down, the old row clears the hover before the new one takes it.
    if (inside) {
        hovered = file;
    } else if (hovered == file) {
        hovered.reset();
    }
}

void PictureList::rowClicked(AppModel& model, const fs::path& file) {
    const std::optional<std::int64_t> at = indexOf(model, file);
    // With no picture on stage `pictureIndex` is empty and equals no index, so a click on any row
    // still in the list shows it.
    if (!at || at == model.pictureIndex()) return;
    model.showPictureAtIndex(*at);
}

void PictureList::removeClicked(AppModel& model, std::optional<fs::path>& hovered, const fs::path& file) {
    // A removed row is no longer drawn and would never report the pointer leaving, so its hover is
    // cleared here. `file` must not refer to the path inside `hovered`, which this line destroys.
    hovered.reset();
    Animation::withSpring(Animation::uiSpring, [&] {
        if (const std::optional<std::int64_t> at = indexOf(model, file)) model.removePicture(*at);
    });
}

const std::optional<PictureList::Drawn>& PictureList::lastDrawn() { return pictureListDrawnList(); }

void PictureList::show() const {
    KitContext& kit = KitContext::current();
    ThemeScope scope(theme);
    const FontFace body = Font::ui13(), mono = Font::mono12();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    ImGui::PushID("picture list");
    PictureListPanelState& state = kit.state<PictureListPanelState>(ImGui::GetID("state"));
    Drawn drawn;
    // Holds one action a frame. A later one replaces it, except that a row click gives way to an
    // action already kept.
    std::function<void()> act;  // run once the panel is drawn
    float y = origin.y + kPictureListInset;

    // A copy, so the `file` references taken in the loop stay valid whatever happens to the
    // model's list while it is drawn.
    const std::vector<fs::path> pictures = model.pictures.get();
    const std::optional<std::int64_t> onStage = model.pictureIndex();
    const std::optional<fs::path> video = shownVideo(model);
    if (!pictures.empty()) {
        const float height = listHeight(pictures.size(), video.has_value());
        drawn.listHeight = height;
        ImGui::SetCursorScreenPos({origin.x, y});
        // This colour and the two style variables below are popped in matching numbers after
        // EndChild.
        ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 6);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        ImGui::BeginChild("list", {kWidth, height}, false, ImGuiWindowFlags_NoBackground);
        // The second flag keeps the hover working while a mouse button is held on a row, as during
        // a drag.
        const bool listHovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                                        ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
        const float width = ImGui::GetContentRegionAvail().x;
        Painter rows = Painter::window();
        for (std::size_t p = 0; p < pictures.size(); ++p) {
            const fs::path& file = pictures[p];
            // The path is the row's ID, so its fade and its thumbnail follow the file when the
            // list is reordered.
            ImGui::PushID(file.c_str());
            const ImVec2 top = ImGui::GetCursorScreenPos();
            const ImVec2 rowMax{top.x + width, top.y + kRowHeight};
            const bool withLoop = video && file == *video;
            // The rectangle includes the loop room, so a video whose row has scrolled off the top
            // still draws its controls while they can be seen.
            if (!ImGui::IsRectVisible(top, {rowMax.x, rowMax.y + (withLoop ? kLoopRoom : 0)})) {
                // Scrolled out of view: only its room, so its thumbnail is asked for when it shows.
                ImGui::Dummy({width, kRowHeight + (withLoop ? kLoopRoom : 0)});
                // Rows out of view are recorded too, without the marks that only drawing sets, so
                // `Drawn::rows` matches the whole list.
                drawn.rows.push_back({.file = file,
                                      .number = twoDigits(static_cast<std::int64_t>(p) + 1),
                                      .name = file.filename().string(),
                                      .centre = {top.x + width / 2, top.y + kRowHeight / 2},
                                      .onStage = onStage && *onStage == static_cast<std::int64_t>(p),
                                      .loop = withLoop});
                ImGui::PopID();
                continue;
            }
            // The rectangle is tested without clipping, so it takes `listHovered` to keep a row
            // cut off by the list's edge from lighting up outside it.
            const bool inside = listHovered && ImGui::IsMouseHoveringRect(top, rowMax, false);
            bool& was = state.inside[file];
            if (inside != was) {
                hoverChanged(state.hovered, file, inside);
                was = inside;
            }
            // Read after the update above, so a row shows its hover in the frame the pointer
            // enters it.
            const bool hovered = state.hovered == file;
            const bool isOnStage = onStage && *onStage == static_cast<std::int64_t>(p);
            Row row{.file = file,
                    .number = twoDigits(static_cast<std::int64_t>(p) + 1),
                    .name = file.filename().string(),
                    .centre = {top.x + width / 2, top.y + kRowHeight / 2},
                    .onStage = isOnStage,
                    .hovered = hovered};

            // The background, eased between bg and chip.
            bool appeared = false;
            PictureListRowState& rs = kit.state<PictureListRowState>(ImGui::GetID("row state"), &appeared);
            if (appeared) {
                // A row just scrolled in takes its colour at once instead of fading to it.
                rs.lit.jump(hovered ? 1 : 0);
            } else if (rs.lit.target() != (hovered ? 1 : 0)) {
                rs.lit.animate(hovered ? 1 : 0, Animation::tapSpring);
            }
            rs.lit.step(kit.deltaTime());
            rows.rect(top, rowMax, theme.bg.movedTowards(theme.chip, std::clamp(rs.lit.value(), 0.0, 1.0)));

            // The trailing mark first: the × takes the pointer before the row under it.
            const float markWidth = body.measure("\u00d7").x;
            // Worked out for every row, with or without a mark, so the name is cut at the same
            // place and doesn't change when the × appears.
            const float markLeft = rowMax.x - kPictureListPadding - markWidth;
            if (hovered) {
                row.remove = true;
                if (body.font) ImGui::PushFont(body.font);
                ImGui::SetCursorScreenPos({markLeft, top.y + (kRowHeight - body.size) / 2 - 1});
                const fs::path gone = file;
                GlyphButton{.glyph = "\u00d7",
                            .help = "Take it out of the list",
                            .dim = false,
                            .action =
                                [&, gone] {
                                    // Only kept here; the removal runs after the panel is drawn.
                                    // `gone` is a copy because the loop's `file` has ended by
                                    // then.
                                    act = [this, &state, gone] { removeClicked(model, state.hovered, gone); };
                                }}
                    .show("remove");
                if (body.font) ImGui::PopFont();
            } else if (isOnStage) {
                row.dot = true;
                rows.circle({rowMax.x - kPictureListPadding - 2, top.y + kRowHeight / 2}, 2, theme.ink);
            }

            ImGui::SetCursorScreenPos(top);
            // The button covers the whole row, the × included. `!act` keeps a click on the × from
            // also showing the picture it removes.
            if (ImGui::InvisibleButton("row", {width, kRowHeight}) && !act) {
                const fs::path shown = file;
                act = [this, shown] { rowClicked(model, shown); };
            }
            chip::helpTip(isOnStage ? "On the stage now" : "Click to show it. Drag to move it in the list");
            if (ImGui::BeginDragDropSource()) {
                const auto from = static_cast<std::int64_t>(p);
                // ImGui copies the payload's bytes, so the address of a local is enough.
                ImGui::SetDragDropPayload(kPayload, &from, sizeof from);
                textUnformatted(row.name);
                ImGui::EndDragDropSource();
            }
            if (ImGui::BeginDragDropTarget()) {
                // By default ImGui returns the payload here only when the mouse is released, so
                // the move is kept once per drop.
                if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(kPayload)) {
                    std::int64_t from = 0;
                    std::memcpy(&from, payload->Data, sizeof from);
                    // With top.y at 100 the middle is at 119; a drop at 125 on row 2 counts as the
                    // lower half and goes to 3.
                    const bool lower = ImGui::GetMousePos().y > top.y + kRowHeight / 2;
                    const std::int64_t to = destination(static_cast<std::int64_t>(p), lower);
                    // Set without testing `act`, so a drop wins over a click kept earlier in the
                    // frame.
                    act = [this, from, to] { model.movePictures({from}, to); };
                }
                ImGui::EndDragDropTarget();
            }

            // The thumbnail, the number and the name.
            float x = top.x + kPictureListPadding;
            ImGui::SetCursorScreenPos({x, top.y + (kRowHeight - PictureThumb::kHeight) / 2});
            PictureThumb{file}.show("thumb");
            // Asked right after `show`, while the row's ID is still pushed.
            row.thumb = PictureThumb::hasImage("thumb");
            x += PictureThumb::kWidth + kPictureListRowSpacing;
            rows.text(mono, {x, top.y + (kRowHeight - mono.size) / 2 - 1}, row.number,
                      chip::inkTowardsBg(theme, chip::kFaint));
            x += mono.measure(row.number).x + kPictureListRowSpacing;
            // Leaves 8 points before the mark, and never goes below zero when a long number leaves
            // no room.
            const float nameRoom = std::max(markLeft - 8 - x, 0.0f);
            rows.text(body, {x, top.y + (kRowHeight - body.size) / 2 - 1},
                      middleTruncated(body, row.name, nameRoom),
                      isOnStage ? theme.ink : chip::inkTowardsBg(theme, chip::kLabel));

            // The thumbnail moved the cursor; the next row must start exactly under this one.
            ImGui::SetCursorScreenPos({top.x, rowMax.y});
            if (withLoop) {
                row.loop = true;
                const ImVec2 room{top.x + kPictureListPadding, rowMax.y};
                if (const LoopView& view = loopView()) {
                    ImGui::SetCursorScreenPos(room);
                    // The callbacks carry the path and a weak model rather than a row number, so
                    // they stay correct if the view calls them later. The pace shown is the clip's
                    // own, or the model's general one when the clip has none.
                    const ClipSettings clip = model.clipSettings(file);
                    const fs::path path = file;
                    AppModel::Weak weak = model.weak();
                    view({.path = file,
                          .clip = clip,
                          .pace = clip.pace.value_or(model.videoPace.get()),
                          .onChange =
                              [weak, path](const ClipSettings& edited) {
                                  if (AppModel* m = weak.lock()) m->setClip(path, edited);
                              },
                          .onPace =
                              [weak, path](VideoPace pace) {
                                  if (AppModel* m = weak.lock()) m->setClipPace(path, pace);
                              }},
                         width - 2 * kPictureListPadding);
                }
                // The cursor goes back before the room is reserved, so the room is 166 points
                // however much the view drew, or if there is no view.
                ImGui::SetCursorScreenPos({top.x, rowMax.y});
                ImGui::Dummy({width, kLoopRoom});
            }
            drawn.rows.push_back(std::move(row));
            ImGui::PopID();
        }
        // The same 8 points that `listHeight` adds after the rows.
        ImGui::Dummy({width, 8});
        ImGui::EndChild();
        ImGui::PopStyleVar(2);
        ImGui::PopStyleColor();
        y += height;
        ImGui::SetCursorScreenPos({origin.x, y});
        Rule{}.show(kWidth);
        y += 1;
    }
    // Taken before `act` runs, so the record shows the panel as it was drawn.
    drawn.hovered = state.hovered;

    // Draws one row at `y` and moves `y` down by the row's height, so the order of calls is the
    // order on screen. The title is also the row's ID and must be unique in the panel. `run` is
    // only kept on a click.
    const auto menuRow = [&](const char* title, std::optional<std::string_view> keys,
                             std::function<void()> run) {
        ImGui::SetCursorScreenPos({origin.x, y});
        const MenuRow::Result result =
            MenuRow{.title = title, .keys = keys, .plain = true}.show(title, kWidth);
        drawn.items.push_back({title, {origin.x + kWidth / 2, y + result.height / 2}});
        if (result.clicked) act = std::move(run);
        y += result.height;
    };
    const auto rule = [&] {
        ImGui::SetCursorScreenPos({origin.x, y + kRuleMargin});
        Rule{}.show(kWidth);
        y += 2 * kRuleMargin + 1;
    };
    AppModel::Weak weak = model.weak();
    menuRow(kAddTitle, kAddKeys, [weak] {
        // Runs through `act`, so the dropdown is never closed in the middle of its own drawing.
        Dropdown::shared().close();
        if (AppModel* m = weak.lock()) m->pickPictures();
    });
    rule();

    // The automatic change.
    {
        const float textTop = y + (kChangeRow - body.size) / 2 - 1;
        painter.text(body, {origin.x + kPictureListPadding, textTop}, "Change",
                     chip::inkTowardsBg(theme, chip::kLabel));
        drawn.items.push_back({"Change", {origin.x + kPictureListPadding + 26, y + kChangeRow / 2}});
        // Allows 52 points for the word and a gap of 12, so the tabs start 14 + 52 + 12 = 78
        // points from the panel's left edge.
        ImGui::SetCursorScreenPos({origin.x + kPictureListPadding + 52 + 12, textTop});
        if (body.font) ImGui::PushFont(body.font);
        const PictureAuto chosen = model.pictureAuto.get();
        TabPath<PictureAuto>{.items = {PictureAuto::off, PictureAuto::bar1, PictureAuto::bar2,
                                       PictureAuto::bar4, PictureAuto::bar8, PictureAuto::hits},
                             .title = [](const PictureAuto& value) { return std::string(tabTitle(value)); },
                             .selection = chosen,
                             .onSelect =
                                 [&act, weak](const PictureAuto& value) {
                                     // The inner action copies `value`, whose reference ends with
                                     // this call. `act` itself is captured by reference, which
                                     // holds because the tabs are shown within this function.
                                     act = [weak, value] {
                                         if (AppModel* m = weak.lock()) m->setPictureAuto(value);
                                     };
                                 }}
            .show("change tabs");
        if (body.font) ImGui::PopFont();
        ImGui::SetCursorScreenPos({origin.x, y});
        // Placed after the tabs, so they take the pointer first; the button only gives the whole
        // row its help.
        ImGui::InvisibleButton("change row", {kWidth, kChangeRow});
        chip::helpTip(kChangeHelp);
        y += kChangeRow;
    }

    const std::shared_ptr<MediaSource> media = model.media.get();
    if (media && model.sourceKind() == SourceKind::picture) {
        rule();
        // Copied now, so the action needs neither the media nor the model when it runs.
        const fs::path file = media->url();
        menuRow("Show in Folder", std::nullopt, [file] {
            Dropdown::shared().close();
            // `reveal` is read at the click, so a function put there after the panel was drawn is
            // the one that runs; an empty one is skipped.
            if (const Reveal& run = reveal()) run(file);
        });
        menuRow("Back to Aura", std::nullopt, [weak] {
            Dropdown::shared().close();
            Animation::withSpring(Animation::softSpring, [weak] {
                if (AppModel* m = weak.lock()) m->backToAura();
            });
        });
    }
    y += kPictureListInset;
    // The parts were placed at absolute positions, so one item over the whole panel tells the
    // window around it the panel's size.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({kWidth, y - origin.y});
    ImGui::PopID();
    drawn.min = origin;
    drawn.max = {origin.x + kWidth, y};
    pictureListDrawnList() = drawn;
    // Last on purpose: the rows are drawn, the ID stack is restored and the record is stored
    // before the model can change. `act` may hold `this` and a reference to `state`, so it must
    // not outlive this call.
    if (act) act();
}

}  // namespace tessaron
