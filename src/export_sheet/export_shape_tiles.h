// The row of five shape tiles of the export setup: each tile chooses or unchooses one shape (one output
// file per chosen shape, all cut from the same stage), shows a small picture of the shape's proportions,
// its name and its aspect (the Stage tile: the file's pixel size). At least one shape stays chosen;
// pointing at a tile previews its frame on the stage through AppModel.exportHover. Main thread.
#pragma once

#include <imgui.h>

#include <map>
#include <string>
#include <vector>

#include "export/video_format.h"

namespace tessaron {

class AppModel;

// "Stage", "Reel", "Post", "Square", "Wide".
std::string shapeTitle(VideoFormat shape);

struct ExportShapeTiles {
    static constexpr float kSpacing = 8;        // points between tiles
    static constexpr float kContentWidth = 66;  // points
    static constexpr float kPicture = 40;       // points: the picture area's side

    AppModel& model;
    std::map<VideoFormat, PixelSize> sizes;  // the file each shape would make

    // The help text of a tile, given the chosen list.
    static std::string help(VideoFormat shape, const std::vector<VideoFormat>& chosen);
    // The tile's third line: the Stage file's size ("1920×1080"), else the shape's aspect ("9:16").
    static std::string thirdLine(VideoFormat shape, const std::map<VideoFormat, PixelSize>& sizes);
    // The picture's box in points: 40 wide (40 high for shapes taller than wide); 16:9 without a size.
    static ImVec2 pictureBox(VideoFormat shape, const std::map<VideoFormat, PixelSize>& sizes);
    // The shapes chosen: those of AppModel.exportOutputs, in order.
    static std::vector<VideoFormat> chosen(const AppModel& model);
    // The pointer's moves over tiles: entering sets the hover; leaving clears it only while it still
    // holds the tile's shape, so moving from one tile to the next keeps the second whatever the order.
    static void pointerEntered(AppModel& model, VideoFormat shape);
    static void pointerLeft(AppModel& model, VideoFormat shape);

    void show(const char* id) const;
    // The row's size in points.
    static ImVec2 rowSize();
};

}  // namespace tessaron
