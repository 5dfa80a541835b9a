// Pointing a feature out where it lives. `DiscoverPicture` draws a feature's live preview (for the note
// and the Discover list). `DiscoverNote` is the note about one unseen feature: its picture, title,
// "New in" version, detail and further line, "Got it" (Return) and "Next: " the following feature.
// `DiscoverNotePresenter` shows the note on show as the shared dropdown under the rectangle its anchor's
// view was drawn at this frame (the cards and the panel report it through DiscoverHooks::place); any
// close of that dropdown closes the note and marks it seen. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <map>
#include <optional>
#include <string>

#include "app/discovery.h"
#include "kit/dropdown.h"

namespace tessaron {

class AppModel;

struct DiscoverPicture {
    const Discover::Entry* entry = nullptr;

    // The picture's size for `entry`: nothing without a preview.
    static ImVec2 size(const Discover::Entry& entry);
    // Draws the preview at the cursor and moves the cursor past it; nothing without a preview.
    void show(const char* id) const;
};

struct DiscoverNote {
    static constexpr float kWide = 316;    // points of content with a picture
    static constexpr float kNarrow = 272;  // without one
    static constexpr float kPadding = 16;  // points on every side

    Discovery* discovery = nullptr;
    const Discover::Entry* entry = nullptr;

    // Draws the note at the cursor and acts on its buttons.
    void show(AppModel& model, const char* id) const;

    // The note as drawn in this frame, for tests (screen points).
    struct Drawn {
        ImVec2 min, max;  // the whole note, padding included
        float contentWidth = 0;
        bool picture = false;
        std::optional<std::string> next;  // the "Next: " button's text
        ImVec2 gotItMin, gotItMax, nextMin, nextMax;
    };
    static std::optional<Drawn> drawn(const char* id);
};

// Shows the note of `Discovery::note` under its anchor's rectangle of this frame. Draw it each frame
// after the views that carry anchors.
struct DiscoverNotePresenter {
    Discovery* discovery = nullptr;

    // The rectangles of the anchors drawn this frame (screen points); main.cpp's place hook fills it.
    static std::map<std::string, Dropdown::Rect>& places();

    void show(AppModel& model) const;
};

}  // namespace tessaron
