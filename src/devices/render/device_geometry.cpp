// The device's plan. The window's content size is worked out here too, from the same stage height, so
// that the engine needs nothing of the application layer; a test holds the two equal.
#include "devices/render/device_geometry.h"

#include <algorithm>
#include <cmath>

namespace tessaron {
namespace {

// The window's shape stands for 16:9 here, as wide.
double deviceAspect(StageShape shape) { return aspect(shape).value_or(16.0 / 9.0); }

// The stage screen's height is h - 14, so this formula and deviceStageHeight() must change
// together. For 16:9, 324 / (16/9) is 182.25, rounded to 182, so h is 204 and the portrait face is
// 360 × 392. The player layout has no stage screen, so its height ignores the shape.
DeviceGeometry::Size faceSize(MiniLayout layout, StageShape shape) {
    const double h = std::round(324.0 / deviceAspect(shape)) + 22.0;
    switch (layout) {
        case MiniLayout::portrait:
            return {360.0, h + 188.0};
        case MiniLayout::landscape:
            return {678.0, h + 14.0};
        case MiniLayout::stage:
            return {360.0, h + 30.0};
        case MiniLayout::player:
            break;
    }
    return {360.0, 192.0};
}

}  // namespace

int deviceStageHeight(StageShape shape) {
    return static_cast<int>(std::round(324.0 / deviceAspect(shape))) + 8;
}

DeviceGeometry::DeviceGeometry(MiniLayout layout, StageShape shape) {
    size = faceSize(layout, shape);
    const double W = size.width;
    const double H = size.height;
    const double s = deviceStageHeight(shape);
    auto place = [](Screen kind, double cx, double cy, double hx, double hy) {
        return ScreenPlace{kind, static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(hx),
                           static_cast<float>(hy)};
    };
    // The constructor measures from the face's top left corner, then subtracts from W / 2 and H /
    // 2 to centre the plan with y up. The stage screen's top edge thus lies 14 points below the
    // face's top in every layout that has one.
    const ScreenPlace stageScreen = place(Screen::stage, 180 - W / 2, H / 2 - (s / 2 + 14), 166, s / 2);
    double x0 = 0, xr = 0;
    readoutSize = {332, 124};
    switch (layout) {
        case MiniLayout::portrait:
            screens = {stageScreen, place(Screen::readout, 180 - W / 2, H / 2 - (s + 86), 166, 62)};
            x0 = 32, xr = W - 18;
            keyY = static_cast<float>(H / 2 - (s + 174));
            break;
        case MiniLayout::landscape: {
            // The readout is 38 points shorter than the stage beside it, which leaves room for the
            // keys below: 152 against 190 for 16:9.
            const double r = s - 38;
            screens = {stageScreen, place(Screen::readout, 510 - W / 2, H / 2 - (r / 2 + 14), 154, r / 2)};
            x0 = 374, xr = 660;
            keyY = static_cast<float>(H / 2 - (s + 2));
            readoutSize = {308, r};
            readoutFills = true;
            break;
        }
        case MiniLayout::stage:
            screens = {stageScreen};
            break;
        case MiniLayout::player:
            screens = {place(Screen::readout, 180 - W / 2, H / 2 - 76, 166, 62)};
            x0 = 32, xr = W - 18;
            keyY = static_cast<float>(H / 2 - 164);
            break;
    }
    // This asks whether the layout set a key row, not whether its y is nonzero.
    if (keyY) {
        for (double x : {x0, x0 + 38, x0 + 76, xr - 52, xr - 14})
            keyXs.push_back(static_cast<float>(x - W / 2));
        // The grille fills the gap between the third and fourth keys, its half width on the 3-point pitch.
        const float left = keyXs[2] + 14 + 1.7f + 10;
        const float right = keyXs[3] - 14 - 1.7f - 10;
        // Flooring keeps whole pitches, and the clamp stops a narrow gap from giving a negative
        // width. In portrait the gap runs from -46.3 to 84.3, so n is 21 and the half width 64.2.
        const float n = std::max(std::floor((right - left) * 0.5f / 3), 0.0f);
        grille = {(left + right) * 0.5f, *keyY, 3 * n + 1.2f, 7.2f};
    } else {
        grille = {0, static_cast<float>(H / 2 - (s + 29)), 67.2f, 7.2f};
    }
    grilleOnBack = false;
    // front() needs a screen, which each of the four layouts supplies. The crown sits level with
    // the readout, or with the stage when there is no readout.
    float wheelY = screens.front().cy;
    for (const ScreenPlace& screen : screens) {
        if (screen.kind == Screen::readout) {
            wheelY = screen.cy;
            break;
        }
    }
    wheel = {static_cast<float>(W / 2), wheelY, 11.5f, 12};
}

}  // namespace tessaron
