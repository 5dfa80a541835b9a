// Edits of the stage's background source and the picture's framing (zoom and pan), with the points of
// the base cards kept on the same spot of the picture when the framing moves.
#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

// Every edit of the source folds into one step while they follow each other closely (a pinch, a scroll).
constexpr const char* kSourceLabel = "Change Source";
constexpr const char* kSourceKey = "source";

// The part of the picture the stage shows along one axis, in fractions of the picture: its size and
// how far its centre sits from the picture's centre.
struct Window {
    double size = 1;
    double offset = 0;
};

Window pictureWindow(double extent, double zoom, double pan) {
    const double z = zoom <= 1 ? 1 : zoom;
    Window window;
    window.size = extent / z;
    const double room = std::max((1 - window.size) / 2, 0.0);
    window.offset = std::clamp(pan, -1.0, 1.0) * room;
    return window;
}

double moved(double point, const Window& before, const Window& after) {
    const double p = (before.size * (point - 0.5) + before.offset - after.offset) / after.size + 0.5;
    return std::clamp(p, 0.0, 1.0);
}

}  // namespace

void AppModel::editSource(const SourceChange& change) {
    TESSARON_ASSERT_MAIN();
    SourceSettings edited = stack.get().source;
    change(edited);
    if (edited == stack.get().source) return;
    pushUndo(kSourceLabel, kSourceKey);
    flashSavingInto();
    stack.modify([&](Stack& s) { s.source = std::move(edited); });
    stackDidChange();
}

void AppModel::setSource(std::optional<double> zoom, std::optional<double> panX, std::optional<double> panY) {
    TESSARON_ASSERT_MAIN();
    const SourceSettings before = stack.get().source;
    SourceSettings framed = before;
    // A value that is no number changes nothing; any other is held to its range.
    if (zoom && !std::isnan(*zoom)) framed.zoom = std::clamp(*zoom, 1.0, 4.0);
    if (panX && !std::isnan(*panX)) framed.panX = std::clamp(*panX, -1.0, 1.0);
    if (panY && !std::isnan(*panY)) framed.panY = std::clamp(*panY, -1.0, 1.0);
    if (framed != before) {
        pushUndo(kSourceLabel, kSourceKey);
        flashSavingInto();
        stack.modify([&](Stack& s) { s.source = framed; });
        stackDidChange();
    }
    pinPointsToPicture(before, stack.get().source);
}

void AppModel::resetFraming() { setSource(1.0, 0.0, 0.0); }

void AppModel::pinPointsToPicture(const SourceSettings& before, const SourceSettings& after) {
    TESSARON_ASSERT_MAIN();
    if (before.zoom == after.zoom && before.panX == after.panX && before.panY == after.panY) return;
    const std::shared_ptr<MediaSource>& shown = media.get();
    if (sourceKind() != SourceKind::picture || !shown || shown->width() < 1) return;
    const auto [stageWidth, stageHeight] = stagePixels;
    if (stageWidth < 1 || stageHeight < 1) return;

    const double stageAspect = static_cast<double>(stageWidth) / static_cast<double>(stageHeight);
    const double pictureAspect = static_cast<double>(shown->width()) / std::max(shown->height(), 1);
    // The stage's size in picture widths and heights at zoom 1: a fit of 0.5 or less fills the stage
    // with the picture, above it the whole picture shows.
    const bool fills = after.fit <= 0.5;
    const bool extentAlongX = fills == (stageAspect < pictureAspect);
    const double extentX = extentAlongX ? stageAspect / pictureAspect : 1.0;
    const double extentY = extentAlongX ? 1.0 : pictureAspect / stageAspect;
    const Window oldX = pictureWindow(extentX, before.zoom, before.panX);
    const Window oldY = pictureWindow(extentY, before.zoom, before.panY);
    const Window newX = pictureWindow(extentX, after.zoom, after.panX);
    const Window newY = pictureWindow(extentY, after.zoom, after.panY);

    // Only base cards sit on the picture; the mix and the media layers' cards stay where they are.
    const std::vector<EffectLayer>& cards = stack.get().layers;
    if (std::any_of(cards.begin(), cards.end(),
                    [](const EffectLayer& c) { return hasPointHandle(c.kind); })) {
        stack.modify([&](Stack& s) {
            for (EffectLayer& card : s.layers) {
                if (hasPointHandle(card.kind)) card.pointX = moved(card.pointX, oldX, newX);
            }
        });
        stack.modify([&](Stack& s) {
            for (EffectLayer& card : s.layers) {
                if (hasPointHandle(card.kind)) card.pointY = moved(card.pointY, oldY, newY);
            }
        });
    }
    stackDidChange();
}

}  // namespace tessaron
