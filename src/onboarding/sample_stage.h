// The sample stage: a small live stage that other views embed to show a stack moving with music when no
// music is needed. It draws a given stack in a given theme with a stage renderer of its own, fed by a
// made-up beat of 120 a minute instead of the song or the sound around, and never touches the main
// stage's renderer, engine or frame. The Discover previews show a card rising on one.
//
// The view keeps a Coordinator under its ImGui id for as long as it is drawn: the renderer, the live
// engine and the clock of the made-up music. It draws in the GL context current on the main thread (the
// window's), making its renderer there on its first frame; its programs compile on that frame. A stage
// frame is drawn at most 30 times a second; a view drawn in between shows the last picture. When the view
// stops being drawn the coordinator goes with its renderer and GL objects, while the window's context is
// current. Main thread, inside a kit frame (the Coordinator needs no ImGui frame).
#pragma once

#include <imgui.h>

#include <memory>
#include <optional>

#include "audio/live_analyzer.h"
#include "kit/theme.h"
#include "model/stack.h"
#include "stage/live_engine.h"

namespace tessaron {

class StageRenderer;

struct SampleStage {
    static constexpr double kFrame = 1.0 / 30;      // seconds between stage frames, at least
    static constexpr double kFirstStep = 1.0 / 60;  // seconds: the time step of the first frame
    static constexpr double kMaxStep = 0.1;         // seconds: the longest time step
    static constexpr double kBeatsPerSecond = 2;    // the made-up music's 120 a minute
    static constexpr double kHit = 0.6;             // the hit on the first frame of each beat
    static constexpr double kTempo = 120;           // beats a minute handed to the engine

    // The state behind one shown sample stage.
    class Coordinator {
    public:
        // Starts the made-up music at host time `now` (seconds). Makes no GL object.
        explicit Coordinator(double now);
        // Lets the renderer go with its GL objects, in the context current now.
        ~Coordinator();
        Coordinator(const Coordinator&) = delete;
        Coordinator& operator=(const Coordinator&) = delete;

        Stack stack;                  // the look drawn on the next frame
        Theme theme = Theme::dusk();  // copied into the renderer before every frame

        // The made-up reading `seconds` after the start: at b = 2 × seconds beats and d = e^(−5 (b − ⌊b⌋)),
        // low 0.3 + 0.5 d, mid 0.35 + 0.15 d, high 0.25, band k 0.25 + 0.45 d (1 − 0.1 k), beats b, sun
        // 0.5 each, sounding; a hit of 0.6 when ⌊b⌋ differs from the last beat asked for (so also on the
        // first call), else 0. Remembers ⌊b⌋ as the last beat.
        LiveAnalyzer::Reading reading(double seconds);

        // Whether a stage frame is due at host time `now`: the first, or one at least a frame's time
        // (less 2 ms of jitter) after the last.
        bool due(double now) const;
        // Draws one stage frame at host time `now` (seconds) at width × height pixels: steps the engine
        // with the made-up reading (not playing, song time 0, tempo 120) and renders the stack into the
        // renderer's targets with a time step of 1/60 s at first, else the time since the last frame, at
        // most 0.1 s. Makes the renderer on first use in the GL context current now; without a current
        // context it does nothing. A frame that draws nothing (targets that cannot be had, no picture)
        // leaves no picture to show. Leaves the GL framebuffer binding and viewport as it found them.
        void draw(double now, int width, int height);

        // The GL texture holding the last picture (GL's rows, bottom first), 0 when there is none.
        unsigned picture() const;
        bool hasRenderer() const { return m_renderer != nullptr; }
        double start() const { return m_start; }     // host seconds
        double last() const { return m_last; }       // host seconds of the last frame; 0 before
        double lastStep() const { return m_dt; }     // seconds: the last frame's time step
        int lastBeat() const { return m_lastBeat; }  // −1 before the first reading
        // The reading of the last frame drawn; none before the first.
        const std::optional<LiveAnalyzer::Reading>& lastReading() const { return m_reading; }
        const LiveEngine::Frame& frame() const { return m_engine.frame(); }

    private:
        class Inert;  // the inert model the renderer reads
        std::unique_ptr<Inert> m_model;
        std::unique_ptr<StageRenderer> m_renderer;  // made on the first frame with a GL context
        LiveEngine m_engine;
        double m_start;      // host seconds
        double m_startDate;  // reference-date seconds at the start
        double m_last = 0;   // host seconds
        double m_dt = 0;     // seconds
        int m_lastBeat = -1;
        std::optional<LiveAnalyzer::Reading> m_reading;
        std::optional<int> m_shown;  // the target holding the picture
    };

    Stack stack;                  // the look to draw
    Theme theme = Theme::dusk();  // the palette to draw it in
    float corner = 0;             // points: the picture's corner radius

    // Draws the stage at the cursor, `size` points (pixels from ImGui's framebuffer scale), and moves the
    // cursor past it. `id` names its coordinator.
    void show(const char* id, ImVec2 size) const;

    // The coordinator of view `view` (ImGui::GetID of its id), or null when the view has none (not
    // drawn in this frame or the last). For tests.
    static Coordinator* coordinator(ImGuiID view);
};

}  // namespace tessaron
