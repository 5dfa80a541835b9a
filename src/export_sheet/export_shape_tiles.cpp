/*
 * Draws the row of shape tiles and passes clicks and pointer moves on to AppModel. show reads the
 * chosen shapes from the model once, then for each tile eases its look, draws it through
 * SelectionTile and reports a change of hover. The static functions work out a tile's texts and
 * picture box from the shape, the chosen list and the file sizes. Between frames the kit keeps a
 * small state per tile, found by its ImGui ID.
 */
#include "export_sheet/export_shape_tiles.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/selection_controls.h"
#include "kit/spring.h"

namespace tessaron {

namespace {

// The order is the order on screen, left to right. rowSize counts five tiles and four gaps by
// hand, so it has to change along with this list.
constexpr std::array<VideoFormat, 5> kExportShapeTilesShapes{
    VideoFormat::stage, VideoFormat::reel, VideoFormat::post, VideoFormat::square, VideoFormat::wide};
constexpr SelectionTile::Insets kExportShapeTilesPadding{.top = 24, .leading = 6, .bottom = 8, .trailing = 6};
constexpr float kExportShapeTilesGap = 5;  // points between the picture, the title and the third line

// Three rows stacked with a gap between them: picture, title, third line. The drawing in show
// places its text by the same sums.
float contentHeight() {
    return ExportShapeTiles::kPicture + kExportShapeTilesGap + Font::ui13().size + kExportShapeTilesGap +
           Font::ui10_5().size;
}

// Per tile: whether the pointer was over it, and its look easing between chosen and not.
struct ExportShapeTilesTileState {
    bool hovered = false;
    Animated chosen{0};
};

}  // namespace

std::string shapeTitle(VideoFormat shape) { return std::string(title(shape)); }

// The order of the tests matters: a shape that is not chosen can be added even when one shape
// stands alone, while the last chosen one is told it has to stay.
std::string ExportShapeTiles::help(VideoFormat shape, const std::vector<VideoFormat>& chosen) {
    const std::string title = shapeTitle(shape);
    if (std::find(chosen.begin(), chosen.end(), shape) == chosen.end())
        return "Make a " + title + " video too";
    if (chosen.size() < 2) return "One shape has to stay";
    return "Don't make a " + title + " video";
}

std::string ExportShapeTiles::thirdLine(VideoFormat shape, const std::map<VideoFormat, PixelSize>& sizes) {
    switch (shape) {
        case VideoFormat::stage: {
            const auto found = sizes.find(shape);
            const PixelSize size = found == sizes.end() ? PixelSize{16, 9} : found->second;
            return std::to_string(size.width) + "\u00d7" + std::to_string(size.height);
        }
        case VideoFormat::reel:
            return "9:16";
        case VideoFormat::post:
            return "4:5";
        case VideoFormat::square:
            return "1:1";
        case VideoFormat::wide:
            return "16:9";
    }
    return "";
}

// The longer side gets the full 40 points. A 1920 × 1080 file gives 40 × 22.5, a 1080 × 1920 file
// 22.5 × 40. Taking a height of at least 1 avoids a division by zero.
ImVec2 ExportShapeTiles::pictureBox(VideoFormat shape, const std::map<VideoFormat, PixelSize>& sizes) {
    const auto found = sizes.find(shape);
    const PixelSize size = found == sizes.end() ? PixelSize{16, 9} : found->second;
    const double aspect = static_cast<double>(size.width) / std::max(size.height, 1);
    if (aspect >= 1) return {kPicture, static_cast<float>(kPicture / aspect)};
    return {static_cast<float>(kPicture * aspect), kPicture};
}

std::vector<VideoFormat> ExportShapeTiles::chosen(const AppModel& model) {
    std::vector<VideoFormat> list;
    for (const ExportOutput& output : model.exportOutputs()) list.push_back(output.format);
    return list;
}

void ExportShapeTiles::pointerEntered(AppModel& model, VideoFormat shape) { model.setExportHover(shape); }

void ExportShapeTiles::pointerLeft(AppModel& model, VideoFormat shape) {
    // Tiles are visited left to right. When the pointer goes from Post back to Reel, Reel sets the
    // hover first and Post then leaves; the test keeps Post from wiping out Reel's value.
    if (model.exportHover.get() == shape) model.setExportHover(std::nullopt);
}

// The width is 5 × (66 + 6 + 6) + 4 × 8 = 422 points, which fits the card's 440-point right
// column.
ImVec2 ExportShapeTiles::rowSize() {
    const float tile = kContentWidth + kExportShapeTilesPadding.leading + kExportShapeTilesPadding.trailing;
    return {5 * tile + 4 * kSpacing,
            contentHeight() + kExportShapeTilesPadding.top + kExportShapeTilesPadding.bottom + 1};
}

void ExportShapeTiles::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    // Taken once before the loop, so the five tiles of a frame agree on what is chosen; a toggle
    // made in this frame shows in the next.
    const std::vector<VideoFormat> list = chosen(model);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    float x = origin.x;
    for (VideoFormat shape : kExportShapeTilesShapes) {
        const bool isChosen = std::find(list.begin(), list.end(), shape) != list.end();
        const std::string title = shapeTitle(shape);
        ImGui::PushID(static_cast<int>(shape));
        bool appeared = false;
        // The shape's ID was pushed just above, so the same "look" name leads to a separate state
        // for each tile.
        ExportShapeTilesTileState& state =
            kit.state<ExportShapeTilesTileState>(ImGui::GetID("look"), &appeared);
        const double target = isChosen ? 1 : 0;
        // A tile seen for the first time starts in its final look, and so does one under reduced
        // motion. Otherwise the spring is started when the target changes, not on each frame,
        // which would keep restarting it.
        if (appeared || kit.reduceMotion()) {
            state.chosen.jump(target);
        } else if (state.chosen.target() != target) {
            state.chosen.animate(target, Animation::tapSpring);
        }
        state.chosen.step(kit.deltaTime());
        // A spring can swing past its target, and the value is used as an opacity and a colour
        // mix, which need 0 to 1.
        const double look = std::clamp(state.chosen.value(), 0.0, 1.0);
        const ImVec2 box = pictureBox(shape, sizes);
        const std::string third = thirdLine(shape, sizes);
        // The action captures the pointer and the shape by value, so it does not depend on this
        // short-lived view object.
        AppModel* m = &model;
        ImGui::SetCursorScreenPos({x, origin.y});
        SelectionTile{.selected = isChosen,
                      .mode = SelectionMode::multiple,
                      .cornerRadius = 10,
                      .padding = kExportShapeTilesPadding,
                      .indicatorOverPicture = false,
                      .help = help(shape, list),
                      .action = [m, shape] { m->toggleExportShape(shape); }}
            .show("tile", {kContentWidth, contentHeight()}, [&](ImVec2 at) {
                Painter painter = Painter::window();
                const RGB pale = theme.ink.movedTowards(theme.bg, 0.66);
                const RGB faint = theme.ink.movedTowards(theme.bg, 0.38);
                // The picture stands on the bottom of its 40-point area, so all five share a baseline.
                const ImVec2 pmin{at.x + (kContentWidth - box.x) / 2, at.y + kPicture - box.y};
                const ImVec2 pmax{pmin.x + box.x, at.y + kPicture};
                if (look > 0) painter.rect(pmin, pmax, theme.ink, 0.14 * look, 2);
                painter.outline(pmin, pmax, pale.movedTowards(theme.ink, look), 1.2f, 1, 2);
                const FontFace titleFace = Font::ui13();
                const FontFace noteFace = Font::ui10_5();
                const float titleWidth = titleFace.measure(title).x;
                const float y = at.y + kPicture + kExportShapeTilesGap;
                painter.text(titleFace, {at.x + (kContentWidth - titleWidth) / 2, y}, title,
                             faint.movedTowards(theme.ink, look));
                const float thirdWidth = noteFace.measure(third).x;
                painter.text(
                    noteFace,
                    {at.x + (kContentWidth - thirdWidth) / 2, y + titleFace.size + kExportShapeTilesGap},
                    third, pale);
            });
        const bool hovered = ImGui::IsItemHovered();
        // The model hears of the hover when it changes, not in each frame the pointer rests on a
        // tile.
        if (hovered != state.hovered) {
            state.hovered = hovered;
            if (hovered) {
                pointerEntered(model, shape);
            } else {
                pointerLeft(model, shape);
            }
        }
        ImGui::PopID();
        x += kContentWidth + kExportShapeTilesPadding.leading + kExportShapeTilesPadding.trailing + kSpacing;
    }
    ImGui::PopID();
    // The tiles were placed by hand. Going back to the start and submitting one item of the row's
    // size lets ImGui's layout carry on below the row.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(rowSize());
}

}  // namespace tessaron
