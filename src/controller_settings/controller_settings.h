// The Controllers pane of the settings: the pad sets of the shown controller as a gallery, or the editor
// page with the controller drawn on its studio backdrop, a header naming the pad set it plays by and the
// part editor beside it. The pane listens to the controllers through a watch of its own, started while
// it is on screen; a strike on the shown controller picks the part struck. Playing a controller here
// performs no job (the watch has no event callback).
//
// The pane's state lives in the kit's per-view state, so a new showing starts afresh: a new watch,
// nothing chosen, nothing picked. The values worked out from it (which controller shows, its profile and
// pad set, the lists offered) and the handlers are plain functions, tested without drawing; `show` draws.
// Main thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chrome/menu_anchor.h"
#include "controller_settings/controller_sheet.h"
#include "controller_settings/gallery_cards.h"
#include "controllers/controller_profile.h"
#include "controllers/controller_watch.h"
#include "controllers/pad_set.h"
#include "models3d_views/controller_model_view.h"

namespace tessaron {

class AppModel;
struct DeviceStudio;
class PadSetStills;

struct ControllerSettings {
    // What the pane keeps while it is on screen.
    struct State {
        // The pane's own watch (never Live mode's); stopped when the state goes.
        explicit State(std::unique_ptr<ControllerWatch> ownWatch);
        ~State();
        State(const State&) = delete;
        State& operator=(const State&) = delete;

        std::unique_ptr<ControllerWatch> watch;
        std::function<void()> stopObserving;   // forgets the model's observers made with the state
        std::optional<std::int32_t> chosen;    // the controller the user chose to show
        std::optional<int> picked;             // the part being edited, an index into the shown profile
        bool editing = false;                  // the editor page shows, not the gallery
        std::string draftName;                 // the pad-set name field's text
        bool naming = false;                   // the name field has the keyboard focus
        MenuAnchor shareAnchor;                // where "Share…" offers its files
        std::shared_ptr<PadSetStills> stills;  // the gallery's pictures
        CardAnchors anchors;                   // the gallery's menu anchors

        // What the handlers last saw, to act on changes.
        bool appeared = false;
        std::optional<std::string> focusSeen;
        std::optional<std::string> strikeSeen;
        std::optional<std::pair<std::int32_t, std::string>> shownSeen;  // id and the model drawn
        std::optional<std::optional<Uuid>> padSetSeen;                  // the set's id (none: default)
        std::optional<std::string> nameSeen;
    };

    static constexpr std::int32_t kOwnID = ControllerWatch::ownController;
    static constexpr std::int32_t kSimulatedID = -2;  // a simulated controller, played with the mouse
    static constexpr float kTopPadding = 116;         // points above the drawn controller
    static constexpr float kTopPaddingUnknown = 92;   // the same, for a controller Tessaron does not know
    static constexpr float kSidePadding = 24;
    static constexpr float kBottomPadding = 64;
    static constexpr float kSheetSidePadding = 40;  // further, for the flat sheet
    static constexpr float kColumnWidth = 330;      // the part editor
    static constexpr const char* kFocusAbsent = "It's there when that controller is plugged in";

    AppModel& model;
    State& state;

    // The own controller's entry: id −1, "Tessaron" by "Tessaron".
    static MIDIController ownEntry();

    // ---- What shows -------------------------------------------------------------------------------

    // The watch lists no controller, or the own one was chosen.
    bool showingOwn() const;
    // Among the watch's controllers in order: the chosen one, else the one touched last, else the first;
    // none when none is plugged in.
    std::optional<MIDIController> shownController() const;
    // −1 while the own controller shows, else the shown controller's id.
    std::int32_t shownID() const;
    // The own controller in its finish.
    ControllerProfile ownProfile() const;
    // The own profile, or the known model matching the shown controller's name; none for a controller
    // Tessaron does not know.
    std::optional<ControllerProfile> shownProfile() const;
    // The pad set the shown model plays by; none for the default or without a shown profile.
    std::optional<PadSet> padSet() const;
    // The shown profile with the pad set's jobs laid on; none for an unknown controller.
    std::optional<ControllerProfile> playingProfile() const;
    // The own entry then the watch's controllers, when it lists any; else nothing.
    std::vector<MIDIController> offered() const;
    // Changes with every new strike on the shown controller: its last key and that key's strike time.
    std::optional<std::string> strikeKey() const;
    // The gallery shows (not the editor page): a shown profile and not editing.
    bool galleryShown() const;

    // ---- What the pane does ------------------------------------------------------------------------

    // Shows controller `id` (−1: the own one).
    void choose(std::int32_t id) const;
    // Opens the editor page.
    void open() const;
    // A click on part `index` of the model: picks a part with a key, or the screen; nothing else.
    void pickPart(int index) const;
    // The handlers run at every drawing: the first appearance (the watch starts; CC 70…73 of the own
    // controller read 0.5 unless set), a controller focus asked for, a new strike (picks the part
    // struck), another controller or model shown (drops the picked part), and the name field kept in
    // step with the pad set.
    void update(bool appeared) const;
    // Acts on the model's controller focus: "Tessaron" shows the own gallery, a plugged-in model's name
    // shows its gallery, else the message that it is not there.
    void focus() const;

    // ---- The header over the editor page ----------------------------------------------------------

    // "‹ <name> pad sets".
    std::string backTitle() const;
    // Stores the name field's text as the pad set's name when it differs, then shows the stored one.
    void commitName() const;
    // Back to the gallery: the name stored, nothing picked.
    void back() const;
    // What can be done on the page.
    std::string blurb() const;
    // "<model> · <summary>" of the drawn profile (an unknown controller's learned from what it sent).
    std::string summary() const;
    // "Share…" shows: a pad set of the user's on a shown profile.
    bool canShare() const;
    // Shares the pad set as a picture and a file under the share anchor.
    void share(const DeviceStudio& studio) const;
    // Closes the settings and opens Live mode.
    void openLiveMode() const;

    // ---- Drawing -----------------------------------------------------------------------------------

    // The pane over min…max. `id` names its state.
    static void show(AppModel& model, const char* id, ImVec2 min, ImVec2 max);
    // The editor page over min…max, the overlay over the stage area min…max, and what draws the
    // controller there: the lit model, or the flat sheet where the window cannot draw one.
    void showEditor(const DeviceStudio& studio, ImVec2 min, ImVec2 max) const;
    void showOverlay(const DeviceStudio& studio, ImVec2 min, ImVec2 max) const;
    ControllerModelView modelView() const;
    ControllerSheet sheet() const;
    // The state of the pane `id` in the current ID scope, made (with a new watch) when it is missing.
    // `appeared` is set true when it was made now.
    static State& paneState(AppModel& model, const char* id, bool* appeared = nullptr);
};

}  // namespace tessaron
