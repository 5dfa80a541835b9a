// The small key beside the exporting card's Save button that names the folder Save puts the videos in,
// and its menu: the recent export folders (the current one first and checked), another folder through
// the folder chooser, or one video saved under a name and place of the user's. The folder itself is the
// model's; the picker only shows it and calls the model's operations. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "export/export_batch.h"

namespace tessaron {

class AppModel;

// "Where Save puts it: /path" for a batch of one, "… them: …" for more.
std::string folderPickerHelp(std::size_t videos, const std::filesystem::path& folder);
// "Save As…" for a batch of one, else "Save Reel As…" with the video's shape.
std::string saveAsTitle(std::size_t videos, const FinishedVideo& video);

struct ExportFolderPicker {
    static constexpr float kHeight = 28;      // points
    static constexpr float kMaxName = 140;    // points: the longest the folder's name is drawn
    static constexpr float kMenuWidth = 260;  // points

    AppModel& model;
    const ExportBatch& batch;
    const FinishedVideo& video;  // the one the menu's last row saves

    // The key's size for the present folder.
    ImVec2 size() const;
    // Draws the key at the cursor; a click opens or closes its menu.
    void show(const char* id) const;

    // What the open menu drew in its last frame, for tests: the rows' titles (the folders, then "Choose
    // Folder…" and the save row), their checks and help texts, and their centres.
    struct Menu {
        std::vector<std::string> titles;
        std::vector<bool> checked;
        std::vector<std::string> helps;
        std::vector<ImVec2> centres;
        int folderReads = 0;  // how often the menus opened so far read the recent folders
    };
    static const Menu& menu();
};

}  // namespace tessaron
