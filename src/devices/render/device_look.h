// What the mini player device shows and where it stands: the look (layout, stage shape, finish, keys and
// the readout's stamp), handed to the renderer whole; the studio round it, light or dark; and the colour
// helpers the parts are coloured with.
#pragma once

#include <array>
#include <string>

#include "kit/theme.h"
#include "model/view_choices.h"
#include "models3d/controller_shader_records.h"
#include "stage/stage_shape.h"

namespace tessaron {

// Everything the device shows, compared field by field.
struct DeviceLook {
    MiniLayout layout = MiniLayout::portrait;
    StageShape stageShape = StageShape::window;
    Theme finish = Theme::paper();
    bool playing = false;         // the play key is drawn pressed
    MiniKey key = MiniKey::none;  // the device's own key, in the middle place
    bool keyLit = false;          // the own key is drawn pressed and lit
    std::string readoutStamp;     // changes whenever the readout picture must be drawn again

    friend bool operator==(const DeviceLook&, const DeviceLook&) = default;
};

// The studio the device stands in, with the colours of the controls drawn over it.
struct DeviceStudio {
    bool dark = false;
    std::array<float, 3> backdrop{};  // the floor's and the background's colour
    float shadow = 0;                 // the floor shadow's strength
    float pool = 0;                   // the light pool on the floor
    RGBA title, body, faint, outline, outlineHover, panel;
    Theme chrome;  // the palette of the controls drawn over the studio

    // The two presets (named apart from the field `dark`): a pale grey room and a near-black one.
    static const DeviceStudio& lightStudio();
    static const DeviceStudio& darkStudio();

    friend bool operator==(const DeviceStudio&, const DeviceStudio&) = default;
};

// An sRGB colour as the shader takes it: (r, g, b, 1). Pure.
models3d::Float4 deviceColour(const RGB& colour);

// The face plate's accent, the key collars' colour on a one-colour finish: all zero without a key tone
// (the collars stay steel); else the key tone halfway from the background, lifted toward white by 4 %
// on a light finish and 10 % on a dark one. Pure.
models3d::Float4 deviceAccent(const Theme& theme);

}  // namespace tessaron
