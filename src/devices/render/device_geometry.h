// The plan of the mini player device for one layout and one stage shape: the size of its face, where its
// screens sit, its row of keys, the size the readout picture is drawn at, the speaker grille and the
// volume crown. A plain value worked out from the two choices alone; the device's meshes are built from
// it and the mini player window and the trading card place their own controls against it.
//
// Lengths are points, centred on the middle of the face: x to the right, y up, z out of the face.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "model/view_choices.h"
#include "stage/stage_shape.h"

namespace tessaron {

struct DeviceGeometry {
    enum class Screen { stage, readout };

    // One screen: its kind, its centre and its half extents.
    struct ScreenPlace {
        Screen kind = Screen::stage;
        float cx = 0, cy = 0, hx = 0, hy = 0;
        friend bool operator==(const ScreenPlace&, const ScreenPlace&) = default;
    };

    struct Size {
        double width = 0;
        double height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };

    // The plan of `layout` with a stage of `shape`. Total. Pure.
    DeviceGeometry(MiniLayout layout, StageShape shape);

    Size size;                         // the face, W × H: the mini player window's content size
    std::vector<ScreenPlace> screens;  // the stage screen first when there is one
    std::vector<float> keyXs;          // the five key centres left to right, or none
    std::optional<float> keyY;         // the key row's y; none without keys
    Size readoutSize;                  // the readout picture's size in points
    bool readoutFills = false;         // the readout picture fills its whole screen
    std::array<float, 4> grille{};     // speaker grille: centre x, centre y, half width, half height
    bool grilleOnBack = false;         // always false: the grille is drilled in the face
    std::array<float, 4> wheel{};      // crown: x of its base, y of its axis, barrel radius, how far out

    friend bool operator==(const DeviceGeometry&, const DeviceGeometry&) = default;
};

// The height of the stage screen for `shape`: 324 over the shape's aspect, rounded, plus 8 (190 for the
// 16:9 shapes). Pure.
int deviceStageHeight(StageShape shape);

}  // namespace tessaron
