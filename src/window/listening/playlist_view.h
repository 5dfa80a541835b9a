// `PlaylistView`: the list of songs the song chip opens under its position. One row a song of the
// playlist, in order, with its number, its title and artist; the song that is on in full ink with a dot
// pulsing on the beat while it plays. A click plays a song, the × of the row under the pointer takes it
// out of the list, and "+ Add songs" under the list opens the panel for more. It keeps only the row under
// the pointer; everything else is read from the model. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/song_tags.h"
#include "kit/theme.h"

namespace tessaron {

class AppModel;

struct PlaylistView {
    static constexpr float kWidth = 340;     // points
    static constexpr float kRowHeight = 28;  // points
    static constexpr float kListCap = 380;   // points: longer lists scroll
    static constexpr float kFooter = 34;     // points, under the rule
    static constexpr const char* kAddTitle = "+ Add songs";
    static constexpr const char* kAddHelp = "Or drop them on the window (Ctrl+O)";

    AppModel& model;
    Theme theme;

    // The list area's height for `count` songs: min(28 × count + 12, 380).
    static float listHeight(std::size_t count);
    // Whether the list scrolls (28 × count above 380), and so shows its scroll bar.
    static bool scrolls(std::size_t count);
    // A row's line: the title, and two spaces and the artist when there is one.
    static std::string line(const SongTags& tags);
    // The pointer entering (`inside`) or leaving row `position`: entering takes the hover, leaving gives
    // it up only while this row still holds it, so the next row entered first keeps it.
    static void hoverChanged(std::optional<std::int64_t>& hovered, std::int64_t position, bool inside);
    // A click on row `position`: the current song plays on when it plays and is started when it does
    // not (playPause); another song in the list is loaded and played.
    static void rowClicked(AppModel& model, std::int64_t position);
    // The × of row `position`: the hover goes at once, then the song leaves the list.
    static void removeClicked(AppModel& model, std::optional<std::int64_t>& hovered, std::int64_t position);

    // Draws the panel at the cursor; the list opens scrolled to the current song.
    void show() const;

    // What the last drawn panel showed, for tests.
    struct Row {
        std::string id = {};  // the occurrence id
        std::string number = {};
        std::string line = {};
        ImVec2 centre = {};
        bool current = false;
        bool hovered = false;
        bool remove = false;  // the × shows
        bool dot = false;     // the live dot shows
        ImVec2 removeCentre = {};
    };
    struct Drawn {
        std::vector<Row> rows;
        float listHeight = 0;
        bool scrollBar = false;
        float scrollY = 0;
        std::optional<std::int64_t> hovered;
        ImVec2 add;  // "+ Add songs"'s centre
        ImVec2 min, max;
    };
    static const std::optional<Drawn>& lastDrawn();
};

}  // namespace tessaron
