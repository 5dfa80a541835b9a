// `MiniKeys`: the keys of the mini player's device. A play/pause key, the Loop key and the programmable
// key (unless it is `none`) form the transport group; the view key and the full-window key the window
// group. In `portrait`, `landscape` and `player` both groups stand in one row with the speaker grille
// between them; in `stage` each sits on a tab that slides out below the device. Every key is 28 points
// square at scale 1, grown by k about its centre. What a key shows and does is a plain function of the
// model (`face`, `press`), so the row and the tabs only place them. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "kit/tip_beside.h"
#include "kit/values/key_glyph.h"
#include "model/view_choices.h"

namespace tessaron {

class AppModel;
class Haptics;

struct MiniKeys {
    static constexpr float kKey = 28;      // points at scale 1
    static constexpr float kSpacing = 10;  // between keys of a group
    static constexpr float kTabPadding = 10;
    static constexpr float kTabTop = 2;
    static constexpr float kTabBottom = 10;
    static constexpr float kTabCorner = 8;

    enum class Key { playPause, loop, programmable, view, full };

    double k = 1;
    MiniLayout layout = MiniLayout::portrait;
    std::optional<TipRoom> tipRoom =
        std::nullopt;  // where the keys' tips may go (the device's body); the window when none

    // What one key shows.
    struct Face {
        std::string title;              // the legend's title (its accessibility label with a glyph)
        std::string help;               // tooltip
        std::optional<KeyGlyph> glyph;  // none for play/pause (its own glyph) and the scene digits
        std::string digit;              // the scene keys' digit
        RGB colour;                     // play/pause glyph and digit: ink, or dimmed ink
        double playing = 0;             // play/pause: 1 while playing
        bool sunk = false;              // stays down
        bool lit = false;               // the legend glows (the Loop key: on)
        std::optional<RGB> litColour;   // record only
        std::optional<RGB> litDim;      // record only
        friend bool operator==(const Face&, const Face&) = default;
    };

    // The song player plays, or the listened music does.
    static bool playing(const AppModel& model);
    // The keys of the transport group, in order: play/pause, Loop and, unless it is `none`, the
    // programmable key.
    static std::vector<Key> transport(const AppModel& model);
    static std::vector<Key> windowGroup() { return {Key::view, Key::full}; }
    // The layout after `layout`, after `player` back to `portrait`.
    static MiniLayout nextLayout(MiniLayout layout);
    // The face of `key` on a device of `layout` in `theme`.
    static Face face(Key key, const AppModel& model, const Theme& theme, MiniLayout layout);
    // A press: a generic tap (none for the full-window key), then the key's operation.
    static void press(Key key, AppModel& model, Haptics& haptics);

    // A group's width at scale k: its keys and the spacing between them.
    float groupWidth(std::size_t keys) const;
    // A tab's size at scale k around a group of `keys`.
    ImVec2 tabSize(std::size_t keys) const;

    // The row over min…max (28k high): the transport group at the left, the grille widened over the
    // free width between (10k from each group), the window group at the right.
    void row(AppModel& model, ImVec2 min, ImVec2 max) const;
    // A tab of `keys` with its top-left corner at `topLeft`: the bg-filled shape with square top corners
    // and round bottom ones, then the keys.
    void tab(AppModel& model, const std::vector<Key>& keys, ImVec2 topLeft) const;
    // The keys of a group side by side from `topLeft`.
    void group(AppModel& model, const std::vector<Key>& keys, ImVec2 topLeft) const;
    // One key, 28k square, at `topLeft`.
    void key(AppModel& model, Key key, ImVec2 topLeft) const;
};

}  // namespace tessaron
