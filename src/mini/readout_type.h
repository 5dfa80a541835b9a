// The type of the mini player's screens: faces at the sizes the screens ask for, and where a line's
// baseline falls, so that rows of text and dot digits can sit on one baseline. Main thread.
#pragma once

#include <imgui.h>

#include <algorithm>

#include "kit/fonts.h"

namespace tessaron::readout {

// `face` at `size` points.
inline FontFace sized(const FontFace& face, float size) { return {face.font, size}; }

// How far the baseline of a line set in `face` lies below its top.
inline float ascent(const FontFace& face) {
    if (!face.font || face.font->FontSize <= 0) return face.size * 0.8f;
    return face.font->Ascent * face.size / face.font->FontSize;
}

// How far a line set in `face` reaches below its baseline.
inline float descent(const FontFace& face) { return face.size - ascent(face); }

// The interface face (DejaVu Sans) at `size`.
inline FontFace system(float size) { return sized(Font::ui13(), size); }
// The monospaced face (DejaVu Sans Mono) at `size`.
inline FontFace mono(float size) { return sized(Font::mono12(), size); }

// For as long as it lives, what the painter draws is faded by `opacity` (0…1), multiplied into the fade
// already in force: the painter fades every mark by ImGui's style alpha. Without an ImGui context it
// does nothing.
class Fade {
public:
    explicit Fade(double opacity) : m_pushed(ImGui::GetCurrentContext() != nullptr) {
        if (m_pushed)
            ImGui::PushStyleVar(ImGuiStyleVar_Alpha,
                                ImGui::GetStyle().Alpha * static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    }
    ~Fade() {
        if (m_pushed) ImGui::PopStyleVar();
    }
    Fade(const Fade&) = delete;
    Fade& operator=(const Fade&) = delete;

private:
    bool m_pushed;
};

}  // namespace tessaron::readout
