// The application's one menu model: titled sections (`ActionSection`) of actions (`CardAction`), each
// with a title, a line of detail, an optional picture, marks, sub-choices and the operation it runs, and
// `ActionsList`, the searchable, sectioned list with a keyboard highlight that shows them inside a
// dropdown. The list keeps its query and highlight for as long as its owner keeps it: a newly made list
// starts empty. Main thread.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/uuid.h"

namespace tessaron {

// One sub-choice offered under an action (a preset, a target layer).
struct ActionChoice {
    Uuid id = Uuid::random();
    std::string title = {};
    bool mine = false;  // the user's own: drawn in full ink
    std::function<void()> run = nullptr;
};

// A bitmap picture for an action's icon box: a GL texture and its size in pixels.
struct ActionImage {
    unsigned texture = 0;
    ImVec2 size = {};
};

struct CardAction {
    Uuid id = Uuid::random();
    std::string title = {};
    std::string detail = {};                         // a sentence under the title
    std::optional<std::string> icon = std::nullopt;  // a dot icon's label (DotIcon::forLabel)
    std::optional<std::vector<std::vector<bool>>> dots = std::nullopt;  // a one-frame picture, rows of dots
    std::optional<ActionImage> image = std::nullopt;
    std::optional<std::string> keys = std::nullopt;  // shortcut text, not searched
    bool destructive = false;
    bool checked = false;  // shows a check mark
    std::vector<ActionChoice> choices = {};
    std::function<void()> run = nullptr;  // none: choosing it does nothing
};

struct ActionSection {
    Uuid id = Uuid::random();
    std::string title = {};  // a small header; a rule when empty
    std::vector<CardAction> items = {};
};

// `text` lower-cased character by character (no accents folded), as the menus search.
std::string searchFolded(std::string_view text);
// `text` without leading and trailing spaces and tabs.
std::string_view trimmedBlanks(std::string_view text);

struct ActionsList {
    static constexpr float kMaxHeight = 460;  // points
    static constexpr float kSearchRow = 36;   // points, without the rule under it

    std::vector<ActionSection> sections = {};
    bool searchable = false;
    float width = 300;                     // points
    std::function<void()> done = nullptr;  // closes the menu's host

    // State, for as long as the list is kept.
    std::string query = {};
    std::optional<Uuid> highlighted = std::nullopt;

    // The sections the query shows: all of them for a blank query; otherwise each section with at least
    // one action whose title, detail or a choice's title contains the query (lower-cased, blanks at its
    // ends dropped), holding only those actions, whole, under a fresh id.
    std::vector<ActionSection> filteredSections() const;
    // Moves the highlight `step` actions along the shown ones, stopping at the ends; from none, the
    // first. Nothing when none is shown.
    void moveHighlight(int step);
    // Return: runs the highlighted shown action, or without one the first shown action that can run
    // (`done` first). A highlighted action without a run does nothing.
    void submit() const;
    // The list's height from all its sections whatever the query, capped at 460 points.
    float listHeight() const;

    // Draws the list at the cursor, `width` × listHeight() points. `id` names its state.
    void show(const char* id);
    // Choosing `action`: when it has a run, `done` first (the host starts closing), then its run;
    // otherwise nothing.
    void choose(const CardAction& action) const;
    // Choosing a choice: `done`, then its run.
    void choose(const ActionChoice& choice) const;

    // The list's own, kept between frames.
    std::optional<Uuid> underPointer = std::nullopt;  // the row the pointer was last over, to see it enter
    bool focused = false;                             // the search field has had the keyboard once
};

}  // namespace tessaron
