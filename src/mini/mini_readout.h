// `MiniReadout`: the small dot-matrix screen of the mini player. It shows what plays (a title line and a
// time), a strip of 52 dots that marks the position and can be dragged to seek, and one of the four faces
// (meters, spectrum, tape, clock; readout_faces.cpp). Over that, while the readout is live (no fixed
// face), three things of the application: the scene card in place of the face while a scene switch
// waits for its beat or a glide runs, the volume card while the volume changes, and the pad-set notice.
//
// The readout draws only through the painter it is handed (`draw`), from the values of one tick
// (`tick`), so that the device's readout picture is the very same drawing on another target; `show` is
// the live view, which reads the model and the kit, keeps the strip's drag and the overlays' fades, and
// puts one ImGui item over the strip so that a press there never moves the window. Its choices are plain
// functions. Main thread.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controllers/pad_set.h"
#include "kit/dot_matrix_meter.h"
#include "kit/ring_meter.h"
#include "kit/theme.h"
#include "model/layer_enums.h"
#include "model/view_choices.h"
#include "stage/live_engine.h"

namespace tessaron {

class AppModel;
class Painter;

// `levels` fitted to `n` points: straight lines between neighbours, the first and last kept; with fewer
// than two levels or n ≤ 1, max(n, 1) copies of the first level (0 when there is none).
std::vector<double> resampleLevels(const std::vector<double>& levels, int n);

struct MiniReadout {
    static constexpr int kStripDots = 52;

    double k = 1;                        // scale: every length is given at 1 and multiplied by it
    bool fill = false;                   // the meters face gives the room under its rings to a spectrum
    std::optional<MiniFace> face = {};   // a fixed face: then nothing but that face ever shows
    std::optional<MiniFace> shows = {};  // the face to show when there is no fixed one
    bool compact = false;                // the small title and time, the compact meters and clock
    bool scrubs = true;                  // the strip can be dragged to seek (not on the Live screen)

    // Live: no fixed face, so the scene card and the overlays may show.
    bool live() const { return !face; }
    // The fixed face, else `shows`, else the mini player's face.
    MiniFace effectiveFace(const AppModel& model) const;

    // ---- Choices -------------------------------------------------------------------------------------

    // The scene card's input: the scene's number from 1, the rows towards the beat (0…6, none while
    // gliding), and how far the glide has gone (0…1).
    struct SceneCard {
        std::int64_t number = 1;
        std::optional<int> rows;
        double glided = 0;
        friend bool operator==(const SceneCard&, const SceneCard&) = default;
    };
    // The card for beat position `beats` at host time `now`: an armed switch first, else a running
    // glide on a shelf with a current slot; none for a fixed face or when neither is under way.
    std::optional<SceneCard> sceneShown(const AppModel& model, double beats, double now) const;

    // The title line: the notice, else the message, else what plays, else "Drop a song to begin";
    // `animated` is the notice or message shown (none for a title or the prompt).
    struct Title {
        std::string text;
        RGB colour;
        std::optional<std::string> animated;
        friend bool operator==(const Title&, const Title&) = default;
    };
    static Title titleText(const AppModel& model, const Theme& theme);
    // The time: the live clock while listening without a track's progress; "-" and the time left when
    // the mini player shows the time left of a song with a duration; else the time at `position`.
    static std::string timeText(const AppModel& model, double position, double duration);
    // While listening, the heard track's progress is known; otherwise the current song is in the playlist.
    static bool somethingToSeek(const AppModel& model);
    // Lit dots of the strip: dot i is lit when i ÷ 51 ≤ position, and only with something to seek.
    static int litStripDots(double position, bool seekable);

    // ---- One tick ------------------------------------------------------------------------------------

    // Everything one drawing shows.
    struct Tick {
        LiveEngine::Frame frame = LiveEngine::Frame::empty();
        double now = 0;       // host seconds (the meters' peaks)
        double date = 0;      // seconds since the reference date (the tape's turn)
        double position = 0;  // 0…1
        double duration = 0;  // seconds
        std::string time;
        Title title;
        std::optional<Title> leavingTitle;  // the notice or message fading out under the title
        double titleOpacity = 1;
        bool listening = false;
        bool sounding = false;
        bool seekable = false;
        MiniFace face = MiniFace::meters;
        std::optional<SceneCard> scene;
        // The overlays and how far each has faded in (0: not drawn).
        double volume = 0;
        double volumeOpacity = 0;
        std::optional<PadSetShown> padSet;
        double padSetOpacity = 0;
    };
    // The tick's values read from the model for `frame` (the music of host time `now`), with the strip
    // dragged to `scrubbing` when a drag runs. The overlays stay at 0: the live view fades them.
    Tick tick(const AppModel& model, const LiveEngine::Frame& frame, std::optional<double> scrubbing,
              double now, double date) const;

    // What the meters keep between drawings: the rings' peaks and the spectra's.
    struct Meters {
        std::array<RingMeter::Peak, 5> rings;
        DotMatrixMeter::Peaks small;
        DotMatrixMeter::Peaks fill;
        std::vector<double> smallLevels;
        std::vector<double> fillLevels;
    };
    // Where the position strip was drawn.
    struct Box {
        ImVec2 min;
        ImVec2 max;
    };
    // Draws the readout over min…max (points) in `theme`; gives the position strip's box when the face
    // shows one (not under the scene card).
    std::optional<Box> draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme, const Tick& tick,
                            Meters& meters) const;

    // The live view over min…max, in the kit's theme, reading the kit's music of the moment; `id`
    // names its state.
    void show(AppModel& model, ImVec2 min, ImVec2 max, const char* id = "##mini readout") const;

    // ---- The faces' pieces (readout_faces.cpp) -------------------------------------------------------

    // The ring meter of `pulse`, `size` across (24 for the large ring).
    RingMeter pulseRing(const Tick& tick, Pulse pulse, float size, bool large, const Theme& theme) const;
    // The spectrum that fills `offered` points: a column for every 8k points across, a row for every 8k
    // down, at least one of each.
    DotMatrixMeter spectrumFill(const Tick& tick, ImVec2 offered) const;

private:
    // The face's layout; gives the strip's box when it has one.
    std::optional<Box> drawFace(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme,
                                const Tick& tick, Meters& meters) const;
};

}  // namespace tessaron
