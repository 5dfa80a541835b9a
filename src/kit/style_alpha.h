// `StyleAlpha`: for as long as it lives, what ImGui draws is faded by `opacity` (0…1), multiplied into
// the fade already in force. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <algorithm>

namespace tessaron {

struct StyleAlpha {
    explicit StyleAlpha(double opacity) {
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha,
                            ImGui::GetStyle().Alpha * static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    }
    ~StyleAlpha() { ImGui::PopStyleVar(); }
    StyleAlpha(const StyleAlpha&) = delete;
    StyleAlpha& operator=(const StyleAlpha&) = delete;
};

}  // namespace tessaron
