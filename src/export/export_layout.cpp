// The layout of an export's outputs over the drawn stage.
#include "export/export_layout.h"

#include <algorithm>
#include <cmath>

#include "export/stage_exporter.h"

namespace tessaron {

namespace {

// The even whole number at or below `value`, at least 2.
int evenBelow(double value) { return std::max(2, static_cast<int>(std::floor(value / 2)) * 2); }

double unit(double coordinate) { return std::isnan(coordinate) ? 0.0 : std::clamp(coordinate, 0.0, 1.0); }

}  // namespace

StageRenderer::PixelSize ExportLayout::stageSize(std::pair<int, int> stagePixels) {
    return {std::max(stagePixels.first, leastStageWidth), std::max(stagePixels.second, leastStageHeight)};
}

StageRect ExportLayout::crop(StageRenderer::PixelSize stage, StageRenderer::PixelSize writer,
                             UnitPoint framing) {
    const double stageAspect = static_cast<double>(stage.width) / stage.height;
    const double aspect = static_cast<double>(writer.width) / std::max(writer.height, 1);
    StageRect rect;
    if (aspect <= stageAspect) {
        rect.height = 1;
        rect.width = aspect / stageAspect;
    } else {
        rect.width = 1;
        rect.height = stageAspect / aspect;
    }
    rect.x = unit(framing.x) * (1 - rect.width);
    rect.y = unit(framing.y) * (1 - rect.height);
    return rect;
}

StageRenderer::PixelSize ExportLayout::drawSize(StageRenderer::PixelSize stage,
                                                const std::vector<StageRenderer::PixelSize>& writers,
                                                const std::vector<StageRect>& crops, int largestTexture) {
    const double aspect = static_cast<double>(stage.width) / stage.height;
    double height = stage.height;
    for (std::size_t i = 0; i < writers.size() && i < crops.size(); ++i) {
        const StageRect& c = crops[i];
        if (c.height > 0) height = std::max(height, writers[i].height / c.height);
        if (c.width > 0) height = std::max(height, writers[i].width / c.width / aspect);
    }
    // The division back and forth leaves a hair above whole heights (1920.0000000000002): a millionth of
    // a pixel is no reason to draw two rows more.
    int h = std::min(static_cast<int>(std::ceil(height / 2 - 1e-6)) * 2, tallestDrawing);
    const auto widthFor = [aspect](int tall) {
        return std::max(2, static_cast<int>(std::round(aspect * tall / 2)) * 2);
    };
    // A drawing wider (or taller) than the context's largest texture cannot be drawn at all: the stage
    // is drawn smaller, its crops then holding fewer pixels than their writers.
    if (largestTexture > 0) {
        const int limit = evenBelow(largestTexture);
        h = std::min(h, limit);
        while (h > 2 && widthFor(h) > limit) h = std::min(h - 2, evenBelow(limit / aspect));
    }
    return {widthFor(h), h};
}

std::int64_t ExportLayout::frames(double seconds, int fps) {
    return std::max<std::int64_t>(1, StageExporter::frameCount(seconds, fps));
}

ExportSpan ExportLayout::span(const ExportOutput& output, double exportStart, int fps, std::int64_t count) {
    const int total = static_cast<int>(std::max<std::int64_t>(count, 1));
    if (!(output.start < output.end)) return {0, total};
    const double at = std::round((output.start - exportStart) * fps);
    const int first = std::isnan(at) ? 0 : static_cast<int>(std::clamp(at, 0.0, total - 1.0));
    const std::int64_t length = frames(output.end - output.start, fps);
    return {first, static_cast<int>(std::clamp<std::int64_t>(length, 1, total - first))};
}

}  // namespace tessaron
