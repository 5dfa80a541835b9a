// The records' files are resolved when the library opens, whenever the shelf changes and when the window
// regains the focus, not per frame, and on a worker: a moved file is looked for among the entries of its
// old folder and of the export folders, each listed once per pass, and a folder of tens of thousands of
// files must not hold up a frame. Until a pass answers, a case shows what was known before (a tape not
// yet looked for is drawn as present, its picture waits); an answer from an older pass is dropped. Sizes
// are read on a worker too, keyed by the file. The cases move to their places on the shared spring when the
// order or the shelf changes; while they settle the shelf draws every case in view, otherwise only the rows
// the clipper lays out.
#include "library/library_view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>

#include "app/app_model.h"
#include "cards/menu_row.h"
#include "chrome/menu_anchor.h"
#include "chrome/scrub_dots.h"
#include "export/video_format.h"
#include "export_sheet/export_file_facts.h"
#include "export_sheet/export_players.h"
#include "export_sheet/exporting_card.h"
#include "kit/colour.h"
#include "kit/dot_digits.h"
#include "kit/dot_glyph_views.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/glass.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/style_alpha.h"
#include "kit/tab_path.h"
#include "kit/text_direction.h"
#include "kit/values/file_size_text.h"
#include "kit/values/time_texts.h"
#include "library/library_case.h"
#include "library/library_player.h"
#include "library/tape_render.h"
#include "platform/core/bookmark.h"
#include "platform/core/folders.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/dbus/show_in_folder.h"
#include "stage/stage_shape.h"
#include "tapes/tape_facts.h"
#include "window/key_dispatch.h"

namespace tessaron {

namespace {

// The shelf takes this much off the right of the main area and the screen gets the rest, less a
// gap of 28. In a panel 1280 wide the main area is 1280 − 56 = 1224, so the screen is 1224 − 340 −
// 28 = 856.
constexpr float kShelfWidth = 340;
constexpr float kCaseGap = 4;             // between the shelf's columns
constexpr float kLibraryViewRowGap = 14;  // between its rows
// The height kept under each case for its title row and line of details, 39 in all. It is part of
// the row height that both the moving slots and the clipper count with, so a caption that grows
// must grow here too or it runs into the next row.
constexpr float kCaption = 6 + 17 + 2 + 14;

// The record keeps its kind as a name. A record without one, or with a name the enum does not
// know, reads as mp4, so callers need no case for an unknown kind.
VideoKind libraryViewKindOf(const ExportRecord& record) {
    if (record.kind) {
        if (const std::optional<VideoKind> kind = enumFromName<VideoKind>(*record.kind)) return *kind;
    }
    return VideoKind::mp4;
}

// Quieter text colours made from the theme passed in: 38 % of the way from the ink to the
// background, and 66 % in the fainter one below. Text lying on the glass passes the on-dark theme
// instead of the window's.
RGB mixed38(const Theme& theme) { return theme.ink.movedTowards(theme.bg, 0.38); }
RGB mixed66(const Theme& theme) { return theme.ink.movedTowards(theme.bg, 0.66); }

// Made on the first reveal and kept until the program ends, so a reveal still queued does not
// depend on the library being open. Being serial, it runs reveals one after the other.
SerialQueue& revealWorker() {
    static SerialQueue queue("tessaron.library.reveal");
    return queue;
}

// The paths move into the task, which then needs nothing of the caller's, and the file manager is
// called on the worker so that a slow answer does not hold up the frame. An empty list queues
// nothing.
void reveal(std::vector<std::string> paths) {
    if (paths.empty()) return;
    revealWorker().async([paths = std::move(paths)] { showInFolder(paths); });
}

}  // namespace

std::string_view libraryOrderTitle(LibraryOrder order) {
    switch (order) {
        case LibraryOrder::newest:
            return "Newest first";
        case LibraryOrder::oldest:
            return "Oldest first";
        case LibraryOrder::song:
            return "By song";
    }
    return "";
}

// Each icon is a 7 × 7 grid in which X is a lit dot. It is built on the first call and kept as a
// static, so a LibraryIconKey can hold its address from one frame to the next.
const DotIcon& LibraryIcons::up() {
    static const DotIcon icon =
        DotIcon::fromRows({"...X...", "..XXX..", ".X.X.X.", "...X...", "...X...", "...X...", "......."});
    return icon;
}
const DotIcon& LibraryIcons::down() {
    static const DotIcon icon =
        DotIcon::fromRows({".......", "...X...", "...X...", "...X...", ".X.X.X.", "..XXX..", "...X..."});
    return icon;
}
const DotIcon& LibraryIcons::close() {
    static const DotIcon icon =
        DotIcon::fromRows({".......", ".X...X.", "..X.X..", "...X...", "..X.X..", ".X...X.", "......."});
    return icon;
}
const DotIcon& LibraryIcons::share() {
    static const DotIcon icon =
        DotIcon::fromRows({"...X...", "..XXX..", ".X.X.X.", "...X...", "X..X..X", "X.....X", "XXXXXXX"});
    return icon;
}

// Draws the key at the cursor and runs its action on a click. The result is true for a click while
// enabled, whether or not an action is set.
bool LibraryIconKey::show(const char* id) const {
    const Theme& theme = KitContext::current().theme();
    ImGui::BeginDisabled(!enabled);
    // The padding adds 14 to the icon's width and 10 to its height. The header and the deck bar
    // place these keys with kSize + 14 and kSize + 10, so a change here has to be made there as
    // well.
    const bool clicked = KeyStyle{.sunk = false, .padding = {5, 7, 5, 7}}.button(
        id, {DotIconView::kSize, DotIconView::kSize}, [&](ImVec2 at) {
            Painter painter = Painter::window();
            DotIconView{.icon = icon, .colour = theme.ink}.draw(painter, at, ImGui::GetID(id));
        });
    // ImGui reports a disabled item as not hovered unless it is asked this way; without the flag a
    // dimmed key would show no tooltip.
    if (!help.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) showTooltip(help.c_str());
    ImGui::EndDisabled();
    // The action runs after EndDisabled, so whatever it draws or opens does not inherit this key's
    // disabled state.
    if (clicked && enabled && action) action();
    return clicked && enabled;
}

// [SECTION] The pure parts

ImVec2 LibraryView::panelSize(ImVec2 window) {
    // A margin of 24 on each side until the panel reaches its largest size. A window of 1400 × 800
    // gives min(1352, 1280) = 1280 by min(752, 900) = 752.
    return {std::min(window.x - 48, 1280.0f), std::min(window.y - 48, 900.0f)};
}

// Works on a copy and leaves the shelf as it is. The shelf itself is taken to run newest first:
// that order returns it untouched, the oldest first is its reverse, and tapeNumber counts on the
// same order.
std::vector<ExportRecord> LibraryView::ordered(const std::vector<ExportRecord>& shelf, LibraryOrder order) {
    std::vector<ExportRecord> list = shelf;
    if (order == LibraryOrder::oldest) std::reverse(list.begin(), list.end());
    if (order == LibraryOrder::song) sortByTitle(list);
    return list;
}

// A number stored in the record wins. Otherwise the tape is counted from the shelf's end: of five
// tapes the first gets 5 and the last 1. Pass the shelf itself, not a sorted list, or the numbers
// would follow the order menu. A counted number drops by one when an older tape is removed; a
// record not on the shelf gets the count.
std::int64_t LibraryView::tapeNumber(const std::vector<ExportRecord>& shelf, const ExportRecord& record) {
    if (record.number) return *record.number;
    const auto count = static_cast<std::int64_t>(shelf.size());
    for (std::size_t i = 0; i < shelf.size(); ++i)
        if (shelf[i].id == record.id) return count - static_cast<std::int64_t>(i);
    return count;
}

// Works out the choice while the removed tape is still in the list, as its neighbours are found by
// its place. With A, B, C on the shelf, removing the chosen B gives C, removing the chosen C gives
// B, and removing a lone A gives none.
std::optional<Uuid> LibraryView::choiceAfterRemoving(const std::vector<ExportRecord>& ordered,
                                                     const Uuid& removed, const std::optional<Uuid>& chosen) {
    // Removing a tape that is not the chosen one leaves the choice alone. An empty choice also
    // compares unequal to an id and comes back empty.
    if (chosen != removed) return chosen;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (ordered[i].id != removed) continue;
        if (i + 1 < ordered.size()) return ordered[i + 1].id;
        if (i > 0) return ordered[i - 1].id;
        return std::nullopt;
    }
    return chosen;
}

// The shape's title with its aspect after two spaces, so a reel adds 9:16. The stage format and a
// format that cannot be decoded add nothing. drawScreen measures this same text to reserve room
// for the label or the tabs, so both must come from here.
std::string LibraryView::videoLabel(const ExportRecord::Video& video) {
    std::string label = ExportRecord::shapeTitle(video);
    const std::optional<VideoFormat> format = decodeLegacyVideoFormat(video.format);
    const char* aspect = nullptr;
    if (format) {
        switch (*format) {
            case VideoFormat::stage:
                break;
            case VideoFormat::reel:
                aspect = "9:16";
                break;
            case VideoFormat::post:
                aspect = "4:5";
                break;
            case VideoFormat::square:
                aspect = "1:1";
                break;
            case VideoFormat::wide:
                aspect = "16:9";
                break;
        }
    }
    if (aspect) label += std::string("  ") + aspect;
    return label;
}

// Builds the line from the parts that are known, in a fixed order, so a missing one leaves no
// stray separator. Without `shown` it ends at the date. With no file, `lookedFor` decides between
// saying the video is gone and saying nothing yet, which keeps the line from calling a tape
// missing while the worker is still looking.
std::string LibraryView::details(const ExportRecord& record, const ExportRecord::Video* shown,
                                 const std::optional<std::filesystem::path>& file,
                                 std::optional<std::int64_t> bytes, bool lookedFor) {
    std::vector<std::string> parts;
    const std::string subtitle = ExportRecord::subtitle(record);
    if (!subtitle.empty()) parts.push_back(subtitle);
    parts.push_back(TapeFacts::dateTimeText(record.made));
    if (shown) {
        parts.push_back(std::to_string(shown->width) + " \u00D7 " + std::to_string(shown->height));
        if (isMovie(libraryViewKindOf(record))) parts.push_back(std::to_string(shown->fps) + " fps");
        if (bytes && file) parts.push_back(fileSizeText(*bytes));
        if (file)
            parts.push_back(folderDisplayName(file->parent_path()));
        else if (lookedFor)
            parts.push_back("Moved or deleted");
    }
    std::string line;
    for (const std::string& part : parts) {
        if (!line.empty()) line += "  \u00B7  ";
        line += part;
    }
    return line;
}

// [SECTION] The state

struct LibraryView::State {
    using Files = std::map<std::string, std::optional<std::filesystem::path>>;  // by video key

    // None until a tape is clicked or the chosen one is removed; chosenRecord then falls back to
    // the first of the shelf. An id no longer on the shelf falls back the same way.
    std::optional<Uuid> chosen;
    // Which of the chosen record's videos is on the screen. It can be past the end for the record
    // at hand, so read it through shownIndex, which holds it to the last video.
    int shown = 0;
    LibraryOrder order = LibraryOrder::newest;
    LibraryPlayer player;
    // Tells the first frame apart from a later one. `loadedFile` starts out empty and would
    // otherwise look like an earlier load that had no file.
    bool loadedOnce = false;
    std::optional<std::filesystem::path> loadedFile;
    // Cases are handed a pointer to their entry, and a map keeps its entries in place while others
    // are added. `answer` erases an entry to have that record looked at afresh.
    std::map<std::string, CaseLook> looks;  // by record id
    ExportFileFacts sizes;
    std::vector<ExportRecord> shelf;  // as last asked for
    Files resolved;                   // the last answer; a video missing from it was not looked for yet
    std::vector<std::filesystem::path> folders;
    // The focus hook clears this to ask for another pass over an unchanged shelf; `refresh` sets
    // it again.
    bool resolvedOnce = false;
    MenuAnchor shareAnchor;
    Animated playFace;  // the play key's glyph: 0 play … 1 pause
    // Each case's place on the shelf in slots (column 0 or 1, row), by record id.
    struct Slot {
        Animated column, row;
    };
    std::map<std::string, Slot> slots;
    // The pass last asked for: the worker drops a pass overtaken by a newer one, the main thread its answer.
    std::shared_ptr<std::atomic<std::uint64_t>> pass = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t answered = 0;  // the pass whose answer `resolved` holds
    std::shared_ptr<State*> anchor = std::make_shared<State*>(this);  // what the answers check
    SerialQueue resolver{"tessaron.library.files"};                   // last: it stops before the rest goes

    State() { TapeRender::shared().warm(); }
    // The anchor goes first, so an answer already posted to the main queue finds nothing to write
    // to. The hooks are cleared because they hold the view's address and would otherwise go on
    // calling it after the library has closed.
    ~State() {
        anchor.reset();  // a pass under way stops at its next video
        TapeRender::shared().purge();
        player.stop();
        librarySpaceHook() = nullptr;
        libraryFocusHook() = nullptr;
    }

    // The record id and the path together, so the same file in two exports has two entries. When a
    // video's path changes its key changes too, and it counts as not looked for until the next
    // pass answers.
    static std::string videoKey(const ExportRecord& record, const ExportRecord::Video& video) {
        return record.id.text() + "\n" + video.path;
    }
    std::optional<std::filesystem::path> fileOf(const ExportRecord& record,
                                                const ExportRecord::Video& video) const {
        // None stands for two cases here: the video was looked for and has no file, or it was not
        // looked for yet. Ask `lookedFor` where the difference shows, as the note about a moved
        // tape does.
        const auto found = resolved.find(videoKey(record, video));
        return found != resolved.end() ? found->second : std::nullopt;
    }
    // Whether the video was looked for.
    bool lookedFor(const ExportRecord& record, const ExportRecord::Video& video) const {
        return resolved.count(videoKey(record, video)) > 0;
    }
    // Whether every video of the record was looked for.
    bool known(const ExportRecord& record) const {
        // A record without videos is known, since all_of holds for an empty list.
        return std::all_of(record.videos.begin(), record.videos.end(),
                           [&](const ExportRecord::Video& v) { return lookedFor(record, v); });
    }
    // A tape not yet looked for is not marked missing.
    bool present(const ExportRecord& record) const {
        // One file is enough: a tape with three shapes of which two are gone still counts as
        // present. A record without videos counts as absent, because it is known and any_of finds
        // nothing in it.
        return !known(record) ||
               std::any_of(record.videos.begin(), record.videos.end(),
                           [&](const ExportRecord::Video& v) { return fileOf(record, v).has_value(); });
    }
    // The record's first video with a file; none when none has one (or none was looked for).
    std::optional<std::filesystem::path> firstFile(const ExportRecord& record) const {
        // The record's own order of videos decides, not the one now on the screen, so a case keeps
        // its picture when another shape is shown.
        for (const ExportRecord::Video& v : record.videos)
            if (auto f = fileOf(record, v)) return f;
        return std::nullopt;
    }

    // Looks for every video of the shelf on the worker; the answer replaces `resolved`.
    void resolve() {
        // Keys and videos are copied out on the main thread, and the folders with them, so that
        // the worker never reads the state, which may change or go while it runs.
        std::vector<std::pair<std::string, ExportRecord::Video>> videos;
        for (const ExportRecord& record : shelf)
            for (const ExportRecord::Video& video : record.videos)
                videos.emplace_back(videoKey(record, video), video);
        // Raising the count makes every earlier pass stale at once, before the new one is even
        // queued. The worker holds the counter by its shared pointer, so it can still read it when
        // the state has gone.
        const std::uint64_t asked = ++*pass;
        std::weak_ptr<State*> weak = anchor;
        resolver.async([weak, latest = pass, asked, videos = std::move(videos), folders = folders] {
            // One finder serves the whole pass, which is what lets a folder be listed once for all
            // the videos that were in it. The next pass gets a new one and so sees files moved in
            // between.
            BookmarkFinder finder;
            Files found;
            for (const auto& [key, video] : videos) {
                // Checked before each video, so a pass that was overtaken, or whose library
                // closed, ends after the video at hand and posts nothing.
                if (weak.expired() || *latest != asked) return;
                // A video without a file is entered too, with none as its value. `lookedFor` goes
                // by the entry being there, so leaving it out would keep the tape waiting for
                // good.
                found[key] = ExportRecord::resolveVideo(video, folders, &finder);
            }
            MainQueue::shared().post([weak, asked, found = std::move(found)]() mutable {
                const std::shared_ptr<State*> alive = weak.lock();
                // Asked again on the main thread, because a newer pass may have started between
                // the post and this call. With pass 4 asked for meanwhile, the answer of pass 3 is
                // dropped whole and the files known before stay in use.
                if (alive && *(*alive)->pass == asked) (*alive)->answer(asked, std::move(found));
            });
        });
    }
    // A pass's answer: a tape whose first file changed (a moved video found) starts its look again.
    void answer(std::uint64_t asked, Files found) {
        // Taken before `resolved` is replaced, since `known` and `firstFile` read it. Records not
        // known yet are left out: drawCase starts no look for them, so there is none to drop.
        std::map<std::string, std::optional<std::filesystem::path>> before;  // by record id, the known ones
        for (const ExportRecord& record : shelf)
            if (known(record)) before[record.id.text()] = firstFile(record);
        resolved = std::move(found);
        answered = asked;
        for (const ExportRecord& record : shelf) {
            const auto was = before.find(record.id.text());
            // A first file that went from one path to another, or appeared or vanished, drops the
            // look, and drawCase makes a new one. The old entry's `alive` goes with it, so a late
            // answer from the earlier look does not land in the new one.
            if (was != before.end() && was->second != firstFile(record)) looks.erase(record.id.text());
        }
    }
};

namespace {

struct StateHolder {
    // Held through a pointer so that the state stays at one address: `anchor` and liveStates both
    // keep that address, and the state itself can be neither copied nor moved.
    std::unique_ptr<LibraryView::State> state = std::make_unique<LibraryView::State>();
};

std::map<ImGuiID, LibraryView::State*>& liveStates() {
    // Lets the calls that come from outside `show`, such as the Space key's, find the state by the
    // view's id. The pointers do not own their states.
    static std::map<ImGuiID, LibraryView::State*> states;
    return states;
}

}  // namespace

LibraryView::LibraryView(AppModel& model) : m_model(model) {}

LibraryView::State* LibraryView::state() const {
    // Null before the first `show` and whenever the library is not on the screen. The check has to
    // come before the lookup: nothing takes an entry out of liveStates when its state goes, so the
    // pointer found there counts only while the view is on screen.
    if (!m_id || !KitContext::current().onScreen(m_id)) return nullptr;
    const auto found = liveStates().find(m_id);
    return found != liveStates().end() ? found->second : nullptr;
}

// The pointer leads into the model's shelf and holds until the shelf changes. Null means an empty
// shelf.
const ExportRecord* LibraryView::chosenRecord() const {
    const std::vector<ExportRecord>& shelf = m_model.exportShelf.get();
    if (shelf.empty()) return nullptr;
    const State* s = state();
    if (s && s->chosen) {
        for (const ExportRecord& record : shelf)
            if (record.id == *s->chosen) return &record;
    }
    // The fallback is not written to `chosen`, so while nobody has picked a tape, a new one put at
    // the front of the shelf becomes the chosen one. It is the shelf's first, whatever the order
    // menu says.
    return &shelf.front();
}

// With `shown` at 3 and a record of two videos this gives 1. It gives 0 for a record without
// videos too, so callers check that there are any before they index with it.
int LibraryView::shownIndex() const {
    const ExportRecord* record = chosenRecord();
    const State* s = state();
    if (!record || record->videos.empty() || !s) return 0;
    return std::min(s->shown, static_cast<int>(record->videos.size()) - 1);
}

LibraryPlayer* LibraryView::player() const {
    State* s = state();
    return s ? &s->player : nullptr;
}

void LibraryView::choose(const Uuid& id) {
    State* s = state();
    if (!s) return;
    const ExportRecord* record = chosenRecord();
    // A click on the tape already chosen, also when it is so by the fallback, plays or pauses it.
    // Another tape just sets the choice and goes back to its first video; the loading step in
    // `show` sees the changed file and loads it.
    if (record && record->id == id) {
        s->player.toggle();
        return;
    }
    s->chosen = id;
    s->shown = 0;
}

void LibraryView::remove(const ExportRecord& record) {
    State* s = state();
    if (s) {
        const ExportRecord* chosen = chosenRecord();
        if (chosen && chosen->id == record.id) {
            // Done before the shelf changes, with the list in the order on display, so the choice
            // passes to the tape the user sees next. The chosen record's id is passed rather than
            // `s->chosen`, which is empty when the tape was chosen by the fallback.
            s->chosen =
                choiceAfterRemoving(ordered(m_model.exportShelf.get(), s->order), record.id, chosen->id);
            s->shown = 0;
        }
    }
    const Uuid id = record.id;  // the record goes with the shelf's change
    m_model.eraseExport(id);
}

void LibraryView::spaceKey() {
    State* s = state();
    const ExportRecord* record = chosenRecord();
    // The same conditions that enable the play key in drawDeckBar: a video, of a movie kind, with
    // a file found. Keep the two alike, or Space would act while the key is dim.
    if (!s || !record || record->videos.empty() || !isMovie(libraryViewKindOf(*record))) return;
    const ExportRecord::Video& video = record->videos[static_cast<std::size_t>(shownIndex())];
    if (s->fileOf(*record, video)) s->player.toggle();
}

OpenPanelRequest LibraryView::locateRequest(const ExportRecord& record, const ExportRecord::Video& video) {
    OpenPanelRequest request;
    request.title = "Where's \u201C" + record.title + "\u201D (" + ExportRecord::shapeTitle(video) + ") now?";
    request.acceptLabel = "Locate";
    request.multiple = false;
    // An export as frames is a folder, so the panel has to let a folder be picked rather than a
    // file.
    request.folders = libraryViewKindOf(record) == VideoKind::frames;
    // The desktop's chooser cannot start in a folder that is gone: the nearest one still there.
    std::filesystem::path folder = std::filesystem::path(video.path).parent_path();
    std::error_code ec;
    // With /a/b/c as the old folder and both b and c gone, this goes to /a/b and then to /a. The
    // root is its own parent, which is what the break is for. A bare file name has an empty parent
    // and leaves the request without a folder. The error code keeps an unreadable path from
    // throwing.
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        const std::filesystem::path up = folder.parent_path();
        if (up == folder) break;
        folder = up;
    }
    request.folder = folder;
    return request;
}

void LibraryView::locate(const ExportRecord::Video& video) {
    const ExportRecord* record = chosenRecord();
    if (!record) return;
    const OpenPanelRequest request = locateRequest(*record, video);
    // The panel may answer long after this frame, so the callback holds a weak model and its own
    // copies instead of pointers into the shelf. The old path tells which of the record's videos
    // is meant, and an empty answer changes nothing.
    auto chosen = [model = m_model.weak(), id = record->id,
                   oldPath = video.path](std::vector<std::filesystem::path> paths) {
        AppModel* m = model.lock();
        if (m && !paths.empty()) m->relinkExport(id, oldPath, paths.front());
    };
    // A panel set on the model takes the place of the desktop's chooser and gets the same request
    // and callback.
    if (m_model.folderPanel) {
        m_model.folderPanel(request, chosen);
        return;
    }
    showOpenPanel(request, chosen, [model = m_model.weak()] {
        if (AppModel* m = model.lock()) m->showMessage(kNoPanelMessage);
    });
}

// Called by `show` each frame, once the state is registered, since it takes `state()` without a
// check. In most frames it ends at the comparison; a new pass starts when the shelf differs from
// the copy kept or the flag was cleared.
void LibraryView::refresh() {
    State& s = *state();
    const std::vector<ExportRecord>& shelf = m_model.exportShelf.get();
    if (s.resolvedOnce && s.shelf == shelf) return;
    s.resolvedOnce = true;
    s.shelf = shelf;
    s.folders = m_model.recentExportFolders();
    // Places of tapes that have left the shelf are dropped. Should the same record come back, it
    // is new to drawShelf and stands in its slot at once instead of sliding over from an old one.
    std::erase_if(s.slots, [&shelf](const auto& slot) {
        return std::none_of(shelf.begin(), shelf.end(),
                            [&slot](const ExportRecord& record) { return record.id.text() == slot.first; });
    });
    // Last, because `resolve` copies the shelf and the folders set just above.
    s.resolve();
}

bool LibraryView::filesKnown() const {
    const State* s = state();
    // True once the newest pass has answered for the shelf as it is now. With pass 4 asked and 3
    // answered it is false, as it is after a focus change until the next frame has asked and been
    // answered.
    return s && s->resolvedOnce && s->answered == *s->pass && s->shelf == m_model.exportShelf.get();
}

// [SECTION] Drawing

void LibraryView::show(ImVec2 min, ImVec2 max) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    // The id comes first, for `state()` finds nothing without it; then the state is made or
    // fetched and registered, and from there on the other methods can be called.
    m_id = ImGui::GetID("##library view");
    StateHolder& holder = kit.state<StateHolder>(m_id);
    liveStates()[m_id] = holder.state.get();
    librarySpaceHook() = [this] { spaceKey(); };
    // Only clears the flag. The next frame's `refresh` asks for the pass, and the cases keep
    // showing the files known until it answers.
    libraryFocusHook() = [this] {
        if (State* shown = state()) shown->resolvedOnce = false;
    };
    refresh();
    State& s = *holder.state;

    // The loading step, keyed by the shown file.
    const ExportRecord* record = chosenRecord();
    std::optional<std::filesystem::path> file;
    const ExportRecord::Video* video = nullptr;
    if (record && !record->videos.empty()) {
        video = &record->videos[static_cast<std::size_t>(shownIndex())];
        file = s.fileOf(*record, *video);
    }
    // Keyed by the file rather than the tape, so it also runs when a pass finds or loses the file
    // of a tape already chosen. A still, a GIF or a missing file hands the player none, which
    // stops whatever was playing.
    if (!s.loadedOnce || s.loadedFile != file) {
        s.loadedOnce = true;
        s.loadedFile = file;
        s.player.load(record && isMovie(libraryViewKindOf(*record)) ? file : std::nullopt);
    }
    if (file && record && video) {
        FinishedVideo facts;
        facts.url = *file;
        facts.kind = libraryViewKindOf(*record);
        // Asked in every frame while there is a file; drawScreen picks the answer up with `find`
        // and leaves the size out of its line until it is there.
        s.sizes.ask(facts);
    }

    // The backdrop; a click on it outside the panel closes the library.
    Painter painter = Painter::window();
    painter.rect(min, max, RGB{0, 0, 0}, theme.isLight ? 0.22 : 0.45);
    const ImVec2 window{max.x - min.x, max.y - min.y};
    const ImVec2 panel = panelSize(window);
    const ImVec2 p0{min.x + (window.x - panel.x) / 2, min.y + (window.y - panel.y) / 2};
    const ImVec2 p1{p0.x + panel.x, p0.y + panel.y};
    ImGui::SetCursorScreenPos(min);
    // The button covers the whole window, the panel too, so the mouse is tested against the
    // panel's rectangle before the library closes. ImGui does not accept a button of zero size,
    // hence the floor of 1.
    if (ImGui::InvisibleButton("##backdrop", {std::max(1.0f, window.x), std::max(1.0f, window.y)}) &&
        !ImGui::IsMouseHoveringRect(p0, p1, false))
        m_model.closeExportsShelf();
    // Lets the keys and cases drawn later inside this button take the pointer; without it the
    // backdrop would keep the hover for itself.
    ImGui::SetItemAllowOverlap();

    // The panel.
    FaceShadow{.kind = FaceShadow::Kind::drop, .colour = {RGB{0, 0, 0}, 0.3}, .radius = 40, .offset = {0, 18}}
        .cast(ImGui::GetWindowDrawList(), FaceShape{p0, p1, 12}, ImGui::GetStyle().Alpha);
    painter.rect(p0, p1, theme.bg, 1, 12);
    const RGBA edge = theme.keyShadow();
    painter.outline(p0, p1, edge.rgb, 0.5f, 0.5 * edge.opacity, 12);

    // 65 for the header and 56 for the deck bar. In a panel 900 high the main area starts 65 + 1 +
    // 20 = 86 from the top and ends 56 + 1 + 18 = 75 from the bottom, which leaves 739 for the
    // screen and the shelf.
    const float headerHeight = 16 + 17 + 2 + 14 + 16;
    const float deckHeight = 14 + 28 + 14;
    drawHeader(p0, {p1.x, p0.y + headerHeight});
    ImGui::SetCursorScreenPos({p0.x, p0.y + headerHeight});
    Rule{}.show(panel.x);
    const ImVec2 main0{p0.x + 28, p0.y + headerHeight + 1 + 20};
    const ImVec2 main1{p1.x - 28, p1.y - deckHeight - 1 - 18};
    // A click in the shelf can change the choice or the shelf itself, so the steps after it fetch
    // the chosen record anew. Do not use `record` or `video` from above past this point.
    drawShelf({main1.x - kShelfWidth, main0.y}, main1);
    drawScreen(main0, {main1.x - kShelfWidth - 28, main1.y});
    ImGui::SetCursorScreenPos({p0.x, p1.y - deckHeight - 1});
    Rule{}.show(panel.x);
    drawDeckBar({p0.x + 28, p1.y - deckHeight}, {p1.x - 28, p1.y});
}

void LibraryView::drawHeader(ImVec2 min, ImVec2 max) {
    const Theme& theme = KitContext::current().theme();
    Painter painter = Painter::window();
    const FontFace title = Font::glyphic17();
    painter.text(title, {min.x + 28, min.y + 16}, "Library", theme.ink);
    painter.text(Font::ui10_5(), {min.x + 28, min.y + 16 + title.size + 4},
                 "Every video you've saved, as a tape in its case.", mixed38(theme));
    const float key = DotIconView::kSize + 14;
    // Placed by its right edge, 28 in from the panel's, so the width with padding is taken off
    // first; the height with padding centres it in the header.
    ImGui::SetCursorScreenPos({max.x - 28 - key, (min.y + max.y) / 2 - (DotIconView::kSize + 10) / 2});
    LibraryIconKey{&LibraryIcons::close(), "Done", "Back to the stage (Esc)",
                   [this] { m_model.closeExportsShelf(); }}
        .show("close");
}

void LibraryView::drawScreen(ImVec2 min, ImVec2 max) {
    State& s = *state();
    const Theme& theme = KitContext::current().theme();
    Painter painter = Painter::window();
    const ExportRecord* record = chosenRecord();
    // 43 for the title and the details, and 18 more between them and the glass: of 739 the screen
    // keeps 678. It is not let below 40, so a very low window still leaves a screen to draw and
    // click.
    const float titleRows = record ? 17 + 6 + 6 + 14 : 0;
    const ImVec2 s0 = min, s1{max.x, std::max(min.y + 40, max.y - titleRows - 18)};

    GlassWell{.corner = 10}.draw(painter.list(), s0, s1, theme);
    const ExportRecord::Video* video = nullptr;
    std::optional<std::filesystem::path> file;
    if (record && !record->videos.empty()) {
        video = &record->videos[static_cast<std::size_t>(shownIndex())];
        file = s.fileOf(*record, *video);
    }
    const ImVec2 a0{s0.x + 4, s0.y + 4}, a1{s1.x - 4, s1.y - 4};
    if (record && video && file) {
        const VideoKind kind = libraryViewKindOf(*record);
        if (isMovie(kind)) {
            // Asking for the frame also moves the loop on, so this has to run in each frame while
            // a movie is shown. Until the first picture is there nothing is drawn and the glass
            // stays empty.
            if (const ExportFrameTexture* frame = s.player.frame()) frame->draw(a0, a1, false, 1);
            ImGui::SetCursorScreenPos(s0);
            if (ImGui::InvisibleButton("##screen", {s1.x - s0.x, s1.y - s0.y})) s.player.toggle();
        } else {
            ExportPicture{ExportRecord::firstFrame(*file), kind == VideoKind::gif}.show("##picture", a0, a1);
        }
    }
    // Drawn after the picture, so that its sheen lies over the video as well as over an empty
    // screen.
    GlassPane{.corner = 10, .sheen = 0.3}.draw(painter, s0, s1, theme);
    const Theme dark = theme.onDark();
    // With an empty shelf the two lines sit around the middle of the glass and the method ends
    // here. Everything below relies on that return and uses `record` without a check.
    if (!record) {
        const FontFace big = Font::ui13(), small = Font::ui10_5();
        const char* first = "Nothing saved yet.";
        const char* second = "Videos you export and save land here, each as a tape in its case.";
        const float cx = (s0.x + s1.x) / 2, cy = (s0.y + s1.y) / 2;
        painter.text(big, {cx - big.measure(first).x / 2, cy - big.size - 3}, first, mixed38(dark));
        painter.text(small, {cx - small.measure(second).x / 2, cy + 3}, second, mixed66(dark));
        return;
    }
    if (video && !file && s.lookedFor(*record, *video)) {
        // The moved note and the Locate key (not before the video was looked for).
        const FontFace big = Font::ui13();
        const char* note = "Moved or deleted outside Tessaron";
        const char* key = "Locate\u2026";
        // The label's size plus the key's own padding, 10 on each side and 5 above and below. It
        // has to match the KeyStyle used below, or the note and the key would no longer be centred
        // together.
        const ImVec2 keySize{big.measure(key).x + 20, big.size + 10};
        const float top = (s0.y + s1.y) / 2 - (big.size + 12 + keySize.y) / 2;
        painter.text(big, {(s0.x + s1.x) / 2 - big.measure(note).x / 2, top}, note, mixed38(dark));
        ImGui::SetCursorScreenPos({(s0.x + s1.x) / 2 - keySize.x / 2, top + big.size + 12});
        const ExportRecord::Video shownVideo = *video;
        if (KeyStyle{.sunk = false, .padding = {5, 10, 5, 10}}.button(
                "##locate", {big.measure(key).x, big.size},
                [&](ImVec2 at) { Painter::window().text(big, at, key, theme.ink); }))
            locate(shownVideo);
        if (ImGui::IsItemHovered())
            showTooltip("Show Tessaron where it is now, and the Library follows it from there");
    }

    // The title row and the details.
    float y = s1.y + 18;
    const FontFace title = Font::ui17();
    // The title and the artist share what the shape's label or tabs leave of the row, the title first.
    float labels = 0;
    // One video has a plain label at the right edge; several have tabs, each counted with 14 more.
    // A record without videos goes through the loop zero times and keeps the whole row for its
    // title.
    if (record->videos.size() == 1) {
        labels = Font::ui13().measure(videoLabel(record->videos.front())).x;
    } else {
        for (const ExportRecord::Video& v : record->videos)
            labels += Font::ui13().measure(videoLabel(v)).x + 14;
    }
    // In a row 856 wide with labels of 120, the title may take 856 − 120 − 14 = 722. A title 300
    // wide leaves the artist 722 − 310 = 412, after the gap of 10; a title that fills its room
    // leaves the artist out.
    const float room = std::max(max.x - labels - 14 - min.x, 0.0f);
    const std::string shownTitle = middleTruncated(title, record->title, room);
    const float titleWidth = title.measure(shownTitle).x;
    const float x = min.x + titleWidth + 10;
    const std::string artist = record->artist && x < min.x + room
                                   ? middleTruncated(Font::ui13(), *record->artist, min.x + room - x)
                                   : std::string();
    // A right-to-left title with a right-to-left artist reads from the right: the title there.
    const bool fromRight = !artist.empty() && runsRightToLeft(shownTitle) && runsRightToLeft(artist);
    // Reading from the right, the artist goes to the left edge and the title moves right by the
    // artist's width and the gap. If just one of the two runs right to left, the title stays on
    // the left.
    const float artistWidth = fromRight ? Font::ui13().measure(artist).x + 10 : 0;
    painter.text(title, {min.x + artistWidth, y}, shownTitle, theme.ink);
    if (!artist.empty()) painter.text(Font::ui13(), {fromRight ? min.x : x, y + 3}, artist, mixed66(theme));
    if (record->videos.size() == 1) {
        const std::string label = videoLabel(record->videos.front());
        painter.text(Font::ui13(), {max.x - labels, y + 3}, label, mixed38(theme));
    } else if (record->videos.size() > 1) {
        std::vector<int> indices;
        for (int i = 0; i < static_cast<int>(record->videos.size()); ++i) indices.push_back(i);
        ImGui::SetCursorScreenPos({max.x - labels, y});
        // Picking a tab only sets the index; the loading step in `show` notices the other file and
        // loads it.
        TabPath<int>{
            indices,
            [record](const int& i) { return videoLabel(record->videos[static_cast<std::size_t>(i)]); },
            shownIndex(), [&s](const int& i) { s.shown = i; }}
            .show("##videos");
    }
    y += title.size + 6 + 6;
    const ExportFileFacts::Facts* facts = file ? s.sizes.find(*file) : nullptr;
    painter.text(Font::ui10_5(), {min.x, y},
                 middleTruncated(Font::ui10_5(),
                                 details(*record, video, file, facts ? facts->bytes : std::nullopt,
                                         !video || s.lookedFor(*record, *video)),
                                 max.x - min.x),
                 mixed66(theme));
}

void LibraryView::drawShelf(ImVec2 min, ImVec2 max) {
    State& s = *state();
    const Theme& theme = KitContext::current().theme();
    Painter painter = Painter::window();
    const std::vector<ExportRecord>& shelf = m_model.exportShelf.get();
    const FontFace font = Font::ui13();
    painter.text(font, min, "Tapes", mixed38(theme));
    if (!shelf.empty())
        painter.text(Font::mono12(), {min.x + font.measure("Tapes").x + 8, min.y + 1},
                     std::to_string(shelf.size()), mixed66(theme));

    // The order menu.
    const std::string orderTitle(libraryOrderTitle(s.order));
    // The title, a gap of 5 and the arrow. The label below draws with the same 5, so the two must
    // change together for the arrow to end at the shelf's right edge.
    const ImVec2 labelSize{font.measure(orderTitle).x + 5 + font.measure("\u2304").x, font.size + 2};
    ImGui::SetCursorScreenPos({max.x - labelSize.x, min.y});
    DropdownButton{.trailing = true,
                   .help = "The order the tapes stand in",
                   .labelSize = labelSize,
                   .label =
                       [&](ImVec2 at, bool) {
                           Painter p = Painter::window();
                           p.text(Font::ui13(), at, orderTitle, mixed66(theme));
                           p.text(Font::ui13(), {at.x + Font::ui13().measure(orderTitle).x + 5, at.y - 2},
                                  "\u2304", mixed66(theme));
                       },
                   .content =
                       [&s](const Dropdown::CloseAction& close) {
                           ImGui::Dummy({180, 4});
                           for (LibraryOrder order : kLibraryOrders) {
                               MenuRow{.title = libraryOrderTitle(order),
                                       .plain = true,
                                       .dot = s.order == order,
                                       .action =
                                           [&s, order, close] {
                                               close();
                                               s.order = order;
                                           }}
                                   .show(std::string(libraryOrderTitle(order)).c_str(), 180);
                           }
                           ImGui::Dummy({180, 4});
                       }}
        .show("##order");

    const float top = min.y + font.size + 8;
    if (shelf.empty()) {
        painter.text(Font::ui10_5(), {min.x, top + 14},
                     "Save a video from the export card and its tape stands here.", mixed66(theme));
        return;
    }
    // A copy in the order on display, so the records drawn from it stay whole even if a case's
    // remove takes one off the shelf while the rest are still being drawn.
    const std::vector<ExportRecord> list = ordered(shelf, s.order);
    TapeRender& render = TapeRender::shared();
    const ImVec2 cell = LibraryCase::frameSize(render.frames(), render.size());
    const float rowHeight = cell.y + kCaption + kLibraryViewRowGap;
    const ExportRecord* chosen = chosenRecord();
    ImGui::SetCursorScreenPos({min.x, top});
    ImGui::BeginChild("##shelf", {max.x - min.x, max.y - top}, false, ImGuiWindowFlags_NoScrollbar);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Space above the first row. The places of the cases and the cursor positions after the rows
    // count the same 18.
    ImGui::Dummy({1, 18});
    // Rounded up, so five tapes take three rows.
    const int rows = static_cast<int>((list.size() + 1) / 2);
    // The gap is added before halving because two columns have one gap between them: (340 + 4) / 2
    // = 172 from one column's left edge to the next.
    const float columnStep = (max.x - min.x + kCaseGap) / 2;
    // Each case heads for its slot; a case new to the shelf stands there at once.
    bool settling = false;
    const double dt = KitContext::current().deltaTime();
    for (std::size_t index = 0; index < list.size(); ++index) {
        // Runs for every tape and not just those in view, so one scrolled out of sight also
        // reaches its place. A tape at index 3 stands in column 1, row 1; when a new one is put in
        // front it gets index 4 and heads for column 0, row 2.
        const auto [slot, fresh] = s.slots.try_emplace(list[index].id.text());
        const double column = static_cast<double>(index % 2), row = static_cast<double>(index / 2);
        if (fresh) {
            slot->second.column.jump(column);
            slot->second.row.jump(row);
        } else {
            // The spring is started when the target changes, not in each frame; starting it anew
            // every time would keep the case from settling.
            if (slot->second.column.target() != column)
                slot->second.column.animate(column, Animation::uiSpring);
            if (slot->second.row.target() != row) slot->second.row.animate(row, Animation::uiSpring);
            slot->second.column.step(dt);
            slot->second.row.step(dt);
        }
        settling = settling || slot->second.column.moving() || slot->second.row.moving();
    }
    auto drawCase = [&](std::size_t index) {
        const ExportRecord& record = list[index];
        // The loop above has made an entry for each tape in the list. It has to run before any
        // case is drawn, or this would add a slot at column 0, row 0.
        const State::Slot& slot = s.slots[record.id.text()];
        CaseLook& look = s.looks[record.id.text()];
        const std::int64_t number = tapeNumber(shelf, record);
        // Waits until all of the record's videos were looked for, because the look is started once
        // and takes the file it is given then. Started early, it would be done without a file.
        if (s.known(record)) LibraryCase::loadLook(record, number, look, s.firstFile(record));
        std::vector<std::string> paths;
        for (const ExportRecord::Video& v : record.videos)
            if (auto f = s.fileOf(record, v)) paths.push_back(f->string());
        // `origin` was read inside the child window and already moves with its scrolling, so the
        // place is simply added to it.
        ImGui::SetCursorScreenPos({origin.x + static_cast<float>(slot.column.value()) * columnStep,
                                   origin.y + 18 + static_cast<float>(slot.row.value()) * rowHeight});
        const Uuid id = record.id;
        LibraryCase{.record = &record,
                    .number = number,
                    .playing = chosen && chosen->id == record.id,
                    .present = s.present(record),
                    .choose = [this, id] { choose(id); },
                    .remove = [this, record] { remove(record); },
                    .showInFolder = [paths] { reveal(paths); },
                    .look = &look}
            .show(record.id.text().c_str());
    };
    if (settling) {
        // Every case whose place now lies in view, wherever it is heading.
        const float scroll = ImGui::GetScrollY(), height = ImGui::GetWindowHeight();
        for (std::size_t index = 0; index < list.size(); ++index) {
            // The clipper expects row n to lie at n times the row height, which does not hold for
            // cases under way, so each is tested by where it is now. With rows 200 high, a scroll
            // of 400 and a window of 500, a case at row 1.5 starts at 318, ends at 518 and is
            // drawn.
            const float y = 18 + static_cast<float>(s.slots[list[index].id.text()].row.value()) * rowHeight;
            if (y + rowHeight >= scroll && y <= scroll + height) drawCase(index);
        }
        // Puts the cursor where it would be after the last row, so the shelf's content keeps its
        // full height while few cases are drawn and the scroll position does not jump.
        ImGui::SetCursorScreenPos({origin.x, origin.y + 18 + static_cast<float>(rows) * rowHeight});
    } else {
        ImGuiListClipper clipper;
        clipper.Begin(rows, rowHeight);
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                for (int column = 0; column < 2; ++column) {
                    const std::size_t index = static_cast<std::size_t>(row * 2 + column);
                    // The last row of an odd number holds one tape: with five of them, row 2 and
                    // column 1 give index 5, which is past the end.
                    if (index < list.size()) drawCase(index);
                }
                // Drawing a case leaves the cursor under its own caption. Setting it to the start
                // of the next row keeps every row exactly as high as the clipper was told.
                ImGui::SetCursorScreenPos(
                    {origin.x, origin.y + 18 + static_cast<float>(row + 1) * rowHeight});
            }
        }
        clipper.End();
    }
    // Lets the last row be scrolled up out of the densest part of the fade drawn next.
    ImGui::Dummy({1, 48});
    {
        // The lowest eighth of the shelf fades into the panel.
        const float fade = (max.y - top) / 8;
        // The clear end is the panel's own colour at zero opacity, so the blend passes through no
        // other tint. The rectangle is given in screen positions and drawn after the cases, so it
        // stays put over them while they scroll.
        const ImU32 clear = toImColour(theme.bg, 0), solid = toImColour(theme.bg, 1);
        ImGui::GetWindowDrawList()->AddRectFilledMultiColor({min.x, max.y - fade}, max, clear, clear, solid,
                                                            solid);
    }
    ImGui::EndChild();
}

std::string_view LibraryView::styleTitle(TapeStyle style) {
    switch (style) {
        case TapeStyle::classic:
            return "Classic";
        case TapeStyle::dots:
            return "Dots";
        case TapeStyle::bars:
            return "Bars";
        case TapeStyle::diagonal:
            return "Diagonal";
        case TapeStyle::split:
            return "Split";
        case TapeStyle::rainbow:
            return "Rainbow";
    }
    return "";
}

// The style's title and a second phrase for the rows of the cover menu; the deck bar's key shows
// the title alone. A new style needs a case here and in styleTitle, or its row would come out
// partly empty.
std::string LibraryView::coverRow(TapeStyle style) {
    const char* line = "";
    switch (style) {
        case TapeStyle::classic:
            line = "After BASF";
            break;
        case TapeStyle::dots:
            line = "After Philips";
            break;
        case TapeStyle::bars:
            line = "After Maxell LN";
            break;
        case TapeStyle::diagonal:
            line = "After Scotch";
            break;
        case TapeStyle::split:
            line = "After Sony";
            break;
        case TapeStyle::rainbow:
            line = "After the retro tape sets";
            break;
    }
    return std::string(styleTitle(style)) + "  \u00B7  " + line;
}

// Zero files use the wording for one, and that text can be seen: the share key shows its tooltip
// while it is disabled.
std::string LibraryView::shareHelp(std::size_t files) {
    return files < 2 ? "Show it in the folder, or copy its path, to send it on"
                     : "Show them in the folder, or copy their paths, to send them on";
}

int LibraryView::positionColumns(double length) {
    // The field is sized for the length's text, so the position stays as wide from 0 to the end
    // and the strip beside it does not shift as the digits change. An unknown length is sized as
    // one second.
    return DotDigits{.text = clockText(std::max(length, 1.0))}.fieldColumns();
}

void LibraryView::drawDeckBar(ImVec2 min, ImVec2 max) {
    State& s = *state();
    const Theme& theme = KitContext::current().theme();
    Painter painter = Painter::window();
    const std::vector<ExportRecord>& shelf = m_model.exportShelf.get();
    const ExportRecord* record = chosenRecord();
    bool playable = false;
    std::vector<std::filesystem::path> files;
    if (record) {
        if (!record->videos.empty() && isMovie(libraryViewKindOf(*record)))
            playable = s.fileOf(*record, record->videos[static_cast<std::size_t>(shownIndex())]).has_value();
        // Files of all the record's videos, not just the one shown, because Show in Folder and
        // Share act on the whole tape.
        for (const ExportRecord::Video& v : record->videos)
            if (auto f = s.fileOf(*record, v)) files.push_back(*f);
    }
    const float mid = (min.y + max.y) / 2;
    float x = min.x;

    // The play key; its glyph morphs on the shared spring, or at once under Reduce Motion.
    const bool playing = s.player.playing();
    KitContext& kit = KitContext::current();
    const double face = playing ? 1 : 0;
    if (kit.reduceMotion())
        s.playFace.jump(face);
    else if (s.playFace.target() != face)
        s.playFace.animate(face, Animation::uiSpring);
    s.playFace.step(kit.deltaTime());
    ImGui::SetCursorScreenPos({x, mid - 14});
    ImGui::BeginDisabled(!playable);
    const bool pressed =
        KeyStyle{.sunk = playing, .padding = {0, 0, 0, 0}}.button("##play", {28, 28}, [&](ImVec2 at) {
            Painter p = Painter::window();
            // Held to 0 … 1 because a spring can pass its target on the way to rest. The glyph is
            // 18 wide in a key of 28, which gives the offset of 5 on each side.
            PlayPauseGlyph{.progress = std::clamp(s.playFace.value(), 0.0, 1.0),
                           .colour = playable ? theme.ink : mixed38(theme)}
                .draw(p, {at.x + 5, at.y + 5}, 18);
        });
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        showTooltip(playing ? "Pause (Space)" : "Play (Space)");
    ImGui::EndDisabled();
    if (pressed && playable) {
        KitContext::current().haptics().perform(Haptics::Pattern::generic);
        s.player.toggle();
    }
    x += 28 + 14;

    // The position, as wide as the length, then the strip and the length.
    const double length = s.player.length();
    const DotDigits position{.text = clockText(s.player.time()),
                             .pitch = 3.2f,
                             .dot = 2.2f,
                             .grid = true,
                             .columns = positionColumns(length),
                             .alignment = DotDigits::Alignment::trailing};
    position.draw(painter, {x, mid - position.size().y / 2}, theme);
    x += position.size().x + 14;
    const DotDigits lengthDigits{.text = clockText(length),
                                 .pitch = 3.2f,
                                 .dot = 2.2f,
                                 .colour = mixed38(theme),
                                 .grid = true,
                                 .alignment = DotDigits::Alignment::leading};

    // The right-hand keys, laid from the right edge.
    float right = max.x;
    // The key needs both the song and the start kept in the record; without either it is left out
    // and its width goes to the strip.
    const bool again = record && record->song && record->start;
    const FontFace font = Font::ui13();
    float againWidth = 0, keyWidth = DotIconView::kSize + 14;
    if (again) againWidth = font.measure("Export Again\u2026").x + 20;
    // Each key is counted with a gap of 14, and `x` starts again at right + 14, so the last key
    // ends at the right edge. For example, with keys 30 wide, a cover label of 100 and no Export
    // Again, `right` is 88 + 122 = 210 in from the edge, the cover starts at 196, Show in Folder
    // at 74 and Share at 30.
    const float keysWidth = (again ? againWidth + 14 : 0) + 2 * (keyWidth + 14);
    right -= keysWidth;
    float coverWidth = 0;
    std::string coverTitle;
    if (record) {
        coverTitle = std::string(styleTitle(record->tapeStyle(tapeNumber(shelf, *record))));
        coverWidth = font.measure("Cover").x + 6 + font.measure(coverTitle).x + 6 + font.measure("\u2304").x;
        right -= coverWidth + 8 + 14;
    }
    // Takes what is left between the position and the keys once the length's digits and gaps are
    // off, up to 420. The floor of 1 keeps the invisible button below from getting no width in a
    // narrow window.
    const float stripWidth = std::clamp(right - 12 - 14 - lengthDigits.size().x - 14 - x, 1.0f, 420.0f);
    const ImVec2 strip0{x, mid - 11}, strip1{x + stripWidth, mid + 11};
    std::vector<float> levels = record && record->levels ? *record->levels : std::vector<float>{};
    ScrubDots{.overview = levels, .progress = playable ? s.player.progress() : 0.0, .playhead = playable}
        .draw(painter, strip0, {strip1.x - strip0.x, strip1.y - strip0.y}, theme);
    ImGui::SetCursorScreenPos(strip0);
    ImGui::InvisibleButton("##strip", {strip1.x - strip0.x, strip1.y - strip0.y});
    // Active for as long as the button is held, so dragging seeks in each frame, also when the
    // pointer leaves the strip; the clamp then holds it to the start or the end. On a strip 200
    // wide starting at 100, a pointer at 150 seeks to 0.25.
    if (ImGui::IsItemActive() && playable) {
        const float w = strip1.x - strip0.x;
        const double f = w < 1 ? 1 : std::clamp((ImGui::GetIO().MousePos.x - strip0.x) / w, 0.0f, 1.0f);
        s.player.seek(f);
    }
    x = strip1.x + 14;
    lengthDigits.draw(painter, {x, mid - lengthDigits.size().y / 2}, theme);

    // The cover editor.
    x = right + 14;
    if (record) {
        // The menu's action takes the id and not the record, which lies in the shelf that setting
        // the style may change.
        const Uuid id = record->id;
        // The number is counted over the shelf, not taken from the place on display, so changing
        // the order does not change which style is marked here.
        const TapeStyle current = record->tapeStyle(tapeNumber(shelf, *record));
        ImGui::SetCursorScreenPos({x, mid - font.size / 2 - 1});
        DropdownButton{
            .trailing = true,
            .help = "Change its cover and its tape's label",
            .labelSize = {coverWidth, font.size + 2},
            .label =
                [&](ImVec2 at, bool) {
                    Painter p = Painter::window();
                    p.text(font, at, "Cover", mixed66(theme));
                    const float t = at.x + font.measure("Cover").x + 6;
                    p.text(font, {t, at.y}, coverTitle, theme.ink);
                    p.text(font, {t + font.measure(coverTitle).x + 6, at.y - 2}, "\u2304", mixed66(theme));
                },
            .content =
                [this, id, current](const Dropdown::CloseAction& close) {
                    ImGui::Dummy({260, 4});
                    for (TapeStyle style : allTapeStyles) {
                        const std::string title = coverRow(style);
                        MenuRow{.title = title,
                                .plain = true,
                                .dot = style == current,
                                .action =
                                    [this, id, style, close] {
                                        close();
                                        m_model.setTapeStyle(id, style);
                                    }}
                            .show(std::string(tapeStyleName(style)).c_str(), 260);
                    }
                    ImGui::Dummy({260, 4});
                }}
            .show("##cover");
        x += coverWidth + 8 + 14;
    }

    // Show in Folder, Share and Export Again.
    const float keyTop = mid - (DotIconView::kSize + 10) / 2;
    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back(f.string());
    {
        // Dims the two file keys as a pair when no file was found; the block ends before Export
        // Again, which needs no file and keeps its full strength.
        const StyleAlpha dim(files.empty() ? 0.45 : 1);
        ImGui::SetCursorScreenPos({x, keyTop});
        LibraryIconKey{&DotIcon::exportFolder(), "Show in Folder", "Show in Folder",
                       [paths] { reveal(paths); }, !files.empty()}
            .show("##reveal");
        x += keyWidth + 14;
        ImGui::SetCursorScreenPos({x, keyTop});
        LibraryIconKey{&LibraryIcons::share(), "Share", shareHelp(files.size()),
                       [&s, files, weak = m_model.weak()] {
                           openShareMenu(
                               s.shareAnchor, files,
                               [](const std::vector<std::string>& p) { showInFolder(p); },
                               [weak](const std::string& text) {
                                   if (AppModel* m = weak.lock()) m->showMessage(text);
                               });
                       },
                       !files.empty()}
            .show("##share");
        MenuAnchorView{s.shareAnchor}.show();
        x += keyWidth + 14;
    }
    if (again) {
        ImGui::SetCursorScreenPos({x, mid - font.size / 2 - 5});
        // A copy, so that exportAgain is not working from a record inside the shelf.
        const ExportRecord copy = *record;
        if (KeyStyle{.sunk = false, .padding = {5, 10, 5, 10}}.button(
                "##again", {font.measure("Export Again\u2026").x, font.size},
                [&](ImVec2 at) { Painter::window().text(font, at, "Export Again\u2026", theme.ink); }))
            m_model.exportAgain(copy);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s",
                              "The export card for this song again, set as it was: the part, the shapes and "
                              "their framing. The look is the one on the stage now.");
    }
}

}  // namespace tessaron
