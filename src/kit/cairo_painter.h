// A kit Painter whose marks go to a Cairo context, for pictures of a kit drawing (the device's readout,
// the Live deck's controller screen, the card's readout): the same marks in points (the context's
// matrix sets the pixels a point), texts set by Pango in the kit faces' families, as large as the atlas
// draws them and each character as wide as the atlas measures it (so a text cut to fit by the faces'
// measure fits here too), ImGui's style alpha taken as 1, and marks still recorded. An image mark has
// no Cairo form: it is recorded only.
// One at a time on a thread; main thread inside a kit frame (the faces come from the kit's atlas).
#pragma once

#include <imgui.h>

#include "kit/painter.h"

struct _cairo;

namespace tessaron {

class CairoPainter {
public:
    explicit CairoPainter(_cairo* context);
    ~CairoPainter();
    CairoPainter(const CairoPainter&) = delete;
    CairoPainter& operator=(const CairoPainter&) = delete;

    Painter& painter() { return m_painter; }

    // The context the painter drawing on `list` draws on instead, when `list` stands for one. Internal
    // to the painter.
    static _cairo* targetOf(const ImDrawList* list);

private:
    ImDrawList m_stand{nullptr};  // names this target to the painter; nothing is drawn into it
    Painter m_painter{&m_stand};
    _cairo* m_previous = nullptr;
    const ImDrawList* m_previousStand = nullptr;
};

}  // namespace tessaron
