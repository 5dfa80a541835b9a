// The printed pictures the device's parts wear (the key tops, the back's lettering, the stage screen's
// still), asked of a port so that the drawing of pictures stays apart from the meshes: the renderer
// describes each picture and the port draws it as pixels, or declines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "kit/values/key_glyph.h"

namespace tessaron {

// A drawn picture: RGBA bytes, top row first, colours premultiplied by alpha.
struct DevicePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// What a key top shows: its glyph (or, for a scene key, its digit) in a colour, framed 18 × 18 points
// and centred in the key's 28 × 28.
struct KeyPrint {
    enum class Kind {
        playPause,  // the play key: `progress` 0 play … 1 pause
        glyph,      // `glyph`, its on picture when `on`
        digit,      // `text` in the system font at 15 points
    };
    Kind kind = Kind::glyph;
    double progress = 0;
    KeyGlyph glyph;
    bool on = false;
    std::string text;
    RGB colour;    // the dots' or the digit's colour
    Theme finish;  // the theme the picture is drawn in

    friend bool operator==(const KeyPrint&, const KeyPrint&) = default;
};

class DevicePictures {
public:
    virtual ~DevicePictures() = default;
    // A key top's picture at 28 × 28 points. Main thread.
    virtual std::optional<DevicePicture> keyTop(const KeyPrint& print) = 0;
    // The back's lettering for a back of `width` × `height` points (the shader reads its alpha).
    virtual std::optional<DevicePicture> backPrint(double width, double height) = 0;
    // The stage screen's still in `finish`, framed to `width` × `height` points.
    virtual std::optional<DevicePicture> stageStill(const Theme& finish, double width, double height) = 0;
};

}  // namespace tessaron
