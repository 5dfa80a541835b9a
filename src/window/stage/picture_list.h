// The picture list: the dropdown panel the media chip opens. One row a picture or video of the list,
// with a small thumbnail, its number and its file name; a click shows it on stage, a drag moves it in
// the list, and the × on the row under the pointer takes it out. The video on stage carries its loop
// controls under its row. Under the list: "+ Add images or videos", the automatic change of pictures
// (off, every 1, 2, 4 or 8 bars, on hits) and, while the stage shows a picture, "Show in Folder" and
// "Back to Aura". It keeps only which row the pointer is over; everything else is read from the model.
// `PictureThumb` is one thumbnail. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "model/clip_settings.h"

namespace tessaron {

class AppModel;

struct PictureThumb {
    static constexpr float kWidth = 44;  // points, drawn; asked at twice that
    static constexpr float kHeight = 28;

    std::filesystem::path file;

    // Draws the thumbnail at the cursor: the chip colour until the thumbnail comes (and when it cannot be
    // made), then the picture filling the box, cropped. Asks once per file while it shows.
    void show(const char* id) const;
    // Whether the thumb `id` (in the current ID scope) has its picture. For tests.
    static bool hasImage(const char* id);
};

struct PictureList {
    static constexpr float kWidth = 380;     // points
    static constexpr float kRowHeight = 38;  // points
    static constexpr float kListCap = 320;   // points: longer lists scroll
    static constexpr float kLoopRoom = 166;  // points under the video on stage for its loop controls
    static constexpr float kChangeRow = 30;  // points
    static constexpr const char* kAddTitle = "+ Add images or videos";
    static constexpr const char* kAddKeys = "Ctrl+Shift+O";
    static constexpr const char* kChangeHelp =
        "Move to the next picture every few bars, or on the song's hits, while it plays";

    // The loop controls of a video of the list (the layer panel's compact clip controls): given the
    // video, its clip settings and the pace shown as chosen, and what to call with an edited clip and a
    // chosen pace; drawn at the cursor within `width` points and the room under the row.
    struct LoopControls {
        std::filesystem::path path;
        ClipSettings clip;
        VideoPace pace = VideoPace::own;
        std::function<void(const ClipSettings&)> onChange;
        std::function<void(VideoPace)> onPace;
    };
    using LoopView = std::function<void(const LoopControls&, float width)>;
    // The loop controls the list draws; none leaves their room empty. Set once by the window.
    static LoopView& loopView();
    // What "Show in Folder" runs with the file on stage; by default the file manager is asked on a
    // thread of its own, so that a slow one never holds the window. Tests put a recorder here.
    using Reveal = std::function<void(const std::filesystem::path&)>;
    static Reveal& reveal();

    AppModel& model;
    Theme theme;

    // The list's height: min(n × 38 + 8, 320), plus 166 with a video on stage.
    static float listHeight(std::size_t count, bool videoOnStage);
    // The file at pictureIndex() when it is a video; none otherwise.
    static std::optional<std::filesystem::path> shownVideo(const AppModel& model);
    // Where a row dropped on row `row` goes, counted in the list before the move: before that row, or
    // after it when dropped on its lower half.
    static std::int64_t destination(std::int64_t row, bool lowerHalf);
    // The pointer entering (`inside`) or leaving the row of `file`: entering takes the hover, leaving gives
    // it up only while this row still holds it, so the next row entered first keeps it.
    static void hoverChanged(std::optional<std::filesystem::path>& hovered, const std::filesystem::path& file,
                             bool inside);
    // A click on the row of `file`: shows it unless it is on stage already (or gone from the list).
    static void rowClicked(AppModel& model, const std::filesystem::path& file);
    // The × of the row of `file`: the hover goes at once, then the file leaves the list.
    static void removeClicked(AppModel& model, std::optional<std::filesystem::path>& hovered,
                              const std::filesystem::path& file);

    // Draws the panel at the cursor.
    void show() const;

    // What the last drawn panel showed, for tests.
    struct Row {
        std::filesystem::path file;
        std::string number;
        std::string name;
        ImVec2 centre;
        bool onStage = false;
        bool hovered = false;
        bool remove = false;  // the × shows
        bool dot = false;
        bool loop = false;  // the loop controls' room follows
        bool thumb = false;
    };
    struct Drawn {
        std::vector<Row> rows;
        std::optional<float> listHeight;
        std::vector<std::pair<std::string, ImVec2>> items;  // menu rows: title and centre
        std::optional<std::filesystem::path> hovered;
        ImVec2 min, max;
    };
    static const std::optional<Drawn>& lastDrawn();
};

}  // namespace tessaron
