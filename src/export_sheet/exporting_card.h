// The export sheet and its card. While an export runs, the card watches it: the export key, "Exporting"
// and the title, the glass tape with the progress, the live preview under the resolving veil, the
// counter with the record light and a summary line, and Stop and Keep Working. Once done, it shows the
// finished videos of one batch (a single picture or player, or tiles to tick) with their length and
// size, and Later, Erase, Share…, the folder picker and Save. Everything it shows is worked out from the
// job, the batch and the card's own state on each frame (`exportCardFacts`, `exportCardActions`); the
// card's state lives under the batch's id, so another batch starts a fresh card. Main thread, inside an
// ImGui frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "export/export_batch.h"
#include "export_sheet/export_video_tiles.h"

namespace tessaron {

class AppModel;
class ExportJob;
class MenuAnchor;

// What the card's values are worked out from.
struct ExportCardInput {
    const ExportJob* job = nullptr;
    const ExportBatch* batch = nullptr;
    std::size_t shown = 0;  // the index of the video described
    std::set<std::filesystem::path> leftOut;
    std::optional<double> seconds;                // the shown video's length, once loaded
    std::optional<std::int64_t> bytes;            // its size on disk, once loaded
    std::optional<std::string> runningTitle;      // the title of the export being made
    std::pair<std::int64_t, std::int64_t> round;  // (done, total) of the present round
    // The size on disk of a video of the batch; none while unknown (counted 0).
    std::function<std::optional<std::int64_t>(const FinishedVideo&)> sizeOf = nullptr;
};

// The card's values on one frame.
struct ExportCardFacts {
    std::optional<FinishedVideo> shownVideo;  // the video at `shown`, else the first, else none
    bool running = true;                      // no shown video
    std::vector<FinishedVideo> ticked;        // in batch order
    bool several = false;                     // the batch holds two or more
    double aspect = 16.0 / 9;
    double length = 0;    // seconds
    double progress = 1;  // 0…1
    std::optional<std::string> titleName;
    std::string phaseTitle;  // "Exporting", "Recorded" or "Exported"
    double counter = 0;      // the seconds the digits show
    std::string summary;
};
ExportCardFacts exportCardFacts(const ExportCardInput& input);

// A kind's words in the summary line: "60 fps", "HEVC, 30 fps", "ProRes, 30 fps", "GIF, 20 fps", "PNG",
// "PNG frames, 60 fps".
std::string kindWords(const FinishedVideo& video);

// The texts and state of the done card's actions.
struct ExportCardActions {
    std::string pronoun;    // "it" for one ticked, else "them"
    std::string saveLabel;  // "Save", "Save All", "Save 1 Video", "Save 3 Videos"
    std::string laterHelp, eraseHelp, shareHelp, saveHelp;
    bool enabled = false;  // anything ticked: Erase, Share… and Save act
    // The video the folder picker's save row saves: the first ticked, else the shown one.
    std::optional<FinishedVideo> pickerVideo;
};
ExportCardActions exportCardActions(const ExportCardFacts& facts, const ExportBatch& batch,
                                    const std::string& folderName);

// The share menu at `anchor`'s control: "Show in Folder" (the files handed to `showInFolder` on a worker)
// and "Copy Paths" (one a line, to the clipboard). False, opening nothing, while the control has not
// been drawn.
// "Copy Paths" says on `say` (the message line) that it copied.
bool openShareMenu(const MenuAnchor& anchor, const std::vector<std::filesystem::path>& files,
                   const std::function<void(const std::vector<std::string>&)>& showInFolder,
                   std::function<void(const std::string&)> say = nullptr);
// What "Copy Paths" says: "Copied the path." or "Copied 3 paths."
std::string copiedPathsMessage(std::size_t count);

struct ExportingCard {
    static constexpr float kWidth = 820;         // points
    static constexpr float kPictureWidth = 780;  // points: the picture area
    static constexpr float kPictureHeight = 380;
    static constexpr const char* kStopHelp = "Stop, and throw the frames so far away";
    static constexpr const char* kKeepWorkingHelp =
        "Put the card away and carry on: the export goes on behind, in the header";

    AppModel& model;
    std::shared_ptr<ExportJob> job;     // while exporting
    std::optional<ExportBatch> batch;   // once done
    PosterPictures pictures = nullptr;  // the posters' pictures; the shared thumbnails when none
    // Shows the files in the file manager; the desktop's when none. Runs on a worker.
    std::function<void(const std::vector<std::string>& paths)> showInFolder = nullptr;

    // The card's height in points.
    static float height();
    // Draws the card with its top-left corner at the cursor, 820 points wide.
    void show(const char* id) const;

    // What the last frame drew, for tests (screen points).
    struct Drawn {
        ExportCardFacts facts;
        std::optional<ExportCardActions> actions;
        std::map<std::string, std::pair<ImVec2, ImVec2>> keys;  // by label: "Stop", "Save All", "Share…", …
        std::map<std::string, bool> enabled;
        std::map<std::string, std::string> helps;
        std::optional<std::pair<ImVec2, ImVec2>> picker;  // the folder picker
        bool tiles = false;                               // the tiles show (else one picture)
        std::int64_t tapeStep = 0;
        double tapeProgress = 0;
    };
    static const Drawn& drawn();
};

// The export sheet: the exporting card for the running export while the model's export stage is
// `exporting`, the card of the stage's batch when it is `done`, nothing otherwise; centred over
// `min`…`max` on a scrim that takes every click, closed only by the card's own actions. The scrim and
// the card's shadow are drawn only around the pixels the opaque card hides.
struct ExportSheet {
    AppModel& model;
    PosterPictures pictures = nullptr;
    std::function<void(const std::vector<std::string>& paths)> showInFolder = nullptr;
    // Draws the scrim and the shadow whole, also under the opaque card. The frame looks the same and
    // costs more; for comparison.
    bool drawHidden = false;

    void show(ImVec2 min, ImVec2 max) const;
};

}  // namespace tessaron
