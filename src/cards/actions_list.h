// The application's one menu model: titled sections (`ActionSection`) of actions (`CardAction`), each
// with a title, a line of detail, an optional icon, marks and the operation it runs, and `ActionsList`,
// the list that shows them inside a dropdown. This list is the plain first form: it draws each section's
// header and its rows (icon, title, check mark, detail) and runs a clicked row's action after calling
// its `done`; search, the keyboard highlight, shortcut texts and sub-choices are not drawn yet. Main
// thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/uuid.h"

namespace tessaron {

// One sub-choice offered under an action (a preset, a target layer).
struct ActionChoice {
    Uuid id = Uuid::random();
    std::string title = {};
    bool mine = false;  // the user's own
    std::function<void()> run = nullptr;
};

struct CardAction {
    Uuid id = Uuid::random();
    std::string title = {};
    std::string detail = {};                         // a sentence under the title
    std::optional<std::string> icon = std::nullopt;  // a dot icon's label (DotIcon::forLabel)
    std::optional<std::vector<std::vector<bool>>> dots = std::nullopt;  // a one-frame picture, rows of dots
    std::optional<std::string> keys = std::nullopt;                     // shortcut text
    bool destructive = false;
    bool checked = false;  // shows a check mark
    std::vector<ActionChoice> choices = {};
    std::function<void()> run = nullptr;  // none: choosing it does nothing
};

struct ActionSection {
    Uuid id = Uuid::random();
    std::string title = {};  // a small header; none when empty
    std::vector<CardAction> items = {};
};

struct ActionsList {
    std::vector<ActionSection> sections = {};
    bool searchable = false;
    float width = 300;                     // points
    std::function<void()> done = nullptr;  // closes the menu's host

    // Draws the list at the cursor, `width` points wide; a click on a row chooses its action. `id` names
    // its state.
    void show(const char* id) const;
    // Choosing `action`: when it has a run, `done` first (the host starts closing), then its run;
    // otherwise nothing.
    void choose(const CardAction& action) const;
};

}  // namespace tessaron
