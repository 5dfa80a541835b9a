// The export settings: one key that names the present choices in a line ("MP4 · 1080p · 60 fps · With
// music") and opens a dropdown with a row of tabs for each setting: the kind of file, its size, its rate
// and its sound. Rows that do not apply to the chosen kind stay in place, dimmed, and say why. Every
// choice goes through AppModel's setters, so it is kept and applies to the next export. Main thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "export/video_format.h"
#include "kit/values/dot_icon.h"

namespace tessaron {

class AppModel;

// The settings' rows, top to bottom.
enum class ExportSetting { file, size, rate, sound };

// "MP4", "HEVC", "ProRes", "GIF", "Still", "Frames".
std::string kindTitle(VideoKind kind);

// The key's line: the kind's title, the size, the rate (none for a still) and the sound (only for kinds
// that carry sound), joined by " · ". A GIF reads "480 px" and "20 fps" whatever the settings say.
std::string exportSummary(VideoKind kind, VideoQuality quality, std::int64_t fps, bool sound);

// Why a row does not apply to `kind`; none while it does.
std::optional<std::string> settingUnavailable(ExportSetting row, VideoKind kind);

// The sound choice the Sound row shows: off for a kind without sound, whatever is stored.
inline bool soundShown(VideoKind kind, bool sound) { return carriesSound(kind) && sound; }

// One row of the menu: an 80-point label block (the icon and the title), then the control.
struct ExportRow {
    static constexpr float kHeight = 30;
    static constexpr float kLabel = 80;

    std::string title;
    const DotIcon* icon = nullptr;
    std::function<void()> control;

    void show(const char* id) const;

    // The row's icon, made once: "File", "Size", "Rate" or "Sound".
    static const DotIcon& iconFor(ExportSetting row);
};

// The key's dropdown: the four rows, 470 points wide.
struct ExportSettingsMenu {
    static constexpr float kWidth = 470;

    AppModel& model;
    void show() const;
};

// The key: a dropdown button whose face is down while its menu is open.
struct ExportSettingsKey {
    static constexpr float kHeight = 26;
    static constexpr const char* kHelp = "How it's made: the file, its size, its rate and its sound";

    AppModel& model;
    void show(const char* id) const;
    // The key's size for its present line, in points.
    ImVec2 size() const;
};

}  // namespace tessaron
