// The solids built onto a controller's case beside its face parts: what shows through the own
// controller's openings (hole linings, the pad mat, the power switch, the ports in the far edge), the
// finished back of a controller that can be turned over (cover, screws, plate, feet and the lettering
// picture), and the parts mounted on the case's edges (sockets, sliders, crowns and knobs). Each builder
// hands its meshes, in a fixed order, to an emit callback (the renderer's addMesh, or a recorder in
// tests). Model millimetres: x to the right, y towards the far edge, z up out of the face at z = 0.
// Thread of the renderer's context; pure geometry apart from the back's lettering texture.
#pragma once

#include <functional>
#include <memory>

#include "controllers/controller_profile.h"
#include "models3d/controller_renderer.h"
#include "models3d/mesh_primitives.h"
#include "models3d/print_canvas.h"

namespace tessaron {

// Makes one mesh: vertices, material number, colour, then the step that sets the mesh's other fields.
using Emit = std::function<void(const models3d::Vertices&, float, ControllerRenderer::Float3,
                                const ControllerRenderer::Configure&)>;
// `renderer.addMesh` as an emit callback.
Emit emitInto(ControllerRenderer& renderer);

// [SECTION] Openings of the own controller's case
// The linings of the screen pocket and the pad apertures, the rubber mat under the pads, the power
// switch and the three ports, from the cut-outs in `openings` (the shader cuts the case with the same
// rectangles). A zero half size leaves its piece out.
void buildOpenings(const ControllerProfile& profile, const ControllerRenderer::Openings& openings,
                   const Emit& emit);
// The recessed power switch in the middle of the right end, 4.15 below the face: slot lining and floor,
// the button with its dot and bar, and the ring and bar marks beside the slot. Eight meshes.
void buildPowerSwitch(const ControllerProfile& profile, const Emit& emit);

// [SECTION] The back
// Pixels a millimetre of the back's lettering picture.
inline constexpr double kBackLetteringScale = 8;
// The words on the back's band, above the web address.
inline constexpr const char* kBackBandLine = "Controller \u00b7 for Linux";
inline constexpr const char* kBackWebAddress = "tessaron.app";
// The lettering of the whole back, black on clear, W·8 × H·8 pixels, read as seen from behind (pixel
// (px, py) lies at model (W/2 − px/8, H/2 − py/8)): the name "Tessaron" on the plate and the band's two
// lines turned to read upwards. Any thread.
PrintPicture backLetteringPicture(const ControllerProfile& profile);
// The lettering as a texture, queued in the renderer's pendingMips; none for a renderer without a device
// or when the texture cannot be made.
std::shared_ptr<const gl::MipTexture> backLettering(ControllerRenderer& renderer,
                                                    const ControllerProfile& profile);
// The finished back under the case bottom `baseTop`: the cover over `caseOutline`, two screws, the plate
// with its dark margin, and four feet standing 2.06 below baseTop. The screws take the kit's galvanized
// colour scan when the renderer has one.
void buildBack(ControllerRenderer& renderer, const ControllerProfile& profile,
               const models3d::Outline& caseOutline, const Emit& emit, float baseTop);

// [SECTION] Edge parts
// The form's edge parts in their order: a socket (jack, usb, hole, slot) as one quad over the edge, a
// slider on the far edge as four meshes (one on an end makes nothing), a crown or knob as two.
void buildEdgeParts(const ControllerProfile& profile, const Emit& emit);

}  // namespace tessaron
