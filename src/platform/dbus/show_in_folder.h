// Shows files in the desktop's file manager, selected in their folder: what "Show in Folder" does. The
// file manager is asked over the session bus (org.freedesktop.FileManager1.ShowItems); a desktop without
// one gets the first file's folder opened by xdg-open instead.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaron {

// What the message line says when nothing could show the files.
inline constexpr const char* kNoFileManagerMessage =
    "No file manager could show it: install one (such as Thunar or Nautilus).";

// How showInFolder showed the files.
enum class ShownInFolder {
    nothing,      // no paths, or neither way could start (or xdg-open failed at once)
    fileManager,  // the file manager took ShowItems
    folder,       // xdg-open was started on the first file's folder
};

// Shows `paths` selected in the file manager: ShowItems with their file URIs on the session bus; when
// there is no bus or no file manager answers, starts xdg-open on the first path's folder from an argument
// list (no shell; the folder is made absolute, so it is never taken for an option) and reaps it when it
// ends. Where neither shows them, the failure sink is told. Blocks until the file manager answers, at most
// SessionBus::callTimeoutSeconds. Any thread but the session bus's own.
ShownInFolder showInFolder(const std::vector<std::string>& paths);

// Where showInFolder tells, on the main queue, that nothing could show the files (kNoFileManagerMessage):
// the app's message line. None by default. Set once, on the main thread, before any showing.
void setShowInFolderFailureSink(std::function<void(const std::string&)> sink);

// A path as a file URI: "file://" and the path made absolute, every byte outside the unreserved set and
// "/" written as a percent escape ("/a b.png" → "file:///a%20b.png"). Any thread.
std::string fileURI(std::string_view path);

}  // namespace tessaron
