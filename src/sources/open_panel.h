// The open and save panels: the desktop portal's file chooser over D-Bus, or `zenity --file-selection`
// where no portal answers, or nothing at all. The model holds them as plain functions so that tests can
// put a fake in their place.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

// What the panel asks for.
struct OpenPanelRequest {
    std::string title;                   // the panel's message
    std::string acceptLabel;             // the confirming button
    std::string filterName;              // the name of the file filter
    std::vector<std::string> mimeTypes;  // "audio/*"
    std::vector<std::string> patterns;   // "*.mp3", also matched in capitals
    bool multiple = true;
    bool folders = false;          // folders only (the file filter is then not used)
    std::filesystem::path folder;  // where the panel starts; empty: where the desktop likes

    // Adds the patterns of files ending in `extension` ("mp3"): "*.mp3" and "*.MP3".
    void addExtension(const std::string& extension);
};

// The chosen paths, empty when the user cancelled or no panel could be shown.
using OpenPanelDone = std::function<void(std::vector<std::filesystem::path>)>;

// Runs on the main queue when no chooser could be shown at all: no portal answered and zenity is not
// installed (searched on PATH).
using NoPanel = std::function<void()>;

// What the message line says then.
inline constexpr const char* kNoPanelMessage = "No file chooser could open: install zenity.";

// Shows the desktop's open panel without blocking: the panel runs on a thread of its own ("tessaron.panel")
// and `done` gets the chosen paths on the main queue. Only one panel shows at a time: a request while
// one shows ends at once with nothing. When no chooser can run, `none` (when given) runs, then `done`
// gets nothing. Main thread.
void showOpenPanel(const OpenPanelRequest& request, OpenPanelDone done, NoPanel none = nullptr);

// What the save panel asks for. The desktop's panel asks before replacing a file that is there.
struct SavePanelRequest {
    std::string title;                  // the panel's message
    std::string acceptLabel;            // the confirming button
    std::filesystem::path folder;       // where the panel starts; empty: where the desktop likes
    std::string name;                   // the name proposed
    std::string filterName;             // the name of the file filter
    std::vector<std::string> patterns;  // "*.mp4"; none: any name
};

// The chosen path, none when the user cancelled or no panel could be shown.
using SavePanelDone = std::function<void(std::optional<std::filesystem::path>)>;

// Shows the desktop's save panel without blocking, as showOpenPanel does (the two never show at once).
// Main thread.
void showSavePanel(const SavePanelRequest& request, SavePanelDone done, NoPanel none = nullptr);

// A "file://" URI as a local path; empty for other URIs, for a host other than localhost, and for
// percent escapes that are malformed or decode to a NUL. Any thread.
std::filesystem::path pathFromFileUri(const std::string& uri);

}  // namespace tessaron
