// The rows are laid out from their measured heights, so the full height that the column reports is the
// one it draws. The readout tiles draw the readout at its own size and then shrink the vertices and clip
// rects they added about the tile's centre, so its texts shrink with it.
#include "mini/mini_player_tweaks.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/glass.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/setting_switch.h"
#include "kit/tab_path.h"
#include "mini/finish_discs.h"
#include "mini/mini_readout.h"
#include "platform/core/clock.h"
#include "settings/key_choices.h"
#include "settings/layout_picture.h"
#include "settings/picture_choice.h"

namespace tessaron {

namespace {

constexpr std::array<MiniLayout, 4> kMiniPlayerTweaksShapes{MiniLayout::portrait, MiniLayout::landscape,
                                                            MiniLayout::stage, MiniLayout::player};
// The Readout row fills two columns in this order, left to right and then down: meters and
// spectrum above, tape and clock below. The row's height counts two lines, so a fifth face would
// land on a third line, below the height the row reports.
constexpr std::array<MiniFace, 4> kMiniPlayerTweaksFaces{MiniFace::meters, MiniFace::spectrum, MiniFace::tape,
                                                         MiniFace::clock};
// Ascending order matters: nearestSize starts from the front and moves on only for a strictly
// nearer entry. A size added here would read "2×" until sizeTitle knew it.
const std::vector<double> kSizes{1.0, 1.5, 2.0};

constexpr float kShapeSpacing = 4;
const ImVec2 kShapeTile{66, 52};
const ImVec2 kReadoutTile{136, 62};
constexpr float kReadoutColumnGap = 10;
constexpr float kReadoutRowGap = 8;
// Size and padding match the readout glass in mini_player_view.cpp at k = 1. Shrunk by 0.35 the
// size comes to 116.2 × 43.4, about the 122 × 49 glass frame less 3 on each side (116 × 43), so a
// change to one of these numbers calls for a look at the others.
const ImVec2 kReadoutLayout{332, 124};  // the readout's own size, padding included
constexpr float kReadoutPadding = 10;
constexpr float kReadoutScale = 0.35f;
const ImVec2 kGlassFrame{122, 49};
constexpr float kBehaviourSpacing = 4;
constexpr const char* kBehaviourNote = "The same for every device";

// Shrinks the vertices added to `list` since `start` by `scale` about `centre`.
void miniPlayerTweaksShrink(ImDrawList* list, int start, ImVec2 centre, float scale) {
    // The range is kept as an index because the buffer may move while it grows. With the centre at
    // x = 100 and a scale of 0.35, a vertex at 256 lands at 100 + 156 × 0.35 = 154.6.
    for (int i = start; i < list->VtxBuffer.Size; ++i) {
        ImDrawVert& v = list->VtxBuffer[i];
        v.pos = {centre.x + (v.pos.x - centre.x) * scale, centre.y + (v.pos.y - centre.y) * scale};
    }
}

// Shrinks the clip rects of `list`'s commands from `first` on by `scale` about `centre`, each kept
// inside `outer`.
void miniPlayerTweaksShrinkClips(ImDrawList* list, int first, ImVec2 centre, float scale, ImVec4 outer) {
    // The caller passes the index of the last command, which is -1 for a list without commands;
    // the floor of 0 covers that.
    for (int i = std::max(first, 0); i < list->CmdBuffer.Size; ++i) {
        ImVec4& r = list->CmdBuffer[i].ClipRect;
        // The full-size clip was pushed without intersecting the window's own, so the limits of
        // `outer` are put back here. Without them a tile half scrolled out of view would draw past
        // the column's edge.
        r = {std::max(centre.x + (r.x - centre.x) * scale, outer.x),
             std::max(centre.y + (r.y - centre.y) * scale, outer.y),
             std::min(centre.x + (r.z - centre.x) * scale, outer.z),
             std::min(centre.y + (r.w - centre.y) * scale, outer.w)};
    }
}

// Tiles are built afresh for each use, so `chosen` follows the model. The closures copy the layout
// and the theme but hold the model by reference, so the model must outlive the tile.
PictureChoice shapeTile(AppModel& model, MiniLayout layout, const Theme& pictures) {
    return {.name = MiniPlayerTweaks::shapeName(layout),
            .chosen = model.miniLayout.get() == layout,
            .width = kShapeTile.x,
            .height = kShapeTile.y,
            .action = [&model, layout] { model.setMiniLayout(layout); },
            .picture =
                [layout, pictures](Painter& painter, ImVec2 centre) {
                    // The scope ends with this closure, so the finish's colours apply to the
                    // picture and not to what is drawn after it.
                    ThemeScope scope(pictures);
                    centredPicture(LayoutPicture{layout})(painter, centre);
                }};
}

// The readout of `face` as the mini player draws it, shrunk onto glass around `centre`.
void drawReadoutPicture(AppModel& model, MiniFace face, const Theme& pictures, ImVec2 centre) {
    // The steps depend on each other: note the window's clip, push the full-size one, note where
    // the buffers stand, draw the readout, shrink what was added, then pop the clip. The readout
    // itself is laid out as if it had its full room and knows nothing of the shrinking.
    KitContext& kit = KitContext::current();
    ThemeScope dark(pictures.onDark());
    const ImVec2 glassMin{centre.x - kGlassFrame.x / 2, centre.y - kGlassFrame.y / 2};
    GlassScreen{.corner = 6, .sheen = 1.0, .inset = 3}.draw(
        glassMin, {glassMin.x + kGlassFrame.x, glassMin.y + kGlassFrame.y}, [&](ImVec2, ImVec2) {
            const MiniReadout readout{.k = 1, .fill = false, .face = face, .shows = {}, .compact = false};
            // Four tiles draw in the same frame, so each face needs meter state of its own. The
            // key is hashed from the face's title within the current ID stack, which keeps it the
            // same from frame to frame.
            MiniReadout::Meters& meters = kit.state<MiniReadout::Meters>(
                ImHashStr("readout meters", 0, ImGui::GetID(std::string(title(face)).c_str())));
            MiniReadout::Tick tick =
                readout.tick(model, kit.musicFrame(), std::nullopt, kit.now(), referenceSeconds());
            tick.title = MiniReadout::titleText(model, kit.theme());
            ImDrawList* list = ImGui::GetWindowDrawList();
            // Read before the push below, while the list still has the clip of the surrounding
            // window; afterwards it would give the readout's full-size rect.
            const ImVec4 outer{list->GetClipRectMin().x, list->GetClipRectMin().y, list->GetClipRectMax().x,
                               list->GetClipRectMax().y};
            // Half of 332 × 124 less the padding: 166 - 10 = 156 by 62 - 10 = 52. The readout thus
            // draws over 312 × 104 points around the centre and ends up at 109.2 × 36.4.
            const ImVec2 half{kReadoutLayout.x / 2 - kReadoutPadding, kReadoutLayout.y / 2 - kReadoutPadding};
            const ImVec2 min{centre.x - half.x, centre.y - half.y}, max{centre.x + half.x, centre.y + half.y};
            // Drawn at full size, the readout reaches past the column: it is clipped to its own full size
            // while it draws, so no glyph is dropped, and its clip rects then shrink with it.
            list->PushClipRect(min, max, false);
            // Both marks are taken after the push, when the last command already carries the new
            // clip rect. That command is the first the readout draws into, hence Size - 1 and not
            // Size.
            const int start = list->VtxBuffer.Size;
            const int firstCommand = list->CmdBuffer.Size - 1;
            Painter painter = Painter::window();
            readout.draw(painter, min, max, kit.theme(), tick, meters);
            // Both shrinks come before the pop. Popping first could open a command with the
            // window's own clip, which would then be shrunk too and cut off whatever is drawn
            // next.
            miniPlayerTweaksShrink(list, start, centre, kReadoutScale);
            miniPlayerTweaksShrinkClips(list, firstCommand, centre, kReadoutScale, outer);
            list->PopClipRect();
        });
}

// The picture ignores the painter it is handed and draws into the window's list, because the
// shrinking works on that list's vertex and command indices.
PictureChoice readoutTile(AppModel& model, MiniFace face, const Theme& pictures) {
    return {.name = std::string(title(face)),
            .chosen = model.miniFace.get() == face,
            .width = kReadoutTile.x,
            .height = kReadoutTile.y,
            .action = [&model, face] { model.setMiniFace(face); },
            .picture = [&model, face, pictures](
                           Painter&, ImVec2 centre) { drawReadoutPicture(model, face, pictures, centre); }};
}

// The mark follows the scale shown, which may lie between the keys: at 1.3 the 1.5 key is marked,
// being 0.2 away against 0.3. Choosing a key sets exactly its own value.
KeyChoices<double> sizeKeys(AppModel& model) {
    return {.items = kSizes,
            .title = [](const double& s) { return MiniPlayerTweaks::sizeTitle(s); },
            .chosen = MiniPlayerTweaks::nearestSize(model.miniScaleShown.get()),
            .onSelect = [&model](const double& s) { model.setMiniScale(s); }};
}

// The key's value is the setting itself: false shows the time played, true the time left.
KeyChoices<bool> timeKeys(AppModel& model) {
    return {.items = {false, true},
            .title = [](const bool& left) { return std::string(left ? "Left" : "Played"); },
            .chosen = model.miniTimeLeft.get(),
            .onSelect = [&model](const bool& left) { model.setMiniTimeLeft(left); }};
}

// A row of the column: its title, its content's height, and what draws the content at the cursor.
struct Row {
    // Also pushed as the ImGui ID around the row's controls, so titles must differ from row to
    // row.
    const char* title;
    // Must equal what `draw` really covers, since the next row is placed from this number and not
    // from where the cursor ends up.
    float height;
    std::function<void(ImVec2 at, float width)> draw;
};

float miniPlayerTweaksLineHeight(float control) { return std::max(MiniPlayerTweaks::kLineHeight, control); }

// Both fullHeight and show build their rows here, so the height reported and the height drawn come
// from the same measurements. The row closures capture those heights and build their controls
// again when they draw, so the controls read the model at that moment.
std::vector<Row> rows(AppModel& model) {
    const Theme pictures = MiniPlayerTweaks::pictureTheme(model);
    std::vector<Row> out;

    const FinishDiscs discs{.forController = false};
    out.push_back({"Finish", discs.size(model).y, [&model, discs](ImVec2 at, float width) {
                       ImGui::SetCursorScreenPos(at);
                       discs.show(model, "finish", width);
                   }});

    // The portrait tile's height stands for the whole row; each tile is then centred on it, so one
    // of another height shares the same middle line.
    const float shapeHeight = shapeTile(model, MiniLayout::portrait, pictures).size().y;
    out.push_back({"Shape", shapeHeight, [&model, pictures, shapeHeight](ImVec2 at, float) {
                       float x = at.x;
                       for (const MiniLayout layout : kMiniPlayerTweaksShapes) {
                           const PictureChoice tile = shapeTile(model, layout, pictures);
                           const ImVec2 size = tile.size();
                           ImGui::SetCursorScreenPos({x, at.y + (shapeHeight - size.y) / 2});
                           tile.show(std::string(title(layout)).c_str());
                           x += size.x + kShapeSpacing;
                       }
                   }});

    const float readoutRow = readoutTile(model, MiniFace::meters, pictures).size().y;
    out.push_back(
        {"Readout", 2 * readoutRow + kReadoutRowGap, [&model, pictures, readoutRow](ImVec2 at, float) {
             for (std::size_t i = 0; i < kMiniPlayerTweaksFaces.size(); ++i) {
                 const PictureChoice tile = readoutTile(model, kMiniPlayerTweaksFaces[i], pictures);
                 const auto column = static_cast<float>(i % 2), line = static_cast<float>(i / 2);
                 ImGui::SetCursorScreenPos({at.x + column * (kReadoutTile.x + kReadoutColumnGap),
                                            at.y + line * (readoutRow + kReadoutRowGap)});
                 tile.show(std::string(title(kMiniPlayerTweaksFaces[i])).c_str());
             }
         }});

    out.push_back({"Size", sizeKeys(model).size().y, [&model](ImVec2 at, float) {
                       ImGui::SetCursorScreenPos(at);
                       sizeKeys(model).show("size");
                   }});

    const FontFace note = Font::ui10_5();
    const float switchLine = miniPlayerTweaksLineHeight(SettingSwitch::kSize.y);
    const float timeLine = miniPlayerTweaksLineHeight(timeKeys(model).size().y);
    // Four gaps: one after the note and one after each of the first three lines. The `line` helper
    // also adds a gap after the last line, but nothing follows it there, so it is left out of the
    // height.
    const float behaviour = note.size + 4 * kBehaviourSpacing + 3 * switchLine + timeLine;
    out.push_back(
        {"Behaviour", behaviour, [&model, switchLine, timeLine](ImVec2 at, float width) {
             KitContext& kit = KitContext::current();
             const Theme& theme = kit.theme();
             Painter painter = Painter::window();
             const FontFace small = Font::ui10_5();
             const FontFace label = Font::ui13();
             painter.text(small, at, kBehaviourNote, theme.ink.movedTowards(theme.bg, 0.66));
             float y = at.y + small.size + kBehaviourSpacing;
             // Draws one line with its label at the left and its control at the right edge, both
             // centred on the line's height, then moves `y` on. As `y` is shared, the order of the
             // calls is the order on screen.
             auto line = [&](const char* text, float height, ImVec2 control,
                             const std::function<void()>& draw) {
                 painter.text(label, {at.x, y + (height - label.size) / 2}, text, theme.ink);
                 ImGui::SetCursorScreenPos({at.x + width - control.x, y + (height - control.y) / 2});
                 draw();
                 y += height + kBehaviourSpacing;
             };
             struct Switch {
                 const char* text;
                 bool on;
                 // A pointer to the model's setter lets one loop serve the three switches.
                 void (AppModel::*set)(bool);
             };
             for (const Switch& s :
                  {Switch{"Float on top", model.miniFloats.get(), &AppModel::setMiniFloats},
                   Switch{"On every Space", model.miniAllSpaces.get(), &AppModel::setMiniAllSpaces},
                   Switch{"Fade when away", model.miniFades.get(), &AppModel::setMiniFades}}) {
                 line(s.text, switchLine, SettingSwitch::kSize, [&] {
                     // The setter is copied into the action, so the action does not depend on `s`,
                     // which belongs to a list that lives only as long as the loop.
                     SettingSwitch{.on = s.on,
                                   .label = s.text,
                                   .action = [&model, set = s.set](bool on) { (model.*set)(on); }}
                         .show(s.text);
                 });
             }
             const KeyChoices<bool> time = timeKeys(model);
             line("Time", timeLine, time.size(), [&] { time.show("time"); });
         }});
    return out;
}

// Must add up as show places things: 14 above the title, 10 between title and content and 14
// below, so 38 points plus the title's size and the content's height.
float titledHeight(const Row& row) {
    return MiniPlayerTweaks::kRowPadding + Font::ui10_5().size + MiniPlayerTweaks::kTitleSpacing +
           row.height + MiniPlayerTweaks::kRowPadding;
}

}  // namespace

double MiniPlayerTweaks::nearestSize(double scale) {
    double best = kSizes.front();
    // A scale of 1.25 is 0.25 from both 1 and 1.5 and stays at 1. Scales beyond the ends take the
    // end key, and NaN, for which no comparison holds, takes 1.
    for (const double size : kSizes)
        if (std::abs(size - scale) < std::abs(best - scale)) best = size;
    return best;
}

std::string MiniPlayerTweaks::sizeTitle(double size) {
    // Comparing exactly works for the values of kSizes, as 1, 1.5 and 2 have exact binary forms.
    if (size == 1.0) return "1×";
    if (size == 1.5) return "1½×";
    return "2×";
}

std::string MiniPlayerTweaks::shapeName(MiniLayout layout) {
    switch (layout) {
        case MiniLayout::stage:
            return "Stage";
        case MiniLayout::player:
            return "Player";
        default:
            return std::string(title(layout));
    }
}

Theme MiniPlayerTweaks::pictureTheme(const AppModel& model) {
    if (auto finish = Theme::finish(model.miniFinish.get())) return *finish;
    return model.theme();
}

float MiniPlayerTweaks::fullHeight(AppModel& model) const {
    float height = kPaddingTop + kPaddingBottom;
    // The rules between rows add nothing, as each is drawn inside the bottom padding of the row
    // above it.
    for (const Row& row : rows(model)) height += titledHeight(row);
    return height;
}

void MiniPlayerTweaks::show(AppModel& model, ImVec2 size, const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const float full = fullHeight(model);
    // Settled before the child opens, as the space available is that of the surrounding window.
    // Without `scrolls` the next line replaces the result.
    if (size.y <= 0) size.y = ImGui::GetContentRegionAvail().y;
    if (!scrolls) size.y = full;

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    if (scrolls) {
        ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
        ImGui::BeginChild("##scroll", size, false, ImGuiWindowFlags_NoBackground);
    }
    // Taken after the child opens, so it includes the scroll offset and everything placed from it
    // moves with the scrolling.
    ImVec2 top = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    // The ground fills the whole area, and in a scroll view all that scrolls.
    painter.rect(top, {top.x + size.x, top.y + std::max(size.y, full)}, theme.bg);

    const float width = size.x - 2 * kPaddingH;
    const std::vector<Row> all = rows(model);
    float y = top.y + kPaddingTop;
    const FontFace face = Font::ui10_5();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Row& row = all[i];
        const float rowTop = y;
        painter.text(face, {top.x + kPaddingH, y + kRowPadding}, row.title,
                     theme.ink.movedTowards(theme.bg, 0.38));
        ImGui::PushID(row.title);
        row.draw({top.x + kPaddingH, y + kRowPadding + face.size + kTitleSpacing}, width);
        ImGui::PopID();
        // Counted from the row's top and its reported height, because the controls have moved
        // ImGui's cursor about while drawing.
        y = rowTop + titledHeight(row);
        if (i + 1 < all.size()) {
            ImGui::SetCursorScreenPos({top.x + kPaddingH, y - 1});
            Rule{}.show(width);
        }
    }
    // The controls were placed by hand, so one item of the full height is laid over them from the
    // top. In the child this gives ImGui the extent that can be scrolled.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy({size.x, full});

    if (scrolls) {
        ImGui::EndChild();
        ImGui::PopStyleColor();
    }
    // Back at the starting point, an item of the outer size makes the caller's layout go on below
    // the column, whether or not a child was used.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(size);
    ImGui::PopID();
}

}  // namespace tessaron
