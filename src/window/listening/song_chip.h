// `SongChip`: the chip at the left of the row over the stage that decides what moves the stage. Its
// "Song" / "Listen" tabs switch between the user's songs and listening. With songs it steps through the
// playlist ("03 of 12") and opens the playlist under the position; with none it offers to add some.
// While listening it shows what is heard: a live dot, the listen icon, a line naming the source with its
// state, and the listen menu that chooses this computer's sound, one player or an input; "Allow ›" while
// the input may not be heard, and "← →" for a player that takes track commands. The listening notes hang
// under it while their flags are set. Everything it changes is an operation of the model. Main thread,
// inside a kit frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "cards/actions_list.h"
#include "kit/spring.h"

namespace tessaron {

struct SongChip {
    static constexpr double kRetune = 0.426;   // seconds the live dot hides after the source changes
    static constexpr float kSpacing = 7;       // points between the chip's items
    static constexpr float kLabelSpacing = 4;  // points between the listen label's parts
    static constexpr float kMenuWidth = 320;   // points
    static constexpr const char* kModeHelp =
        "Song moves to your songs. Listen moves to whatever this computer is playing, or an input you pick "
        "(Ctrl+Shift+L).";
    static constexpr const char* kListenHelp = "Hear everything on this computer, or only one app";
    static constexpr const char* kAddTitle = "+ Add songs";
    static constexpr const char* kAddHelp = "Or drop them on the window (Ctrl+O)";
    static constexpr const char* kListHelp = "Every song in the list";
    static constexpr const char* kAllowHelp = "Sound settings › Input Devices. Let Tessaron hear it there.";

    // "03 of 12": twoDigits of index + 1, " of ", twoDigits of the count.
    static std::string positionText(std::int64_t index, std::size_t count);
    // What is listened to, as the text the listen line is keyed by: the input's id while an input is
    // heard, else the one player listened to, else "".
    static std::string listenKey(const AppModel& model);
    // The listen icon's key: "input:mic" or "input:jack" while an input is heard, else the one player
    // listened to (none: this computer).
    static std::optional<std::string> iconKey(const AppModel& model);

    // The line of the listen label, from what is listened to (`target`: one player or an input),
    // whether sound comes in, the listen state and the description of what is heard.
    struct ListenLine {
        std::string title;
        bool fullInk = false;              // the title in ink; else in ink 38 % towards bg
        std::optional<std::string> state;  // "· quiet", "· not allowed", "· unplugged"
        friend bool operator==(const ListenLine&, const ListenLine&) = default;
    };
    static ListenLine listenLine(bool target, bool sounding, AppModel::ListenState state,
                                 const std::string& heard);
    static ListenLine listenLine(const AppModel& model);
    // The live dot's opacity: 0 while retuning, else 1 while sound comes in and 0.35 while it does not.
    static double dotOpacity(bool retuning, bool sounding);

    // The players the listen menu offers: those heard and the one listened to alone, once each, in
    // plain text order (capitals first).
    static std::vector<std::string> appList(const std::vector<std::string>& heard,
                                            const std::optional<std::string>& only);
    // The listen menu: "Listen to" (this computer and one row a player) and, when inputs are found,
    // "Inputs". `done` closes the dropdown that shows it.
    static ActionsList listenMenu(AppModel& model, std::function<void()> done);

    // What the chip keeps while it is drawn.
    struct State {
        bool appeared = false;
        bool showingList = false;       // the playlist dropdown is open
        bool retuning = false;          // the live dot is hidden after a change of source
        std::uint64_t retuneToken = 0;  // the latest retune; an older one's end is ignored
        std::string listenKey;          // as last drawn
        bool empty = false;             // the playlist was empty when last drawn
        Animated dot{1};                // the live dot's opacity
        // The listen line as shown, the one it replaced fading out, and their moves.
        std::optional<ListenLine> line, leavingLine;
        Animated lineIn{1}, lineOut{0};
        double lineEnters = 0;  // host seconds when the new line starts to come in
        bool lineEntering = false;

        // The source changed: the dot hides until kRetune after the last change. Gives the new token.
        std::uint64_t retune();
        // The end of retune `token`: the dot shows again only when no newer retune began.
        void retuneEnded(std::uint64_t token);
    };

    // The chip's width in points, for the row that places it.
    static float width(const AppModel& model);
    // Draws the chip at the cursor, the row 28 points high; its state lives under `id` while drawn.
    static void show(AppModel& model, const char* id = "song chip");

    // What the chip drew last, for tests: the parts and their centres in points.
    struct Drawn {
        bool tabs = false;
        bool listening = false;
        std::optional<std::string> position;  // the position button's text
        bool addButton = false;
        bool arrowsDim = false;
        ImVec2 previous, next, positionCentre, add, songTab, listenTab, listenButton, allow;
        bool allowShown = false;
        std::string allowHelp;
        bool remoteArrows = false;
        std::optional<ListenLine> line;
        double dotOpacity = 0;  // the live dot's target opacity
        bool listenNote = false;
        bool inputNote = false;
        bool showingList = false;  // the chip's state after the frame
        bool retuning = false;
    };
    static const Drawn& lastDrawn();
};

}  // namespace tessaron
