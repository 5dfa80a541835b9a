// Tessaron's entry: wiring only. Opens the main window with an empty stage and runs the frame loop
// until the window closes. Files given on the command line (as a file manager hands them over) and
// files dropped on the window are collected for the app to open.
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/window_host.h"

namespace {

// TESSARON_EXIT_AFTER_FRAMES=N closes the window after N frames; for tests and screenshots only.
long framesBeforeExit() {
    const char* text = std::getenv("TESSARON_EXIT_AFTER_FRAMES");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long frames = std::strtol(text, &end, 10);
    return *end == '\0' && frames > 0 ? frames : 0;
}

// The stage area: dark and empty until the stage renderer draws into it.
void drawEmptyStage() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.05f, 0.05f, 0.06f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##stage", nullptr, flags);
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> filesToOpen(argv + 1, argv + argc);

    tessaron::WindowError error;
    auto host = tessaron::WindowHost::open(&error);
    if (!host) {
        std::fprintf(stderr, "tessaron: %s\n", error.message().c_str());
        return 1;
    }
    host->onFileDropped([&](const std::string& path) { filesToOpen.push_back(path); });

    const long exitAfter = framesBeforeExit();
    host->onFrame([&] {
        drawEmptyStage();
        if (exitAfter > 0 && host->framesDrawn() + 1 >= static_cast<std::uint64_t>(exitAfter)) host->close();
    });
    host->run();
    return 0;
}
