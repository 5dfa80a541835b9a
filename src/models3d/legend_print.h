// The printed words on a controller part's cap: a plain label in the middle (12 pixels a unit) or the
// canvas legend (20 pixels a unit) for a top, corner or symbol legend, an inked print or a two-tone cap
// with a name on each half. The pictures are drawn without GL; legendTexture makes the texture.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "controllers/controller_part.h"
#include "models3d/print_canvas.h"

namespace tessaron {

// The legend of `part` printed on a cap of colour `surface`: none without a label, or for a plain label
// too wide for a part that is not a pad.
std::optional<PrintPicture> legendPicture(const ControllerPart& part, const RGB& surface);
// The canvas form of the legend, with `text` as the main words.
PrintPicture legendCanvas(const ControllerPart& part, const std::string& text, const RGB& surface);
// Draws the canvas form onto `canvas` at `scale` pixels a unit.
void drawLegend(PrintCanvas& canvas, const ControllerPart& part, const std::string& text, bool isSymbol,
                const RGB& surface, double scale);
// True for exactly one character that is neither a letter nor a number.
bool isLegendSymbol(const std::string& text);

// The legend as a texture (already in the renderer's pendingMips); none as legendPicture says, or when
// the texture cannot be made. Thread of the renderer's context.
std::shared_ptr<const gl::MipTexture> legendTexture(ControllerRenderer& renderer, const ControllerPart& part,
                                                    const RGB& surface);

}  // namespace tessaron
