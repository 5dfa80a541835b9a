// The open panel for songs: the desktop portal's file chooser over D-Bus, or `zenity --file-selection`
// where no portal answers, or nothing at all. The model holds it as a plain function so that tests can
// put a fake in its place.
#pragma once

#include <filesystem>
#include <functional>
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

    // Adds the patterns of files ending in `extension` ("mp3"): "*.mp3" and "*.MP3".
    void addExtension(const std::string& extension);
};

// The chosen paths, empty when the user cancelled or no panel could be shown.
using OpenPanelDone = std::function<void(std::vector<std::filesystem::path>)>;

// Shows the desktop's open panel without blocking: the panel runs on a thread of its own ("tessaron.panel")
// and `done` gets the chosen paths on the main queue. Only one panel shows at a time: a request while
// one shows ends at once with nothing. Main thread.
void showOpenPanel(const OpenPanelRequest& request, OpenPanelDone done);

// A "file://" URI as a local path; empty for other URIs, for a host other than localhost, and for
// percent escapes that are malformed or decode to a NUL. Any thread.
std::filesystem::path pathFromFileUri(const std::string& uri);

}  // namespace tessaron
