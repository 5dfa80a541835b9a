// The square picture that goes beside a shared pad set: a still of the controller with its jobs on the
// studio's backdrop, and under it the set's name, a line on what it is for and "Made in Tessaron". Drawn
// by Cairo and Pango (display face Inter, system face DejaVu Sans) at 1080 × 1080 pixels. Any thread.
#pragma once

#include <optional>
#include <string>

#include "devices/share/share_files.h"
#include "kit/theme.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

class TapePainter;

struct SharePicture {
    static constexpr double kSide = 1080;  // points, one pixel each

    // The colours of the studio the picture is made in: the whole picture, the title, the detail line
    // and "Made in Tessaron".
    struct Colours {
        RGB backdrop;
        RGB title;
        RGB body;
        RGB faint;
    };

    std::optional<gl::Image> still;  // premultiplied RGBA; none leaves its place empty
    std::string title;               // one line, cut with an ellipsis when too long
    std::string detail;              // one line, cut likewise
    Colours colours;

    // Draws the picture into `painter`, which is kSide points square.
    void draw(TapePainter& painter) const;
};

// The painter's pixels as a share's picture is written (valid while the painter lives).
Sharing::PictureBytes pictureBytes(TapePainter& painter);

}  // namespace tessaron
