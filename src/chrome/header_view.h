// `HeaderView`: the bar above the stage. The left column names the application (with the update badge)
// and what plays: the listening dot (full while the heard sound is above the silence gate, dim while it is
// quiet), the heard track's artwork and the song line, which slides in anew when its text changes. The
// artwork is uploaded once per picture and its texture dropped when the picture changes or goes. The right
// group holds the tempo (while one is on show), the Panel/Live tray with its note, the mini player, expand,
// palette, library and settings keys. Every key calls an AppModel operation; the bar changes nothing itself
// but its own view state (the tempo on show and its light). Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "kit/values/dot_icon.h"

namespace tessaron {

class AppModel;
class Updater;

// The tempo the header shows: it outlives short gaps in the known tempo. Plain data, any thread.
struct ShownTempo {
    std::optional<double> value;

    // Follows the model's readings once a frame: the first call takes `bpm`; later calls apply the
    // changes since the last: a change of listening takes the tempo when one is known, else keeps the
    // shown one only when listening stopped with a song current, else clears it; a new known tempo is
    // taken and an unknown one keeps the shown one while a song's analysis runs; an analysis that ends
    // without a tempo, or a tempo that becomes unknown outside one, clears it when not listening; the
    // song ceasing to be current while not listening clears it.
    void follow(std::optional<double> bpm, bool songCurrent, bool listening, bool analyzing = false);

private:
    bool m_started = false;
    std::optional<double> m_bpm;
    bool m_songCurrent = false;
    bool m_listening = false;
    bool m_analyzing = false;
};

struct HeaderView {
    static constexpr float kTop = 38;            // points of padding above the row
    static constexpr float kBottom = 22;         // and below it
    static constexpr double kTempoLight = 0.35;  // seconds the tempo stays lit after each touch

    // The header's icons, made once and kept for the run.
    static const DotIcon& panelIcon();
    static const DotIcon& liveIcon();
    static const DotIcon& miniIcon();
    static const DotIcon& expandIcon();
    static const DotIcon& collapseIcon();
    static const DotIcon& libraryIcon();
    static const DotIcon& settingsIcon();

    // What the bar reads of parts of the model built elsewhere; the defaults stand in until then.
    struct Reads {
        // Whether exports run, wait or are ready (the export chip shows).
        std::function<bool(const AppModel&)> hasExportActivity;
    };
    static Reads& reads();

    // The bar's height in points.
    static float height();

    const Updater* updater = nullptr;  // for the update badge; none: no update waits

    // Draws the bar at the cursor, `width` points wide.
    void show(AppModel& model, float width) const;

    // The bar in a window of its own at `topLeft` (screen points), `width` wide and height() high, on
    // the theme's bg, inset 20 points at each side as the window's content is.
    static void showWindow(AppModel& model, const Updater& updater, ImVec2 topLeft, float width);

    // Where the parts were drawn in the last frame, for tests (screen points).
    struct Layout {
        ImVec2 leftMin, leftMax;             // the left column, as much of it as fits
        ImVec2 songMin, songMax;             // the song text as drawn
        ImVec2 rightMin, rightMax;           // the right group
        ImVec2 trayMin, trayMax;             // the Panel/Live tray
        std::map<std::string, ImVec2> keys;  // the centre of each key shown: "panel", "live", "mini", …
        std::string songShown;               // the song text after cutting
        std::optional<double> shownBPM;
        bool tempoLit = false;
        double tempoOpacity = 1;
        ImVec2 tempoDialMin, tempoDialMax;  // the tempo dial, when the tempo group shows
        ImVec2 tempoNumberMin;              // the tempo number's top-left corner
        bool dotShown = false;
        double dotOpacity = 0;
        // The heard track's artwork while it shows: its frame, its opacity, the picture it shows, and how
        // many pictures the bar has uploaded so far (one per picture, kept while it stays the same).
        ImVec2 artworkMin, artworkMax;
        double artworkOpacity = 0;
        const void* artwork = nullptr;
        int artworkUploads = 0;
    };
    static std::optional<Layout> lastLayout();
};

// `text` cut at its tail with "…" so that it fits `width` in the current measure (`measure` gives the
// width of a text); the whole text when it fits. Cuts fall between UTF-8 characters.
std::string cutTail(const std::string& text, float width,
                    const std::function<float(const std::string&)>& measure);

}  // namespace tessaron
