// The kit's faces as Pango sets them: the family of each atlas face and the em ImGui's FreeType builder
// gives its size. Internal to the kit's text on Cairo and its shaped texts. Any thread.
#pragma once

#include "kit/fonts.h"
#include "tapes/pango_thread.h"

namespace tessaron::pango_faces {

// A new description of `face` for `context`: its family (Inter for the display face, DejaVu Sans Mono for
// the monospaced one, DejaVu Sans otherwise, ExtraLight for the drop veil's "+"), at the em the atlas
// draws its size at. The caller frees it.
PangoFontDescription* describe(PangoContext* context, const FontFace& face);

}  // namespace tessaron::pango_faces
