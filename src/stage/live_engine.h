// The live engine: turns what is known about the music at one moment (a live reading, or a song's
// analysis at its playing time) into the frame every reacting setting of the stage reads: smoothed
// pulses and their three feels, a smoothed spectrum, the beat position, hit and beat ages, growth,
// progress and sun. One engine per owner (the window's stage, an export, a preview), used on one thread.
#pragma once

#include <array>
#include <limits>
#include <memory>
#include <optional>

#include "audio/live_analyzer.h"
#include "model/live_frame.h"

namespace tessaron {

struct SongAnalysis;

class LiveEngine {
public:
    // What every effect reads on one drawn frame. The pulse, feel and beat fields live in the model's
    // LiveFrame, which is what the cards' live values take.
    struct Frame : LiveFrame {
        std::array<double, 8> spectrum{};  // 0…1 per band, lowest first, smoothed
        double clock = 0;                  // seconds: the engine's running time, the sum of every dt
        double dt = 1.0 / 60;              // seconds since the previous step, 0…0.1
        bool playing = false;              // music plays, as the caller said
        double hitAge = 99;                // engine seconds since the last hit
        double beatAge = 99;               // engine seconds since the last beat onset
        std::array<double, 3> grown{};     // 0…1: how far the grown effects have grown
        double progress = 0;               // 0…1 through the song
        std::array<double, 3> sun{};       // 0…1 each
        double songTime = 0;               // seconds: the song time, or the engine clock while listening
        std::shared_ptr<const SongAnalysis> song;  // the analysis the frame was made from, if any

        // The frame of a new engine: every level 0, ages 99, dt 1/60.
        static Frame empty();
    };

    LiveEngine();

    // Advances the engine to `now` (seconds since the reference date, see referenceSeconds()) and
    // returns the new frame, also kept in frame(). Steps less than 4 ms after the last one (or up to
    // 0.5 s before it) return the stored frame unchanged. `reading` is given while listening, `song`
    // while a song is loaded; `bpm` is the tempo in use (120 when none is known). Never fails: missing
    // data gives zeros, and non-finite inputs are treated as absent.
    const Frame& step(double now, bool playing, const std::shared_ptr<const SongAnalysis>& song,
                      const std::optional<LiveAnalyzer::Reading>& reading, double songTime, double bpm);

    // Starts the followers and feels again from silence while the clock and the ages run on. Called when
    // a song is loaded and when listening starts, stops or changes source.
    void reset();

    const Frame& frame() const { return m_frame; }
    double lastStamp() const { return m_lastStamp; }

private:
    Frame m_frame = Frame::empty();
    double m_lastStamp = 0;               // reference-date seconds of the last step that advanced
    double m_lastSongTime = -1;           // song time of the previous song step; -1 when none
    std::array<double, 4> m_followers{};  // followed low, mid, high, hit
    double m_hitHold = 0;                 // seconds the hit target stays raised
    double m_hitLevel = 0;                // the hit target while held
    double m_beatClock = 0;               // the last beat position
    double m_beatLevel = 0;               // the beat pulse's level
    double m_lastBeatIndex = -std::numeric_limits<double>::infinity();
    double m_lastHitClock = -99;          // engine clock at the last hit
    double m_lastBeatClock = -99;         // engine clock at the last beat onset
    std::array<double, 5> m_floats{};     // the float feel per pulse
    std::array<double, 5> m_snaps{};      // the snap feel per pulse
    std::array<double, 5> m_snapHolds{};  // seconds each snap value is still held
};

}  // namespace tessaron
