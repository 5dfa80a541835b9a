// The settings window: a card laid over the main window on a dimmed backdrop, with a sidebar of the
// sections (a search field, the groups' headings and one row per section) on the chip colour at its left,
// a rule, and the shown section's pane on bg at its right. The close key at the card's top right corner,
// a click on the backdrop and Esc (the key rules) close it through the model; the section shown stays
// for the next opening. The search text is the view's own and empty at each opening; searching narrows
// only the sidebar, and Return shows the first section listed.
//
// Panes other than the mini player's and the controllers' sit in a scrolled column at most 960 points
// wide, padded 40 left and right and 34 above and below; those two are placed bare in the pane area
// through `hooks`. Panes still to come show a labelled placeholder. Main thread, inside an ImGui window
// filling the main window's content (the root view's settings overlay, which draws no background).
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_choices.h"
#include "app/settings_sections.h"
#include "audio/input_choice.h"
#include "kit/theme.h"

namespace tessaron {

class AppModel;
class Painter;
class Updater;
struct WhatsNew;

class SettingsView {
public:
    static constexpr float kMarginX = 48;  // points of the window left around the card, both sides
    static constexpr float kMarginY = 96;  // points
    inline static const ImVec2 kMaxCard{1480, 860};
    static constexpr float kCorner = 12;         // points: the card's corners
    static constexpr float kSidebarWidth = 230;  // points, its padding inside
    static constexpr float kSidebarPadding = 14;
    static constexpr float kClose = 28;         // points: the close key's square
    static constexpr float kClosePadding = 12;  // points around it
    static constexpr float kPaneMaxWidth = 960;
    inline static const ImVec2 kPanePadding{40, 34};  // points left and right, above and below

    // Screen rectangles in points.
    struct Box {
        ImVec2 min;
        ImVec2 max;
        float width() const { return max.x - min.x; }
        float height() const { return max.y - min.y; }
    };

    // What later panes bring, and where the release notes come from.
    struct Hooks {
        // The mini player's and the controllers' panes, over the whole pane area; none: a placeholder.
        std::function<void(Box area)> miniPane;
        std::function<void(Box area)> controllersPane;
        // The running version's release notes, and the built-in table (newest first); both empty until
        // release notes are written.
        std::function<std::optional<WhatsNew>()> currentNotes;
        std::function<std::vector<WhatsNew>()> builtInNotes;
        // The input the Listening pane's "An input" picks when none is shown; none: the sound server's
        // default input.
        std::function<std::optional<InputChoice>()> defaultInput;
    };

    SettingsView(AppModel& model, Updater& updater);

    Hooks hooks;

    // The card's size in a window of `window` points: min(W − 48, 1480) × min(H − 96, 860), never below 0.
    static ImVec2 cardSize(ImVec2 window);
    // The close key's label, "✕", centred in the kClose square from `topLeft` in `colour`. Drawn as two
    // light strokes, as the interface face has no light weight.
    static void closeLabel(Painter& painter, ImVec2 topLeft, const RGB& colour);
    static constexpr const char* kCloseHelp = "Close (Esc)";

    // Draws the whole over the window min…max and acts on its clicks and keys.
    void show(ImVec2 min, ImVec2 max);

    // The search text.
    const std::string& query() const { return m_query; }

    // What the last frame drew, for tests (screen points).
    struct Drawn {
        Box card;
        Box close;
        Box search;                 // the recessed well of the search field
        Box pane;                   // the pane area right of the rule
        std::optional<Box> column;  // the scrolled column's content, when the pane has one
        std::vector<std::pair<SettingsSection, Box>> rows;
        std::optional<SettingsSection> chosenRow;
        std::vector<std::pair<SettingsGroup, Box>> headings;
        bool nothingFound = false;
    };
    const Drawn& drawn() const { return m_drawn; }

private:
    void close();
    void drawWindow(ImVec2 min, ImVec2 max);
    void drawSidebar(const Box& sidebar);
    void drawPane(const Box& pane);

    AppModel& m_model;
    Updater& m_updater;
    std::string m_query;
    bool m_wasOpen = false;
    std::uint64_t m_lastFrame = 0;  // the kit's frame of the last showing
    Drawn m_drawn;
};

}  // namespace tessaron
