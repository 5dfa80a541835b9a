// The pictures printed on a controller model's case: the face print (the whole case top in the body
// colour with the words printed below parts, the joystick wells, the grille holes and the panels), the
// mark mask of an engraved panel (red: engraved, green: the inlaid live dot) and a screen's stage
// picture. The pictures are drawn without GL; the texture calls make them into textures.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "controllers/controller_profile.h"
#include "models3d/print_canvas.h"

namespace tessaron {

// The dot mark's 7 × 7 grid, index 7 × row + column: the lit (large) dots, three bars lengthening
// downwards flush with the right edge. Row 0, column 6 is the accent dot.
const std::set<int>& markDots();

// Pixels a unit of the face print: at most 6, the longer side at most 2400 pixels.
double facePrintScale(const ControllerProfile& profile);
PrintPicture facePrintPicture(const ControllerProfile& profile);
// The mark mask of an engraved panel, 40 pixels a unit; transparent but for its marks.
PrintPicture markPicture(const ControllerPart& part);

// The textures, already in the renderer's pendingMips; none when the texture cannot be made. Thread of
// the renderer's context.
std::shared_ptr<const gl::MipTexture> facePrint(ControllerRenderer& renderer,
                                                const ControllerProfile& profile);
std::shared_ptr<const gl::MipTexture> markTexture(ControllerRenderer& renderer, const ControllerPart& part);
// The stage picture at time 1.3 in `palette`, 8 pixels a unit of `frame`, through the renderer's
// stagePicture hook: none without the hook or a picture.
std::shared_ptr<const gl::MipTexture> screenPicture(ControllerRenderer& renderer,
                                                    const std::vector<RGB>& palette,
                                                    const ControllerPart::Frame& frame);

}  // namespace tessaron
