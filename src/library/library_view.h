// The library: every saved export as a tape in its case on a shelf, laid over the whole main window. A
// dimmed backdrop (a click on it closes the library), and in the middle a panel with the header ("Library"
// and the close key), the main row (the chosen tape's video on a glass screen with its title and details;
// the shelf of cases in two columns with its order menu) and the deck bar (the play key and the scrub
// strip). The view holds its selection, order and player in the kit's per-view state: its first frame
// warms the tape render, the first frame it is not drawn purges it and stops the player. Every change to
// the records goes through AppModel. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_record.h"
#include "kit/values/dot_icon.h"
#include "sources/open_panel.h"

namespace tessaron {

class AppModel;
class LibraryPlayer;
class TapeRender;

// The order the tapes stand in; not saved.
enum class LibraryOrder { newest, oldest, song };
inline constexpr LibraryOrder kLibraryOrders[] = {LibraryOrder::newest, LibraryOrder::oldest,
                                                  LibraryOrder::song};
std::string_view libraryOrderTitle(LibraryOrder order);

// The library's four dot icons.
struct LibraryIcons {
    static const DotIcon& up();
    static const DotIcon& down();
    static const DotIcon& close();
    static const DotIcon& share();
};

// The library's small key: a dot icon on a key face, its help as the tooltip.
struct LibraryIconKey {
    const DotIcon* icon = nullptr;
    std::string label;  // for screen readers
    std::string help;
    std::function<void()> action = nullptr;
    bool enabled = true;

    // Draws the key at the cursor; true when clicked.
    bool show(const char* id) const;
};

class LibraryView {
public:
    explicit LibraryView(AppModel& model);

    // Draws the library over min…max (the main window's content).
    void show(ImVec2 min, ImVec2 max);

    // The panel for a window of `window` points: min(W − 48, 1280) × min(H − 48, 900).
    static ImVec2 panelSize(ImVec2 window);
    // The shelf in `order`: as stored (newest first), reversed, or by title.
    static std::vector<ExportRecord> ordered(const std::vector<ExportRecord>& shelf, LibraryOrder order);
    // The number on a record's case: its stored number, else its place counted from the oldest.
    static std::int64_t tapeNumber(const std::vector<ExportRecord>& shelf, const ExportRecord& record);
    // The choice once `removed` leaves the ordered list while `chosen` is the chosen record's id: the
    // record after it, else the one before, else none; the choice unchanged when another one goes.
    static std::optional<Uuid> choiceAfterRemoving(const std::vector<ExportRecord>& ordered,
                                                   const Uuid& removed, const std::optional<Uuid>& chosen);
    // "Reel  9:16": the shape's title and its aspect text (none for the stage and unknown shapes).
    static std::string videoLabel(const ExportRecord::Video& video);
    // The details line of the chosen record: its subtitle, date and time, and for its shown video the
    // size, the rate (movies only), the bytes when known and the folder, or "Moved or deleted" (nothing
    // there while the file has not been looked for yet).
    static std::string details(const ExportRecord& record, const ExportRecord::Video* shown,
                               const std::optional<std::filesystem::path>& file,
                               std::optional<std::int64_t> bytes, bool lookedFor = true);

    // The deck bar's texts: a style's title and its menu row ("Split  ·  After Sony"), the share key's
    // help for `files` files, and the position's width in dot columns for a player of `length` seconds.
    static std::string_view styleTitle(TapeStyle style);
    static std::string coverRow(TapeStyle style);
    static std::string shareHelp(std::size_t files);
    static int positionColumns(double length);

    // What the view holds now, for tests; the record chosen, the video shown and the player.
    const ExportRecord* chosenRecord() const;
    int shownIndex() const;
    LibraryPlayer* player() const;
    // A case's click and its menu's remove, as the shelf runs them.
    void choose(const Uuid& id);
    void remove(const ExportRecord& record);
    // Space while the library shows: plays or pauses the chosen tape when it can play.
    void spaceKey();
    // The Locate key of a moved video: the open panel (the model's folderPanel when set) asks where the
    // chosen record's `video` is now, and the answer relinks it; a cancel changes nothing.
    void locate(const ExportRecord::Video& video);
    // The panel's request: "Where's “Rain” (Reel) now?", confirmed by "Locate", one item, folders for a
    // frames record and files otherwise, starting in the old path's folder or its nearest existing parent.
    static OpenPanelRequest locateRequest(const ExportRecord& record, const ExportRecord::Video& video);

    // Whether the files of the shelf as last drawn have been looked for: the worker's answer for the
    // shelf and folders of the latest refresh has arrived. Main thread.
    bool filesKnown() const;

    struct State;

private:
    State* state() const;
    void drawScreen(ImVec2 min, ImVec2 max);
    void drawShelf(ImVec2 min, ImVec2 max);
    void drawDeckBar(ImVec2 min, ImVec2 max);
    void drawHeader(ImVec2 min, ImVec2 max);
    void refresh();

    AppModel& m_model;
    ImGuiID m_id = 0;
};

}  // namespace tessaron
