// The mini player device as pieces to draw, worked out on the processor from a look: the case with its
// rounded edges, face plate and printed back, the screens in their pockets under cover glass, the keys
// (or the empty socket), the four screws, the scoop in the right-hand side and the crown standing in it,
// and the floor. The renderer turns the plan into vertex buffers and textures (DeviceRenderer::buildParts)
// on a look change, never per frame.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "devices/render/device_geometry.h"
#include "devices/render/device_look.h"
#include "devices/render/device_mesh.h"
#include "devices/render/device_pictures.h"
#include "devices/render/device_shader.h"

namespace tessaron {

// One piece: its mesh and how it is drawn.
struct DevicePartPlan {
    // The picture a piece wears, drawn when the parts are built.
    enum class Picture {
        none,
        backPrint,   // the back's lettering, framed to the whole back
        stageStill,  // the stage screen's still, framed to the screen
        liveStage,   // the live stage's texture, set by the screen refresh
        readout,     // the owner's readout picture
        keyTop,      // `keyPrint`
    };
    DeviceMesh mesh;
    // The same piece in fewer triangles, for the frames drawn while the device turns (small and brief, so
    // the finer curves of `mesh` fall within a pixel there); empty where `mesh` serves them too.
    DeviceMesh quick;
    device::Material material = device::Material::caseEdge;
    models3d::Float4 base{};    // display colour (r, g, b, 1), or 0
    models3d::Float4 accent{};  // per material
    bool glass = false;         // drawn in the blended pass after every opaque piece
    bool spin = false;          // turns with the crown
    Picture picture = Picture::none;
    KeyPrint keyPrint;
};

struct DevicePlan {
    DeviceGeometry geometry{MiniLayout::portrait, StageShape::window};
    std::vector<DevicePartPlan> parts;       // in draw order
    std::optional<std::size_t> stagePart;    // the stage screen's picture
    std::optional<std::size_t> readoutPart;  // the readout screen's picture
    DevicePartPlan ground;                   // the floor, drawn first and apart
};

// The plan of the device in `look`, standing in `studio`; `liveStage` says whether a live stage feeds
// the stage screen (else it shows its still). Pure.
DevicePlan planDevice(const DeviceLook& look, const DeviceStudio& studio, bool liveStage);

// The scoop's rim round the crown's axis: (angle, radius) samples from 0 to 2π, finer where the rim
// meets the rounded edge of the case. `halfWidth` is the case's half width. Pure.
std::vector<std::pair<float, float>> scoopRim(float halfWidth);

}  // namespace tessaron
